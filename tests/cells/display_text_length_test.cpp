// numericDisplayText takes the length the forms give for every code below
// the custom pictures, without looking for a NUL: each such form's text has
// none, over a table of edge values and many random ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "format/format_codes.h"
#include "format/format_value.h"
#include "hostkit/host_environment.h"
#include "records/page_setup.h"

namespace {

// The table covers signed zeros, values near rounding ties, the extremes of double, values around
// the 32-bit integer limits, and dates at both ends of a day count in which 36526.75 is 1 January
// 2000 at 18:00.
std::vector<double> edgeValues() {
    const double inf = std::numeric_limits<double>::infinity();
    return {0.0,
            -0.0,
            0.5,
            -0.5,
            1.0,
            -1.0,
            9.995,
            0.125,
            1e-300,
            -1e-300,
            std::numeric_limits<double>::denorm_min(),
            std::numeric_limits<double>::max(),
            -std::numeric_limits<double>::max(),
            inf,
            -inf,
            std::nan(""),
            4294967295.5,
            -2147483648.0,
            1e15,
            1e21,
            -109571.0,  // 1 January 1600
            474816.0,   // 31 December 3199
            2958465.99999,
            36526.75,
            -36526.25};
}

// Each code below the custom pictures is run with both styles over 925 values: 25 edge values and
// three random ones from each of 300 rounds.
TEST(DisplayTextLength, FormsBelowThePicturesPutNoNulInTheirText) {
    hostkit::HostEnvironment host;
    // The fixed seed repeats the same sequence, so a failure can be reproduced.
    std::mt19937_64 random(26);
    std::vector<double> values = edgeValues();
    for (int i = 0; i < 300; ++i) {
        // Raw bits taken as a double reach every exponent, NaNs and infinities included.
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
        // The shift of 0 to 63 bits spreads whole numbers over all magnitudes, down to 0 and -1.
        values.push_back(static_cast<double>(static_cast<int64_t>(random()) >> (random() % 64)));
        values.push_back(
            std::ldexp(static_cast<double>(random() % 1000000), -(int)(random() % 30)));
    }
    const int32_t widths[] = {1, 2, 5, 9, 12, 40, 964, 4000, 100000};
    const uint16_t versions[] = {wbr::kOpenFileVersion, 0x1007};
    char storage[wbr::kDisplayTextArea];
    int failures = 0;
    // The limit is tested between codes only; within one code the check below keeps counting but
    // reports no more than five failures in total.
    for (int code = 0; code < wbr::kFirstCustomFormat && failures < 5; ++code) {
        for (const char *style : {"", "Date"}) {
            for (const double value : values) {
                // Three in four counts lie between 0 and 15, the rest anywhere in the byte.
                const auto decimals =
                    static_cast<uint8_t>(random() % 4 ? random() % 16 : random() % 256);
                const wbr::FormatInput in{static_cast<uint8_t>(code),
                                          decimals,
                                          nullptr,
                                          style,
                                          value,
                                          widths[random() % std::size(widths)],
                                          versions[random() % 2],
                                          host.services()};
                wbr::FormatOutcome outcome{0, 0};
                // Bytes left from a previous, longer text could hide a missing or misplaced NUL,
                // so the area is refilled every time.
                std::memset(storage, 'x', sizeof storage);
                wbr::TextBuffer text = wbr::textOver(storage, sizeof storage);
                wbr::formatValue(in, &outcome, &text);
                // strlen stops at the first NUL, so a NUL inside the text makes it smaller than
                // the recorded length.
                if (std::strlen(text.data) != text.length && failures++ < 5)
                    ADD_FAILURE() << "code " << code << ", style '" << style << "', value " << value
                                  << ", decimals " << int{decimals} << ": length " << text.length
                                  << ", NUL at " << std::strlen(text.data);
            }
        }
    }
}

}  // namespace
