// The general form, fitted to the column's fit width.
#include "format/general_form.h"

#include <gtest/gtest.h>

#include "format/text_buffer.h"
#include "support/format_context.h"

namespace {

struct GeneralCase {
    double value;
    int32_t fit;
    const char *text;
};

// Calls the form directly, so a test can give the fit itself, zero and negative ones included,
// without deriving it from a column width. The returned string is a copy, since storage ends with
// this call.
std::string general(double value, int32_t fit) {
    char storage[512];
    wbr::TextBuffer text = wbr::textOver(storage, sizeof storage);
    wbr::formatGeneral(&text, value, fit);
    return text.data;
}

// A whole number may use the full fit: 12345678 stands at 8. A fraction is cut, not rounded, to
// fit - 1 characters: 123456.75 at 8 keeps 7, "123456.". When that cut would lose whole digits, as
// for 12345678.5, or leave only zeros, as for 0.000000001, the scientific form with two decimals
// takes over. That form is not cut again, so "1.23E+008" has 9 characters at a fit of 8.
TEST(GeneralForm, FitsTheColumn) {
    const GeneralCase cases[] = {
        {42, 8, "42"},
        {123456789, 8, "1.23E+008"},
        {12345678, 8, "12345678"},
        {-1234567, 8, "-1234567"},
        {-12345678, 8, "-1.23E+007"},
        {3.14159265358979, 8, "3.14159"},
        {0.5, 8, "0.5"},
        {0.000000001, 8, "1.00E-009"},
        {-0.000000001, 8, "-1.00E-009"},
        {0.000012345, 8, "0.00001"},
        {123456.75, 8, "123456."},  // a final point is kept
        {1234567.5, 8, "1234567"},
        {-0.0, 8, "0"},
        {2147483647, 10, "2147483647"},
        {-2147483648.0, 11, "-2147483648"},
        {2147483648.0, 10, "2147483648"},  // beyond 32 bits: no point after trimming
        {2147483648.0, 8, "2.15E+009"},
        {1e20, 30, "100000000000000000000"},
        {2.5, 1, "2"},
        {-2.5, 1, "-2.50E+000"},
        {0.5, 1, "0"},
        {7, 1, "7"},
        {12, 1, "1.20E+001"},
        {1.5, 0, "1.50E+000"},
        {7, 0, "7.00E+000"},
        {1.5, -3, "1.50E+000"},
        {7, -3, "7.00E+000"},
        // The cut to fit width - 1 would fall inside the whole part.
        {12345678.5, 8, "1.23E+007"},
        {-1234567.5, 8, "-1.23E+006"},
        {-0.5, 2, "-5.00E-001"},
        {-0.5, 3, "-0"},
        {99.5, 3, "99"},
        {99.5, 2, "9.95E+001"},
    };
    for (const GeneralCase &c : cases)
        EXPECT_EQ(general(c.value, c.fit), c.text) << c.value << " at " << c.fit;
}

// The fixture has no custom format and no style name here, so 0x70 too ends in the general form.
TEST(GeneralForm, ReachedThroughTheCodesWithoutOwnForm) {
    formattest::FormatFixture fx;
    for (int code : {0, 2, 3, 0x25, 0x70, 0x80})
        EXPECT_EQ(fx.show(static_cast<uint8_t>(code), 3.14159265358979), "3.14159") << code;
}

}  // namespace
