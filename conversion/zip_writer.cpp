/*
 * Builds a zip front to back, tracking in offset_ how many bytes have gone out so that the
 * directory can point at each entry. Stored entries go out in one call; deflated ones need begin,
 * then write as often as wanted, then end, with finish last of all. Compressed bytes come back
 * from DeflateStream through Stream::take into put, the one place that writes to the output. The
 * entry being written is the last in entries_, where its checksum and sizes build up.
 */
#include "conversion/zip_writer.h"

#include "conversion/deflate_stream.h"

namespace wbrconv {

namespace {

constexpr uint16_t kVersion = 20;
// Tells readers that the checksum and sizes follow the data, as they are unknown when the header
// goes out.
constexpr uint16_t kDescriptorFlag = 0x0008;
constexpr uint16_t kDeflated = 8;
// 1 January 1980, the first day a zip's DOS time holds: the same bytes on
// every run.
constexpr uint16_t kDosTime = 0;
// Years since 1980 from bit 9, the month from bit 5, the day below: 0, 1 and 1 give 33.
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr uint64_t kLimit = 0xFFFFFFFFu;

// Zip fields are little-endian; writing byte by byte gives that order on any machine.
void u16(std::string &out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}
void u32(std::string &out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

}  // namespace

// Hands the compressed bytes on to the package, counting them.
struct ZipWriter::Stream : DeflateSink {
    ZipWriter *zip = nullptr;
    // Points at the error string of the call in progress; deflateSome sets it anew before each
    // use.
    std::string *error = nullptr;
    // Set when put failed, which has then already given the reason.
    bool refused = false;
    DeflateStream deflate;
    bool take(std::string_view compressed) override {
        zip->entries_.back().compressed += compressed.size();
        refused = !zip->put(compressed, *error);
        return !refused;
    }
};

ZipWriter::ZipWriter(Output &output) : output_(output), stream_(std::make_unique<Stream>()) {
    // The stream keeps a plain pointer back to this writer, so the writer must stay at its
    // address.
    stream_->zip = this;
}
// Defined here, where Stream is complete, as unique_ptr needs to delete it.
ZipWriter::~ZipWriter() = default;

// Counts before writing, so the limit is tested on the offset the bytes would reach, and bytes
// that would pass it are not written.
bool ZipWriter::put(std::string_view bytes, std::string &error) {
    offset_ += bytes.size();
    if (offset_ > kLimit) {
        error = "the package passes 4 GiB, more than a zip without zip64 holds";
        return false;
    }
    return output_.write(bytes, error);
}

// For a deflated entry the checksum and both sizes are still zero here; the descriptor and the
// directory carry the real ones.
void ZipWriter::localHeader(std::string &out, const Entry &entry) {
    u32(out, 0x04034b50);
    u16(out, kVersion);
    u16(out, entry.flags);
    u16(out, entry.method);
    u16(out, kDosTime);
    u16(out, kDosDate);
    u32(out, entry.crc);
    u32(out, static_cast<uint32_t>(entry.compressed));
    u32(out, static_cast<uint32_t>(entry.size));
    u16(out, static_cast<uint16_t>(entry.name.size()));
    u16(out, 0);
    out += entry.name;
}

bool ZipWriter::addStored(const std::string &name, std::string_view data, std::string &error) {
    Entry entry;
    entry.name = name;
    entry.offset = offset_;
    entry.crc = zipCrc32(0, data);
    // Stored data is not compressed, so both sizes are equal and known before the header is
    // written.
    entry.compressed = entry.size = data.size();
    std::string header;
    localHeader(header, entry);
    entries_.push_back(entry);
    return put(header, error) && put(data, error);
}

bool ZipWriter::begin(const std::string &name, std::string &error) {
    Entry entry;
    entry.name = name;
    entry.offset = offset_;
    entry.method = kDeflated;
    entry.flags = kDescriptorFlag;
    std::string header;
    localHeader(header, entry);
    entries_.push_back(entry);
    if (!stream_->deflate.begin()) {
        error = "cannot start compressing " + name;
        return false;
    }
    open_ = true;
    return put(header, error);
}

bool ZipWriter::deflateSome(std::string_view data, bool finish, std::string &error) {
    stream_->error = &error;
    stream_->refused = false;
    if (stream_->deflate.compress(data, finish, *stream_)) return true;
    // A refusal from the output keeps its own message; only a failure of the compressor itself is
    // named here.
    if (!stream_->refused) error = "cannot compress " + entries_.back().name;
    return false;
}

bool ZipWriter::write(std::string_view data, std::string &error) {
    // An empty piece succeeds on an open entry without reaching the compressor; without an open
    // entry the call fails.
    if (!open_ || data.empty()) return open_;
    Entry &entry = entries_.back();
    entry.size += data.size();
    if (entry.size > kLimit) {
        error = entry.name + " passes 4 GiB, more than a zip without zip64 holds";
        return false;
    }
    // The running checksum covers the uncompressed bytes, continued from the previous piece.
    entry.crc = zipCrc32(entry.crc, data);
    return deflateSome(data, false, error);
}

bool ZipWriter::end(std::string &error) {
    if (!open_) return false;
    // Closed before flushing, so even after a failed end further writes are refused until the next
    // begin.
    open_ = false;
    // Must come before the descriptor: the flush can still put out compressed bytes, which take
    // adds to the entry's count.
    if (!deflateSome({}, true, error)) return false;
    const Entry &entry = entries_.back();
    std::string descriptor;
    u32(descriptor, 0x08074b50);
    u32(descriptor, entry.crc);
    u32(descriptor, static_cast<uint32_t>(entry.compressed));
    u32(descriptor, static_cast<uint32_t>(entry.size));
    return put(descriptor, error);
}

bool ZipWriter::finish(std::string &error) {
    // Taken before anything of the directory is written, as the end record must say where the
    // directory starts.
    const uint64_t start = offset_;
    std::string directory;
    for (const Entry &entry : entries_) {
        u32(directory, 0x02014b50);
        u16(directory, kVersion);
        u16(directory, kVersion);
        u16(directory, entry.flags);
        u16(directory, entry.method);
        u16(directory, kDosTime);
        u16(directory, kDosDate);
        u32(directory, entry.crc);
        u32(directory, static_cast<uint32_t>(entry.compressed));
        u32(directory, static_cast<uint32_t>(entry.size));
        u16(directory, static_cast<uint16_t>(entry.name.size()));
        u16(directory, 0);  // extra
        u16(directory, 0);  // comment
        u16(directory, 0);  // disk
        u16(directory, 0);  // internal attributes
        u32(directory, 0);  // external attributes
        u32(directory, static_cast<uint32_t>(entry.offset));
        directory += entry.name;
    }
    std::string end;
    u32(end, 0x06054b50);
    u16(end, 0);
    u16(end, 0);
    u16(end, static_cast<uint16_t>(entries_.size()));
    u16(end, static_cast<uint16_t>(entries_.size()));
    u32(end, static_cast<uint32_t>(directory.size()));
    u32(end, static_cast<uint32_t>(start));
    u16(end, 0);
    // Joined only now, since the size recorded above covers the entries' records without this end
    // record.
    directory += end;
    return put(directory, error);
}

}  // namespace wbrconv
