// Integers in the text buffer: every width path ("%.*d" by the two-digit
// inline, the 0-9999 pairs, and any value) against printf, and the cut at
// a full area.
#include "format/text_buffer.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The vector has exactly the given capacity, so a write past the end leaves the allocation instead
// of landing in spare room. Capacity must be at least 1, since even an empty text needs its NUL.
std::string viaModule(int64_t value, int minDigits, size_t capacity = 64) {
    std::vector<char> storage(capacity);
    wbr::TextBuffer text = wbr::textOver(storage.data(), storage.size());
    wbr::appendInteger(&text, value, minDigits);
    EXPECT_EQ(text.data[text.length], '\0');
    return std::string(text.data, text.length);
}

// printf's "%.*d", but a zero with no digits asked for still shows "0".
std::string viaPrintf(int64_t value, int minDigits) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.*" PRId64, minDigits < 1 ? 1 : minDigits, value);
    return digits;
}

TEST(TextBufferIntegers, EqualToPrintfForEveryWidthAndTheEdgesOfEachPath) {
    std::vector<int64_t> values = {INT64_MIN,  INT64_MIN + 1, INT64_MAX, -4294967296, 4294967295,
                                   4294967296, 10000,         9999,      99999,       -9999,
                                   -100,       -99,           -10,       -1};
    for (int64_t v = 0; v <= 10001; ++v) values.push_back(v);
    // Visits 10 to 10^18 with both neighbours and their negatives, where the digit count changes.
    // At 10^18 another factor of ten would overflow, so the step yields 0 and the loop ends.
    for (int64_t power = 10; power > 0; power = power <= INT64_MAX / 10 ? power * 10 : 0)
        for (int64_t near : {power - 1, power, power + 1})
            values.push_back(near), values.push_back(-near);
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // The shift of 0 to 62 bits spreads the samples over short and long numbers; unshifted
        // ones would nearly all have 18 or 19 digits.
        values.push_back(static_cast<int64_t>(state) >> (state % 63));
    }
    // INT64_MAX has 19 digits, so widths up to 22 pad even the longest values with zeros.
    for (int64_t value : values)
        for (int minDigits = 0; minDigits <= 22; ++minDigits)
            ASSERT_EQ(viaModule(value, minDigits), viaPrintf(value, minDigits))
                << "value " << value << " digits " << minDigits;
}

TEST(TextBufferIntegers, AFullAreaKeepsTheFirstCharacters) {
    const struct {
        int64_t value;
        int minDigits;
    } cases[] = {{7, 2}, {42, 2}, {5, 4}, {1999, 4}, {123, 3}, {-42, 2}, {123456789, 1}, {3, 12}};
    for (const auto &c : cases) {
        const std::string whole = viaPrintf(c.value, c.minDigits);
        // A capacity of n keeps n - 1 characters: -42 gives "" at 1, "-" at 2 and "-4" at 3. The
        // last round has just enough room for the whole text.
        for (size_t capacity = 1; capacity <= whole.size() + 1; ++capacity)
            EXPECT_EQ(viaModule(c.value, c.minDigits, capacity), whole.substr(0, capacity - 1))
                << c.value << " in " << capacity;
    }
}

}  // namespace
