/*
 * Walks a record stream with as little work as possible, turning each integer, number, formula
 * result and label into a line of text. Lines gather in a local buffer that goes to the sink in
 * pieces of 64 KiB or slightly more, with the rest sent at the end.
 */
#include "bench/floor_walk.h"

#include <charconv>
#include <cstring>

namespace bench {

namespace {

constexpr std::size_t kPiece = 1 << 16;
constexpr std::size_t kCellHead = 6;  // column, sheet, row, attribute word

// Low byte first, whatever the machine's own order.
uint16_t u16At(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

double f64At(const uint8_t *p) {
    double value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

FloorCounts floorWalk(const uint8_t *bytes, std::size_t size,
                      const std::function<void(std::string_view)> &sink) {
    FloorCounts counts;
    // A record starts with used below kPiece and adds at most 480 characters and a newline, so the
    // extra 512 always hold it.
    char piece[kPiece + 512];
    std::size_t used = 0;
    std::size_t at = 0;
    while (at + 4 <= size) {
        const uint16_t type = u16At(bytes + at);
        const uint16_t length = u16At(bytes + at + 2);
        const uint8_t *body = bytes + at + 4;
        at += 4 + std::size_t{length};
        // A record whose body runs past the end stops the walk before the body is read.
        if (at > size) break;
        char *out = piece + used;
        switch (type) {
            case 0x0D:  // integer
                // Inside the switch, continue moves on to the next record; at has already been
                // advanced past this one.
                if (length < kCellHead + 2) continue;
                out =
                    std::to_chars(out, out + 16, static_cast<int16_t>(u16At(body + kCellHead))).ptr;
                break;
            case 0x0E:  // number
            case 0x10:  // formula and its cached result
                if (length < kCellHead + 8) continue;
                out = std::to_chars(out, out + 32, f64At(body + kCellHead)).ptr;
                break;
            case 0x0F:  // label: prefix character, text, NUL
            case 0x33: {
                if (length < kCellHead + 1) continue;
                // The extra 1 skips the prefix character, and the limit keeps the search inside
                // the body when there is no NUL.
                std::size_t text = strnlen(reinterpret_cast<const char *>(body) + kCellHead + 1,
                                           length - kCellHead - 1);
                if (text > 480) text = 480;
                std::memcpy(out, body + kCellHead + 1, text);
                out += text;
                break;
            }
            case 0x01: at = size; continue;  // end of file
            default: continue;
        }
        *out++ = '\n';
        ++counts.cells;
        used = static_cast<std::size_t>(out - piece);
        if (used >= kPiece) {
            sink(std::string_view(piece, used));
            counts.bytes += used;
            used = 0;
        }
    }
    if (used) sink(std::string_view(piece, used));
    counts.bytes += used;
    return counts;
}

}  // namespace bench
