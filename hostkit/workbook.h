// The facade that tools, tests and benchmarks drive: one workbook file, its
// sheets, and each sheet's elements handed to a callback, the module driven
// the way its hosts drive it.
#ifndef HOSTKIT_WORKBOOK_H
#define HOSTKIT_WORKBOOK_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/error_codes.h"
#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "hostkit/payload_arena.h"
#include "hostkit/reader_module.h"
#include "wbr_reader.h"

namespace hostkit {

struct SheetInfo {
    std::string name;  // the sheet's name as the workbook holds it (8-bit text)
    uint32_t offset;   // stream offset handed to openSheet
};

// How a workbook is opened.
struct OpenOptions {
    // A record stream that ends right after a whole record without its
    // end-of-file record is refused (Truncated) instead of read with a warning.
    bool strict = false;
};

// The read budget of one workbook: the stream calls (reads and seeks of the
// file, or of the compound file's workbook stream) that all its opens together
// may make, and the bytes those reads and the compound-file helper's reads of
// the file may deliver. Every sheet's open re-reads the records before the
// first sheet, so a workbook of very many such records and very many sheets
// costs their product; the budget stops it, by calls where the records are
// small and by bytes where they are large. The real workbooks at hand make
// 680 to 1,110 calls in all and read 2 to 27 KB, a built workbook of 256
// sheets of 30 cells each 30,200 calls and 185 KB (42,700 calls and 2.8 MB as
// a compound file): the budget is some 1,500 and 400 times that.
constexpr uint64_t kReadBudgetFloor = uint64_t{1} << 26;
constexpr uint64_t kReadBudgetPerByte = 4;
constexpr uint64_t kReadByteBudgetFloor = uint64_t{1} << 30;
constexpr uint64_t kReadByteBudgetPerByte = 1024;
constexpr uint64_t readBudgetFor(uint64_t fileBytes) {
    return kReadBudgetFloor + kReadBudgetPerByte * fileBytes;
}
constexpr uint64_t readByteBudgetFor(uint64_t fileBytes) {
    return kReadByteBudgetFloor + kReadByteBudgetPerByte * fileBytes;
}

class Workbook;

// One open sheet, read element by element. The workbook must outlive it;
// while it lives no other sheet of the workbook can be opened.
class SheetCursor {
public:
    SheetCursor(const SheetCursor &) = delete;
    SheetCursor &operator=(const SheetCursor &) = delete;
    ~SheetCursor();  // closeSheet, and the last element's texts freed

    // The next element, or null at the end of the sheet. The texts of the
    // element returned before (display text, header and footer copies) are
    // freed first, so copy what must outlive the next call. The record is the
    // sheet's one element record: cells take the fields they do not set from
    // the cells before them.
    const SheetElement *next();

    // True when the pool refused nothing since the sheet was opened, the
    // read budget lasted and the file read as it was at its open; else false
    // with OutOfMemory (the module goes on without what it could not keep, so
    // the elements were incomplete), ReadBudget or CannotOpen (a read of the
    // file failed, or it shrank) and why in *error and *message (each when
    // given).
    bool complete(WorkbookError *error, std::string *message) const;

private:
    friend class Workbook;
    SheetCursor(Workbook &workbook, SheetContext *sheet, std::size_t index, uint64_t refusals,
                uint64_t limitRefusals);
    void releaseTexts();

    Workbook &workbook_;
    SheetContext *sheet_;
    SheetElement element_;
    std::size_t index_;       // the sheet's index in the workbook
    uint64_t refusals_;       // the pool's refusals when the sheet was opened
    uint64_t limitRefusals_;  // of which at its limit
    bool ended_ = false;
    bool overBudget_ = false;  // ended because the read budget was used up
};

class Workbook {
public:
    // The one open of every front end: the file (a FileStream) or the bytes
    // (a MemoryStream) looked at, a reader created through the module's table,
    // the sheets enumerated and the record stream checked to be whole. Null on
    // failure, with the error in *error and a one-line message without the
    // file name in *message (each when given); see error_codes.h. In order:
    // a path that is no regular file or cannot be opened (CannotOpen), an
    // empty file (NotAWorkbook), a DOS-era or Lotus file (UnsupportedFormat),
    // what the enumeration could not read and why, a file that could not be
    // read or shrank meanwhile (CannotOpen), records cut short (Truncated)
    // or a compound file that is damaged. A record stream that only lacks its
    // end-of-file record opens with a warning(), unless options.strict. The
    // module and the host environment must outlive the workbook.
    static std::unique_ptr<Workbook> openFile(const ReaderModule &module, HostEnvironment &host,
                                              const std::string &path, WorkbookError *error,
                                              std::string *message,
                                              const OpenOptions &options = {});
    static std::unique_ptr<Workbook> openBytes(const ReaderModule &module, HostEnvironment &host,
                                               std::vector<uint8_t> bytes, WorkbookError *error,
                                               std::string *message,
                                               const OpenOptions &options = {});
    // Bytes shared with their other holders (standard input read once), read
    // where they are.
    static std::unique_ptr<Workbook> openPieces(const ReaderModule &module, HostEnvironment &host,
                                                std::shared_ptr<const BytePieces> pieces,
                                                WorkbookError *error, std::string *message,
                                                const OpenOptions &options = {});

    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    ~Workbook();  // destroyReader

    // The sheets that enumeration filled, in the module's order.
    const std::vector<SheetInfo> &sheets() const { return sheets_; }
    // What the open read past without refusing it, in one line ("the
    // workbook ends without its end-of-file record; read 2 sheets"), or empty.
    const std::string &warning() const { return warning_; }

    // Opens sheet `index`, hands each element to onElement (return false to
    // stop early) and closes the sheet. The texts in an element (display text,
    // header and footer copies) are freed right after the callback returns, so
    // copy what must outlive it. True when the sheet was opened and read to its
    // end or until the callback stopped; false with *error and *message set
    // when the index is out of range, the sheet cannot be opened, or the call
    // comes from inside another readSheet's callback; false with OutOfMemory
    // also when the pool refused an allocation while the sheet was read (the
    // module then goes on without the rows or texts it could not keep, so the
    // elements handed out were incomplete).
    template <typename OnElement>
    bool readSheet(std::size_t index, const OnElement &onElement, WorkbookError *error,
                   std::string *message);

    // Opens sheet `index` for reading element by element; null with *error
    // and *message set as for readSheet.
    std::unique_ptr<SheetCursor> openSheet(std::size_t index, WorkbookError *error,
                                           std::string *message);
    // Stream calls this workbook has made so far, and the most it may make
    // (readBudgetFor the file's size unless set; 0: no budget); the bytes
    // those calls delivered, and the most they may (readByteBudgetFor the
    // file's size unless set; 0: no budget). readSheet fails with ReadBudget
    // once either is used up: before it opens a sheet, after the open, and
    // between elements.
    uint64_t streamCallsUsed() const {
        return *sourceCalls_ + (host_.compoundStreamCalls() - compoundCallsBefore_) -
               openChecksCalls_;
    }
    uint64_t streamBytesUsed() const {
        return *sourceBytes_ + (host_.compoundStreamBytes() - compoundBytesBefore_);
    }
    // The size of the workbook's file or bytes, as it was at open.
    uint64_t inputBytes() const;
    uint64_t readBudget() const { return readBudget_; }
    void setReadBudget(uint64_t calls) { readBudget_ = calls; }
    uint64_t readByteBudget() const { return readByteBudget_; }
    void setReadByteBudget(uint64_t bytes) { readByteBudget_ = bytes; }
    // For a workbook opened from a record-stream file: the reads so far (the
    // sheet enumeration's) held every record up to the end-of-file record in
    // full; from bytes in memory: the bytes hold them. So the whole-stream
    // check (record_stream_check.h) would find nothing. False when that is
    // not known.
    bool recordStreamSeenWhole() const;

    // The payload arena whose handle goes to openSheet; tests use it to make
    // payload allocations fail.
    PayloadArena &payloadArena() { return arena_; }
    const PayloadArena &payloadArena() const { return arena_; }

    // Whether the module gives cell values (a core linked into the program
    // does, a plugin loaded by path does not).
    bool hasValues() const { return valueReader_ != nullptr; }
    // The value, type and number format of the cell that the open sheet's
    // last element is (from readSheet's callback, or after SheetCursor::next
    // gave a cell); false when the module gives no values or no sheet is open.
    bool cellValue(wbr::CellValue *out) const {
        if (!valueReader_ || !openSheet_) return false;
        valueReader_(openSheet_, out);
        return true;
    }

private:
    friend class SheetCursor;
    struct Source;
    Workbook(const ReaderModule &module, HostEnvironment &host, std::unique_ptr<Source> source);
    static std::unique_ptr<Workbook> open(const ReaderModule &module, HostEnvironment &host,
                                          std::unique_ptr<Source> source, WorkbookError *error,
                                          std::string *message, const OpenOptions &options);
    // The steps of open around the module's enumeration: the file's kind
    // before it, the record check after it.
    bool refuseOtherFormats(WorkbookError *error, std::string *message);
    bool enumerate(WorkbookError *error, std::string *message);
    bool checkRecords(const OpenOptions &options, WorkbookError *error, std::string *message);
    bool readFailed() const;
    bool overCallBudget() const { return readBudget_ && streamCallsUsed() > readBudget_; }
    bool overByteBudget() const { return readByteBudget_ && streamBytesUsed() > readByteBudget_; }
    bool overBudget() const { return overCallBudget() || overByteBudget(); }
    std::string budgetMessage(std::size_t index) const;

    const SheetReaderInterface &table_;
    const wbr::CellValueReader valueReader_;
    SheetContext *openSheet_ = nullptr;  // the sheet a SheetCursor reads
    HostEnvironment &host_;
    std::unique_ptr<Source> source_;
    const uint64_t *sourceCalls_;  // the counts of source_'s stream
    const uint64_t *sourceBytes_;
    ReaderContext *reader_ = nullptr;
    PayloadArena arena_;
    std::vector<SheetInfo> sheets_;
    bool reading_ = false;  // a sheet is open; the reader serves one at a time
    uint64_t readBudget_ = 0;
    uint64_t readByteBudget_ = 0;
    uint64_t compoundCallsBefore_ = 0;  // the helper's counts when the workbook opened
    uint64_t compoundBytesBefore_ = 0;
    uint64_t openChecksCalls_ = 0;  // the stream calls of the looks before and after it
    bool holdsHelper_ = false;      // the host keeps the helper loaded for this workbook
    std::string warning_;
};

// Called directly rather than through a std::function: the writers take
// every element of a sheet.
template <typename OnElement>
bool Workbook::readSheet(std::size_t index, const OnElement &onElement, WorkbookError *error,
                         std::string *message) {
    // The cursor closes the sheet and frees every text even when the
    // callback throws.
    std::unique_ptr<SheetCursor> cursor = openSheet(index, error, message);
    if (!cursor) return false;
    while (const SheetElement *element = cursor->next())
        if (!onElement(*element)) break;
    return cursor->complete(error, message);
}

}  // namespace hostkit

#endif
