// libxlsxwriter's entry points, loaded the first time XLSX is written: the
// library and what it needs (libcrypto, minizip) take most of a short run's
// start-up when they are linked in, and only XLSX uses them.
#ifndef WBR_CONVERSION_XLSX_WRITER_LIBRARY_H
#define WBR_CONVERSION_XLSX_WRITER_LIBRARY_H

#include <xlsxwriter.h>

#include <string>

namespace wbrconv {

// clang-format off
#define WBR_XLSX_ENTRIES(X) \
    X(format_set_align) \
    X(format_set_bold) \
    X(format_set_bottom) \
    X(format_set_bottom_color) \
    X(format_set_fg_color) \
    X(format_set_font_color) \
    X(format_set_font_name) \
    X(format_set_font_size) \
    X(format_set_font_strikeout) \
    X(format_set_italic) \
    X(format_set_left) \
    X(format_set_left_color) \
    X(format_set_num_format) \
    X(format_set_pattern) \
    X(format_set_right) \
    X(format_set_right_color) \
    X(format_set_text_wrap) \
    X(format_set_top) \
    X(format_set_top_color) \
    X(format_set_underline) \
    X(lxw_strerror) \
    X(workbook_add_format) \
    X(workbook_add_worksheet) \
    X(workbook_close) \
    X(workbook_new_opt) \
    X(workbook_set_properties) \
    X(worksheet_set_column) \
    X(worksheet_set_column_opt) \
    X(worksheet_set_default_row) \
    X(worksheet_set_footer) \
    X(worksheet_set_header) \
    X(worksheet_set_row) \
    X(worksheet_set_row_opt) \
    X(worksheet_write_blank) \
    X(worksheet_write_number) \
    X(worksheet_write_string)
// clang-format on

// Each entry with the type its header declares.
struct XlsxWriterLibrary {
#define WBR_XLSX_ENTRY_FIELD(name) decltype(&::name) name;
    WBR_XLSX_ENTRIES(WBR_XLSX_ENTRY_FIELD)
#undef WBR_XLSX_ENTRY_FIELD
};

// The entries, loaded once for the process; null with the reason in *error
// when the library or one of its entries cannot be had.
const XlsxWriterLibrary *xlsxWriterLibrary(std::string *error);

}  // namespace wbrconv

#endif
