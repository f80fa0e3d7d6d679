#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <vector>

#include "conversion/deflate_stream.h"

namespace wbrconv {

namespace {
constexpr std::size_t kChunk = 1 << 16;
// A call's input is counted in 32 bits.
constexpr std::size_t kMostIn = std::size_t{1} << 30;
}  // namespace

struct DeflateStream::State {
    isal_zstream z{};
    // Level 1's hash tables and tokens: ISA-L's default size for it.
    std::vector<uint8_t> level = std::vector<uint8_t>(ISAL_DEF_LVL1_DEFAULT);
    std::vector<uint8_t> out = std::vector<uint8_t>(kChunk);
    bool ready = false;
};

DeflateStream::DeflateStream() : state_(std::make_unique<State>()) {}
DeflateStream::~DeflateStream() = default;

const char *DeflateStream::implementation() { return "isa-l"; }

bool DeflateStream::begin() {
    State &s = *state_;
    isal_deflate_init(&s.z);
    s.z.level = 1;
    s.z.level_buf = s.level.data();
    s.z.level_buf_size = static_cast<uint32_t>(s.level.size());
    s.z.gzip_flag = IGZIP_DEFLATE;
    s.z.flush = NO_FLUSH;
    s.z.end_of_stream = 0;
    s.ready = true;
    return true;
}

bool DeflateStream::compress(std::string_view data, bool finish, DeflateSink &sink) {
    State &s = *state_;
    if (!s.ready) return false;
    do {
        const std::size_t piece = std::min(data.size(), kMostIn);
        const bool last = finish && piece == data.size();
        s.z.next_in = reinterpret_cast<uint8_t *>(const_cast<char *>(data.data()));
        s.z.avail_in = static_cast<uint32_t>(piece);
        s.z.end_of_stream = last ? 1 : 0;
        // Until the piece is taken in and nothing is held back (or, at the
        // end, until the stream's last block is out).
        for (;;) {
            s.z.next_out = s.out.data();
            s.z.avail_out = static_cast<uint32_t>(s.out.size());
            if (isal_deflate(&s.z) != COMP_OK) return false;
            const std::size_t made = s.out.size() - s.z.avail_out;
            if (made &&
                !sink.take(std::string_view(reinterpret_cast<const char *>(s.out.data()), made)))
                return false;
            const bool done = last ? s.z.internal_state.state == ZSTATE_END
                                   : s.z.avail_in == 0 && s.z.avail_out != 0;
            if (done) break;
        }
        data.remove_prefix(piece);
    } while (!data.empty());
    if (finish) s.ready = false;
    return true;
}

uint32_t zipCrc32(uint32_t crc, std::string_view data) {
    // ISA-L counts the length in 64 bits: one call.
    return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char *>(data.data()),
                           static_cast<uint64_t>(data.size()));
}

}  // namespace wbrconv
