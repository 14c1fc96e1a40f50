/*
 * Hands out one shared table of libxlsxwriter functions, filled on the first call.
 */
#include "app/reports/xlsxwriter_library.h"

namespace orv::reports {

const XlsxWriterLibrary *XlsxWriterLibrary::get(QString * /*error*/)
{
    // Filled by position, so the order must follow the fields of the struct.
    static const XlsxWriterLibrary api{
        &::workbook_new_opt,       &::workbook_validate_sheet_name, &::workbook_add_worksheet,
        &::workbook_add_format,    &::workbook_close,               &::format_set_num_format,
        &::worksheet_add_table,    &::worksheet_write_number,       &::worksheet_write_datetime,
        &::worksheet_write_string, &::worksheet_set_column,         &::lxw_strerror,
    };
    return &api;
}

} // namespace orv::reports
