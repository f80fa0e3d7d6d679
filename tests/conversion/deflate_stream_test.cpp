// The build's deflate gives a raw deflate stream that zlib's inflate takes
// back to the input, however the input is cut, and the zip CRC-32 that zlib
// sums.
#include "conversion/deflate_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Joins the pieces in the order they come, so `bytes` holds the whole stream once the last
// `compress` call returns. Returning true tells the stream to go on.
struct Collect : wbrconv::DeflateSink {
    std::string bytes;
    std::size_t pieces = 0;
    bool take(std::string_view compressed) override {
        bytes += compressed;
        ++pieces;
        return true;
    }
};

struct Refuse : wbrconv::DeflateSink {
    bool take(std::string_view) override { return false; }
};

// Inflates in a single call: with Z_FINISH and room for the whole output, zlib must report
// Z_STREAM_END. Window bits of -15 mean raw deflate with a 32 KiB window, so a zlib or gzip header
// would fail here. The checks are EXPECT because gtest's ASSERT needs a function returning void.
std::string inflateRaw(const std::string &compressed, std::size_t expected) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    // The spare byte lets a stream that gives one byte too many show up as a longer string, and
    // keeps the buffer non-empty when `expected` is 0.
    std::string out(expected + 1, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    EXPECT_EQ(status, Z_STREAM_END) << "the stream does not end where it should";
    EXPECT_EQ(z.avail_in, 0u) << "bytes follow the stream's end";
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Spreadsheet XML as the ODS writer makes it, with a stretch of noise that
// does not compress.
std::string sample(std::size_t size) {
    std::string text;
    uint32_t seed = 12345;
    while (text.size() < size) {
        text += "<table:table-cell office:value-type=\"float\" office:value=\"";
        text += std::to_string(text.size() % 9973);
        text += "\"><text:p>";
        for (int i = 0; i < 8; ++i) {
            // The fixed seed makes the same text on every run. The product wraps modulo 2^32, and
            // the top byte is taken because the low bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            text.push_back(static_cast<char>(seed >> 24));
        }
        text += "</text:p></table:table-cell>";
    }
    // The loop adds whole cells and overshoots, so the text is cut to the exact size, often in the
    // middle of a tag.
    text.resize(size);
    return text;
}

std::string deflateInPieces(const std::string &input, const std::vector<std::size_t> &cuts) {
    wbrconv::DeflateStream stream;
    EXPECT_TRUE(stream.begin());
    Collect sink;
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        // Cuts may add up to more than the input. With 327680 bytes and 400 cuts of 997, the 329th
        // piece gets the last 664 bytes and the other 71 are empty.
        const std::size_t size = std::min(cut, input.size() - at);
        EXPECT_TRUE(stream.compress(std::string_view(input).substr(at, size), false, sink));
        at += size;
    }
    // The stream is ended here even when the cuts used up the input, so the last call may carry no
    // bytes.
    EXPECT_TRUE(stream.compress(std::string_view(input).substr(at), true, sink));
    return sink.bytes;
}

TEST(DeflateStream, InflatesBackOverPiecesOfAwkwardSizes) {
    constexpr std::size_t kBuffer = 1 << 16;  // the implementations' output piece
    struct Case {
        const char *what;
        std::size_t size;
        std::vector<std::size_t> cuts;
    };
    const std::vector<Case> cases = {
        {"nothing", 0, {}},
        {"nothing, with empty pieces", 0, {0, 0}},
        {"one byte", 1, {}},
        {"one byte, then the end alone", 1, {1}},
        {"bytes one at a time", 300, std::vector<std::size_t>(300, 1)},
        {"one under the buffer", kBuffer - 1, {kBuffer - 1}},
        {"across the buffer", kBuffer + 1, {kBuffer - 1, 1, 1}},
        {"pieces of a prime size", 5 * kBuffer, std::vector<std::size_t>(400, 997)},
        {"large, in one piece", 24 << 20, {24 << 20}},
    };
    for (const Case &c : cases) {
        const std::string input = sample(c.size);
        const std::string compressed = deflateInPieces(input, c.cuts);
        EXPECT_FALSE(compressed.empty()) << c.what << ": even an empty stream has its last block";
        EXPECT_EQ(inflateRaw(compressed, input.size()), input) << c.what;
    }
}

TEST(DeflateStream, CompressesRegularXmlAndStartsAnewAfterAStream) {
    const std::string input(1 << 20, 'x');
    // One object makes both streams. Each is inflated with an empty window, so a second stream
    // that referred back to the first one's data would fail.
    wbrconv::DeflateStream stream;
    Collect first, second;
    ASSERT_TRUE(stream.begin());
    ASSERT_TRUE(stream.compress(input, true, first));
    ASSERT_TRUE(stream.begin());
    ASSERT_TRUE(stream.compress("second", true, second));
    EXPECT_LT(first.bytes.size(), input.size() / 100);
    EXPECT_EQ(inflateRaw(first.bytes, input.size()), input);
    EXPECT_EQ(inflateRaw(second.bytes, 6), "second");
}

TEST(DeflateStream, StopsWhenTheSinkRefuses) {
    wbrconv::DeflateStream stream;
    Refuse sink;
    ASSERT_TRUE(stream.begin());
    EXPECT_FALSE(stream.compress(sample(1 << 20), true, sink));
}

TEST(DeflateStream, SumsTheZipCrc32OfZlib) {
    // The odd length, 196615, splits into unequal halves of 98307 and 98308 bytes; a size of 1
    // gives an empty first half.
    const std::string input = sample(3 * 65536 + 7);
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{64}, input.size()}) {
        const std::string_view part = std::string_view(input).substr(0, size);
        const uLong expected =
            crc32(0, reinterpret_cast<const Bytef *>(part.data()), static_cast<uInt>(part.size()));
        EXPECT_EQ(wbrconv::zipCrc32(0, part), expected) << size << " bytes";
        // Summed in two pieces, as the zip writer sums an entry.
        const std::size_t half = size / 2;
        EXPECT_EQ(wbrconv::zipCrc32(wbrconv::zipCrc32(0, part.substr(0, half)), part.substr(half)),
                  expected)
            << size << " bytes in two pieces";
    }
}

}  // namespace
