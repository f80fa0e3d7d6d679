#include "hostkit/record_stream_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

// The workbook stream of a compound file, through the helper library in the
// way the reader itself uses it; released again on destruction.
class CompoundWorkbookStream {
public:
    CompoundWorkbookStream(HostEnvironment &host, ByteStream *file) : services_(host.services()) {
        if (!services_->loadLibrary(services_, WBR_OLE_LIBRARY_NAME, &library_) || !library_) {
            library_ = nullptr;
            problem_ = "the compound-file helper cannot be loaded: " + host.lastLoadError();
            error_ = WorkbookError::NoCompoundHelper;
            return;
        }
        auto entry = reinterpret_cast<OleGetInterfaceFn>(
            services_->getEntryPoint(services_, library_, WBR_OLE_ENTRY_NAME));
        if (entry) entry(&api_);
        if (!api_.openStorage || !api_.openStream || !api_.closeStream || !api_.closeStorage ||
            !api_.streamObject || !api_.releaseStreamObject) {
            problem_ = "the compound-file helper has no usable " WBR_OLE_ENTRY_NAME;
            error_ = WorkbookError::NoCompoundHelper;
            return;
        }
        storage_ = api_.openStorage(file, &services_->pool);
        if (!storage_) {
            problem_ = "a damaged compound file";
            error_ = WorkbookError::NotAWorkbook;
            return;
        }
        for (const char *name : wbr::kWorkbookStreamNames) {
            if (!api_.openStream(storage_, name)) continue;
            streamName_ = name;
            stream_ = api_.streamObject(storage_);
            break;
        }
        if (!stream_) {
            problem_ = "a compound file without a workbook stream";
            error_ = WorkbookError::NoWorkbookStream;
        }
    }
    ~CompoundWorkbookStream() {
        if (stream_) api_.releaseStreamObject(storage_);
        if (!streamName_.empty()) api_.closeStream(storage_, streamName_.c_str());
        if (storage_) api_.closeStorage(storage_);
        if (library_) services_->freeLibrary(services_, library_);
    }
    CompoundWorkbookStream(const CompoundWorkbookStream &) = delete;
    CompoundWorkbookStream &operator=(const CompoundWorkbookStream &) = delete;

    ByteStream *stream() const { return stream_; }
    const std::string &problem() const { return problem_; }
    WorkbookError error() const { return error_; }

private:
    HostServices *services_;
    void *library_ = nullptr;
    OleStorageApi api_{};
    OleStorage *storage_ = nullptr;
    std::string streamName_;
    ByteStream *stream_ = nullptr;
    std::string problem_;
    WorkbookError error_ = WorkbookError::None;
};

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
        if (!stream->seek(stream, 0, 0)) return "cannot read the file";
        std::string problem = recordStreamProblem(stream);
        stream->close(stream);
        std::string reason = readError();
        if (!reason.empty()) return "cannot read the file: " + reason;
        setError(error, problem.empty() ? WorkbookError::None : WorkbookError::Truncated);
        return problem.empty() ? problem : "truncated: " + problem;
    }
    stream->close(stream);
    CompoundWorkbookStream workbook(host, stream);
    if (!workbook.stream()) {
        setError(error, workbook.error());
        return workbook.problem();
    }
    std::string problem = recordStreamProblem(workbook.stream());
    setError(error, problem.empty() ? WorkbookError::None : WorkbookError::Truncated);
    return problem.empty() ? problem : "truncated workbook stream: " + problem;
}

}  // namespace

std::string recordStreamProblem(ByteStream *stream) {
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
        uint32_t type = header[0] | (header[1] << 8);
        uint32_t length = header[2] | (header[3] << 8);
        got = length ? stream->read(stream, body.data(), length) : 0;
        if (got < length)
            return "record " + hex(type) + " at byte " + std::to_string(offset) + " needs " +
                   std::to_string(length) + " bytes, " + std::to_string(got) + " remain";
        if (type == wbr::record::kEndOfFile) return {};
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
