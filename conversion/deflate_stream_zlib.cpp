/*
 * Compresses bytes to raw deflate with zlib and hands the result to a sink in pieces of up to 64
 * KiB. begin() opens a stream, compress() may then be called again and again, and the call with
 * finish set closes it, after which begin() is needed before more can be compressed. State carries
 * the zlib stream, the output buffer and the ready flag from call to call.
 */
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "conversion/deflate_stream.h"

namespace wbrconv {

namespace {
constexpr std::size_t kChunk = 1 << 16;
// zlib counts in uInt, which may be 32 bits.
constexpr std::size_t kMostIn = std::size_t{1} << 30;
}  // namespace

struct DeflateStream::State {
    z_stream z{};
    std::vector<unsigned char> out = std::vector<unsigned char>(kChunk);
    bool ready = false;
    // ready is true just while zlib holds memory for z, so a stream dropped before its finish is
    // released here and an ended one is not ended twice.
    ~State() {
        if (ready) deflateEnd(&z);
    }
};

DeflateStream::DeflateStream() : state_(std::make_unique<State>()) {}
DeflateStream::~DeflateStream() = default;

const char *DeflateStream::implementation() { return "zlib"; }

bool DeflateStream::begin() {
    State &s = *state_;
    if (s.ready) deflateEnd(&s.z);
    s.z = z_stream{};
    // Raw deflate (negative window bits) at the fastest level.
    s.ready = deflateInit2(&s.z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    return s.ready;
}

bool DeflateStream::compress(std::string_view data, bool finish, DeflateSink &sink) {
    State &s = *state_;
    if (!s.ready) return false;
    // Runs once even for empty data: a finish without bytes must still write the stream's end.
    do {
        const std::size_t piece = std::min(data.size(), kMostIn);
        const bool last = piece == data.size();
        s.z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        s.z.avail_in = static_cast<uInt>(piece);
        const int flush = finish && last ? Z_FINISH : Z_NO_FLUSH;
        // Room left in the buffer shows that zlib has taken in the piece and, under Z_FINISH,
        // written the end. An exactly full buffer costs one more call, which may make nothing and
        // return Z_BUF_ERROR; that is no failure here.
        do {
            s.z.next_out = s.out.data();
            s.z.avail_out = static_cast<uInt>(s.out.size());
            if (deflate(&s.z, flush) == Z_STREAM_ERROR) return false;
            const std::size_t made = s.out.size() - s.z.avail_out;
            if (made &&
                !sink.take(std::string_view(reinterpret_cast<const char *>(s.out.data()), made)))
                return false;
        } while (s.z.avail_out == 0);
        data.remove_prefix(piece);
    } while (!data.empty());
    if (finish) {
        deflateEnd(&s.z);
        s.ready = false;
    }
    return true;
}

uint32_t zipCrc32(uint32_t crc, std::string_view data) {
    uLong sum = crc;
    while (!data.empty()) {
        const std::size_t piece = std::min(data.size(), kMostIn);
        sum = crc32(sum, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(piece));
        data.remove_prefix(piece);
    }
    return static_cast<uint32_t>(sum);
}

}  // namespace wbrconv
