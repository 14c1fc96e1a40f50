// The ".ods" reading: OpenDocument spreadsheets through the shared zip package and
// QXmlStreamReader, streamed, with repeated rows and columns expanded only where they hold data.
#include "app/phonebook/import/workbook_readers.h"
#include "app/phonebook/import/zip_package.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <cctype>

namespace orv::detail {

namespace {

using PackageLimits::kMaxColumns;
using PackageLimits::kMaxRows;

const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kContentPart = QStringLiteral("content.xml");
const QByteArray kSpreadsheetType = QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet");

struct ReadFailure
{
    int number;
};

bool isTableElement(const QXmlStreamReader &xml, QLatin1String name)
{
    return xml.namespaceUri() == kTableNs && xml.name() == name;
}

// A repeat count as the file gives it: 1 when absent, at most `limit` (past it the file is damaged).
int repeatCount(const QXmlStreamAttributes &attributes, const QString &attribute, int limit)
{
    const QStringView text = attributes.value(kTableNs, attribute);
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const qint64 count = text.toLongLong(&ok);
    if (!ok || count < 1)
        throw ReadFailure{WorkbookError::NotAWorkbook};
    return int(std::min<qint64>(count, qint64(limit) + 1));
}

// The paragraphs of a cell, as the spreadsheet shows them: <text:s> blanks, tabs and line breaks
// included, spans and links followed; notes (<office:annotation>) are not part of the text.
QString paragraphsText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 0;
    bool firstParagraph = true;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth-- == 0)
                break;
        } else if (token == QXmlStreamReader::Characters) {
            text += xml.text();
        } else if (token == QXmlStreamReader::StartElement) {
            if (xml.namespaceUri() == kOfficeNs && xml.name() == QLatin1String("annotation")) {
                xml.skipCurrentElement();
                continue;
            }
            ++depth;
            if (xml.namespaceUri() != kTextNs)
                continue;
            if (xml.name() == QLatin1String("p") || xml.name() == QLatin1String("h")) {
                if (!firstParagraph)
                    text += u'\n';
                firstParagraph = false;
            } else if (xml.name() == QLatin1String("s")) {
                const QStringView count = xml.attributes().value(kTextNs, QStringLiteral("c"));
                text += QString(std::clamp(count.isEmpty() ? 1 : count.toInt(), 1, PackageLimits::kMaxCellChars), u' ');
            } else if (xml.name() == QLatin1String("tab")) {
                text += u'\t';
            } else if (xml.name() == QLatin1String("line-break")) {
                text += u'\n';
            }
        }
        if (text.size() > PackageLimits::kMaxCellChars)
            throw ReadFailure{WorkbookError::NotAWorkbook};
    }
    return text;
}

// The value of attribute `name` in one start tag ("<table:table table:name='A &amp; B' ...>"),
// entities decoded; empty when the tag has none.
QString attributeOfTag(QByteArrayView tag, const QByteArray &name)
{
    for (qsizetype at = tag.indexOf(name); at >= 0; at = tag.indexOf(name, at + 1)) {
        const qsizetype equals = at + name.size();
        const bool whole = at > 0 && std::isspace(uchar(tag[at - 1])) && equals < tag.size() && tag[equals] == '=';
        if (!whole || equals + 1 >= tag.size())
            continue;
        const char quote = tag[equals + 1];
        const qsizetype end = tag.indexOf(quote, equals + 2);
        if ((quote != '"' && quote != '\'') || end < 0)
            return {};
        // The XML reader decodes the value as it would in the whole document.
        QXmlStreamReader value("<v a=" + tag.sliced(equals + 1, end - equals).toByteArray() + "/>");
        return value.readNextStartElement() ? value.attributes().value(QStringLiteral("a")).toString() : QString();
    }
    return {};
}

// The sheet names of content.xml from the start tags of its tables alone: the part is inflated to
// its end (so every package limit and the checksum hold) but the rows are never parsed, which
// takes a fraction of the time the XML reader would.
QStringList tableNamesOf(ZipPackage::Part &device)
{
    const QByteArray tableNs = '"' + kTableNs.toUtf8() + '"';
    QByteArray prefix; // of the table namespace, as the document declares it
    QByteArray pattern; // "<table:table"
    QByteArray text;    // inflated and not yet passed over
    QStringList names;
    char buffer[1 << 16];
    qint64 read = 0;
    while ((read = device.read(buffer, sizeof buffer)) > 0) {
        text.append(buffer, read);
        if (pattern.isEmpty()) {
            const qsizetype uri = text.indexOf(tableNs);
            const qsizetype declared = uri < 0 ? -1 : text.lastIndexOf("xmlns:", uri);
            if (declared < 0) {
                if (text.size() > PackageLimits::kMaxTokenBytes)
                    return {};
                continue;
            }
            prefix = text.mid(declared + 6, uri - declared - 7);
            pattern = '<' + prefix + ":table";
        }
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = text.indexOf(pattern, from);
            if (at < 0) {
                from = std::max<qsizetype>(from, text.size() - pattern.size());
                break;
            }
            // The tag ends at the first ">" outside a quoted value.
            qsizetype end = at + pattern.size();
            for (char quote = 0; end < text.size(); ++end) {
                const char c = text[end];
                if (quote)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            if (end >= text.size()) {
                if (text.size() - at > PackageLimits::kMaxTokenBytes)
                    return {};
                from = at; // the tag goes on in the next piece
                break;
            }
            const char next = text[at + pattern.size()];
            if (std::isspace(uchar(next)) || next == '>' || next == '/')
                names << attributeOfTag(QByteArrayView(text).sliced(at, end - at), prefix + ":name");
            from = end;
        }
        text.remove(0, from);
    }
    return names;
}

// A date or date-time value ("2024-05-01", "2024-05-01T10:30:00") as the other readings write dates.
QString dateText(QStringView value)
{
    const QDateTime moment = QDateTime::fromString(value.left(19).toString(), Qt::ISODate);
    if (!moment.isValid())
        return value.toString();
    if (!value.contains(u'T'))
        return moment.date().toString(QStringLiteral("yyyy-MM-dd"));
    return moment.toString(moment.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                        : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The text of the cell at the reader as the sheet shows it (its <text:p>): a percentage as "10%",
// an amount as "1.235,50 €", a date in the sheet's format. A phone-sized number whose shown text
// would lose its digits (shownNumberText) and a cell without shown text (other producers) are
// read from their value.
QString cellText(QXmlStreamReader &xml, const QXmlStreamAttributes &attributes)
{
    const QStringView type = attributes.value(kOfficeNs, QStringLiteral("value-type"));
    QString shown = paragraphsText(xml);
    const bool number =
        type == QLatin1String("float") || type == QLatin1String("percentage") || type == QLatin1String("currency");
    if (number) {
        bool ok = false;
        const double value = attributes.value(kOfficeNs, QStringLiteral("value")).toDouble(&ok);
        return ok ? shownNumberText(value, shown) : shown;
    }
    if (!shown.isEmpty())
        return shown;
    if (type == QLatin1String("date"))
        return dateText(attributes.value(kOfficeNs, QStringLiteral("date-value")));
    if (type == QLatin1String("boolean")) {
        const QStringView value = attributes.value(kOfficeNs, QStringLiteral("boolean-value"));
        return value == QLatin1String("true") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return shown;
}

class OdsWorkbook final : public Workbook
{
public:
    explicit OdsWorkbook(const QString &fileName) : m_fileName(fileName), m_package(fileName) {}
    Q_DISABLE_COPY_MOVE(OdsWorkbook)

    bool load(AppError &error);
    QStringList sheetNames() const override { return m_sheetNames; }
    bool readSheet(int index, SheetTable &table, AppError &error) override;

private:
    // Streams content.xml; `visit` is called at the start of every sheet (table:table) with its
    // index and returns whether to read that sheet's rows into `table`.
    void streamContent(const std::function<bool(int, const QString &)> &visit, SheetTable *table);
    void readRows(QXmlStreamReader &xml, SheetTable &table);

    QString m_fileName;
    ZipPackage m_package;
    QStringList m_sheetNames;
    KeptBudget m_kept;
};

bool OdsWorkbook::load(AppError &error)
{
    if (!m_package.isOpen()) {
        error = workbookError(WorkbookError::NotAWorkbook, m_fileName);
        return false;
    }
    try {
        bool ok = true;
        const QByteArray type = m_package.readPart(QStringLiteral("mimetype"), ok).trimmed();
        if (!ok)
            throw ReadFailure{WorkbookError::NotAWorkbook};
        // A text document or a presentation is another kind of document.
        if ((!type.isEmpty() && type != kSpreadsheetType) || !m_package.hasPart(kContentPart))
            throw ReadFailure{WorkbookError::ReaderUnavailable};
        const QByteArray manifest = m_package.readPart(QStringLiteral("META-INF/manifest.xml"), ok);
        if (ok && manifest.contains("encryption-data"))
            throw ReadFailure{WorkbookError::PasswordProtected};
        m_package.beginReading();
        const std::unique_ptr<ZipPackage::Part> device = m_package.openPart(kContentPart);
        if (!device)
            throw ReadFailure{WorkbookError::NotAWorkbook};
        m_sheetNames = tableNamesOf(*device);
        if (!device->finish())
            throw ReadFailure{WorkbookError::NotAWorkbook};
    } catch (const ReadFailure &failure) {
        error = workbookError(failure.number, m_fileName);
        return false;
    }
    return true;
}

void OdsWorkbook::streamContent(const std::function<bool(int, const QString &)> &visit, SheetTable *table)
{
    const std::unique_ptr<ZipPackage::Part> device = m_package.openPart(kContentPart);
    if (!device)
        throw ReadFailure{WorkbookError::NotAWorkbook};
    QXmlStreamReader xml(device.get());
    int index = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || !isTableElement(xml, QLatin1String("table")))
            continue;
        const QString name = xml.attributes().value(kTableNs, QStringLiteral("name")).toString();
        if (visit(index++, name) && table)
            readRows(xml, *table);
        else
            xml.skipCurrentElement();
    }
    if (!device->finish() || xml.hasError())
        throw ReadFailure{WorkbookError::NotAWorkbook};
}

// The rows of the sheet at the reader. Runs of empty rows are only counted, and become rows of
// the table when data follows them: the million empty rows a sheet may end with cost nothing.
void OdsWorkbook::readRows(QXmlStreamReader &xml, SheetTable &table)
{
    int rows = 0;         // sheet rows passed so far, empty ones included
    int emptyPending = 0; // empty rows not yet added to the table
    int depth = 0;
    QList<std::pair<int, QString>> cells; // of the row being read: column, text
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth-- == 0)
                return; // </table:table>
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!isTableElement(xml, QLatin1String("table-row"))) {
            // Row groups and header rows hold rows; columns, shapes and the rest are skipped.
            if (isTableElement(xml, QLatin1String("table-row-group")) ||
                isTableElement(xml, QLatin1String("table-header-rows")) ||
                isTableElement(xml, QLatin1String("table-rows")))
                ++depth;
            else
                xml.skipCurrentElement();
            continue;
        }
        const int repeatRows = repeatCount(xml.attributes(), QStringLiteral("number-rows-repeated"), kMaxRows);
        cells.clear();
        int column = 0;
        while (xml.readNextStartElement()) {
            const bool cell = isTableElement(xml, QLatin1String("table-cell"));
            if (!cell && !isTableElement(xml, QLatin1String("covered-table-cell"))) {
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attributes = xml.attributes();
            const int repeatColumns = repeatCount(attributes, QStringLiteral("number-columns-repeated"), kMaxColumns);
            const QString text = cell ? cellText(xml, attributes) : (xml.skipCurrentElement(), QString());
            if (!text.isEmpty()) {
                if (column + repeatColumns > kMaxColumns)
                    throw ReadFailure{WorkbookError::NotAWorkbook};
                for (int i = 0; i < repeatColumns; ++i)
                    cells.append({column + i, text});
            }
            column = int(std::min<qint64>(qint64(column) + repeatColumns, kMaxColumns + 1));
        }
        if (qint64(rows) + repeatRows > kMaxRows && !cells.isEmpty())
            throw ReadFailure{WorkbookError::NotAWorkbook};
        rows = int(std::min<qint64>(qint64(rows) + repeatRows, kMaxRows));
        if (cells.isEmpty()) {
            emptyPending = std::min(emptyPending + repeatRows, kMaxRows);
            continue;
        }
        for (; emptyPending > 0; --emptyPending)
            table.beginRow();
        for (int i = 0; i < repeatRows; ++i) {
            table.beginRow();
            for (const auto &[at, text] : std::as_const(cells)) {
                if (!m_kept.take(text.size()))
                    throw ReadFailure{WorkbookError::NotAWorkbook};
                table.addCell(at, text);
            }
        }
    }
}

bool OdsWorkbook::readSheet(int index, SheetTable &table, AppError &error)
{
    table = SheetTable();
    m_package.beginReading();
    m_kept = KeptBudget();
    if (index < 0 || index >= m_sheetNames.size()) {
        error = workbookError(WorkbookError::NoSuchSheet, m_fileName);
        return false;
    }
    try {
        streamContent([index](int at, const QString &) { return at == index; }, &table);
        table.finish();
    } catch (const ReadFailure &failure) {
        table = SheetTable();
        error = workbookError(failure.number, m_fileName);
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<Workbook> openOdsWorkbook(const QString &fileName, AppError &error)
{
    auto workbook = std::make_unique<OdsWorkbook>(fileName);
    if (!workbook->load(error))
        return nullptr;
    return workbook;
}

} // namespace orv::detail
