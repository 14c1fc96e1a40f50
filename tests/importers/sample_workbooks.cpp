#include "importers/sample_workbooks.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <QDate>
#include <QFile>

namespace samples {

bool writeXlsx(const QString &path, const QList<Sheet> &sheets, bool inlineStrings)
{
    lxw_workbook_options options = {};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        return false;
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
    return workbook_close(book) == LXW_NO_ERROR;
}

namespace {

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
        written = zipOpenNewFileInZip64(zip, it.key().toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, bomb ? Z_BEST_COMPRESSION : Z_DEFAULT_COMPRESSION, 1) == ZIP_OK &&
                  write(it->head);
        if (bomb) {
            // Pieces of about 1 MB: whole copies of the unit, so the text stays as asked.
            const qint64 perPiece = std::max<qint64>(1, (1 << 20) / std::max<qint64>(1, it->unit.size()));
            const QByteArray piece = it->unit.repeated(perPiece);
            qint64 left = it->repeats;
            for (; written && left >= perPiece; left -= perPiece)
                written = write(piece);
            written = written && write(it->unit.repeated(left));
        }
        written = written && write(it->tail) && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && written;
}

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
    parts["content.xml"] = {"<office:document-content " + ns + "><office:body><office:spreadsheet><table:table "
                                                               "table:name=\"" +
                                sheetName.toUtf8() + "\">" + rows.head,
                            rows.unit, rows.repeats,
                            rows.tail + "</table:table></office:spreadsheet></office:body></office:document-content>"};
    return writeParts(path, parts);
}

} // namespace samples
