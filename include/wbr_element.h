/* One element of a sheet's contents, filled by readSheetElement into a record
 * that the host owns. The reader writes only the fields of the element at
 * hand; every other byte keeps what the record held before. */
#ifndef WBR_ELEMENT_H
#define WBR_ELEMENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
enum class SheetElementKind : uint32_t {
    SheetInfo = 10,
    ColumnWidthRun = 11,
    RowHeight = 12,
    HeaderText = 13,
    FooterText = 14,
    Cell = 15,
};
#else
enum SheetElementKind {
    SheetElementKindSheetInfo = 10,
    SheetElementKindColumnWidthRun = 11,
    SheetElementKindRowHeight = 12,
    SheetElementKindHeaderText = 13,
    SheetElementKindFooterText = 14,
    SheetElementKindCell = 15
};
#endif

/* A fill colour of none: SheetInfoPayload.sheetFill, CellPayload.fillColor. */
#define WBR_NO_FILL 0xFFFFFFFFu

/* The neutral values of a cell's look, which every cell of a sheet without
 * attributes gets: alignFlags wrap 0x80, horizontal 0x0C and vertical 2; no
 * fill; text colour 0; no borders; no font. */
#define WBR_NEUTRAL_ALIGN_FLAGS 0x008Eu
#define WBR_NEUTRAL_TEXT_COLOR 0u

/* CellPayload.cellCode and cellSubCode of every cell: the pair that
 * SheetReaderInterface.getTextCode gives. */
#define WBR_CELL_CODE 7u
#define WBR_CELL_SUB_CODE 0u

typedef struct ElementFont {
    char face[32]; /* NUL-terminated */
    uint32_t size; /* points */
    uint8_t bold;
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeout;
    uint8_t extra1; /* 1 for a font taken from the workbook, 0 for the default font */
    uint8_t extra2; /* 0 for a font taken from the workbook, 0x12 for the default font */
} ElementFont;

typedef struct ElementBorder {
    uint8_t style;  /* 0 none, 5 thin, 6 double, 8 thick */
    uint32_t color; /* 0x00BBGGRR */
} ElementBorder;

/* Kind 10. */
typedef struct SheetInfoPayload {
    uint32_t infoTag; /* always 1 */
    uint32_t rowCount;
    uint32_t columnCount;
    uint32_t printFlag1; /* 1 when the last print-flag-1 record (0x101) in the print
                          * settings held 0, else 0 */
    uint32_t printFlag2; /* the same for print-flag-2 records (0x102) */
    uint32_t defaultColumnWidth;
    uint32_t defaultRowHeight;
    /* Page layout values in the file's unit, fixed: 576, 576, 480, 480, 0. */
    uint32_t pageValue1;
    uint32_t pageValue2;
    uint32_t pageValue3;
    uint32_t pageValue4;
    uint32_t pageValue5;
    uint32_t hasDefaultFont; /* always 1 */
    ElementFont defaultFont;
    uint32_t sheetFill; /* fill shared by all 256 columns, or WBR_NO_FILL */
} SheetInfoPayload;

/* Kinds 11 (columns) and 12 (one row); 1-based, inclusive. */
typedef struct RangePayload {
    uint32_t rangeFirst;
    uint32_t rangeLast;
    int32_t rangeSize; /* width or height in the file's unit; 0 when hidden */
} RangePayload;

/* Kinds 13 and 14: a copy owned by the host, or null. */
typedef struct TextPayload {
    char *text;
} TextPayload;

/* Kind 15. Each cell is written afresh from its record and the workbook's
 * style records; nothing of an earlier cell is taken from the record, so a
 * host may write any of these fields between calls. Every cell gets column,
 * row, displayText, auxFlag, cellCode and cellSubCode. When its attribute
 * exists: alignFlags, fillColor, textColor, hasBorders and hasFont; borders
 * when the attribute or its named style's attribute has any (hasBorders
 * tells whether the cell's own has); font when either names a font of the
 * workbook. A cell whose attribute does not exist leaves those fields as the
 * record holds them. In a sheet without attributes every cell gets the
 * neutral look (WBR_NEUTRAL_ALIGN_FLAGS, WBR_NO_FILL,
 * WBR_NEUTRAL_TEXT_COLOR, hasBorders 0, hasFont 0) and auxValue 0, and
 * borders and font are left alone. */
typedef struct CellPayload {
    uint32_t column;     /* 1-based, 1 to 256 */
    uint32_t row;        /* 1-based */
    char *displayText;   /* owned by the host; null for no text */
    uint16_t alignFlags; /* bits 0-1 vertical, 2-3 and 6 horizontal, 5 and 7 wrap */
    uint32_t fillColor;  /* 0x00BBGGRR or WBR_NO_FILL */
    uint32_t textColor;
    uint32_t hasBorders;
    ElementBorder borders[4];
    uint32_t hasFont;
    ElementFont font;
    uint32_t auxValue;    /* 0 in a sheet without attributes, else left as it was */
    uint8_t auxFlag;      /* always 0 */
    uint32_t cellCode;    /* always WBR_CELL_CODE */
    uint32_t cellSubCode; /* always WBR_CELL_SUB_CODE */
} CellPayload;

typedef struct SheetElement {
    uint32_t kind;     /* a SheetElementKind code */
    uint32_t hostWord; /* the host's; never written by the reader */
    union {
        SheetInfoPayload info;
        RangePayload range;
        TextPayload page;
        CellPayload cell;
    };
} SheetElement;

#ifdef __cplusplus
}
#endif

#endif
