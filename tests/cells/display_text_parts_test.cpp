// The quick pieces of a numeric cell's display text against the plain
// computations they stand for, over random sequences of cells.
#include "cells/display_text_parts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Columns in runs and at random, the reader's 1 to 256 and beyond; widths
// and font sizes that repeat and change; cells with and without a font.
TEST(KeptFitWidth, EveryCellAsFitWidthOfGivesIt) {
    const int32_t widths[] = {1, 11, 12, 100, 964, 3000, 65535, -12, INT32_MAX};
    const uint32_t sizes[] = {0, 1, 8, 10, 12, 255};
    const uint32_t columns[] = {1, 2, 255, 256, 257, 0, 513};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::vector<wbr::FitWidthMemo> fits(wbr::kFitWidthSlots);  // zero, as at the open
        SheetElement element;
        std::memset(&element, 0, sizeof element);
        CellPayload &cell = element.cell;
        int mismatches = 0;
        for (int i = 0; i < 20000 && mismatches < 5; ++i) {
            const unsigned pick = random() % 8;
            if (pick == 0) cell.column = columns[random() % std::size(columns)];
            if (pick == 1) cell.column = 1 + random() % 256;
            if (pick == 2) cell.column = cell.column % 256 + 1;
            if (random() % 5 == 0) cell.hasFont = random() % 4 != 0;
            if (random() % 5 == 0) cell.font.size = sizes[random() % std::size(sizes)];
            const int32_t width = random() % 3 ? widths[cell.column % 4] : widths[random() % 9];
            const int32_t kept = wbr::keptFitWidth(fits.data(), cell, width);
            const int32_t plain = wbr::fitWidthOf(cell, width);
            if (kept != plain) {
                ++mismatches;
                ADD_FAILURE() << "cell " << i << ": column " << cell.column << ", width " << width
                              << ", font " << cell.hasFont << "/" << cell.font.size << ": kept "
                              << kept << ", worked out " << plain;
            }
        }
    }
}

// Texts of every length up to a few words and some long ones, NULs inside
// some, any bytes past the end (zeros among them) and in the area's first
// eight bytes past a short text.
TEST(BytesBeforeNul, EveryTextAsStrnlenGivesIt) {
    std::mt19937 random(7);
    std::vector<char> area(wbr::kDisplayTextArea);
    int mismatches = 0;
    for (int i = 0; i < 20000 && mismatches < 5; ++i) {
        const size_t length = random() % 10 ? random() % 40 : random() % (area.size() - 16);
        for (size_t at = 0; at < length + 16; ++at)
            area[at] = static_cast<char>(random() % 3 ? 1 + random() % 255 : 0);
        for (size_t at = 0; at < length; ++at)
            if (area[at] == 0) area[at] = static_cast<char>(1 + random() % 255);
        const unsigned nuls = random() % 4 == 0 ? 1 + random() % 3 : 0;
        for (unsigned n = 0; n < nuls && length > 0; ++n) area[random() % length] = 0;
        area[length] = 0;  // a text buffer always ends with a NUL
        const wbr::TextBuffer text{area.data(), area.size(), length};
        const size_t quick = wbr::bytesBeforeNul(text);
        const size_t plain = strnlen(area.data(), length);
        if (quick != plain) {
            ++mismatches;
            ADD_FAILURE() << "text " << i << " of " << length << " bytes: " << quick << ", strnlen "
                          << plain;
        }
    }
}

}  // namespace
