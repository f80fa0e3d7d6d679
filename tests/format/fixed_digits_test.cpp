// Fixed-point digits: the integer path for 0 to 17 decimals must give what
// std::to_chars gives, to the byte, for every kind of double.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "format/number_text.h"
#include "format/text_buffer.h"

namespace {

// Formats the same doubles with appendFixed and with std::to_chars and requires equal text. The
// first test takes a broad mix, from exact ties to random bit patterns, at 0 to 18 decimals; the
// second takes fewer decimals and crowds its values around the points where digits, widths or
// rounding change. Seeds are fixed, so a mismatch comes back on the next run, and the first one
// ends its test.
std::string viaModule(double value, int decimals) {
    // Room for the longest text tried: a sign, 309 whole digits, the point and 18 decimals make
    // 329 characters.
    char storage[1100];
    wbr::TextBuffer text = wbr::textOver(storage, sizeof storage);
    wbr::appendFixed(&text, value, decimals);
    return std::string(text.data, text.length);
}

std::string viaToChars(double value, int decimals) {
    char digits[1100];
    auto written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    return std::string(digits, written.ptr);
}

double fromBits(uint64_t bits) {
    double value;
    // Copying the bytes is the defined way to read an integer's bits as a double.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(FixedDigits, EqualToCharsForTiesBoundariesAndRandomDoubles) {
    // 0.5, 1.5 and 2.5 are exact in binary and so are true ties at 0 decimals. 1.005 is stored
    // slightly below its written value, so at 2 decimals it only looks like one.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  1.5,
                                  2.5,
                                  -2.5,
                                  0.125,
                                  0.375,
                                  -0.0625,
                                  1.005,
                                  2.675,
                                  0.00005,
                                  0.00015,
                                  -0.00049999999999999,
                                  9.99995,
                                  99999.99995,
                                  1e15,
                                  123456789012345.67,
                                  4503599627370495.5,
                                  9007199254740993.0,
                                  1e19,
                                  1.8446744073709552e19,
                                  1e22,
                                  1e300,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  5e-324,
                                  0.1,
                                  0.7,
                                  36000.25,
                                  -1234.5};
    // Halves and quarters at every scale a decimal can end on.
    for (int k = -20; k <= 60; ++k)
        for (double m : {1.0, 3.0, 5.0, 7.0, 0.5, 1.5, 2.5})
            values.push_back(std::ldexp(m, k)), values.push_back(-std::ldexp(m, k));
    // Steps of 5e-5 and 5e-9 are half a unit of the fourth and eighth decimal, which puts many
    // values next to a tie.
    for (int64_t n = -3000; n <= 3000; ++n)
        for (double scale : {1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 5e-5, 1e-8, 5e-9, 1e-12, 1e-17})
            values.push_back(static_cast<double>(n) * scale);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    // A xorshift generator: from a state of zero it would give zeros for ever, so the seed must
    // not be zero.
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        values.push_back(fromBits(next()));  // any bits, any exponent
        // A whole number over a power of two is exact here, so ties are common: 1/8 = 0.125 is one
        // at 2 decimals.
        values.push_back(
            static_cast<double>(static_cast<int64_t>(next() % 2000000001) - 1000000000) /
            static_cast<double>(uint64_t{1} << (next() % 40)));
    }
    std::size_t compared = 0;
    for (double value : values) {
        // Random bits also make infinities and NaNs, which have no digits.
        if (!std::isfinite(value)) continue;
        // 18 is one more than the integer path takes, so the step to the other path is compared as
        // well.
        for (int decimals = 0; decimals <= 18; ++decimals) {
            ASSERT_EQ(viaModule(value, decimals), viaToChars(value, decimals))
                << "value " << value << " decimals " << decimals;
            ++compared;
        }
    }
    // About 461,000 values at 19 precisions make some 8.76 million comparisons; a loop that lost
    // much of its input would fall below this.
    EXPECT_GT(compared, 8000000u);
}

// The few decimals of the usual forms (0 to 4 take one 64-bit product, 8 is
// the General form's) over the magnitudes cells hold, each power of ten's
// edges (where the count of whole digits changes), the scaled value's edges
// at 2^32 and 2^64, and halves whose rounding bit sits at every place of
// the 64-bit product.
TEST(FixedDigits, EqualToCharsForTheUsualDecimalsAtEveryEdge) {
    const int decimalsTried[] = {0, 1, 2, 3, 4, 8};
    std::vector<double> values;
    for (double power = 1; power <= 1e20; power *= 10) {
        for (double nearby : {power, power - 0.5, power - 0.005, power - 0.00005, power + 0.5})
            for (int step = -2; step <= 2; ++step) {
                // The next double toward zero or away from it. Around 10 this gives
                // 9.999999999999998 and 10, between which the count of whole digits changes.
                const double value = std::nextafter(nearby, step < 0 ? 0.0 : 1e300);
                values.push_back(step == 0 ? nearby : value);
                values.push_back(-value);
            }
    }
    for (int decimals : decimalsTried) {
        // Dividing an edge by this gives the value that reaches it once scaled: for 2 decimals,
        // 2^32 / 100 = 42949672.96.
        const double scale = std::pow(10.0, decimals);
        for (double edge : {4294967296.0, 18446744073709551616.0})
            for (int step = -3; step <= 3; ++step)
                values.push_back(std::nextafter(edge / scale, step < 0 ? 0.0 : 1e300) +
                                 step * (edge / scale) * 1e-16);
    }
    for (int bit = -80; bit <= 70; ++bit)
        for (uint64_t odd : {uint64_t{1}, uint64_t{3}, uint64_t{0x1FFFFFFFFFFFFF}, uint64_t{12345}})
            values.push_back(std::ldexp(static_cast<double>(odd) + 0.5, bit));
    uint64_t state = 0x2545F4914F6CDD1Dull;
    auto uniform = [&](double low, double high) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 53 bits fit a double exactly, and the factor 2^-53 brings them to at least 0 and
        // below 1.
        return low + (high - low) * static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    for (int i = 0; i < 300000; ++i) {
        values.push_back(uniform(-50000, 50000));
        values.push_back(uniform(-2e6, 2e6));
        values.push_back(uniform(-1, 2));
        // Thousandths, so that a final 5, as in 0.125, falls on or beside a tie at 2 decimals.
        values.push_back(std::round(uniform(0, 1000) * 1000) / 1000);
        // Whole numbers, whose decimals must come out as zeros.
        values.push_back(std::floor(uniform(-1e6, 1e7)));
    }
    for (double value : values)
        for (int decimals : decimalsTried)
            ASSERT_EQ(viaModule(value, decimals), viaToChars(value, decimals))
                << "value " << value << " decimals " << decimals;
}

}  // namespace
