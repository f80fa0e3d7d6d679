// Raw deflate (no zlib or gzip wrapper, as a zip entry holds it) at the
// fastest level, and the CRC-32 a zip entry carries. One implementation is
// built: ISA-L's igzip where the platform has it (deflate_stream_isal.cpp),
// zlib elsewhere (deflate_stream_zlib.cpp); both give a standard deflate
// stream, though not the same bytes.
#ifndef WBR_CONVERSION_DEFLATE_STREAM_H
#define WBR_CONVERSION_DEFLATE_STREAM_H

#include <cstdint>
#include <memory>
#include <string_view>

namespace wbrconv {

// Where the compressed bytes go, a piece at a time; false stops the stream
// (the sink keeps its own error).
class DeflateSink {
public:
    virtual ~DeflateSink() = default;
    virtual bool take(std::string_view compressed) = 0;
};

class DeflateStream {
public:
    DeflateStream();
    ~DeflateStream();
    DeflateStream(const DeflateStream &) = delete;
    DeflateStream &operator=(const DeflateStream &) = delete;

    // Starts a new stream, dropping any unfinished one.
    bool begin();
    // Compresses the data, handing what comes out to the sink; finish ends
    // the stream (data may be empty then). False when the compressor fails
    // or the sink refuses.
    bool compress(std::string_view data, bool finish, DeflateSink &sink);

    // Which compressor this build has ("isa-l" or "zlib").
    static const char *implementation();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The zip (and gzip) CRC-32 of data, continuing from crc (0 to start).
uint32_t zipCrc32(uint32_t crc, std::string_view data);

}  // namespace wbrconv

#endif
