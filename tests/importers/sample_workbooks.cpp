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

bool writePackage(const QString &path, const QMap<QString, QByteArray> &parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool written = true;
    for (auto it = parts.cbegin(); it != parts.cend() && written; ++it) {
        const zip_fileinfo info = {};
        written = zipOpenNewFileInZip64(zip, it.key().toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
                  zipWriteInFileInZip(zip, it.value().constData(), unsigned(it.value().size())) == ZIP_OK &&
                  zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && written;
}

bool writeSheetXml(const QString &path, const QByteArray &sheetData, const QByteArray &sharedItems)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QMap<QString, QByteArray> parts;
    parts["_rels/.rels"] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"" +
                           relNs +
                           "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                           "</Relationships>";
    parts["xl/workbook.xml"] = "<workbook " + ns + " xmlns:r=\"" + relNs +
                               "\"><sheets>"
                               "<sheet name=\"Φύλλο1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        relNs +
        "/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" +
        relNs +
        "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>";
    parts["xl/worksheets/sheet1.xml"] = "<worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>";
    parts["xl/sharedStrings.xml"] = "<sst " + ns + ">" + sharedItems + "</sst>";
    return writePackage(path, parts);
}

} // namespace samples
