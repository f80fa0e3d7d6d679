// A sheet context set up as an open leaves it, over records held in memory,
// for driving the style handlers, the cell readers and the element iterator
// without the open itself.
#ifndef TESTS_SUPPORT_CELLS_CONTEXT_H
#define TESTS_SUPPORT_CELLS_CONTEXT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "hostkit/payload_arena.h"
#include "records/sheet_context.h"

namespace cellstest {

// A stream that forwards to a MemoryStream but refuses, and counts, every
// read of exactly `poisonedLength` bytes: a record skipped by its length is
// never read.
class PoisonedStream {
public:
    PoisonedStream(hostkit::MemoryStream &inner, uint32_t poisonedLength);
    ByteStream *stream() { return &stream_; }
    int poisonedReads() const { return poisonedReads_; }

private:
    static PoisonedStream &of(ByteStream *stream);
    static int32_t open(ByteStream *stream);
    static uint32_t read(ByteStream *stream, void *buffer, uint32_t count);
    static int32_t seek(ByteStream *stream, int32_t offset, int32_t origin);
    static int32_t tell(ByteStream *stream);
    static int32_t close(ByteStream *stream);

    ByteStream stream_{};
    ByteStream *inner_;
    uint32_t poisonedLength_;
    int poisonedReads_ = 0;
};

class SheetFixture {
public:
    // Zeroed context with the values an open gives it, reading from stream().
    SheetFixture();
    // Frees what the context still owns and checks nothing else stays live.
    ~SheetFixture();
    SheetFixture(const SheetFixture &) = delete;
    SheetFixture &operator=(const SheetFixture &) = delete;

    SheetContext *ctx() { return ctx_.get(); }
    hostkit::HostEnvironment &host() { return host_; }
    hostkit::MemoryStream &file() { return file_; }
    hostkit::PayloadArena &arena() { return arena_; }

    // Replaces the stream's bytes and positions it at their start.
    void setRecords(const std::vector<uint8_t> &bytes);
    // Reads the next header and hands the record to a settings handler.
    int feed(int (*handler)(SheetContext *));
    // setRecords, then feed, for a stream holding one record.
    int feed(const std::vector<uint8_t> &record, int (*handler)(SheetContext *));
    // Reads the next header and hands the record to a cell reader.
    int feedCell(const std::vector<uint8_t> &record, int (*reader)(SheetContext *, SheetElement *),
                 SheetElement *element);

    // Reads every record of `bytes` into the style lists (fonts, named styles,
    // attributes, custom formats); 0, or the first failing handler's result.
    int loadStyles(const std::vector<uint8_t> &bytes);

    // Releases the lists and texts, as the close of a sheet does.
    void releaseSheetState();

private:
    hostkit::HostEnvironment host_;
    hostkit::MemoryStream file_;
    hostkit::PayloadArena arena_;
    std::unique_ptr<SheetContext> ctx_;
};

// An element whose every byte is `fill`, to see which fields a call writes.
SheetElement filledElement(uint8_t fill = 0xAB);

}  // namespace cellstest

#endif
