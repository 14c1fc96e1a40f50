// The ".xlsx" reading: Office Open XML workbooks through minizip's unzip and QXmlStreamReader.
#include "app/phonebook/import/number_format.h"
#include "app/phonebook/import/workbook_readers.h"
#include "app/phonebook/import/zip_package.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>


namespace orv::detail {

namespace {

using PackageLimits::kMaxColumns;
using PackageLimits::kMaxRows;

// Thrown inside the parsers and caught where a reading ends, with the error to report.
struct ReadFailure
{
    int number;
};

// The value of an attribute by its local name, whatever namespace prefix the file gives it.
QStringView attribute(const QXmlStreamReader &xml, QLatin1String name)
{
    for (const QXmlStreamAttribute &attr : xml.attributes()) {
        if (attr.name() == name)
            return attr.value();
    }
    return {};
}

// All <t> text below the current element (a shared or inline string, rich-text runs joined);
// phonetic guides (<rPh>) are not part of the text. Runs are followed without recursion, so no
// nesting depth can exhaust the stack, and a text longer than a cell may hold is refused.
QString stringItem(QXmlStreamReader &xml)
{
    QString text;
    int depth = 0; // open <r> elements below the item
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth-- == 0)
                break;
        } else if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("t"))
                text += xml.readElementText();
            else if (xml.name() == QLatin1String("r"))
                ++depth;
            else
                xml.skipCurrentElement();
            if (text.size() > PackageLimits::kMaxCellChars)
                throw ReadFailure{WorkbookError::NotAWorkbook};
        }
    }
    return text;
}

// "BC12" → column 54 (0-based); -1 when the reference has no valid column.
int columnOfReference(QStringView reference)
{
    int column = 0;
    qsizetype letters = 0;
    for (const QChar ch : reference) {
        if (ch < u'A' || ch > u'Z')
            break;
        column = column * 26 + (ch.unicode() - u'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

class XlsxWorkbook final : public Workbook
{
public:
    explicit XlsxWorkbook(const QString &fileName) : m_package(fileName), m_fileName(fileName) {}
    Q_DISABLE_COPY_MOVE(XlsxWorkbook)

    bool load(AppError &error);
    QStringList sheetNames() const override { return m_sheetNames; }
    bool readSheet(int index, SheetTable &table, AppError &error) override;

private:
    struct Relationship
    {
        QString type;
        QString target; // path inside the package
    };

    std::unique_ptr<ZipPackage::Part> openPart(const QString &part);
    void closePart(ZipPackage::Part &device, const QXmlStreamReader &xml);
    QByteArray readPart(const QString &part);
    void keep(qsizetype chars);
    QHash<QString, Relationship> relationships(const QString &part);
    void loadSharedStrings();
    void loadStyles();
    void parseSheet(QXmlStreamReader &xml, SheetTable &table);
    QString cellText(QStringView type, int style, const QString &value, const QString &inlineText) const;

    ZipPackage m_package;
    QString m_fileName;
    QStringList m_sheetNames;
    QStringList m_sheetParts;
    QString m_sharedStringsPart;
    QString m_stylesPart;
    bool m_date1904 = false;
    // Loaded for each sheet read and let go afterwards, so an open workbook holds only the sheet
    // shown. One row, a column per item: compact for tens of thousands of names.
    SheetTable m_sharedStrings;
    int m_sharedCount = 0;
    KeptBudget m_kept;
    QStringList m_formatCodes;        // the number formats the styles use; 0 is General
    std::vector<int> m_styleFormats;  // by cell style index: index into m_formatCodes
};

std::unique_ptr<ZipPackage::Part> XlsxWorkbook::openPart(const QString &part)
{
    return part.isEmpty() ? nullptr : m_package.openPart(part);
}

// A damaged entry shows as an XML error, a failed read or a wrong checksum when it is closed;
// a part past the package limits fails the same way.
void XlsxWorkbook::closePart(ZipPackage::Part &device, const QXmlStreamReader &xml)
{
    if (!device.finish() || xml.hasError())
        throw ReadFailure{WorkbookError::NotAWorkbook};
}

QByteArray XlsxWorkbook::readPart(const QString &part)
{
    bool ok = true;
    const QByteArray data = m_package.readPart(part, ok);
    if (!ok)
        throw ReadFailure{WorkbookError::NotAWorkbook};
    return data;
}

// Counts one kept cell (or shared string) against the package limits.
void XlsxWorkbook::keep(qsizetype chars)
{
    if (!m_kept.take(chars))
        throw ReadFailure{WorkbookError::NotAWorkbook};
}

// The relationships of a part, by id, with their targets resolved to package paths.
QHash<QString, XlsxWorkbook::Relationship> XlsxWorkbook::relationships(const QString &part)
{
    const QString dir = QFileInfo(part).path();
    const QString relsPart = (dir == QLatin1String(".") ? QString() : dir + QLatin1Char('/')) +
                             QStringLiteral("_rels/") + QFileInfo(part).fileName() + QStringLiteral(".rels");
    QHash<QString, Relationship> result;
    const QByteArray data = readPart(relsPart);
    if (data.isEmpty())
        return result;
    QXmlStreamReader xml(data);
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("Relationship")) {
            if (xml.name() != QLatin1String("Relationships"))
                xml.skipCurrentElement();
            continue;
        }
        const QString target = attribute(xml, QLatin1String("Target")).toString();
        const QString path = target.startsWith(u'/')     ? target.mid(1)
                             : dir == QLatin1String(".") ? QDir::cleanPath(target)
                                                         : QDir::cleanPath(dir + QLatin1Char('/') + target);
        result.insert(attribute(xml, QLatin1String("Id")).toString(),
                      {attribute(xml, QLatin1String("Type")).toString(), path});
        xml.skipCurrentElement();
    }
    if (xml.hasError())
        throw ReadFailure{WorkbookError::NotAWorkbook};
    return result;
}

bool XlsxWorkbook::load(AppError &error)
{
    if (!m_package.isOpen()) {
        error = workbookError(WorkbookError::NotAWorkbook, m_fileName);
        return false;
    }
    try {
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        for (const Relationship &rel : relationships(QString())) {
            if (rel.type.endsWith(QLatin1String("/officeDocument")))
                workbookPart = rel.target;
        }
        // A zip without a workbook part is another kind of document (a binary .xlsb, an .ods...).
        if (!workbookPart.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) || !m_package.hasPart(workbookPart)) {
            error = workbookError(WorkbookError::ReaderUnavailable, m_fileName);
            return false;
        }
        const QHash<QString, Relationship> rels = relationships(workbookPart);
        for (const Relationship &rel : rels) {
            if (rel.type.endsWith(QLatin1String("/sharedStrings")))
                m_sharedStringsPart = rel.target;
            else if (rel.type.endsWith(QLatin1String("/styles")))
                m_stylesPart = rel.target;
        }
        QXmlStreamReader xml(readPart(workbookPart));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QStringView value = attribute(xml, QLatin1String("date1904"));
                m_date1904 = value == QLatin1String("1") || value == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                const auto rel = rels.constFind(attribute(xml, QLatin1String("id")).toString());
                // Chart and macro sheets hold no rows.
                if (rel != rels.constEnd() && rel->type.endsWith(QLatin1String("/worksheet"))) {
                    m_sheetNames << attribute(xml, QLatin1String("name")).toString();
                    m_sheetParts << rel->target;
                }
            }
        }
        if (xml.hasError())
            throw ReadFailure{WorkbookError::NotAWorkbook};
    } catch (const ReadFailure &failure) {
        error = workbookError(failure.number, m_fileName);
        return false;
    }
    return true;
}

void XlsxWorkbook::loadSharedStrings()
{
    const std::unique_ptr<ZipPackage::Part> device = openPart(m_sharedStringsPart);
    if (!device)
        return;
    QXmlStreamReader xml(device.get());
    m_sharedStrings.beginRow();
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            const QString text = stringItem(xml);
            keep(text.size());
            m_sharedStrings.addCell(m_sharedCount++, text);
        }
    }
    m_sharedStrings.finish();
    closePart(*device, xml);
}

void XlsxWorkbook::loadStyles()
{
    const std::unique_ptr<ZipPackage::Part> device = openPart(m_stylesPart);
    m_formatCodes = QStringList{QString()};
    if (!device)
        return;
    QHash<int, QString> customFormats;
    QHash<QString, int> codeIndex;
    bool inCellFormats = false;
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
            inCellFormats = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("numFmt")) {
            customFormats.insert(attribute(xml, QLatin1String("numFmtId")).toInt(),
                                 attribute(xml, QLatin1String("formatCode")).left(PackageLimits::kMaxCellChars).toString());
        } else if (xml.name() == QLatin1String("cellXfs")) {
            inCellFormats = true;
        } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
            const int id = attribute(xml, QLatin1String("numFmtId")).toInt();
            if (m_styleFormats.size() >= size_t(PackageLimits::kMaxKeptCells))
                throw ReadFailure{WorkbookError::NotAWorkbook};
            const QString code = customFormats.value(id, builtInNumberFormat(id));
            auto known = codeIndex.constFind(code);
            if (known == codeIndex.constEnd()) {
                keep(code.size());
                known = codeIndex.insert(code, int(m_formatCodes.size()));
                m_formatCodes << code;
            }
            m_styleFormats.push_back(code.isEmpty() ? 0 : *known);
        }
    }
    closePart(*device, xml);
}

QString XlsxWorkbook::cellText(QStringView type, int style, const QString &value, const QString &inlineText) const
{
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.toInt(&ok);
        if (!ok || index < 0 || index >= m_sharedCount)
            throw ReadFailure{WorkbookError::NotAWorkbook};
        return m_sharedStrings.text(0, index);
    }
    if (type == QLatin1String("inlineStr"))
        return inlineText;
    if (type == QLatin1String("b"))
        return value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (!type.isEmpty() && type != QLatin1String("n")) // formula text, error values, ISO dates
        return value;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value;
    // The value as the sheet shows it, with its number format applied.
    const int format = style >= 0 && size_t(style) < m_styleFormats.size() ? m_styleFormats[size_t(style)] : 0;
    return format > 0 ? shownNumberText(number, formattedNumber(number, m_formatCodes.at(format), m_date1904))
                      : numberCellText(number);
}

void XlsxWorkbook::parseSheet(QXmlStreamReader &xml, SheetTable &table)
{
    int nextRow = 0; // sheet rows emitted so far
    int nextColumn = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            const QStringView number = attribute(xml, QLatin1String("r"));
            const int row = number.isEmpty() ? nextRow : number.toInt() - 1;
            if (row < 0 || row >= kMaxRows)
                throw ReadFailure{WorkbookError::NotAWorkbook};
            // Rows the file leaves out are empty rows of the sheet; out-of-order rows join the last one.
            for (; nextRow <= row; ++nextRow)
                table.beginRow();
            nextColumn = 0;
        } else if (xml.name() == QLatin1String("c")) {
            const QStringView reference = attribute(xml, QLatin1String("r"));
            const int column = reference.isEmpty() ? nextColumn : columnOfReference(reference);
            if (column < 0 || column >= kMaxColumns)
                throw ReadFailure{WorkbookError::NotAWorkbook};
            nextColumn = column + 1;
            const QString type = attribute(xml, QLatin1String("t")).toString();
            const QStringView styleText = attribute(xml, QLatin1String("s"));
            const int style = styleText.isEmpty() ? 0 : styleText.toInt();
            QString value;
            QString inlineText;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v"))
                    value = xml.readElementText();
                else if (xml.name() == QLatin1String("is"))
                    inlineText = stringItem(xml);
                else
                    xml.skipCurrentElement();
            }
            if (nextRow == 0) { // a cell outside any row element
                table.beginRow();
                nextRow = 1;
            }
            const QString text = cellText(type, style, value, inlineText);
            if (!text.isEmpty())
                keep(text.size());
            table.addCell(column, text);
        }
    }
}

bool XlsxWorkbook::readSheet(int index, SheetTable &table, AppError &error)
{
    table = SheetTable();
    bool read = true;
    m_package.beginReading();
    m_kept = KeptBudget();
    try {
        loadSharedStrings();
        loadStyles();
        const std::unique_ptr<ZipPackage::Part> device =
            index >= 0 && index < m_sheetParts.size() ? openPart(m_sheetParts[index]) : nullptr;
        if (!device)
            throw ReadFailure{WorkbookError::NoSuchSheet};
        QXmlStreamReader xml(device.get());
        parseSheet(xml, table);
        closePart(*device, xml);
        table.finish();
    } catch (const ReadFailure &failure) {
        table = SheetTable();
        error = workbookError(failure.number, m_fileName);
        read = false;
    }
    m_sharedStrings = SheetTable();
    m_sharedCount = 0;
    m_styleFormats.clear();
    m_formatCodes.clear();
    return read;
}

} // namespace

std::unique_ptr<Workbook> openXlsxWorkbook(const QString &fileName, AppError &error)
{
    auto workbook = std::make_unique<XlsxWorkbook>(fileName);
    if (!workbook->load(error))
        return nullptr;
    return workbook;
}

} // namespace orv::detail
