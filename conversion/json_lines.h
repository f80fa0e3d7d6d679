// One JSON object per sheet element, for the JSON Lines output.
#ifndef WBR_CONVERSION_JSON_LINES_H
#define WBR_CONVERSION_JSON_LINES_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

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
// by name and every field of that kind. Colours are "#RRGGBB" or null.
std::string elementJson(uint32_t sheetNumber, std::string_view sheetName1252,
                        const SheetElement &element);
// The same line appended to out.
void appendElementJson(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252,
                       const SheetElement &element);

// The lean form of the same lines. A cell line holds its sheet's number, its
// place, its text and the id of its style:
//   {"sheetNumber":1,"kind":"cell","ref":"B3","row":3,"column":2,"text":"12.50","style":4}
// and every other field of the full form stands once in the style line of
// that id, written before the first cell that names it:
//   {"kind":"style","id":4,"alignFlags":...,"cellSubCode":0}
// Ids count from 1 over the whole output. Each sheet starts with a line that
// names it ({"sheetNumber":1,"sheet":"Orders","kind":"sheet"}); the other
// elements keep the full form.
class LeanJson {
public:
    static void appendSheet(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252);
    // The element's line, after its style's line when that is new; each
    // line ends with a newline.
    void appendElement(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252,
                       const SheetElement &element);
    std::size_t styleCount() const { return styles_.size(); }

private:
    // The style last seen for each of a few hash buckets, so that cells of
    // the few styles a run of cells uses skip the table.
    struct Recent {
        CellLookKey key{};
        uint32_t id = 0;
    };

    uint32_t styleOf(std::string &out, const CellPayload &cell);

    std::unordered_map<CellLookKey, uint32_t, CellLookKeyHash> styles_;
    std::array<Recent, 64> recent_{};
};

}  // namespace wbrconv

#endif
