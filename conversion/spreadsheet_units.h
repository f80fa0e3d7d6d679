// Sizes of the workbook (twentieths of a point) in the spreadsheets' units,
// and colours (0x00BBGGRR) as they write them.
#ifndef WBR_CONVERSION_SPREADSHEET_UNITS_H
#define WBR_CONVERSION_SPREADSHEET_UNITS_H

#include <cstdint>

namespace wbrconv {

// XLSX column widths count characters of the default font's widest digit:
// pixels = width * 7 + 5 at 96 dpi, for the 7-pixel digits of both Calibri
// 11 and Arial 10. The workbook's default width, 964 (48.2 pt, 64 px), gives
// 8.47: eight characters of a 10-point font, as the workbook fits them.
inline double xlsxColumnWidth(uint32_t twips) {
    const double pixels = twips / 15.0;
    return pixels <= 5 ? 0 : (pixels - 5) / 7.0;
}
inline double points(uint32_t twips) { return twips / 20.0; }
// 0xRRGGBB.
inline uint32_t rgbOf(uint32_t color) {
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

}  // namespace wbrconv

#endif
