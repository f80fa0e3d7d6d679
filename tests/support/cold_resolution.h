// A cell's attribute resolved as the reader's design describes it, with
// nothing kept between cells: every lookup a walk of its list from the head,
// every field the attribute gives written. The slow path that the reader's
// kept looks are checked against.
#ifndef TESTS_SUPPORT_COLD_RESOLUTION_H
#define TESTS_SUPPORT_COLD_RESOLUTION_H

#include <cstdint>
#include <string>

#include "records/sheet_context.h"

namespace cellstest {

// The per-cell format state that resolution leaves in the sheet context.
struct FormatState {
    uint8_t formatCode = 0;
    uint8_t formatDecimals = 0;
    const char *customFormat = nullptr;
    char styleName[32] = {};
};

FormatState formatStateOf(const SheetContext *ctx);

// What differs between two states, or "" when they are the same; custom
// formats compare by their texts.
std::string formatStateDifference(const FormatState &expected, const FormatState &actual);

// The fields of a cell element whose bytes differ, or "" when every byte of
// the two records is the same.
std::string elementDifference(const SheetElement &expected, const SheetElement &actual);

// Resolves the attribute `attributeIndex` of a cell of `cellKind` over the
// lists of `styles` into `state` and `element`, as the first cell of a sheet
// would be.
void resolveCold(const wbr::StyleLists &styles, uint16_t attributeIndex, wbr::CellKind cellKind,
                 FormatState &state, SheetElement &element);

}  // namespace cellstest

#endif
