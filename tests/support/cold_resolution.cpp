/*
 * Resolves a cell's attribute by searching linked lists from the head each time, and names the
 * differences between two results. resolveCold applies the attribute of the named style first and
 * the cell's own attribute over it, both through applyCold. It writes into the caller's state and
 * element, so whatever a lookup does not supply keeps its earlier value. formatStateOf takes the
 * matching state out of a sheet context, ready for formatStateDifference.
 */
#include "support/cold_resolution.h"

#include <cstddef>
#include <cstring>

#include "records/settings_records.h"

namespace cellstest {

namespace {

// The first node with the id wins when ids repeat; an empty list or an unknown id gives null.
template <typename Node, typename Key>
const Node *walk(const Node *head, Key id) {
    for (const Node *node = head; node; node = node->next)
        if (node->id == id) return node;
    return nullptr;
}

// Clears the whole area first, so the bytes after the text are the same in each copy and bytewise
// comparisons hold. At most 31 characters are kept, leaving a final zero: a name of 40 loses its
// last 9. Null text leaves only zeros.
void copyCut(char (&area)[32], const char *text) {
    std::memset(area, 0, sizeof area);
    for (std::size_t i = 0; text && i + 1 < sizeof area && text[i]; ++i) area[i] = text[i];
}

// Called twice for a cell with a named style. A format or font id that is not in its list leaves
// customFormat or the font as the earlier call, or the caller, set it.
void applyCold(const wbr::StyleLists &styles, const wbr::AttributeNode &attribute,
               wbr::CellKind cellKind, FormatState &state, CellPayload &cell) {
    state.formatCode = attribute.formatCode;
    if (const wbr::FormatNode *format = walk(styles.formats, uint16_t{attribute.formatCode}))
        state.customFormat = format->text;
    state.formatDecimals = attribute.decimals;
    uint8_t horizontal = attribute.horizontalAlign;
    // Alignment 0 means that the cell's kind decides. A numeric cell with vertical 0x80 and wrap
    // 0x02 gets 0x80 | 0x08 | 0x02 = 0x8A; another kind gets 0x8E.
    if (horizontal == 0) horizontal = cellKind == wbr::CellKind::Numeric ? 0x08 : 0x0C;
    cell.alignFlags = uint16_t(attribute.verticalAlign | horizontal | attribute.wrap);
    cell.textColor = attribute.textColor;
    cell.fillColor = wbr::blendFill(attribute.colorA, attribute.colorB, attribute.pattern);
    const uint8_t *borders = attribute.borderStyles;
    if (borders[0] == 0 && borders[1] == 0 && borders[2] == 0 && borders[3] == 0) {
        // Only the flag is cleared; the four border records keep their earlier bytes, which
        // elementDifference still compares.
        cell.hasBorders = 0;
    } else {
        cell.hasBorders = 1;
        for (int i = 0; i < 4; ++i) {
            cell.borders[i].style = borders[i];
            cell.borders[i].color = attribute.borderColors[i];
        }
    }
    cell.hasFont = 1;
    if (const wbr::FontNode *font = walk(styles.fonts, attribute.fontId)) {
        copyCut(cell.font.face, font->face);
        cell.font.size = font->size;
        cell.font.bold = font->bold;
        cell.font.italic = font->italic;
        cell.font.underline = font->underline;
        cell.font.strikeout = font->strikeout;
        cell.font.extra1 = 1;
        cell.font.extra2 = 0;
    }
}

struct Field {
    const char *name;
    std::size_t offset, size;
};

// The member's offset is counted from the start of the whole element, since elementDifference
// walks the element and not the cell payload.
#define CELL_FIELD(member)                                                     \
    {                                                                          \
#member, offsetof(SheetElement, cell) + offsetof(CellPayload, member), \
            sizeof(CellPayload::member)                                        \
    }

const Field kFields[] = {
    {"kind", offsetof(SheetElement, kind), sizeof(SheetElement::kind)},
    CELL_FIELD(column),
    CELL_FIELD(row),
    CELL_FIELD(displayText),
    CELL_FIELD(alignFlags),
    CELL_FIELD(fillColor),
    CELL_FIELD(textColor),
    CELL_FIELD(hasBorders),
    CELL_FIELD(borders),
    CELL_FIELD(hasFont),
    CELL_FIELD(font),
    CELL_FIELD(auxValue),
    CELL_FIELD(auxFlag),
    CELL_FIELD(cellCode),
    CELL_FIELD(cellSubCode),
};

#undef CELL_FIELD

}  // namespace

// customFormat is taken as a pointer, so the text it leads to must outlive the returned state.
FormatState formatStateOf(const SheetContext *ctx) {
    FormatState state;
    state.formatCode = ctx->cell.formatCode;
    state.formatDecimals = ctx->cell.formatDecimals;
    state.customFormat = ctx->cell.customFormat;
    static_assert(sizeof state.styleName == sizeof ctx->cell.styleName);
    std::memcpy(state.styleName, ctx->cell.styleName, sizeof state.styleName);
    return state;
}

std::string formatStateDifference(const FormatState &expected, const FormatState &actual) {
    std::string out;
    if (expected.formatCode != actual.formatCode) out += " formatCode";
    if (expected.formatDecimals != actual.formatDecimals) out += " formatDecimals";
    // The null test comes first so that strcmp runs only when both texts exist. Null and an empty
    // text count as different.
    if ((expected.customFormat == nullptr) != (actual.customFormat == nullptr) ||
        (expected.customFormat && std::strcmp(expected.customFormat, actual.customFormat) != 0))
        out += " customFormat";
    if (std::memcmp(expected.styleName, actual.styleName, sizeof expected.styleName) != 0)
        out += " styleName";
    return out;
}

std::string elementDifference(const SheetElement &expected, const SheetElement &actual) {
    const auto *a = reinterpret_cast<const uint8_t *>(&expected);
    const auto *b = reinterpret_cast<const uint8_t *>(&actual);
    std::string out;
    // Compares raw bytes, so displayText differs when the addresses differ, even if the texts are
    // equal. Bytes outside the listed fields are reported as padding.
    for (std::size_t at = 0; at < sizeof(SheetElement); ++at) {
        if (a[at] == b[at]) continue;
        const char *name = "padding";
        for (const Field &field : kFields)
            if (at >= field.offset && at < field.offset + field.size) name = field.name;
        const std::string word = std::string(" ") + name + "@" + std::to_string(at);
        // Each name appears once, with the offset of its first differing byte: a fillColor that
        // differs in three bytes adds one word.
        if (out.find(std::string(" ") + name + "@") == std::string::npos) out += word;
    }
    return out;
}

void resolveCold(const wbr::StyleLists &styles, uint16_t attributeIndex, wbr::CellKind cellKind,
                 FormatState &state, SheetElement &element) {
    CellPayload &cell = element.cell;
    // Without an attribute list the cell gets fixed defaults, and the format state is left
    // untouched.
    if (!styles.attributes) {
        cell.hasFont = 0;
        cell.auxValue = 0;
        cell.hasBorders = 0;
        cell.fillColor = 0xFFFFFFFF;
        cell.textColor = 0;
        cell.alignFlags = 0x008E;
        return;
    }
    const wbr::AttributeNode *own = walk(styles.attributes, attributeIndex);
    if (!own) return;
    if (const wbr::NamedStyleNode *style =
            walk(styles.namedStyles, uint16_t{own->namedStyleIndex})) {
        copyCut(state.styleName, style->name);
        if (const wbr::AttributeNode *styleAttribute =
                walk(styles.attributes, style->attributeIndex))
            applyCold(styles, *styleAttribute, cellKind, state, cell);
    }
    // The cell's own attribute comes last, so its values replace those of the style, while the
    // style's name stays in the state.
    applyCold(styles, *own, cellKind, state, cell);
}

}  // namespace cellstest
