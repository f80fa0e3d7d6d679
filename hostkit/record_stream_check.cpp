#include "hostkit/record_stream_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hostkit/compound_stream.h"
#include "hostkit/file_stream.h"
#include "hostkit/memory_stream.h"
#include "records/record_types.h"
#include "wbr_ole.h"

namespace hostkit {

namespace {

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

void setError(WorkbookError *error, WorkbookError code) {
    if (error) *error = code;
}

// The check of a workbook's bytes through its stream; readError gives the
// system's reason when reading the file failed.
template <typename ReadError>
std::string streamProblem(HostEnvironment &host, ByteStream *stream, ReadError readError,
                          WorkbookError *error) {
    setError(error, WorkbookError::CannotOpen);
    if (!stream->open(stream)) return "cannot read the file";
    uint8_t signature[4] = {};
    uint32_t got = stream->read(stream, signature, sizeof signature);
    bool compound = got == sizeof signature &&
                    std::memcmp(signature, wbr::kCompoundFileSignature, sizeof signature) == 0;
    if (!compound) {
        if (!stream->seek(stream, 0, WBR_SEEK_FROM_START)) return "cannot read the file";
        std::string problem = recordStreamProblem(stream);
        stream->close(stream);
        std::string reason = readError();
        if (!reason.empty()) return "cannot read the file: " + reason;
        setError(error, problem.empty() ? WorkbookError::None : WorkbookError::Truncated);
        return problem.empty() ? problem : "truncated: " + problem;
    }
    stream->close(stream);
    CompoundStream workbook(host, stream);
    switch (workbook.status()) {
        case CompoundStream::Status::Open: break;
        case CompoundStream::Status::NoHelper:
            setError(error, WorkbookError::NoCompoundHelper);
            return "the compound-file helper cannot be loaded: " + workbook.loadError();
        case CompoundStream::Status::NoUsableEntry:
            setError(error, WorkbookError::NoCompoundHelper);
            return "the compound-file helper has no usable " WBR_OLE_ENTRY_NAME;
        case CompoundStream::Status::Damaged:
            setError(error, WorkbookError::NotAWorkbook);
            return "a damaged compound file";
        case CompoundStream::Status::NoWorkbookStream:
            setError(error, WorkbookError::NoWorkbookStream);
            return "a compound file without a workbook stream";
    }
    std::string problem = recordStreamProblem(workbook.stream());
    if (problem.empty()) {
        setError(error, WorkbookError::None);
        return problem;
    }
    if (workbook.broken()) {
        setError(error, WorkbookError::NotAWorkbook);
        return "a damaged compound file: the workbook stream's sectors end before its size (" +
               problem + ")";
    }
    setError(error, WorkbookError::Truncated);
    return "truncated workbook stream: " + problem;
}

}  // namespace

// Read in large pieces: most records are a few bytes, and a stream call for
// each header and body would cost more than the rest of the check.
std::string recordStreamProblem(ByteStream *stream) {
    std::vector<uint8_t> buffer(0x20000);  // holds the longest record twice over
    std::size_t start = 0;                 // unread bytes are [start, end)
    std::size_t end = 0;
    bool drained = false;
    // At least `wanted` unread bytes, unless the stream ends first.
    auto fill = [&](std::size_t wanted) {
        while (end - start < wanted && !drained) {
            if (start > 0) {
                std::memmove(buffer.data(), buffer.data() + start, end - start);
                end -= start;
                start = 0;
            }
            uint32_t got = stream->read(stream, buffer.data() + end,
                                        static_cast<uint32_t>(buffer.size() - end));
            if (got == 0)
                drained = true;
            else
                end += got;
        }
        return end - start;
    };
    uint64_t offset = 0;
    for (;;) {
        // Records wholly in the buffer, walked without a call each.
        while (end - start >= wbr::kRecordHeaderSize) {
            const uint8_t *header = buffer.data() + start;
            const uint32_t type = header[0] | (header[1] << 8);
            const uint32_t length = header[2] | (header[3] << 8);
            if (end - start - wbr::kRecordHeaderSize < length) break;
            if (type == wbr::record::kEndOfFile) return {};
            start += wbr::kRecordHeaderSize + length;
            offset += wbr::kRecordHeaderSize + length;
        }
        std::size_t have = fill(wbr::kRecordHeaderSize);
        if (have == 0)
            return "the records end at byte " + std::to_string(offset) +
                   " without an end-of-file record";
        if (have < wbr::kRecordHeaderSize)
            return "the data ends inside the record header at byte " + std::to_string(offset);
        const uint8_t *header = buffer.data() + start;
        uint32_t type = header[0] | (header[1] << 8);
        uint32_t length = header[2] | (header[3] << 8);
        have = fill(wbr::kRecordHeaderSize + length) - wbr::kRecordHeaderSize;
        if (have < length)
            return "record " + hex(type) + " at byte " + std::to_string(offset) + " needs " +
                   std::to_string(length) + " bytes, " + std::to_string(have) + " remain";
        if (type == wbr::record::kEndOfFile) return {};
        start += wbr::kRecordHeaderSize + length;
        offset += wbr::kRecordHeaderSize + length;
    }
}

std::string workbookFileProblem(HostEnvironment &host, const std::string &path,
                                WorkbookError *error) {
    std::string reason;
    std::unique_ptr<FileStream> file = FileStream::open(path, &reason);
    if (!file) {
        setError(error, WorkbookError::CannotOpen);
        return "cannot open the file: " + reason;
    }
    return streamProblem(
        host, file->stream(), [&file] { return file->readError(); }, error);
}

std::string workbookBytesProblem(HostEnvironment &host, std::vector<uint8_t> bytes,
                                 WorkbookError *error) {
    MemoryStream memory(std::move(bytes));
    return streamProblem(
        host, memory.stream(), [] { return std::string(); }, error);
}

}  // namespace hostkit
