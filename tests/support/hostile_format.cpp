/*
 * Turns a flat byte string into the arguments of one formatter call and back, and makes that call
 * while watching for damage. decodeFormatCase and encodeFormatCase share one layout and must
 * change together; formatCaseOf builds a case from plain values instead. runFormatCase sets up a
 * fresh host, arena and zeroed context for the case, then reports the text along with endless
 * output, a replaced format pointer or pool blocks left over.
 */
#include "support/hostile_format.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "cells/display_text.h"
#include "hostkit/host_environment.h"
#include "hostkit/payload_arena.h"

namespace hostile {

namespace {

// 1 code + 1 decimals + 4 width + 1 flags + 1 font size + 8 value + 2 version = 18; the picture
// text starts right after.
constexpr std::size_t kFixedBytes = 18;
// No display text of a cell comes near this; a longer one means a runaway.
constexpr std::size_t kLongestText = 4096;

}  // namespace

FormatCase decodeFormatCase(const uint8_t *data, std::size_t size) {
    uint8_t fixed[kFixedBytes] = {};
    std::memcpy(fixed, data, size < kFixedBytes ? size : kFixedBytes);
    FormatCase out;
    out.code = fixed[0];
    out.decimals = fixed[1];
    // The top byte is widened as unsigned because shifting it into the sign bit of an int could
    // overflow. Four bytes of 0xFF give -1.
    out.columnWidth = static_cast<int32_t>(fixed[2] | fixed[3] << 8 | fixed[4] << 16 |
                                           static_cast<uint32_t>(fixed[5]) << 24);
    out.hasFont = fixed[6] & 1;
    out.dateStyle = fixed[6] & 2;
    out.hasPicture = fixed[6] & 4;
    out.fontSize = fixed[7];
    out.valueBits = 0;
    for (int i = 0; i < 8; ++i) out.valueBits |= uint64_t{fixed[8 + i]} << (8 * i);
    out.fileVersion = static_cast<uint16_t>(fixed[16] | fixed[17] << 8);
    // The text is kept even when the picture flag is clear, so the two can disagree, and encoding
    // writes both back.
    if (size > kFixedBytes)
        out.picture.assign(reinterpret_cast<const char *>(data + kFixedBytes), size - kFixedBytes);
    return out;
}

// Flag bits 3 to 7 are not kept by decoding, so input that sets them comes back with them zero.
std::vector<uint8_t> encodeFormatCase(const FormatCase &c) {
    std::vector<uint8_t> out(kFixedBytes);
    out[0] = c.code;
    out[1] = c.decimals;
    for (int i = 0; i < 4; ++i)
        out[2 + i] = static_cast<uint8_t>(uint32_t(c.columnWidth) >> (8 * i));
    out[6] =
        static_cast<uint8_t>((c.hasFont ? 1 : 0) | (c.dateStyle ? 2 : 0) | (c.hasPicture ? 4 : 0));
    out[7] = c.fontSize;
    for (int i = 0; i < 8; ++i) out[8 + i] = static_cast<uint8_t>(c.valueBits >> (8 * i));
    out[16] = static_cast<uint8_t>(c.fileVersion);
    out[17] = static_cast<uint8_t>(c.fileVersion >> 8);
    out.insert(out.end(), c.picture.begin(), c.picture.end());
    return out;
}

FormatCase formatCaseOf(uint8_t code, double value, uint8_t decimals, const std::string &picture,
                        bool dateStyle) {
    FormatCase out;
    out.code = code;
    out.decimals = decimals;
    // Copied as bits, so a NaN keeps its exact pattern.
    std::memcpy(&out.valueBits, &value, sizeof value);
    out.hasPicture = !picture.empty();
    out.picture = picture;
    out.dateStyle = dateStyle;
    return out;
}

FormatOutcome runFormatCase(const FormatCase &c) {
    FormatOutcome outcome;
    hostkit::HostEnvironment env;
    hostkit::PayloadArena arena;
    auto ctx = std::make_unique<SheetContext>();
    std::memset(ctx.get(), 0, sizeof *ctx);
    ctx->host = env.services();
    ctx->payloadAlloc = arena.allocator();
    ctx->payloadHandle = arena.handle();
    ctx->page.fileVersion = c.fileVersion;
    std::strcpy(ctx->cell.styleName, c.dateStyle ? "Date" : "Normal");
    // The text in a block of its own exact size, so that a read past its NUL
    // is seen; it stops at an embedded NUL as a copied format text would.
    char *picture = nullptr;
    // Without the flag the pointer stays null, whatever text the case holds.
    if (c.hasPicture) {
        std::size_t length = strnlen(c.picture.c_str(), c.picture.size());
        picture = static_cast<char *>(std::malloc(length + 1));
        std::memcpy(picture, c.picture.data(), length);
        picture[length] = '\0';
        ctx->cell.customFormat = picture;
    }

    SheetElement element;
    std::memset(&element, 0, sizeof element);
    element.kind = static_cast<uint32_t>(SheetElementKind::Cell);
    element.cell.hasFont = c.hasFont;
    element.cell.font.size = c.fontSize;
    element.cell.alignFlags = 0x008E;
    double value;
    std::memcpy(&value, &c.valueBits, sizeof value);

    char *text =
        wbr::numericDisplayText(ctx.get(), &element, c.code, value, c.decimals, c.columnWidth);
    if (text) {
        std::size_t length = strnlen(text, kLongestText);
        // Plain assignment, so it has to precede the checks below, which append to the same
        // string.
        if (length == kLongestText) outcome.problem = "display text without an end";
        outcome.hasText = true;
        outcome.text.assign(text, length);
    }
    // Compares pointers, not text. Without a picture both sides should still be null.
    if (ctx->cell.customFormat != picture) outcome.problem += "custom format text replaced; ";
    std::free(picture);
    // Comes after the text has been copied into the outcome, which outlives the host and the
    // arena.
    if (env.pool().liveBlocks() != 0) outcome.problem += "pool holds " + env.pool().report();
    return outcome;
}

}  // namespace hostile
