// A zip file written straight into an Output as it is made, with nothing
// to go back over (the sizes of a deflated entry follow it in a data
// descriptor), so a package of any size streams in constant memory.
// DeflateStream compresses and sums; entries are named in ASCII. Without
// zip64: a package stops at 4 GiB.
#ifndef WBR_CONVERSION_ZIP_WRITER_H
#define WBR_CONVERSION_ZIP_WRITER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/atomic_output.h"

namespace wbrconv {

class ZipWriter {
public:
    explicit ZipWriter(Output &output);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // A whole entry stored as it is, its sizes in its header (the mimetype
    // entry of an OpenDocument package).
    bool addStored(const std::string &name, std::string_view data, std::string &error);
    // A deflated entry written piece by piece.
    bool begin(const std::string &name, std::string &error);
    bool write(std::string_view data, std::string &error);
    bool end(std::string &error);
    // The central directory; the output is left for the caller to finish.
    bool finish(std::string &error);

private:
    struct Entry {
        std::string name;
        uint32_t crc = 0;
        uint64_t compressed = 0, size = 0, offset = 0;
        uint16_t method = 0, flags = 0;
    };
    bool put(std::string_view bytes, std::string &error);
    bool deflateSome(std::string_view data, bool finish, std::string &error);
    void localHeader(std::string &out, const Entry &entry);

    Output &output_;
    uint64_t offset_ = 0;
    std::vector<Entry> entries_;
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool open_ = false;
};

}  // namespace wbrconv

#endif
