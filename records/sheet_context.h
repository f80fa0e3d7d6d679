// The state of one open sheet: the current record, the workbook's style
// lists, the sheet's layout and the per-cell format state.
#ifndef WBR_RECORDS_SHEET_CONTEXT_H
#define WBR_RECORDS_SHEET_CONTEXT_H

#include <cstddef>
#include <cstdint>

#include "host/reader_context.h"
#include "records/record_types.h"
#include "wbr_reader.h"

namespace wbr {

constexpr int kColumnLimit = 256;

// Lists are singly linked, newest first; lookups take the first match.
struct FontNode {
    FontNode *next;
    uint8_t id;
    uint8_t size;
    uint8_t bold;
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeout;
    char face[33];  // at most 32 bytes and a NUL
};

struct NamedStyleNode {
    NamedStyleNode *next;
    uint16_t id;
    uint16_t attributeIndex;  // AttributeNode.id of the style's attribute
    char *name;               // owned; null when its copy could not be allocated
};

struct AttributeNode {
    AttributeNode *next;
    uint16_t id;
    uint8_t formatCode;
    uint8_t decimals;
    uint8_t horizontalAlign;  // 0 (none given), 0x04, 0x08, 0x0C or 0x40
    uint8_t verticalAlign;    // 1, 2 or 3
    uint8_t wrap;             // 0x20 or 0x80
    uint32_t colorA;
    uint32_t colorB;
    uint8_t pattern;
    uint32_t textColor;
    uint8_t fontId;
    uint8_t borderStyles[4];  // 0, 5, 8 or 6
    uint8_t namedStyleIndex;
    uint32_t borderColors[4];
};

struct FormatNode {
    FormatNode *next;
    uint16_t id;  // format number + 0x70
    char *text;   // owned; null when its copy could not be allocated
};

// Lookup tables over the four style lists: for each key, the node that a walk
// from the list's head finds first (null for none). Each table belongs to the
// list head it was built for and is built again when that head changes. The
// keys that cells look up lie within the inline tables: 8-bit font ids, format
// codes and named-style numbers, and attribute ids up to 8192 (the cell word
// >> 3, or a named style's word >> 3 plus 1). Column-attribute records name
// any 16-bit attribute id: the ids from kAttributeKeyLimit on have a table of
// kAttributeIdCount entries in a pool block, made when the attribute list
// first holds such an id and freed with the sheet.
constexpr int kAttributeKeyLimit = 8193;
constexpr uint32_t kAttributeIdCount = 65536;

struct StyleIndex {
    const FontNode *fontsHead;
    const NamedStyleNode *namedStylesHead;
    const AttributeNode *attributesHead;
    const FormatNode *formatsHead;
    const FontNode *fonts[256];
    const NamedStyleNode *namedStyles[256];
    const FormatNode *formats[256];
    const AttributeNode *attributes[kAttributeKeyLimit];
    // Indexed by the id itself; entries below kAttributeKeyLimit stay null.
    // Null until needed, and while the pool cannot hold it (ids from
    // kAttributeKeyLimit on are then found by a walk).
    const AttributeNode **largeAttributes;
    uint32_t hasLargeAttributeIds;  // the indexed list holds an id from kAttributeKeyLimit on
};

struct RowHeightNode {
    RowHeightNode *next;
    uint16_t row;     // 1-based
    uint16_t height;  // 0 for a hidden row
};

// Entries of the row index: one for every 16-bit 1-based row number.
constexpr uint32_t kRowIndexEntries = 65536;

}  // namespace wbr

struct SheetContext {
    uint32_t openValue;  // kept for the host, never read
    ReaderContext *reader;
    uint32_t payloadHandle;
    OleStorage *oleStorage;
    HostServices *host;
    PayloadAllocFn payloadAlloc;
    ByteStream *stream;      // where records are read from
    uint32_t oleStreamKind;  // 0 plain, 1 "PerfectOffice_MAIN", 2 "NOVELL_MAIN"
    void *oleLibrary;
    OleStorageApi ole;
    uint8_t recordBuffer[wbr::kRecordBufferSize];  // header, then body
    uint32_t sheetOffset;
    uint16_t recordType;
    uint16_t recordLength;
    uint32_t swapBytes;
    uint32_t elementPhase;  // 0 opened, 1 column runs, 3 record pass
    uint16_t rowCount;
    uint16_t columnCount;
    uint16_t fillColumn;
    uint32_t printFlag1;
    uint32_t printFlag2;
    uint32_t pageValues[5];
    uint16_t defaultColumnWidth;
    uint16_t defaultRowHeight;
    wbr::FontNode *fonts;
    wbr::NamedStyleNode *namedStyles;
    wbr::AttributeNode *attributes;
    wbr::RowHeightNode *rowHeights;
    wbr::FormatNode *formats;
    uint32_t columnRunCursor;
    int32_t columnWidths[wbr::kColumnLimit];  // -1 not set, 0 hidden
    int32_t columnFills[wbr::kColumnLimit];   // -1 none
    uint16_t attributeIndex;
    uint8_t formatCode;
    uint8_t formatDecimals;
    char *customFormat;  // owned
    char *headerText;    // owned
    char *footerText;    // owned
    uint32_t cellKind;   // 1 text cell, 2 numeric cell
    uint32_t inPrintSettings;
    char styleName[32];
    int32_t pictureSection;  // 0 positive, 1 zero, 2 negative
    uint32_t formulaPending;
    uint16_t fileVersion;
    wbr::StyleIndex styleIndex;  // zero at open; attribute resolution fills it
    // While the open reads the sheet's records: for each 1-based row, the node
    // a walk of rowHeights from its head finds first. A pool block of
    // kRowIndexEntries made by the first hidden-rows record that needs it,
    // kept up to date by every new row node, freed when the open ends; null
    // before and after, and whenever the pool could not hold it.
    wbr::RowHeightNode **rowHeightIndex;
};

#endif
