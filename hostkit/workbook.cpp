#include "hostkit/workbook.h"

#include <cstring>

#include "hostkit/compound_stream.h"
#include "hostkit/file_format.h"
#include "hostkit/file_stream.h"
#include "hostkit/record_stream_check.h"
#include "hostkit/system_file.h"
#include "records/record_types.h"

namespace hostkit {

namespace {

// The cell fields as a sheet without attributes leaves them: no fill, text
// colour 0, the default alignment word, no borders, no font.
void resetCellFields(CellPayload &cell) {
    cell.alignFlags = WBR_NEUTRAL_ALIGN_FLAGS;
    cell.fillColor = WBR_NO_FILL;
    cell.textColor = WBR_NEUTRAL_TEXT_COLOR;
    cell.hasBorders = 0;
    std::memset(cell.borders, 0, sizeof cell.borders);
    cell.hasFont = 0;
    std::memset(&cell.font, 0, sizeof cell.font);
    cell.auxValue = 0;
}

// Why the pool refused, given its count of limit refusals before the work.
std::string memoryMessage(const CountingPool &pool, uint64_t limitRefusalsBefore) {
    if (pool.limitRefusals() != limitRefusalsBefore) return memoryLimitMessage(pool.byteLimit());
    return errorEntry(WorkbookError::OutOfMemory).message;
}

void report(WorkbookError *error, std::string *message, WorkbookError code, std::string text) {
    if (error) *error = code;
    if (message) *message = std::move(text);
}

bool isCompoundSignature(const uint8_t *bytes) {
    return std::memcmp(bytes, wbr::kCompoundFileSignature, sizeof wbr::kCompoundFileSignature) == 0;
}

// What a compound file holds, asked of the helper library directly: the
// reader's results alone cannot tell a compound file without a workbook stream
// from a damaged one.
enum class CompoundContents {
    NoHelper,
    Damaged,        // the file's own tables cannot be read
    DamagedStream,  // a workbook stream that cannot be opened or read whole
    LaterFormat,    // a stream named as workbook streams of later versions are
    NoWorkbookStream,
    WorkbookStream,
};

// Reads the open workbook stream to its end; true when its chain broke off
// first.
bool streamBreaksOff(const CompoundStream &compound) {
    ByteStream *stream = compound.stream();
    uint8_t chunk[4096];
    while (stream->read(stream, chunk, sizeof chunk) == sizeof chunk) {
    }
    return compound.broken();
}

// A directory entry names one of the workbook streams: its name in UTF-16LE
// stands at a 128-byte boundary. Asked only of a file in which the helper
// found no such stream, to tell a damaged entry (one the helper passes over,
// such as a stream that claims more bytes than the file holds) from none.
bool namesAWorkbookStream(ByteStream *file, std::string *name) {
    std::vector<std::string> patterns;
    for (const char *known : wbr::kWorkbookStreamNames) {
        std::string wide;
        for (const char *c = known; *c; ++c) wide += {*c, '\0'};
        patterns.push_back(wide + std::string(2, '\0'));
    }
    constexpr uint32_t kEntry = 128;
    std::string chunk(64 * kEntry, '\0');
    if (!file->open(file)) return false;
    bool found = false;
    for (uint32_t got; !found && (got = file->read(file, chunk.data(), 64 * kEntry)) != 0;) {
        for (uint32_t at = 0; !found && at + kEntry <= got; at += kEntry)
            for (std::size_t i = 0; i < patterns.size() && !found; ++i)
                if (chunk.compare(at, patterns[i].size(), patterns[i]) == 0) {
                    found = true;
                    *name = wbr::kWorkbookStreamNames[i];
                }
        if (got < 64 * kEntry) break;
    }
    file->close(file);
    return found;
}

CompoundContents probeCompoundFile(HostEnvironment &host, ByteStream *file, std::string *detail) {
    CompoundContents contents = CompoundContents::NoWorkbookStream;
    {
        const CompoundStream compound(host, file);
        switch (compound.status()) {
            case CompoundStream::Status::NoHelper:
                *detail = compound.loadError();
                return CompoundContents::NoHelper;
            case CompoundStream::Status::NoUsableEntry:
                *detail = "the library has no usable " WBR_OLE_ENTRY_NAME;
                return CompoundContents::NoHelper;
            case CompoundStream::Status::Damaged: return CompoundContents::Damaged;
            case CompoundStream::Status::Open:
                *detail = compound.streamName();
                return streamBreaksOff(compound) ? CompoundContents::DamagedStream
                                                 : CompoundContents::WorkbookStream;
            case CompoundStream::Status::NoWorkbookStream: break;
        }
        // What the root storage lists tells a stream that would not open from
        // none, and a later version's workbook stream from other files.
        for (int32_t i = 0; contents == CompoundContents::NoWorkbookStream; ++i) {
            const char *name = compound.entryName(i);
            if (!name) break;
            const std::string entryName(name);
            if (isWorkbookStreamName(entryName))
                contents = CompoundContents::DamagedStream;
            else if (isLaterWorkbookStreamName(entryName))
                contents = CompoundContents::LaterFormat;
            if (contents != CompoundContents::NoWorkbookStream) *detail = entryName;
        }
    }
    if (contents == CompoundContents::NoWorkbookStream && namesAWorkbookStream(file, detail))
        contents = CompoundContents::DamagedStream;
    return contents;
}

}  // namespace

// The input file: one of the two streams, whichever the workbook was opened on.
struct Workbook::Source {
    std::unique_ptr<FileStream> file;
    std::unique_ptr<MemoryStream> memory;

    ByteStream *stream() { return file ? file->stream() : memory->stream(); }
    const uint64_t *callCounter() const {
        return file ? &file->callCounter() : &memory->callCounter();
    }
    const uint64_t *byteCounter() const {
        return file ? &file->byteCounter() : &memory->byteCounter();
    }
    uint64_t size() const { return file ? file->size() : memory->size(); }
    // A read of the file failed, or the file shrank (never for bytes in memory).
    bool readFailed() const { return file && file->readFailed(); }
    // The system's reason when reading the file failed, else empty.
    std::string readError() const { return file ? file->readError() : std::string(); }
};

namespace {

constexpr char kEmptyFile[] = "not a Quattro Pro workbook: the file is empty";

}  // namespace

Workbook::Workbook(const ReaderModule &module, HostEnvironment &host,
                   std::unique_ptr<Source> source)
    : table_(module.table()),
      valueReader_(module.valueReader()),
      host_(host),
      source_(std::move(source)),
      sourceCalls_(source_->callCounter()),
      sourceBytes_(source_->byteCounter()),
      readBudget_(readBudgetFor(source_->size())),
      readByteBudget_(readByteBudgetFor(source_->size())),
      compoundCallsBefore_(host.compoundStreamCalls()),
      compoundBytesBefore_(host.compoundStreamBytes()) {}

bool Workbook::recordStreamSeenWhole() const {
    return source_->file ? source_->file->recordChainSeenWhole()
                         : source_->memory->recordChainWhole();
}

std::string Workbook::budgetMessage(std::size_t index) const {
    const std::string spent = overCallBudget() ? std::to_string(readBudget_) + " reads and seeks"
                                               : std::to_string(readByteBudget_) + " bytes read";
    return "reading stopped at sheet " + std::to_string(index + 1) + " of " +
           std::to_string(sheets_.size()) + ": the workbook used up its read budget of " + spent +
           " (each sheet re-reads every record before the first sheet, and "
           "this workbook has too many of them for its number of sheets)";
}

Workbook::~Workbook() {
    if (reader_) table_.destroyReader(reader_);
    if (holdsHelper_) host_.forgetCompoundFile(source_->stream());
}

bool Workbook::readFailed() const { return source_->readFailed(); }

uint64_t Workbook::inputBytes() const { return source_->size(); }

std::unique_ptr<Workbook> Workbook::openFile(const ReaderModule &module, HostEnvironment &host,
                                             const std::string &path, WorkbookError *error,
                                             std::string *message, const OpenOptions &options) {
    // What the path names is looked at before anything opens it: a FIFO or a
    // device is refused without waiting for a writer or reading a byte.
    uint64_t size = 0;
    std::string reason;
    switch (fileKindAt(path, &size, &reason)) {
        case FileKind::Unknown: break;
        case FileKind::Directory: reason = "it is a directory"; break;
        case FileKind::Other: reason = "not a regular file"; break;
        case FileKind::Regular:
            if (size == 0) {
                report(error, message, WorkbookError::NotAWorkbook, kEmptyFile);
                return nullptr;
            }
            reason.clear();
            break;
    }
    auto source = std::make_unique<Source>();
    if (reason.empty()) source->file = FileStream::open(path, &reason);
    if (!source->file) {
        report(error, message, WorkbookError::CannotOpen, "cannot open the file: " + reason);
        return nullptr;
    }
    return open(module, host, std::move(source), error, message, options);
}

std::unique_ptr<Workbook> Workbook::openBytes(const ReaderModule &module, HostEnvironment &host,
                                              std::vector<uint8_t> bytes, WorkbookError *error,
                                              std::string *message, const OpenOptions &options) {
    auto source = std::make_unique<Source>();
    source->memory = std::make_unique<MemoryStream>(std::move(bytes));
    return open(module, host, std::move(source), error, message, options);
}

std::unique_ptr<Workbook> Workbook::openPieces(const ReaderModule &module, HostEnvironment &host,
                                               std::shared_ptr<const BytePieces> pieces,
                                               WorkbookError *error, std::string *message,
                                               const OpenOptions &options) {
    auto source = std::make_unique<Source>();
    source->memory = std::make_unique<MemoryStream>(std::move(pieces));
    return open(module, host, std::move(source), error, message, options);
}

std::unique_ptr<Workbook> Workbook::open(const ReaderModule &module, HostEnvironment &host,
                                         std::unique_ptr<Source> source, WorkbookError *error,
                                         std::string *message, const OpenOptions &options) {
    if (source->size() == 0) {
        report(error, message, WorkbookError::NotAWorkbook, kEmptyFile);
        return nullptr;
    }
    std::unique_ptr<Workbook> workbook(new Workbook(module, host, std::move(source)));
    if (!workbook->refuseOtherFormats(error, message) || !workbook->enumerate(error, message) ||
        !workbook->checkRecords(options, error, message))
        return nullptr;
    report(error, message, WorkbookError::None, std::string());
    return workbook;
}

// The DOS-era spreadsheets frame their records as the Windows workbooks do,
// so the module would list a sheet "A" of one; their version word tells them.
bool Workbook::refuseOtherFormats(WorkbookError *error, std::string *message) {
    ByteStream *stream = source_->stream();
    const uint64_t callsBefore = *sourceCalls_;
    uint8_t head[wbr::kRecordHeaderSize + 2] = {};
    uint32_t got = 0;
    if (stream->open(stream)) {
        got = stream->read(stream, head, sizeof head);
        stream->close(stream);
    }
    openChecksCalls_ += *sourceCalls_ - callsBefore;
    const std::string what = unsupportedFormatDescription(identifyRecordStart(head, got));
    if (what.empty()) return true;
    report(error, message, WorkbookError::UnsupportedFormat,
           what +
               ", which this reader does not read: it reads the Windows workbooks (.wb1, .wb2, "
               ".wb3)");
    return false;
}

// The sheet enumeration has read the records; when they were seen whole the
// file need not be read again to check them, nor bytes in memory copied out
// to be walked. The check reads the workbook's
// own stream, and its calls do not count against the read budget.
bool Workbook::checkRecords(const OpenOptions &options, WorkbookError *error,
                            std::string *message) {
    if (recordStreamSeenWhole()) return true;
    const uint64_t callsBefore = *sourceCalls_ + host_.compoundStreamCalls();
    WorkbookStreamCheck check = checkWorkbookStream(host_, source_->stream());
    openChecksCalls_ += *sourceCalls_ + host_.compoundStreamCalls() - callsBefore;
    if (readFailed()) {
        report(error, message, WorkbookError::CannotOpen,
               "cannot read the file: " + source_->readError());
        return false;
    }
    if (check.error == WorkbookError::None) return true;
    if (check.noEndOfFile && !options.strict) {
        const std::size_t count = sheets_.size();
        warning_ = "the workbook ends without its end-of-file record; read " +
                   std::to_string(count) + (count == 1 ? " sheet" : " sheets");
        return true;
    }
    report(error, message, check.error, check.message);
    return false;
}

bool Workbook::enumerate(WorkbookError *error, std::string *message) {
    ByteStream *stream = source_->stream();
    HostServices *services = host_.services();
    uint64_t refusals = host_.pool().failures();
    uint64_t limitRefusals = host_.pool().limitRefusals();
    const int helperLoads = host_.libraryLoads();
    reader_ = table_.createReader(0, 0, stream, services, 0, 0);
    if (!reader_) {
        report(error, message, WorkbookError::OutOfMemory,
               memoryMessage(host_.pool(), limitRefusals));
        return false;
    }
    SheetList list;
    std::memset(&list, 0, sizeof list);
    if (table_.enumerateSheets(reader_, &list, 0)) {
        for (uint32_t i = 0; list.entries && i < list.count; ++i) {
            const SheetEntry &entry = list.entries[i];
            // An entry that enumeration left unfilled stands for a sheet
            // without data; it has no name and no offset to open.
            if (entry.kind != WBR_SHEET_ENTRY_FILLED) continue;
            sheets_.push_back(
                {std::string(entry.name, strnlen(entry.name, sizeof entry.name)), entry.offset});
        }
        // A compound file: the helper, which the sheet list loaded, stays
        // loaded until the workbook goes, keeping what it read of the file.
        if (host_.libraryLoads() != helperLoads) {
            host_.holdCompoundHelper();
            holdsHelper_ = true;
        }
        // A walk that met a failed or short read ends quietly with the sheets
        // found so far: not the workbook's sheets.
        if (readFailed()) {
            report(error, message, WorkbookError::CannotOpen,
                   "cannot read the file: " + source_->readError());
            return false;
        }
        report(error, message, WorkbookError::None, std::string());
        return true;
    }

    if (host_.pool().failures() != refusals) {
        report(error, message, WorkbookError::OutOfMemory,
               memoryMessage(host_.pool(), limitRefusals));
        return false;
    }
    std::string readError = source_->readError();
    if (!readError.empty()) {
        report(error, message, WorkbookError::CannotOpen, "cannot read the file: " + readError);
        return false;
    }
    uint8_t head[4] = {};
    uint32_t got = 0;
    if (stream->open(stream)) {
        got = stream->read(stream, head, sizeof head);
        stream->close(stream);
    }
    if (got < sizeof head || !isCompoundSignature(head)) {
        report(error, message, WorkbookError::NotAWorkbook,
               got == 0 ? kEmptyFile : errorEntry(WorkbookError::NotAWorkbook).message);
        return false;
    }
    std::string reason;
    switch (probeCompoundFile(host_, stream, &reason)) {
        case CompoundContents::NoHelper:
            report(error, message, WorkbookError::NoReader,
                   "a compound file, but the compound-file helper cannot be loaded: " + reason);
            break;
        case CompoundContents::Damaged:
            report(error, message, WorkbookError::DamagedCompoundFile,
                   errorEntry(WorkbookError::DamagedCompoundFile).message);
            break;
        case CompoundContents::DamagedStream:
            report(error, message, WorkbookError::DamagedCompoundFile,
                   "a damaged compound file: its workbook stream \"" + reason +
                       "\" cannot be read whole (its sectors end before its size, or it "
                       "claims more bytes than the file holds)");
            break;
        case CompoundContents::LaterFormat:
            report(error, message, WorkbookError::LaterFormat,
                   "a workbook of a later format version (its workbook stream is named \"" +
                       reason + "\"), which this reader does not read");
            break;
        case CompoundContents::NoWorkbookStream:
            report(error, message, WorkbookError::NoWorkbookStream,
                   errorEntry(WorkbookError::NoWorkbookStream).message);
            break;
        case CompoundContents::WorkbookStream:
            report(error, message, WorkbookError::NotAWorkbook,
                   "the workbook stream of the compound file is not a Quattro Pro workbook");
            break;
    }
    return false;
}

std::unique_ptr<SheetCursor> Workbook::openSheet(std::size_t index, WorkbookError *error,
                                                 std::string *message) {
    if (index >= sheets_.size()) {
        report(error, message, WorkbookError::CannotOpenSheet,
               "no sheet " + std::to_string(index + 1) + ": the workbook has " +
                   std::to_string(sheets_.size()));
        return nullptr;
    }
    if (reading_) {
        report(error, message, WorkbookError::CannotOpenSheet,
               "a sheet of this workbook is already being read");
        return nullptr;
    }
    if (overBudget()) {
        report(error, message, WorkbookError::ReadBudget, budgetMessage(index));
        return nullptr;
    }
    uint64_t refusals = host_.pool().failures();
    uint64_t limitRefusals = host_.pool().limitRefusals();
    arena_.releaseAll();
    SheetContext *sheet = table_.openSheet(reader_, arena_.handle(), sheets_[index].offset,
                                           PayloadArena::allocator(), 0);
    if (!sheet) {
        if (readFailed())
            report(error, message, WorkbookError::CannotOpen,
                   "cannot read the file: " + source_->readError());
        else if (host_.pool().failures() != refusals)
            report(error, message, WorkbookError::OutOfMemory,
                   memoryMessage(host_.pool(), limitRefusals));
        else
            report(error, message, WorkbookError::CannotOpenSheet,
                   "cannot open sheet \"" + sheets_[index].name + "\"");
        return nullptr;
    }
    report(error, message, WorkbookError::None, std::string());
    return std::unique_ptr<SheetCursor>(
        new SheetCursor(*this, sheet, index, refusals, limitRefusals));
}

SheetCursor::SheetCursor(Workbook &workbook, SheetContext *sheet, std::size_t index,
                         uint64_t refusals, uint64_t limitRefusals)
    : workbook_(workbook),
      sheet_(sheet),
      index_(index),
      refusals_(refusals),
      limitRefusals_(limitRefusals) {
    workbook_.reading_ = true;
    workbook_.openSheet_ = sheet;
    // One record for the whole sheet, as the module's hosts keep it: the
    // module writes only the fields of the element at hand, and cells take the
    // rest from the cells before them.
    std::memset(&element_, 0, sizeof element_);
}

SheetCursor::~SheetCursor() {
    releaseTexts();
    workbook_.table_.closeSheet(sheet_);
    workbook_.arena_.releaseAll();
    workbook_.reading_ = false;
    workbook_.openSheet_ = nullptr;
}

const SheetElement *SheetCursor::next() {
    releaseTexts();
    if (ended_) return nullptr;
    if (workbook_.overBudget()) {
        ended_ = overBudget_ = true;
        return nullptr;
    }
    // Until the first cell the record holds the sheet-level elements' bytes,
    // which mean nothing as cell fields; the cell fields are set to their
    // neutral values before each call that may yield the first cell, never
    // between cells.
    if (element_.kind != static_cast<uint32_t>(SheetElementKind::Cell))
        resetCellFields(element_.cell);
    if (workbook_.table_.readSheetElement(sheet_, &element_) != 0) {
        ended_ = true;
        return nullptr;
    }
    return &element_;
}

bool SheetCursor::complete(WorkbookError *error, std::string *message) const {
    if (overBudget_) {
        report(error, message, WorkbookError::ReadBudget, workbook_.budgetMessage(index_));
        return false;
    }
    // The elements of a file that could not be read to the sheet's end, or
    // that shrank, are not the sheet's.
    if (workbook_.readFailed()) {
        report(error, message, WorkbookError::CannotOpen,
               "cannot read the file: " + workbook_.source_->readError());
        return false;
    }
    const CountingPool &pool = workbook_.host_.pool();
    if (pool.failures() != refusals_) {
        report(error, message, WorkbookError::OutOfMemory, memoryMessage(pool, limitRefusals_));
        return false;
    }
    report(error, message, WorkbookError::None, std::string());
    return true;
}

// The texts are freed and their pointers cleared, so that no later element
// shows a freed block.
void SheetCursor::releaseTexts() {
    HostServices *services = workbook_.host_.services();
    uint32_t kind = element_.kind;
    if (kind == static_cast<uint32_t>(SheetElementKind::HeaderText) ||
        kind == static_cast<uint32_t>(SheetElementKind::FooterText)) {
        if (element_.page.text) services->free(&services->pool, element_.page.text);
        element_.page.text = nullptr;
    } else if (kind == static_cast<uint32_t>(SheetElementKind::Cell)) {
        element_.cell.displayText = nullptr;
    }
    workbook_.arena_.releaseAll();
}

}  // namespace hostkit
