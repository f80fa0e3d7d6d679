/*
 * Checks whether a workbook is cut short by walking its records from header to header until an
 * end-of-file record, without interpreting their contents. The file's first bytes decide the path:
 * a compound file has its workbook stream opened through the helper, while any other file is
 * walked directly. Both paths share the same walk, and an empty string means that no problem was
 * found.
 */
#include "cli/record_stream_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hostkit/compound_stream.h"
#include "hostkit/file_stream.h"
#include "records/record_types.h"
#include "wbr_ole.h"

namespace wbrcli {

namespace {

// Pads to at least two digits: 10 gives 0x0A, 0x809 gives 0x809.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

}  // namespace

// Starts where the stream stands, so the caller positions it; offsets in the messages count from
// there.
std::string recordStreamProblem(ByteStream *stream) {
    // The length field has 16 bits, at most 65535, so each body fits without a check.
    std::vector<uint8_t> body(0x10000);
    uint64_t offset = 0;
    for (;;) {
        uint8_t header[wbr::kRecordHeaderSize];
        uint32_t got = stream->read(stream, header, sizeof header);
        if (got == 0)
            return "the records end at byte " + std::to_string(offset) +
                   " without an end-of-file record";
        if (got < sizeof header)
            return "the data ends inside the record header at byte " + std::to_string(offset);
        // Both fields are little-endian: bytes 09 08 10 00 mean type 0x0809 and length 16.
        uint32_t type = header[0] | (header[1] << 8);
        uint32_t length = header[2] | (header[3] << 8);
        got = length ? stream->read(stream, body.data(), length) : 0;
        if (got < length)
            return "record " + hex(type) + " at byte " + std::to_string(offset) + " needs " +
                   std::to_string(length) + " bytes, " + std::to_string(got) + " remain";
        // Tested only after the body was read, so a cut end-of-file record is still reported. The
        // first complete one ends the walk.
        if (type == wbr::record::kEndOfFile) return {};
        offset += wbr::kRecordHeaderSize + length;
    }
}

std::string workbookFileProblem(hostkit::HostEnvironment &host, const std::string &path) {
    std::string reason;
    std::unique_ptr<hostkit::FileStream> file = hostkit::FileStream::open(path, &reason);
    if (!file) return "cannot open the file: " + reason;
    ByteStream *stream = file->stream();
    if (!stream->open(stream)) return "cannot read the file";
    uint8_t signature[4] = {};
    uint32_t got = stream->read(stream, signature, sizeof signature);
    // A file shorter than the signature counts as a plain record stream.
    bool compound = got == sizeof signature &&
                    std::memcmp(signature, wbr::kCompoundFileSignature, sizeof signature) == 0;
    if (!compound) {
        // The signature read used up the first bytes, which belong to the first record here.
        if (!stream->seek(stream, 0, 0)) return "cannot read the file";
        std::string problem = recordStreamProblem(stream);
        stream->close(stream);
        // A failed read looks like a short one to the walk, so the file's own error takes
        // precedence over "truncated".
        if (!file->readError().empty()) return "cannot read the file: " + file->readError();
        return problem.empty() ? problem : "truncated: " + problem;
    }
    stream->close(stream);
    // Works on the stream owned by file, which is declared earlier and so outlives it.
    hostkit::CompoundStream workbook(host, stream);
    switch (workbook.status()) {
        case hostkit::CompoundStream::Status::Open: break;
        case hostkit::CompoundStream::Status::NoHelper:
            return "the compound-file helper cannot be loaded: " + workbook.loadError();
        case hostkit::CompoundStream::Status::NoUsableEntry:
            return "the compound-file helper has no usable " WBR_OLE_ENTRY_NAME;
        case hostkit::CompoundStream::Status::Damaged: return "a damaged compound file";
        case hostkit::CompoundStream::Status::NoWorkbookStream:
            return "a compound file without a workbook stream";
    }
    std::string problem = recordStreamProblem(workbook.stream());
    return problem.empty() ? problem : "truncated workbook stream: " + problem;
}

}  // namespace wbrcli
