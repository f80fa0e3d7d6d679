/*
 * Decides whether a workbook's records are all present by hopping from header to header on their
 * declared lengths, without interpreting the bodies. checkWorkbookStream probes the first four
 * bytes: a plain file is rewound and walked directly, while one with the compound signature is
 * closed and handed to a CompoundStream, whose workbook stream is walked instead. Both paths meet
 * in checkRecordStream, and its outcome is then turned into an error code and message.
 */
#include "hostkit/record_stream_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hostkit/compound_stream.h"
#include "records/record_types.h"
#include "wbr_ole.h"

namespace hostkit {

namespace {

std::string hex(uint32_t value) {
    char text[16];
    // Pads to at least two digits: 13 gives 0x0D, while 0x809 keeps its three.
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

RecordStreamCheck cut(std::string problem) {
    return {RecordStreamCheck::Outcome::Cut, std::move(problem)};
}

WorkbookStreamCheck failed(WorkbookError error, std::string message) {
    return {error, std::move(message), false};
}

// A check that found the records incomplete, as a workbook's failure: the
// records end without their end-of-file record (noEndOfFile) or are cut.
WorkbookStreamCheck truncated(const RecordStreamCheck &check, const char *what) {
    return {WorkbookError::Truncated, std::string(what) + ": " + check.problem,
            check.outcome == RecordStreamCheck::Outcome::EndsWithoutEndOfFile};
}

}  // namespace

// Read in large pieces: most records are a few bytes, and a stream call for
// each header and body would cost more than the rest of the check.
RecordStreamCheck checkRecordStream(ByteStream *stream) {
    std::vector<uint8_t> buffer(0x20000);  // holds the longest record twice over
    std::size_t start = 0;                 // unread bytes are [start, end)
    std::size_t end = 0;
    bool drained = false;
    // At least `wanted` unread bytes, unless the stream ends first.
    auto fill = [&](std::size_t wanted) {
        // Loops because one read may deliver less than asked; only a read of zero bytes counts as
        // the end.
        while (end - start < wanted && !drained) {
            // Moves the unread bytes to the front to make room, so a header pointer taken before a
            // call to fill may point at other bytes after it.
            if (start > 0) {
                std::memmove(buffer.data(), buffer.data() + start, end - start);
                end -= start;
                start = 0;
            }
            // Asks for all the free space, not just `wanted`. That space is never zero here: at
            // most a header plus 65535 body bytes are wanted, well under the buffer's 131072, and
            // a zero-byte request would look like the end.
            uint32_t got = stream->read(stream, buffer.data() + end,
                                        static_cast<uint32_t>(buffer.size() - end));
            if (got == 0)
                drained = true;
            else
                end += got;
        }
        return end - start;
    };
    // Counts from where the walk began and is kept apart from `start`, which fill resets.
    uint64_t offset = 0;
    for (;;) {
        // Records wholly in the buffer, walked without a call each.
        while (end - start >= wbr::kRecordHeaderSize) {
            const uint8_t *header = buffer.data() + start;
            // Both fields are little-endian: the bytes 0D 00 0A 00 give type 0x0D and length 10.
            const uint32_t type = header[0] | (header[1] << 8);
            const uint32_t length = header[2] | (header[3] << 8);
            // Leaves `start` on this header, so the code below can fetch the rest of the record.
            if (end - start - wbr::kRecordHeaderSize < length) break;
            // Tested after the length, so the end-of-file record's own body must be present too;
            // bytes beyond it are not looked at.
            if (type == wbr::record::kEndOfFile) return {};
            start += wbr::kRecordHeaderSize + length;
            offset += wbr::kRecordHeaderSize + length;
        }
        std::size_t have = fill(wbr::kRecordHeaderSize);
        // Nothing left means the data stopped exactly between two records, which is reported apart
        // from a cut.
        if (have == 0)
            return {RecordStreamCheck::Outcome::EndsWithoutEndOfFile,
                    "the records end at byte " + std::to_string(offset) +
                        " without an end-of-file record"};
        if (have < wbr::kRecordHeaderSize)
            return cut("the data ends inside the record header at byte " + std::to_string(offset));
        const uint8_t *header = buffer.data() + start;
        // Copied out before the next fill, which may move the bytes under `header`.
        uint32_t type = header[0] | (header[1] << 8);
        uint32_t length = header[2] | (header[3] << 8);
        // fill returns all unread bytes, header included. With length 10 and 7 bytes left, `have`
        // becomes 3 and the record is cut; the header is already buffered, so the subtraction
        // cannot wrap.
        have = fill(wbr::kRecordHeaderSize + length) - wbr::kRecordHeaderSize;
        if (have < length)
            return cut("record " + hex(type) + " at byte " + std::to_string(offset) + " needs " +
                       std::to_string(length) + " bytes, " + std::to_string(have) + " remain");
        if (type == wbr::record::kEndOfFile) return {};
        start += wbr::kRecordHeaderSize + length;
        offset += wbr::kRecordHeaderSize + length;
    }
}

std::string recordStreamProblem(ByteStream *stream) { return checkRecordStream(stream).problem; }

WorkbookStreamCheck checkWorkbookStream(HostEnvironment &host, ByteStream *file) {
    if (!file->open(file)) return failed(WorkbookError::CannotOpen, "cannot read the file");
    uint8_t signature[4] = {};
    uint32_t got = file->read(file, signature, sizeof signature);
    // A file shorter than the signature counts as plain and goes to the record walk.
    bool compound = got == sizeof signature &&
                    std::memcmp(signature, wbr::kCompoundFileSignature, sizeof signature) == 0;
    if (!compound) {
        // The probe consumed the first record's header bytes, so the walk has to start again from
        // byte 0.
        if (!file->seek(file, 0, WBR_SEEK_FROM_START)) {
            file->close(file);
            return failed(WorkbookError::CannotOpen, "cannot read the file");
        }
        RecordStreamCheck check = checkRecordStream(file);
        file->close(file);
        if (check.outcome == RecordStreamCheck::Outcome::Whole) return {};
        return truncated(check, "truncated");
    }
    file->close(file);
    CompoundStream workbook(host, file);
    switch (workbook.status()) {
        case CompoundStream::Status::Open: break;
        case CompoundStream::Status::NoHelper:
            return failed(WorkbookError::NoReader,
                          "the compound-file helper cannot be loaded: " + workbook.loadError());
        case CompoundStream::Status::NoUsableEntry:
            return failed(WorkbookError::NoReader,
                          "the compound-file helper has no usable " WBR_OLE_ENTRY_NAME);
        case CompoundStream::Status::Damaged:
            return failed(WorkbookError::DamagedCompoundFile, "a damaged compound file");
        case CompoundStream::Status::NoWorkbookStream:
            return failed(WorkbookError::NoWorkbookStream,
                          "a compound file without a workbook stream");
    }
    RecordStreamCheck check = checkRecordStream(workbook.stream());
    if (check.outcome == RecordStreamCheck::Outcome::Whole) return {};
    // Tells broken sectors from a stream that is merely short. It is asked only after an
    // incomplete walk, so a stream whose records proved whole passes regardless.
    if (workbook.broken())
        return failed(WorkbookError::DamagedCompoundFile,
                      "a damaged compound file: the workbook stream's sectors end before its "
                      "size (" +
                          check.problem + ")");
    return truncated(check, "truncated workbook stream");
}

}  // namespace hostkit
