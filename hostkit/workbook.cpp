#include "hostkit/workbook.h"

#include <cstring>

#include "hostkit/compound_stream.h"
#include "hostkit/file_stream.h"
#include "hostkit/memory_stream.h"
#include "records/record_types.h"

namespace hostkit {

namespace {

constexpr uint32_t kFilledEntry = 0x4000;

// The cell fields as a sheet without attributes leaves them: no fill, text
// colour 0, the default alignment word, no borders, no font.
void resetCellFields(CellPayload &cell) {
    constexpr uint16_t kDefaultAlignment = 0x008E;
    cell.alignFlags = kDefaultAlignment;
    cell.fillColor = 0xFFFFFFFF;
    cell.textColor = 0;
    cell.hasBorders = 0;
    std::memset(cell.borders, 0, sizeof cell.borders);
    cell.hasFont = 0;
    std::memset(&cell.font, 0, sizeof cell.font);
    cell.auxValue = 0;
}

std::string byteCountText(std::size_t bytes) {
    constexpr std::size_t kMebi = std::size_t{1} << 20, kKibi = std::size_t{1} << 10;
    if (bytes >= kMebi && bytes % kMebi == 0) return std::to_string(bytes / kMebi) + " MiB";
    if (bytes >= kKibi && bytes % kKibi == 0) return std::to_string(bytes / kKibi) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Why the pool refused, given its count of limit refusals before the work.
std::string memoryMessage(const CountingPool &pool, uint64_t limitRefusalsBefore) {
    if (pool.limitRefusals() != limitRefusalsBefore)
        return "the memory limit of " + byteCountText(pool.byteLimit()) + " was reached";
    return "out of memory";
}

void report(WorkbookError *error, std::string *message, WorkbookError code, std::string text) {
    if (error) *error = code;
    if (message) *message = std::move(text);
}

bool isCompoundSignature(const uint8_t *bytes) {
    return std::memcmp(bytes, wbr::kCompoundFileSignature, sizeof wbr::kCompoundFileSignature) == 0;
}

}  // namespace

const char *workbookErrorName(WorkbookError error) {
    switch (error) {
        case WorkbookError::None: return "none";
        case WorkbookError::CannotOpen: return "cannot-open";
        case WorkbookError::NotAWorkbook: return "not-a-workbook";
        case WorkbookError::NoWorkbookStream: return "no-workbook-stream";
        case WorkbookError::OutOfMemory: return "out-of-memory";
        case WorkbookError::CannotOpenSheet: return "cannot-open-sheet";
        case WorkbookError::NoCompoundHelper: return "no-compound-helper";
        case WorkbookError::Truncated: return "truncated";
    }
    return "unknown";
}

// The input file: one of the two streams, whichever the workbook was opened on.
struct Workbook::Source {
    std::unique_ptr<FileStream> file;
    std::unique_ptr<MemoryStream> memory;

    ByteStream *stream() { return file ? file->stream() : memory->stream(); }
    // The system's reason when reading the file failed, else empty.
    std::string readError() const { return file ? file->readError() : std::string(); }
};

Workbook::Workbook(const ReaderModule &module, HostEnvironment &host,
                   std::unique_ptr<Source> source)
    : table_(module.table()), host_(host), source_(std::move(source)) {}

Workbook::~Workbook() {
    if (reader_) table_.destroyReader(reader_);
}

std::unique_ptr<Workbook> Workbook::openFile(const ReaderModule &module, HostEnvironment &host,
                                             const std::string &path, WorkbookError *error,
                                             std::string *message) {
    std::string reason;
    auto source = std::make_unique<Source>();
    source->file = FileStream::open(path, &reason);
    if (!source->file) {
        report(error, message, WorkbookError::CannotOpen, "cannot open the file: " + reason);
        return nullptr;
    }
    std::unique_ptr<Workbook> workbook(new Workbook(module, host, std::move(source)));
    if (!workbook->enumerate(error, message)) return nullptr;
    return workbook;
}

std::unique_ptr<Workbook> Workbook::openBytes(const ReaderModule &module, HostEnvironment &host,
                                              std::vector<uint8_t> bytes, WorkbookError *error,
                                              std::string *message) {
    auto source = std::make_unique<Source>();
    source->memory = std::make_unique<MemoryStream>(std::move(bytes));
    std::unique_ptr<Workbook> workbook(new Workbook(module, host, std::move(source)));
    if (!workbook->enumerate(error, message)) return nullptr;
    return workbook;
}

bool Workbook::enumerate(WorkbookError *error, std::string *message) {
    ByteStream *stream = source_->stream();
    HostServices *services = host_.services();
    uint64_t refusals = host_.pool().failures();
    uint64_t limitRefusals = host_.pool().limitRefusals();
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
            if (entry.kind != kFilledEntry) continue;
            sheets_.push_back(
                {std::string(entry.name, strnlen(entry.name, sizeof entry.name)), entry.offset});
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
               got == 0 ? "not a Quattro Pro workbook: the file is empty"
                        : "not a Quattro Pro workbook");
        return false;
    }
    // What the compound file holds, asked of the helper library directly: the
    // reader's results alone cannot tell a compound file without a workbook
    // stream from a damaged one.
    const CompoundStream compound(host_, stream);
    const std::string cannotLoad =
        "a compound file, but the compound-file helper cannot be loaded: ";
    switch (compound.status()) {
        case CompoundStream::Status::NoHelper:
            report(error, message, WorkbookError::NoCompoundHelper,
                   cannotLoad + compound.loadError());
            break;
        case CompoundStream::Status::NoUsableEntry:
            report(error, message, WorkbookError::NoCompoundHelper,
                   cannotLoad + "the library has no usable " WBR_OLE_ENTRY_NAME);
            break;
        case CompoundStream::Status::Damaged:
            report(error, message, WorkbookError::NotAWorkbook, "a damaged compound file");
            break;
        case CompoundStream::Status::NoWorkbookStream:
            report(error, message, WorkbookError::NoWorkbookStream,
                   "a compound file without a workbook stream");
            break;
        case CompoundStream::Status::Open:
            report(error, message, WorkbookError::NotAWorkbook,
                   "the workbook stream of the compound file is not a Quattro Pro workbook");
            break;
    }
    return false;
}

bool Workbook::readSheet(std::size_t index,
                         const std::function<bool(const SheetElement &)> &onElement,
                         WorkbookError *error, std::string *message) {
    // The cursor closes the sheet and frees every text even when the
    // callback throws.
    std::unique_ptr<SheetCursor> cursor = openSheet(index, error, message);
    if (!cursor) return false;
    while (const SheetElement *element = cursor->next())
        if (!onElement(*element)) break;
    return cursor->complete(error, message);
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
    uint64_t refusals = host_.pool().failures();
    uint64_t limitRefusals = host_.pool().limitRefusals();
    arena_.releaseAll();
    SheetContext *sheet = table_.openSheet(reader_, arena_.handle(), sheets_[index].offset,
                                           PayloadArena::allocator(), 0);
    if (!sheet) {
        if (host_.pool().failures() != refusals)
            report(error, message, WorkbookError::OutOfMemory,
                   memoryMessage(host_.pool(), limitRefusals));
        else
            report(error, message, WorkbookError::CannotOpenSheet,
                   "cannot open sheet \"" + sheets_[index].name + "\"");
        return nullptr;
    }
    report(error, message, WorkbookError::None, std::string());
    return std::unique_ptr<SheetCursor>(new SheetCursor(*this, sheet, refusals, limitRefusals));
}

SheetCursor::SheetCursor(Workbook &workbook, SheetContext *sheet, uint64_t refusals,
                         uint64_t limitRefusals)
    : workbook_(workbook), sheet_(sheet), refusals_(refusals), limitRefusals_(limitRefusals) {
    workbook_.reading_ = true;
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
}

const SheetElement *SheetCursor::next() {
    releaseTexts();
    if (ended_) return nullptr;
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
