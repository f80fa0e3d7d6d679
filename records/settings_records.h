// Handlers of the settings records read while a sheet is opened. Each takes
// the context whose current record is of its type, header read and body not,
// and returns 0 when the record was taken in and 1 on failure.
#ifndef WBR_RECORDS_SETTINGS_RECORDS_H
#define WBR_RECORDS_SETTINGS_RECORDS_H

#include <cstdint>

#include "records/sheet_context.h"

namespace wbr {

// Fonts, named styles, cell attributes, custom formats (style_records.cpp).
int readFontRecord(SheetContext *ctx);        // 0xCF
int readNamedStyleRecord(SheetContext *ctx);  // 0xD0
int readAttributeRecord(SheetContext *ctx);   // 0xCE
int readFormatRecord(SheetContext *ctx);      // 0xE6
int readUnusedRecord(SheetContext *ctx);      // 0xE8, 0xE0: body read, nothing kept
uint32_t colorTableEntry(unsigned index);     // index 0 to 15
// The fill of an attribute: its two colours blended by its pattern.
uint32_t blendFill(uint32_t colorA, uint32_t colorB, uint8_t pattern);

// Beginning of file, refusal flag, print settings (page_records.cpp).
int readBeginningOfFileRecord(SheetContext *ctx);  // 0x00
int readRefusalFlagRecord(SheetContext *ctx);      // 0x4C
int readPrintFlagRecord(SheetContext *ctx);        // 0x101, 0x102
int readPageHeaderRecord(SheetContext *ctx);       // 0x26
int readPageFooterRecord(SheetContext *ctx);       // 0x25

// Sheet layout (layout_records.cpp).
uint16_t decodeSizeWord(uint16_t word);
int readDimensionsRecord(SheetContext *ctx);          // 0x06
int readSheetExtentRecord(SheetContext *ctx);         // 0x96
int readDefaultRowHeightRecord(SheetContext *ctx);    // 0xD2
int readDefaultColumnWidthRecord(SheetContext *ctx);  // 0xD4
int readRowHeightRecord(SheetContext *ctx);           // 0xD6
int readRowHeightRangeRecord(SheetContext *ctx);      // 0x105
int readHiddenRowsRecord(SheetContext *ctx);          // 0xDC
int readColumnWidthRecord(SheetContext *ctx);         // 0xD8
int readHiddenColumnsRecord(SheetContext *ctx);       // 0xDE
int readColumnAttributeRecord(SheetContext *ctx);     // 0xE7

}  // namespace wbr

#endif
