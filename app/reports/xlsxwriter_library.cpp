#include "app/reports/xlsxwriter_library.h"

#include <QLibrary>

namespace orv::reports {

namespace {

struct Loaded
{
    XlsxWriterLibrary api;
    QString error;
    bool ok = false;
};

template <typename F> bool bind(QLibrary &library, F &function, const char *name)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

Loaded load()
{
    Loaded loaded;
    static QLibrary library(QStringLiteral(ORV_XLSXWRITER_SONAME));
    library.setLoadHints(QLibrary::DeepBindHint);
    if (!library.load()) {
        loaded.error = library.errorString();
        return loaded;
    }
    XlsxWriterLibrary &a = loaded.api;
    loaded.ok = bind(library, a.workbook_new_opt, "workbook_new_opt") &&
                bind(library, a.workbook_validate_sheet_name, "workbook_validate_sheet_name") &&
                bind(library, a.workbook_add_worksheet, "workbook_add_worksheet") &&
                bind(library, a.workbook_add_format, "workbook_add_format") &&
                bind(library, a.workbook_close, "workbook_close") &&
                bind(library, a.format_set_num_format, "format_set_num_format") &&
                bind(library, a.worksheet_add_table, "worksheet_add_table") &&
                bind(library, a.worksheet_write_number, "worksheet_write_number") &&
                bind(library, a.worksheet_write_datetime, "worksheet_write_datetime") &&
                bind(library, a.worksheet_write_string, "worksheet_write_string") &&
                bind(library, a.worksheet_set_column, "worksheet_set_column") &&
                bind(library, a.lxw_strerror, "lxw_strerror");
    if (!loaded.ok)
        loaded.error = library.errorString();
    return loaded;
}

} // namespace

const XlsxWriterLibrary *XlsxWriterLibrary::get(QString *error)
{
    static const Loaded loaded = load();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}

} // namespace orv::reports
