// Scientific digits: the integer path for 0 to 8 decimals must give what
// std::to_chars gives (its exponent written as "E", a sign and three
// digits), to the byte, for every kind of double.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "format/number_text.h"
#include "format/text_buffer.h"

namespace {

std::string viaModule(double value, int decimals) {
    char storage[1100];
    wbr::TextBuffer text = wbr::textOver(storage, sizeof storage);
    wbr::appendScientific(&text, value, decimals);
    return std::string(text.data, text.length);
}

// Builds the reference text. to_chars writes at least two exponent digits after "e" and a sign, so
// "1.50e-07" has its exponent read from e + 2 as 7 and becomes "1.50E-007". It writes no NUL, so
// the text goes into a string before atoi reads it.
std::string viaToChars(double value, int decimals) {
    char digits[1100];
    auto written = std::to_chars(digits, digits + sizeof digits, value,
                                 std::chars_format::scientific, decimals);
    std::string text(digits, written.ptr);
    const size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 2);
    char tail[8];
    std::snprintf(tail, sizeof tail, "E%c%03d", text[e + 1], exponent);
    return text.substr(0, e) + tail;
}

// Copies the bits instead of converting the number, so any 64-bit pattern can become a double.
double fromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(ScientificDigits, EqualToCharsForTiesPowersOfTenAndRandomDoubles) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  1.125,
                                  1.135,
                                  2.5,
                                  9.995,
                                  9.9949999999999992,
                                  99.95,
                                  0.5,
                                  0.15,
                                  0.25,
                                  0.35,
                                  1e15,
                                  1e22,
                                  1e23,
                                  1e300,
                                  123456789.0,
                                  987654321987.0,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  -1234567.891};
    // Halves at every scale, so that ties fall on every digit place the
    // rounding can look at.
    for (int k = -60; k <= 80; ++k)
        for (double m : {1.0, 3.0, 5.0, 7.0, 0.5, 1.5, 2.5, 1.125, 1.0625, 9.96875})
            values.push_back(std::ldexp(m, k)), values.push_back(-std::ldexp(m, k));
    // Each power of ten and the doubles beside it, where the exponent and
    // the digits' count change.
    for (int p = -30; p <= 30; ++p) {
        // The factors below sit near rounding edges. 9.995 with two decimals may carry to 10.00,
        // which must come out as "1.00" with the exponent one higher. The steps then visit two
        // neighbouring doubles on either side.
        const double power = std::pow(10.0, p);
        for (double nearby : {power, 9.995 * power, 9.9995 * power, 5 * power, 1.005 * power})
            for (int step = -2; step <= 2; ++step) {
                double value = nearby;
                // The values are positive here, so moving toward 0.0 goes down and toward 1e300
                // goes up; step 0 adds the value itself.
                for (int i = 0; i < std::abs(step); ++i)
                    value = std::nextafter(value, step < 0 ? 0.0 : 1e300);
                values.push_back(value);
            }
    }
    // Short decimals of both signs and zero. Multiples of 5e-3 often end in a 5, right beside a
    // rounding tie.
    for (int64_t n = -3000; n <= 3000; ++n)
        for (double scale : {1.0, 1e-3, 5e-3, 1e3, 1e7})
            values.push_back(static_cast<double>(n) * scale);
    // A fixed seed lets a failing value turn up again on the next run. It must not be zero, since
    // shifts and xors of zero stay zero.
    uint64_t state = 0x2545F4914F6CDD1Dull;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    auto uniform = [&](double low, double high) {
        // Dropping 11 bits leaves 53, as many as a double holds exactly, and the factor 2^-53
        // brings them into the range from 0 up to but not including 1.
        return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
    };
    for (int i = 0; i < 200000; ++i) {
        values.push_back(fromBits(next()));  // any bits, any exponent
        values.push_back(uniform(-2e6, 2e6));
        values.push_back(uniform(-1, 2));
        // A whole number within a thousand million of zero, divided by a power of two up to 2^59.
        // The division is exact, so these are binary fractions with finite decimal expansions,
        // some of them true ties.
        values.push_back(
            static_cast<double>(static_cast<int64_t>(next() % 2000000001) - 1000000000) /
            static_cast<double>(uint64_t{1} << (next() % 60)));
    }
    for (double value : values) {
        // Random bits can form infinities and NaNs, whose to_chars text has no exponent for the
        // reference to read.
        if (!std::isfinite(value)) continue;
        // Runs past 8 decimals, so that 9 and 10 also check the values beyond the integer path.
        // The first mismatch ends the test instead of flooding the log.
        for (int decimals = 0; decimals <= 10; ++decimals)
            ASSERT_EQ(viaModule(value, decimals), viaToChars(value, decimals))
                << "value " << value << " decimals " << decimals;
    }
}

}  // namespace
