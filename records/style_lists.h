// The workbook-level style lists that the open builds from the records
// before the first sheet (fonts, named styles, cell attributes, custom
// formats) and the lookup tables over them.
#ifndef WBR_RECORDS_STYLE_LISTS_H
#define WBR_RECORDS_STYLE_LISTS_H

#include <cstdint>

namespace wbr {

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
    uint32_t colorA;          // first fill colour (low nibble of the fill byte)
    uint32_t colorB;          // second fill colour (high nibble), blended by pattern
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

struct StyleLists {
    FontNode *fonts;
    NamedStyleNode *namedStyles;
    AttributeNode *attributes;
    FormatNode *formats;
    StyleIndex index;  // zero at open; the lookups fill it
};

}  // namespace wbr

#endif
