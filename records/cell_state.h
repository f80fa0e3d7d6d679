// The format state of the cell at hand: set by attribute resolution (and by
// some settings records), read by the cell readers and the formatter.
#ifndef WBR_RECORDS_CELL_STATE_H
#define WBR_RECORDS_CELL_STATE_H

#include <cstdint>

#include "format/format_meaning.h"
#include "wbr_element.h"

namespace wbr {

// The kind of cell record at hand, which decides the alignment of a cell whose
// attribute gives none.
enum class CellKind : uint8_t {
    None,     // no cell read yet
    Text,     // blank, label and string cells
    Numeric,  // integer, number and formula cells
};

// What an entry was resolved for: four bytes, compared as one word.
struct LookKey {
    uint16_t attributeIndex;
    CellKind cellKind;
    uint8_t found;  // the cell's attribute exists; 0 in an empty entry, which nothing matches
};

// What resolving a cell's attribute (its named style's, then its own)
// writes into the element and the cell state, kept for the next cells of the
// same attribute and kind: the style lists do not change while cells are
// read, so the writes are the same and the lookups can be skipped. Every
// cell is written in full from its entry, whatever the element held before:
// the record is the host's, which may write it between calls. Fields that
// resolution leaves alone stay alone.
struct ResolvedLook {
    LookKey key;                 // the attribute and kind; found 0: nothing is written
    uint8_t writesBorders;       // border styles and colours
    uint8_t writesCustomFormat;  // the custom format text is replaced by customFormat
    uint8_t writesFont;          // a font was found: font is written
    uint8_t writesStyleName;     // a named style was found: styleName is written
    uint8_t formatCode;
    uint8_t formatDecimals;
    uint16_t alignFlags;
    uint8_t hasBorders;  // 0 or 1
    uint8_t borderStyles[4];
    uint32_t fillColor;
    uint32_t textColor;
    uint32_t borderColors[4];
    ElementFont font;          // as the element holds it, the face cut and NUL-padded
    char styleName[32];        // the style's name as the cell state holds it
    const char *customFormat;  // may be null: a format whose text was lost
};

// An entry a power of two long in every build, so that finding one is a
// shift, not a multiplication.
union ResolvedLookSlot {
    ResolvedLook look;
    uint8_t bytes[128];
};
static_assert(sizeof(ResolvedLook) <= sizeof(ResolvedLookSlot::bytes));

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

// The format meaning of the last cell whose value was read, with the format
// state it was worked out from: runs of cells share one, and a custom
// format's meaning takes a walk of its text. What the meaning reads of the
// style name is whether it is "Date": its first eight bytes are kept. All
// zero at the open (filled 0 matches nothing).
struct MeaningMemo {
    const char *customFormat;
    uint64_t styleHead;
    uint8_t formatCode;
    uint8_t filled;
    FormatMeaning meaning;
};

struct CellState {
    CellKind cellKind;
    uint16_t attributeIndex;  // the cell's attribute id
    uint8_t formatCode;
    uint8_t formatDecimals;
    // The format text of formatCode, or null: the custom format's own text
    // in the style list, which lives as long as the sheet, so that cells
    // switching between custom formats copy nothing.
    const char *customFormat;
    char styleName[32];      // the named style of the last resolved attribute
    int32_t pictureSection;  // 0 positive, 1 zero, 2 negative: of the last numeric picture
    // The kept look whose format state the fields above hold, or null: the
    // fields are the module's own, so a cell of that look need not write
    // them again. Whatever else writes them sets it to null.
    const ResolvedLook *formatStateFrom;
    ResolvedLookSlot looks[kResolvedLookSlots];  // by attribute index and kind
    FitWidthMemo fits[kFitWidthSlots];           // by column
    // The library face's, which reads a const sheet (cells/cell_value.h).
    mutable MeaningMemo meaningMemo;
};

}  // namespace wbr

#endif
