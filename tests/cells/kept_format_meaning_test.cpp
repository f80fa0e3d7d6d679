// The format meaning a cell's value is read under, from the code table and
// the memo, against formatMeaning worked out afresh.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string_view>

#include "cells/cell_value.h"

namespace {

bool sameMeaning(const wbr::FormatMeaning &a, const wbr::FormatMeaning &b) {
    return a.family == b.family && a.calendar == b.calendar && a.rangeChecked == b.rangeChecked;
}

// Every code under a "Date" style and another: the table's codes end one
// below the long date, whose meaning hangs on the style.
TEST(KeptFormatMeaning, EveryCodeAsFormatMeaningGivesIt) {
    static const char kPicture[] = "TMM/DD/YY";
    for (const char *style : {"", "Date", "Dates", "Normal"}) {
        wbr::CellState cell{};
        std::strncpy(cell.styleName, style, sizeof cell.styleName - 1);
        for (int code = 0; code < 256; ++code) {
            cell.formatCode = static_cast<uint8_t>(code);
            cell.customFormat = code >= wbr::kFirstCustomFormat ? kPicture : nullptr;
            EXPECT_TRUE(
                sameMeaning(wbr::keptFormatMeaning(cell),
                            wbr::formatMeaning(cell.formatCode, cell.customFormat, cell.styleName)))
                << "code " << code << ", style '" << style << "'";
        }
    }
}

// Runs of cells and changes at random of code, custom text and style,
// among them texts that differ only in their address and styles that differ
// only past the bytes the memo keeps.
TEST(KeptFormatMeaning, RandomCellsAsFormatMeaningGivesThem) {
    static const char kDateTime[] = "TMM/DD/YY HH:MM";
    static const char kDateTimeCopy[] = "TMM/DD/YY HH:MM";
    static const char *const kPictures[] = {
        nullptr, "", "TMon", "THH:MM", kDateTime, kDateTimeCopy, "N9,999.00", "TWeekday", "T''"};
    using namespace std::string_view_literals;
    static const std::string_view kStyles[] = {""sv,         "Date"sv,     "Date "sv,  "Normal"sv,
                                               "Currency"sv, "Dateline"sv, "Date\0x"sv};
    static const uint8_t kCodes[] = {
        0x00, 0x02, 0x08, 0x0E, 0x12, 0x6F, wbr::kLongDate, wbr::kFirstCustomFormat, 0x72, 0xFF};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        wbr::CellState cell{};  // zero, as at the open
        int mismatches = 0;
        for (int i = 0; i < 20000 && mismatches < 5; ++i) {
            const unsigned pick = random() % 6;
            if (pick == 0) cell.formatCode = kCodes[random() % std::size(kCodes)];
            if (pick == 1) cell.formatCode = static_cast<uint8_t>(random());
            if (pick == 2) cell.customFormat = kPictures[random() % std::size(kPictures)];
            if (pick == 3) {
                std::memset(cell.styleName, 0, sizeof cell.styleName);
                const std::string_view style = kStyles[random() % std::size(kStyles)];
                std::memcpy(cell.styleName, style.data(), style.size());
            }
            const wbr::FormatMeaning kept = wbr::keptFormatMeaning(cell);
            const wbr::FormatMeaning plain =
                wbr::formatMeaning(cell.formatCode, cell.customFormat, cell.styleName);
            if (!sameMeaning(kept, plain)) {
                ++mismatches;
                ADD_FAILURE() << "cell " << i << ": code " << int{cell.formatCode} << ", picture '"
                              << (cell.customFormat ? cell.customFormat : "(none)") << "', style '"
                              << cell.styleName << "'";
            }
        }
    }
}

}  // namespace
