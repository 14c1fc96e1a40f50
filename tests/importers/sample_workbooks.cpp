/*
 * Builds spreadsheet files in two ways: from cell values through libxlsxwriter, or from XML text
 * packed into a zip with minizip. The hand-made packages, whether given as plain parts, sheet
 * bodies or repeated rows, become a map of part names to Repeated values that writeParts streams
 * out. Growing a template takes another path: its parts are read into memory, the sheet XML is
 * edited in place, and the parts are written again in the order they were read. Customer supplies
 * the values both for the grown rows and for calcCustomerRow, so what is written and what is
 * expected stay in step. Failure is reported as false, with no reason given.
 */
#include "importers/sample_workbooks.h"

#include <unzip.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <QDate>
#include <QFile>
#include <QLocale>

namespace samples {

bool writeXlsx(const QString &path, const QList<Sheet> &sheets, bool inlineStrings)
{
    lxw_workbook_options options = {};
    // In constant_memory mode libxlsxwriter flushes a row once a later one starts, so cells have
    // to arrive in rising row order, as the loops below deliver them.
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        return false;
    // A date cell is stored as a serial number; without a date format it would show as that plain
    // number.
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    for (const Sheet &sheet : sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(book, sheet.first.toUtf8().constData());
        for (int row = 0; row < sheet.second.size(); ++row) {
            const QVariantList &cells = sheet.second[row];
            for (int col = 0; col < cells.size(); ++col) {
                const QVariant &cell = cells[col];
                if (cell.typeId() == QMetaType::QString) {
                    worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), cell.toString().toUtf8().constData(),
                                           nullptr);
                } else if (cell.typeId() == QMetaType::QDate) {
                    const QDate date = cell.toDate();
                    lxw_datetime when = {date.year(), date.month(), date.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, lxw_row_t(row), lxw_col_t(col), &when, dateFormat);
                } else if (cell.isValid()) {
                    worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), cell.toDouble(), nullptr);
                }
            }
        }
    }
    // The file is put together on closing, which also frees the workbook, so this result tells
    // whether it was written.
    return workbook_close(book) == LXW_NO_ERROR;
}

namespace {

// Streams each part as head, copies of the unit, then tail. The first failed write clears
// `written`, which skips the remaining writes and ends the loop.
bool writeParts(const QString &path, const QMap<QString, Repeated> &parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    const auto write = [zip](const QByteArray &bytes) {
        return zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
    };
    bool written = true;
    for (auto it = parts.cbegin(); it != parts.cend() && written; ++it) {
        const zip_fileinfo info = {};
        const bool bomb = it->repeats > 0;
        // The last argument turns on zip64, because a repeated body may pass the 4 GB limit of a
        // plain zip entry.
        written = zipOpenNewFileInZip64(zip, it.key().toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, bomb ? Z_BEST_COMPRESSION : Z_DEFAULT_COMPRESSION, 1) == ZIP_OK &&
                  write(it->head);
        if (bomb) {
            // Pieces of about 1 MB: whole copies of the unit, so the text stays as asked.
            const qint64 perPiece = std::max<qint64>(1, (1 << 20) / std::max<qint64>(1, it->unit.size()));
            const QByteArray piece = it->unit.repeated(perPiece);
            qint64 left = it->repeats;
            // With 10485 copies a piece, 25000 repeats make two full pieces and leave 4030 copies
            // for the write after the loop.
            for (; written && left >= perPiece; left -= perPiece)
                written = write(piece);
            written = written && write(it->unit.repeated(left));
        }
        written = written && write(it->tail) && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that it runs, and releases the handle, even after a failed write.
    return zipClose(zip, nullptr) == ZIP_OK && written;
}

// Wraps the two bodies in their XML envelopes by extending only head and tail; unit and repeats
// pass through, so a huge body is never expanded here.
QMap<QString, Repeated> sheetPackage(const Repeated &sheetData, const Repeated &sharedItems)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QMap<QString, Repeated> parts;
    parts["_rels/.rels"].head = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"" +
                                relNs +
                                "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                "</Relationships>";
    parts["xl/workbook.xml"].head = "<workbook " + ns + " xmlns:r=\"" + relNs +
                                    "\"><sheets>"
                                    "<sheet name=\"Φύλλο1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // rId1 is the id the workbook's sheet element refers to. One target is absolute from the
    // package root and the other relative to xl/, so a reader has to resolve both forms.
    parts["xl/_rels/workbook.xml.rels"].head =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        relNs +
        "/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" +
        relNs +
        "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>";
    parts["xl/worksheets/sheet1.xml"] = {"<worksheet " + ns + "><sheetData>" + sheetData.head, sheetData.unit,
                                         sheetData.repeats, sheetData.tail + "</sheetData></worksheet>"};
    parts["xl/sharedStrings.xml"] = {"<sst " + ns + ">" + sharedItems.head, sharedItems.unit, sharedItems.repeats,
                                     sharedItems.tail + "</sst>"};
    return parts;
}

} // namespace

bool writePackage(const QString &path, const QMap<QString, QByteArray> &parts)
{
    // A part with only a head has zero repeats, so writeParts writes it once at the default
    // compression level.
    QMap<QString, Repeated> texts;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        texts[it.key()].head = it.value();
    return writeParts(path, texts);
}

bool writeSheetXml(const QString &path, const QByteArray &sheetData, const QByteArray &sharedItems)
{
    return writeParts(path, sheetPackage({sheetData, {}, 0, {}}, {sharedItems, {}, 0, {}}));
}

bool writeSheetBomb(const QString &path, const Repeated &sheetData, const Repeated &sharedItems)
{
    return writeParts(path, sheetPackage(sheetData, sharedItems));
}

bool writeOds(const QString &path, const Repeated &rows, const QString &sheetName)
{
    const QByteArray ns = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\"";
    QMap<QString, Repeated> parts;
    parts["mimetype"].head = "application/vnd.oasis.opendocument.spreadsheet";
    parts["META-INF/manifest.xml"].head =
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/><manifest:file-entry "
        "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>";
    // The sheet name goes into the attribute as given, so it must already be valid XML attribute
    // text.
    parts["content.xml"] = {"<office:document-content " + ns + "><office:body><office:spreadsheet><table:table "
                                                               "table:name=\"" +
                                sheetName.toUtf8() + "\">" + rows.head,
                            rows.unit, rows.repeats,
                            rows.tail + "</table:table></office:spreadsheet></office:body></office:document-content>"};
    return writeParts(path, parts);
}

namespace {

// One zip entry held unpacked in memory, with its compression method number (0 is stored) so that
// writeTemplate can use the same one.
struct TemplatePart
{
    QString name;
    int method = 0;
    QByteArray bytes;
};

// Returns the entries in archive order. The list is empty if the archive can't be opened or an
// entry can't be read in full.
QList<TemplatePart> readTemplate(const QString &path)
{
    QList<TemplatePart> parts;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    // A null handle starts the loop at the end-of-list code, so the body is skipped.
    for (int at = zip ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE; at == UNZ_OK; at = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        TemplatePart part{QString::fromUtf8(name), int(info.compression_method), {}};
        part.bytes.resize(qsizetype(info.uncompressed_size));
        if (unzOpenCurrentFile(zip) != UNZ_OK ||
            unzReadCurrentFile(zip, part.bytes.data(), unsigned(part.bytes.size())) != int(part.bytes.size()))
            return {};
        unzCloseCurrentFile(zip);
        parts << part;
    }
    if (zip)
        unzClose(zip);
    return parts;
}

// Order and method matter for OpenDocument, where the mimetype entry is expected first and stored
// uncompressed.
bool writeTemplate(const QString &path, const QList<TemplatePart> &parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    bool written = zip != nullptr;
    for (const TemplatePart &part : parts) {
        const zip_fileinfo info = {};
        written = written &&
                  zipOpenNewFileInZip64(zip, part.name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        part.method, part.method ? Z_DEFAULT_COMPRESSION : 0, 1) == ZIP_OK &&
                  zipWriteInFileInZip(zip, part.bytes.constData(), unsigned(part.bytes.size())) == ZIP_OK &&
                  zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zip && zipClose(zip, nullptr) == ZIP_OK && written;
}

// The customer's values in the template's first row replaced by customer N's.
struct Customer
{
    // For n = 1 the values are 6900000001, 0.1 and 1235.5, exactly the texts the grow functions
    // search for, so these formulas and the template must change together. The discount cycles
    // from 0.09 to 0.98 (n = 90 gives 0.09, n = 89 gives 0.98), and the balance starts over at
    // 1234.5 every 5000 customers.
    int n;
    QByteArray name() const { return "Πελάτης " + QByteArray::number(n); }
    QByteArray mobile() const { return QByteArray::number(6900000000LL + n); }
    QByteArray discount() const { return QByteArray::number((n % 90 + 9) / 100.0); }
    QByteArray balance() const { return QByteArray::number(1234.5 + n % 5000, 'g', 10); }
};

// The element from the start of `open` that follows `from`, through its end tag `close`.
QByteArray elementAfter(const QByteArray &text, qsizetype from, const QByteArray &open, const QByteArray &close,
                        qsizetype *start)
{
    *start = text.indexOf(open, from);
    // If `open` was not found, *start is -1 and this result is ignored; the caller gets an empty
    // array.
    const qsizetype end = text.indexOf(close, *start);
    return *start < 0 || end < 0 ? QByteArray() : text.mid(*start, end + close.size() - *start);
}

// Uses the second table row as the model and replaces everything from there to the table's end
// tag, so the template's other customers drop out. Content is left untouched when false is
// returned.
bool growOds(QByteArray &content, int customers)
{
    qsizetype header = 0;
    qsizetype first = 0;
    const QByteArray headerRow = elementAfter(content, 0, "<table:table-row", "</table:table-row>", &header);
    const QByteArray row =
        elementAfter(content, header + headerRow.size(), "<table:table-row", "</table:table-row>", &first);
    const qsizetype end = content.indexOf("</table:table>", first);
    if (row.isEmpty() || end < 0)
        return false;
    const QLocale greek(QLocale::Greek, QLocale::Greece);
    QByteArray rows;
    rows.reserve(qsizetype(row.size() + 40) * customers);
    for (int n = 1; n <= customers; ++n) {
        const Customer c{n};
        QByteArray text = row;
        // The trailing "<" ties the match to the end of the text, so a longer number such as
        // "Πελάτης 12" would not match.
        text.replace("Πελάτης 1<", c.name() + '<').replace("6900000001", c.mobile());
        // An OpenDocument cell carries both its value and its shown text, so both are replaced.
        // Rounding is needed because 0.29 * 100 falls just below 29 in floating point and would be
        // cut to 28.
        text.replace("office:value=\"0.1\"", "office:value=\"" + c.discount() + '"')
            .replace(">10%<", '>' + QByteArray::number(qRound(c.discount().toDouble() * 100)) + "%<");
        text.replace("office:value=\"1235.5\"", "office:value=\"" + c.balance() + '"')
            .replace(">1.235,50 €<", '>' + greek.toString(c.balance().toDouble(), 'f', 2).toUtf8() + " €<");
        rows += text;
    }
    content = content.left(first) + rows + content.mid(end);
    return true;
}

// Here names live in the shared-string table and cells hold indexes into it, so both parts must
// grow together. Neither is changed unless every anchor is found.
bool growXlsx(QByteArray &sheet, QByteArray &shared, int customers)
{
    qsizetype first = 0;
    const QByteArray row = elementAfter(sheet, 0, "<row r=\"2\"", "</row>", &first);
    const qsizetype end = sheet.indexOf("</sheetData>", first);
    const qsizetype items = shared.indexOf("<si><t xml:space=\"preserve\">Πελάτης 1<");
    const qsizetype itemsEnd = shared.indexOf("</sst>");
    if (row.isEmpty() || end < 0 || items < 0 || itemsEnd < 0)
        return false;
    QByteArray rows;
    QByteArray names;
    for (int n = 1; n <= customers; ++n) {
        const Customer c{n};
        // Sheet rows count from 1 and the header takes the first, so customer 1 is in row 2.
        const QByteArray r = QByteArray::number(n + 1);
        QByteArray text = row;
        text.replace("r=\"2\"", "r=\"" + r + '"');
        for (const char column : QByteArray("ABCDEF"))
            text.replace(QByteArray("r=\"") + column + "2\"", QByteArray("r=\"") + column + r + '"');
        // Indexes 0 to 5 belong to the strings kept before the first name, so customer 1 has index
        // 6 and customer 3 has index 8.
        text.replace("<v>6</v>", "<v>" + QByteArray::number(5 + n) + "</v>").replace("6900000001", c.mobile());
        text.replace("<v>0.1</v>", "<v>" + c.discount() + "</v>").replace("<v>1235.5</v>", "<v>" + c.balance() + "</v>");
        rows += text;
        names += "<si><t xml:space=\"preserve\">" + c.name() + "</t></si>";
    }
    // The splice uses offsets taken from the unedited text, so it must come before the dimension
    // is replaced, which can change the length ahead of them. The same holds for `shared` and its
    // counts.
    sheet = sheet.left(first) + rows + sheet.mid(end);
    sheet.replace("<dimension ref=\"A1:F4\"/>", "<dimension ref=\"A1:F" + QByteArray::number(customers + 1) + "\"/>");
    shared = shared.left(items) + names + shared.mid(itemsEnd);
    // Six kept strings plus one name per customer; three customers give the template's own 9.
    const QByteArray count = QByteArray::number(6 + customers);
    shared.replace("count=\"9\" uniqueCount=\"9\"", "count=\"" + count + "\" uniqueCount=\"" + count + '"');
    return true;
}

} // namespace

bool growCalcTemplate(const QString &templatePath, const QString &path, int customers)
{
    QList<TemplatePart> parts = readTemplate(templatePath);
    // Returns a pointer into `parts`, so edits made through it reach writeTemplate; the list must
    // not be resized while it is in use.
    const auto find = [&parts](const char *name) -> QByteArray * {
        for (TemplatePart &part : parts)
            if (part.name == QLatin1String(name))
                return &part.bytes;
        return nullptr;
    };
    bool grown = false;
    if (QByteArray *content = find("content.xml"))
        grown = growOds(*content, customers);
    else if (QByteArray *sheet = find("xl/worksheets/sheet1.xml"); sheet && find("xl/sharedStrings.xml"))
        grown = growXlsx(*sheet, *find("xl/sharedStrings.xml"), customers);
    // Removed even when growing failed, so an earlier workbook isn't taken for the new one. The
    // path must differ from the template's, or the template itself is deleted.
    QFile::remove(path);
    return grown && writeTemplate(path, parts);
}

// Formats the values as growOds does, so a change to one needs the other. Customer 1 gives
// "Πελάτης 1", "6900000001", "10%" and "1.235,50 €".
QStringList calcCustomerRow(int customer)
{
    const Customer c{customer};
    const QLocale greek(QLocale::Greek, QLocale::Greece);
    return {QString::fromUtf8(c.name()), QString::fromUtf8(c.mobile()),
            QString::number(qRound(c.discount().toDouble() * 100)) + u'%',
            greek.toString(c.balance().toDouble(), 'f', 2) + QStringLiteral(" €")};
}

} // namespace samples
