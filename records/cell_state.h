// The format state of the cell at hand: set by attribute resolution (and by
// some settings records), read by the cell readers and the formatter.
#ifndef WBR_RECORDS_CELL_STATE_H
#define WBR_RECORDS_CELL_STATE_H

#include <cstdint>

namespace wbr {

constexpr uint32_t kTextCell = 1;
constexpr uint32_t kNumericCell = 2;

struct FontNode;
struct NamedStyleNode;

// What resolving a cell's attribute (its named style's, then its own)
// writes into the element and the cell state, kept for the next cells of the
// same attribute and kind: the style lists do not change while cells are
// read, so the writes are the same and the lookups can be skipped. Fields
// that resolution leaves alone stay alone.
struct ResolvedLook {
    uint16_t attributeIndex;  // 0: the entry holds nothing
    uint8_t cellKind;
    uint8_t found;               // the cell's attribute exists; else nothing is written
    uint8_t writesBorders;       // border styles and colours
    uint8_t writesCustomFormat;  // the custom format text is replaced by customFormat
    uint8_t formatCode;
    uint8_t formatDecimals;
    uint16_t alignFlags;
    uint8_t hasBorders;  // 0 or 1; here, so that an entry is 128 bytes in a 64-bit build
    uint32_t textColor;
    uint32_t fillColor;
    uint8_t borderStyles[4];
    uint32_t borderColors[4];
    const FontNode *font;         // the font written, or null for none
    const char *customFormat;     // may be null: a format whose text was lost
    const NamedStyleNode *style;  // its name is copied; null for none
    char face[32];                // the font's face as the element holds it
    char styleName[32];           // the style's name as the cell state holds it
};

constexpr uint32_t kResolvedLookSlots = 64;

// Fit widths worked out, each for the column width and font size it was
// worked out for, one slot a column: a column's width stays while its cells
// are read and its cells mostly share a font, so the divisions are done
// about once a column, whatever widths and fonts the other columns have.
struct FitWidthMemo {
    int32_t columnWidth;  // 0 until the slot is first filled: no fit is worked out for 0
    uint32_t fontSize;    // the element's; 0 when it has none
    int32_t fitWidth;
};

constexpr uint32_t kFitWidthSlots = 256;

struct CellState {
    uint32_t cellKind;        // kTextCell or kNumericCell
    uint16_t attributeIndex;  // the cell's attribute id
    uint8_t formatCode;
    uint8_t formatDecimals;
    // The format text of formatCode, or null. Attribute resolution points it
    // at the custom format's own text in the style list, which lives as long
    // as the sheet, so that cells switching between custom formats copy
    // nothing; applyAttribute points it at a copy of its own.
    const char *customFormat;
    // applyAttribute's copy, owned: kept until applyAttribute replaces it or
    // the sheet closes, also once customFormat points elsewhere. Null for none.
    char *customFormatCopy;
    char styleName[32];      // the named style of the last resolved attribute
    int32_t pictureSection;  // 0 positive, 1 zero, 2 negative: of the last numeric picture
    ResolvedLook looks[kResolvedLookSlots];  // by attribute index and kind
    FitWidthMemo fits[kFitWidthSlots];       // by column
    // The look last written in full and the element it went into: while the
    // element still holds a cell, its fields hold that look but for the
    // alignment, which the bar and overflow forms rewrite.
    const ResolvedLook *lastLook;
    const void *lastElement;
    // The font the element's font fields and the style the style name were
    // last written from, while the element holds a cell: another look with
    // the same font or style need not write them again. Null for none.
    const FontNode *writtenFont;
    const NamedStyleNode *writtenStyle;
};

}  // namespace wbr

#endif
