// The frame of formatValue: the column gate, the fit width, the copy into
// the host's block, and values that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "cells/display_text.h"
#include "records/text_copies.h"
#include "support/format_context.h"

namespace {

using formattest::FormatFixture;
using formattest::kNoText;

// One request as the host would see it, with all four arguments kept in the order they arrived.
struct PayloadCall {
    uint32_t handle, reserved1, size, reserved2;
};
std::vector<PayloadCall> payloadCalls;
bool payloadFails = false;
char payloadBlock[8192];

// Stands in for the host's allocator. The call is recorded before the failure check, so a refused
// request is counted too. The block is filled with a non-zero byte first, so a text copied without
// its NUL would run on into the filler and fail the string comparison.
void *recordingAlloc(uint32_t handle, uint32_t reserved1, uint32_t size, uint32_t reserved2) {
    payloadCalls.push_back({handle, reserved1, size, reserved2});
    if (payloadFails || size > sizeof payloadBlock) return nullptr;
    std::memset(payloadBlock, 0x5A, sizeof payloadBlock);
    return payloadBlock;
}

class FormatValueFrame : public ::testing::Test {
protected:
    // The call list and the failure switch are globals that outlive a test, so they are reset
    // here; fx is new for each test.
    void SetUp() override {
        payloadCalls.clear();
        payloadFails = false;
        fx.ctx()->payloadAlloc = &recordingAlloc;
        fx.ctx()->payloadHandle = 0x51;
    }
    FormatFixture fx;
};

TEST_F(FormatValueFrame, ColumnOfWidthZeroShowsNothingUnderAnyCode) {
    fx.setCustomFormat("N0");
    for (int code : {0, 1, 5, 10, 0x10, 0x30, 0x60, 0x70, 0x71, 0xFF})
        EXPECT_EQ(
            wbr::numericDisplayText(fx.ctx(), fx.element(), static_cast<uint8_t>(code), 1.5, 2, 0),
            nullptr)
            << code;
    // The width gate comes before the copy, so not even an empty block is requested.
    EXPECT_TRUE(payloadCalls.empty());
}

TEST_F(FormatValueFrame, TextComesInABlockOfExactlyItsLengthAndNul) {
    const char *text = wbr::numericDisplayText(fx.ctx(), fx.element(), 0x10, 1234.567, 2, 964);
    // Compares addresses, not characters: the caller gets the host's block itself, not a buffer of
    // the module.
    ASSERT_EQ(text, payloadBlock);
    EXPECT_STREQ(text, "1234.57");
    ASSERT_EQ(payloadCalls.size(), 1u);
    EXPECT_EQ(payloadCalls[0].handle, 0x51u);
    EXPECT_EQ(payloadCalls[0].reserved1, 0u);
    // "1234.57" has 7 characters, and the NUL makes 8.
    EXPECT_EQ(payloadCalls[0].size, 8u);
    EXPECT_EQ(payloadCalls[0].reserved2, 0u);
}

TEST_F(FormatValueFrame, FailedAllocationGivesNoText) {
    payloadFails = true;
    EXPECT_EQ(wbr::numericDisplayText(fx.ctx(), fx.element(), 0, 42, 0, 964), nullptr);
    // One request is made and not repeated after the refusal.
    EXPECT_EQ(payloadCalls.size(), 1u);
}

TEST_F(FormatValueFrame, PayloadCopyCopiesTheEmptyTextToo) {
    EXPECT_STREQ(wbr::copyToPayload(fx.ctx()->payloadAlloc, fx.ctx()->payloadHandle, "", 0), "");
    ASSERT_EQ(payloadCalls.size(), 1u);
    // An empty text still needs one byte for its NUL.
    EXPECT_EQ(payloadCalls[0].size, 1u);
}

TEST_F(FormatValueFrame, HiddenCodeHasNoText) {
    EXPECT_EQ(wbr::numericDisplayText(fx.ctx(), fx.element(), 4, 42, 0, 964), nullptr);
    EXPECT_TRUE(payloadCalls.empty());
}

// The expected fits agree with (width + 6 * points) / (12 * points), cut toward zero. At 10 points
// a width of 1079 gives 1139 / 120 = 9, 1019 gives 1079 / 120 = 8, and -964 gives -904 / 120 = -7.
TEST(FormatValueFitWidth, FollowsColumnWidthAndFontSize) {
    // The bar shows the fit width: the widest bar that still fits, then "*".
    struct Case {
        uint32_t points;  // 0: no font
        bool hasFont;
        int32_t width;
        int fit;
    } cases[] = {
        {0, false, 964, 8},  {8, true, 964, 10},  {12, true, 964, 7},
        {0, true, 964, 8},  // a font of size 0 counts as 10 points
        {10, true, 1079, 9}, {10, true, 1019, 8}, {10, true, -964, -7},
    };
    for (const Case &c : cases) {
        FormatFixture fx;
        fx.element()->cell.hasFont = c.hasFont;
        fx.element()->cell.font.size = c.points;
        // A negative fit has no bar to compare, and its cast to size_t would ask for a huge
        // string, so that case checks only the "*".
        if (c.fit > 0) {
            EXPECT_EQ(fx.show(1, c.fit, 0, c.width), std::string(static_cast<size_t>(c.fit), '+'))
                << c.points << " " << c.width;
        }
        EXPECT_EQ(fx.show(1, c.fit + 1, 0, c.width), "*") << c.points << " " << c.width;
    }
}

TEST(FormatValueNonFinite, SameTextUnderEveryCode) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FormatFixture fx;
    for (const char *picture : {"N0.00", "TMM/DD/YY", "TMon", "N9;N9;N9;N9", "X"}) {
        fx.setCustomFormat(picture);
        for (int code : {0, 1, 2, 5, 9, 10, 13, 14, 15, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70,
                         0x71, 0x25}) {
            const auto c = static_cast<uint8_t>(code);
            // Set again for each code, so that a change made under one code cannot hide in the
            // next. Code 1 matters most: for finite values the bar rewrites these flags.
            fx.element()->cell.alignFlags = 0x0123;
            EXPECT_EQ(fx.show(c, inf, 2), "INF") << code << " " << picture;
            EXPECT_EQ(fx.show(c, -inf, 2), "-INF") << code << " " << picture;
            EXPECT_EQ(fx.show(c, nan, 2), "NAN") << code << " " << picture;
            // The sign of a NaN is dropped, while an infinity keeps its minus.
            EXPECT_EQ(fx.show(c, -nan, 2), "NAN") << code << " " << picture;
            EXPECT_EQ(fx.element()->cell.alignFlags, 0x0123) << code;
        }
    }
    fx.setStyleName("Date");
    EXPECT_EQ(fx.show(0x70, inf), "INF");
    // The hidden code and the zero width are decided before the non-finite text, so both still
    // give no text.
    EXPECT_EQ(fx.show(4, nan), kNoText);
    EXPECT_EQ(fx.show(0, nan, 0, 0), kNoText);
}

}  // namespace
