// One JSON object per sheet element, for the JSON Lines output.
#ifndef WBR_CONVERSION_JSON_LINES_H
#define WBR_CONVERSION_JSON_LINES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cells/cell_value.h"
#include "conversion/cell_style.h"
#include "wbr_element.h"

namespace wbrconv {

// A JSON string literal of a Windows-1252 text, converted to UTF-8.
void appendJsonString1252(std::string &out, std::string_view text1252);
// "null" for a null text.
void appendJsonText1252(std::string &out, const char *text1252);

// "sheetInfo", "columnWidthRun", "rowHeight", "header", "footer", "cell", or
// null for a kind code that has no name.
const char *elementKindName(uint32_t kind);

// The element as one line (no newline): the sheet's number and name, the kind
// by name and every field of that kind. Colours are "#RRGGBB" or null. A
// cell's line holds its stored value too, from `value` (the reader core's
// for this cell): "type", "value", "serial" for dates and times, "formula"
// when it is a formula's result, and "numberFormat"; with no value (a
// plugin that gives none) "type", "value" and "numberFormat" are null.
std::string elementJson(uint32_t sheetNumber, std::string_view sheetName1252,
                        const SheetElement &element, const wbr::CellValue *value = nullptr);
// The same line appended to out.
void appendElementJson(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252,
                       const SheetElement &element, const wbr::CellValue *value = nullptr);

// A cell's typed fields, each after a comma: "type" and "value", then
// "serial" for a date or time and "formula":true for a formula's result.
// Numbers are the shortest text that reads back to the same double; a value
// that is not finite is null (its text is kept). Null type and value for no
// value.
void appendTypedFields(std::string &out, const wbr::CellValue *value);
// The number format as an object: {"kind":"fixed","code":16,"decimals":2,
// "text":null}, "text" being the custom format's; null for no value.
void appendNumberFormat(std::string &out, const wbr::CellValue *value);

// The styles of cells met so far, each with an id counted from 1: a style
// is a look (cellLookKey) and a number format. The lean form names a style
// by its id; the full form writes the style's fields once and copies them.
class JsonStyles {
public:
    // The id of the cell's style; added tells whether it is new.
    uint32_t find(const CellPayload &cell, const wbr::CellValue *value, bool &added);
    std::size_t size() const { return styles_.size(); }

private:
    // A style is a look and a number format: its family, code and decimals,
    // and for a custom format the id of its text (customIds_); 0 for none.
    struct StyleKey {
        CellLookKey look{};
        uint64_t format = 0;
        bool operator==(const StyleKey &other) const {
            return format == other.format && look == other.look;
        }
    };
    struct StyleKeyHash {
        std::size_t operator()(const StyleKey &key) const {
            return CellLookKeyHash()(key.look) ^ (key.format * 0x9E3779B97F4A7C15u);
        }
    };
    // The style last seen in each column (cells of a column mostly share
    // one, found by one comparison, without a hash), and for each of a few
    // hash buckets, so that cells of the few styles a run of cells uses skip
    // the table.
    struct Recent {
        StyleKey key{};
        uint32_t id = 0;
    };
    // The look of the column's last cell.
    struct ColumnLook {
        CellLookBytes bytes;
        uint64_t format = 0;
        uint32_t id = 0;
    };
    // A custom format text met lately: where the cell state held it and its
    // id. The place is a hint only; the text is compared too.
    struct RecentCustom {
        const char *place = nullptr;
        const std::string *text = nullptr;
        uint32_t id = 0;
    };

    uint64_t formatKey(const wbr::CellValue *value);
    uint32_t findByKey(const CellPayload &cell, uint64_t format, std::size_t slot, bool &added);

    std::unordered_map<StyleKey, uint32_t, StyleKeyHash> styles_;
    std::array<Recent, 256> byColumn_{};
    std::array<ColumnLook, 256> columnLooks_{};
    std::array<Recent, 64> recent_{};
    // Custom format texts by content, and the few met lately.
    std::unordered_map<std::string, uint32_t> customIds_;
    std::array<RecentCustom, 8> recentCustoms_{};
    uint32_t nextRecentCustom_ = 0;
};

// The full form's lines (appendElementJson's, each ending with a newline),
// made faster: a cell's fields after its typed value depend on its style
// alone, so they are made once a style and copied, and the fields before
// its place once a sheet.
class FullJson {
public:
    void appendElement(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252,
                       const SheetElement &element, const wbr::CellValue *value = nullptr);
    std::size_t styleCount() const { return styles_.size(); }

private:
    JsonStyles styles_;
    std::vector<std::string> styleFields_;  // by id - 1
    // {"sheetNumber":..,"sheet":..,"kind":"cell","column": of the sheet at hand.
    std::string head_;
    uint32_t headSheet_ = 0;
    std::string headName_;
    // The digits of the row last written.
    char rowDigits_[10] = {};
    std::size_t rowLength_ = 0;
    uint32_t digitsRow_ = 0;
};

// The lean form of the same lines. A cell line holds its sheet's number, its
// place, its text, the id of its style and its typed fields:
//   {"sheetNumber":1,"kind":"cell","ref":"B3","row":3,"column":2,"text":"12.50","style":4,
//    "type":"number","value":12.5}
// and every other field of the full form stands once in the style line of
// that id, written before the first cell that names it, the number format
// among them:
//   {"kind":"style","id":4,"alignFlags":...,"cellSubCode":0,"numberFormat":{...}}
// Ids count from 1 over the whole output. Each sheet starts with a line that
// names it ({"sheetNumber":1,"sheet":"Orders","kind":"sheet"}); the other
// elements keep the full form.
class LeanJson {
public:
    static void appendSheet(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252);
    // The element's line, after its style's line when that is new; each
    // line ends with a newline.
    void appendElement(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252,
                       const SheetElement &element, const wbr::CellValue *value = nullptr);
    std::size_t styleCount() const { return styles_.size(); }

private:
    uint32_t styleOf(std::string &out, const CellPayload &cell, const wbr::CellValue *value);

    JsonStyles styles_;
};

}  // namespace wbrconv

#endif
