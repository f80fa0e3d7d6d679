// The C face of the reference host: wbreader/workbook.h over the conversion
// library's WorkbookAccess (hostkit::Workbook's one open sequence) and
// SheetCursor, with texts turned into UTF-8 and every failure into the
// status the error table (hostkit/error_codes.h) gives its code and a
// message. Nothing may throw across the C boundary.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/workbook_access.h"
#include "hostkit/capi/cell_texts.h"
#include "hostkit/error_codes.h"
#include "hostkit/fork_guard.h"
#include "hostkit/self_location.h"
#include "hostkit/text_encoding.h"
#include "hostkit/workbook.h"
#include "wbreader/workbook.h"

struct wbr_workbook {
    // A module and a host of its own: the memory limit is per workbook.
    wbrconv::WorkbookAccess access;
    std::unique_ptr<hostkit::Workbook> workbook;
    std::vector<std::string> names;  // UTF-8
    std::string warning;             // UTF-8
    wbr_sheet *openSheet = nullptr;
};

struct wbr_sheet {
    // Null once the workbook is closed: the sheet then only refuses to read
    // until wbr_sheet_close frees it.
    wbr_workbook *book;
    std::unique_ptr<hostkit::SheetCursor> cursor;
    // The UTF-8 texts of the element handed out last.
    std::string text;
    std::string face;
    std::string valueText;
    std::string formatText;
    // The texts of the cells wbr_sheet_next_cells handed out last.
    capi::BatchTexts batchTexts;
};

namespace {

thread_local std::string lastError;

// The module keeps module-wide work areas during a call, so calls from
// different workbooks on different threads go in one at a time; a fork
// waits for the call at hand, so that the child can read too.
std::mutex readerLock;
const bool readerLockHeldAcrossFork = (hostkit::holdAcrossFork(readerLock), true);

int fail(int status, std::string message) {
    lastError = std::move(message);
    return status;
}

int statusOf(hostkit::WorkbookError error) { return hostkit::errorEntry(error).status; }

int fail(hostkit::WorkbookError error, std::string message) {
    return fail(statusOf(error), std::move(message));
}

// Runs body, turning an exception into a status: none may leave a C call.
template <typename Body>
int guarded(Body body) {
    try {
        return body();
    } catch (...) {
        // std::bad_alloc in practice; a lock or a string can only fail for
        // want of memory or system resources too.
        return fail(hostkit::WorkbookError::OutOfMemory, "out of memory");
    }
}

// The module and the helper lie beside this library, as installed and in
// the build tree alike.
std::string besideThisLibrary(const char *fileName) {
    std::string folder = hostkit::libraryDirectory(reinterpret_cast<const void *>(&wbr_version));
    return folder.empty() ? std::string() : folder + "/" + fileName;
}

// A workbook ready for opening its source: the linked reader core, which
// gives the cells' values, and the helper's path.
int prepare(std::unique_ptr<wbr_workbook> &book) {
    book = std::make_unique<wbr_workbook>();
    // An empty module path: the reader core linked into this library, which
    // gives the cells' values.
    std::string error;
    if (!book->access.load(std::string(), besideThisLibrary(WBR_OLE_FILE), error))
        return fail(hostkit::WorkbookError::NoReader, error);
    return WBR_OK;
}

// Finishes an open: the sheet names and the warning, or the failure.
int finish(std::unique_ptr<wbr_workbook> &book, hostkit::WorkbookError error,
           const std::string &message, wbr_workbook **out) {
    if (!book->workbook) return fail(error, message);
    for (const hostkit::SheetInfo &sheet : book->workbook->sheets())
        book->names.push_back(hostkit::utf8From1252(sheet.name));
    book->warning = book->workbook->warning();
    *out = book.release();
    return WBR_OK;
}

// Where wbr_sheet_next keeps the texts of its one element: a string each.
struct ElementTexts {
    std::string &display, &face, &valueText, &formatText;

    const char *displayText(const char *text, std::size_t) {
        return keep(display, text, std::strlen(text));
    }
    const char *fontFace(const char (&face32)[sizeof ElementFont::face]) {
        return keep(face, face32, strnlen(face32, sizeof face32));
    }
    const char *storedText(const char *text, std::size_t length) {
        return keep(valueText, text, length);
    }
    const char *isoText(const char *iso, std::size_t length) {
        valueText.assign(iso, length);
        return valueText.c_str();
    }
    const char *customFormat(const char *text) { return keep(formatText, text, std::strlen(text)); }

    static const char *keep(std::string &out, const char *text, std::size_t length) {
        out = hostkit::utf8From1252(std::string_view(text, length));
        return out.c_str();
    }
};

static_assert(sizeof ElementFont::face == capi::BatchTexts::kFaceBytes);

template <typename Texts>
void fillFont(wbr_font &out, const ElementFont &in, Texts &texts) {
    out.face = texts.fontFace(in.face);
    out.size = in.size;
    out.bold = in.bold;
    out.italic = in.italic;
    out.underline = in.underline;
    out.strikeout = in.strikeout;
}

uint32_t valueTypeOf(wbr::ValueType type) {
    switch (type) {
        case wbr::ValueType::Blank: return WBR_VALUE_BLANK;
        case wbr::ValueType::Number: return WBR_VALUE_NUMBER;
        case wbr::ValueType::Date: return WBR_VALUE_DATE;
        case wbr::ValueType::Time: return WBR_VALUE_TIME;
        case wbr::ValueType::DateTime: return WBR_VALUE_DATETIME;
        case wbr::ValueType::Text: return WBR_VALUE_TEXT;
        case wbr::ValueType::Error: return WBR_VALUE_ERROR;
    }
    return WBR_VALUE_BLANK;
}

uint32_t formatKindOf(wbr::FormatFamily family) {
    switch (family) {
        case wbr::FormatFamily::General: return WBR_FORMAT_GENERAL;
        case wbr::FormatFamily::Fixed: return WBR_FORMAT_FIXED;
        case wbr::FormatFamily::Scientific: return WBR_FORMAT_SCIENTIFIC;
        case wbr::FormatFamily::Currency: return WBR_FORMAT_CURRENCY;
        case wbr::FormatFamily::Percent: return WBR_FORMAT_PERCENT;
        case wbr::FormatFamily::Comma: return WBR_FORMAT_COMMA;
        case wbr::FormatFamily::Bar: return WBR_FORMAT_BAR;
        case wbr::FormatFamily::Hidden: return WBR_FORMAT_HIDDEN;
        case wbr::FormatFamily::DateForm: return WBR_FORMAT_DATE;
        case wbr::FormatFamily::TimeForm: return WBR_FORMAT_TIME;
        case wbr::FormatFamily::Custom: return WBR_FORMAT_CUSTOM;
    }
    return WBR_FORMAT_GENERAL;
}

// The cell's stored value and number format, from the linked core; out's
// value fields are zero before.
template <typename Texts>
void fillValue(const hostkit::Workbook &workbook, wbr_cell &out, Texts &texts) {
    wbr::CellValue value;
    if (!workbook.cellValue(&value)) return;
    out.type = valueTypeOf(value.type);
    out.formula = value.formula;
    switch (value.type) {
        case wbr::ValueType::Number: out.value = value.number; break;
        case wbr::ValueType::Date:
        case wbr::ValueType::Time:
        case wbr::ValueType::DateTime:
            out.value = out.serial = value.number;
            out.value_text = texts.isoText(value.iso, value.isoLength);
            break;
        case wbr::ValueType::Text:
            out.value_text = texts.storedText(value.text, value.textLength);
            break;
        case wbr::ValueType::Blank:
        case wbr::ValueType::Error: break;
    }
    out.format.kind = formatKindOf(value.family);
    out.format.code = value.formatCode;
    out.format.decimals = value.decimals;
    if (value.customFormat) out.format.text = texts.customFormat(value.customFormat);
}

// Every field of a cell, the same for one element and for a batch.
template <typename Texts>
void fillCell(const hostkit::Workbook &workbook, const CellPayload &cell, wbr_cell &out,
              Texts &texts) {
    out.column = cell.column;
    out.row = cell.row;
    // The arena knows the block of the text, mostly the text and its NUL.
    out.text = cell.displayText
                   ? texts.displayText(cell.displayText,
                                       workbook.payloadArena().lastBlockSize(cell.displayText))
                   : nullptr;
    out.align_flags = cell.alignFlags;
    out.fill_color = cell.fillColor;
    out.text_color = cell.textColor;
    out.has_borders = cell.hasBorders;
    for (int i = 0; i < 4; ++i) {
        out.borders[i].style = cell.borders[i].style;
        out.borders[i].color = cell.borders[i].color;
    }
    out.has_font = cell.hasFont;
    fillFont(out.font, cell.font, texts);
    out.type = WBR_VALUE_BLANK;
    out.formula = 0;
    out.value = out.serial = 0;
    out.value_text = nullptr;
    out.format = wbr_number_format{};
    fillValue(workbook, out, texts);
}

void fillElement(wbr_sheet &sheet, const SheetElement &in, wbr_element &out) {
    std::memset(&out, 0, sizeof out);
    ElementTexts texts{sheet.text, sheet.face, sheet.valueText, sheet.formatText};
    out.kind = in.kind;
    switch (static_cast<SheetElementKind>(in.kind)) {
        case SheetElementKind::SheetInfo: {
            const SheetInfoPayload &info = in.info;
            out.info.row_count = info.rowCount;
            out.info.column_count = info.columnCount;
            out.info.default_column_width = info.defaultColumnWidth;
            out.info.default_row_height = info.defaultRowHeight;
            out.info.print_flags[0] = info.printFlag1;
            out.info.print_flags[1] = info.printFlag2;
            const uint32_t pages[5] = {info.pageValue1, info.pageValue2, info.pageValue3,
                                       info.pageValue4, info.pageValue5};
            std::memcpy(out.info.page_values, pages, sizeof pages);
            out.info.fill_color = info.sheetFill;
            fillFont(out.info.default_font, info.defaultFont, texts);
            break;
        }
        case SheetElementKind::ColumnWidthRun:
        case SheetElementKind::RowHeight:
            out.range.first = in.range.rangeFirst;
            out.range.last = in.range.rangeLast;
            out.range.size = in.range.rangeSize;
            break;
        case SheetElementKind::HeaderText:
        case SheetElementKind::FooterText:
            if (in.page.text) {
                sheet.text = hostkit::utf8From1252(in.page.text);
                out.text = sheet.text.c_str();
            }
            break;
        case SheetElementKind::Cell:
            fillCell(*sheet.book->workbook, in.cell, out.cell, texts);
            break;
    }
}

// The status of a sheet whose elements are all out: WBR_DONE, or the error
// of a sheet whose elements lack what the pool refused or the file could not
// give, at its end and at every call after it.
int endOfSheet(const wbr_sheet &sheet) {
    hostkit::WorkbookError error = hostkit::WorkbookError::None;
    std::string message;
    if (!sheet.cursor->complete(&error, &message))
        return fail(error, "the sheet is incomplete: " + message);
    return WBR_DONE;
}

}  // namespace

extern "C" {

int wbr_open_file(const char *path, wbr_workbook **out) {
    if (out) *out = nullptr;
    if (!path || !out)
        return fail(hostkit::WorkbookError::Argument, "no file name or no place for the handle");
    return guarded([&] {
        std::lock_guard<std::mutex> lock(readerLock);
        std::unique_ptr<wbr_workbook> book;
        if (int status = prepare(book); status != WBR_OK) return status;
        hostkit::WorkbookError error = hostkit::WorkbookError::None;
        std::string message;
        book->workbook = book->access.open(path, message, &error);
        return finish(book, error, message, out);
    });
}

int wbr_open_memory(const void *data, size_t size, wbr_workbook **out) {
    if (out) *out = nullptr;
    if (!out || (!data && size))
        return fail(hostkit::WorkbookError::Argument, "no bytes or no place for the handle");
    return guarded([&] {
        std::lock_guard<std::mutex> lock(readerLock);
        std::unique_ptr<wbr_workbook> book;
        if (int status = prepare(book); status != WBR_OK) return status;
        const auto *bytes = static_cast<const uint8_t *>(data);
        hostkit::WorkbookError error = hostkit::WorkbookError::None;
        std::string message;
        // The one copy of the caller's bytes, which the workbook reads where
        // they are, for the record check too.
        book->workbook =
            book->access.openBytes(std::vector<uint8_t>(bytes, bytes + size), message, &error);
        return finish(book, error, message, out);
    });
}

void wbr_close(wbr_workbook *book) {
    if (!book) return;
    std::lock_guard<std::mutex> lock(readerLock);
    // The open sheet's handle stays the caller's until wbr_sheet_close;
    // only what it read through goes with the workbook.
    if (wbr_sheet *sheet = book->openSheet) {
        sheet->cursor.reset();
        sheet->book = nullptr;
        std::string().swap(sheet->text);
        std::string().swap(sheet->face);
        sheet->batchTexts.release();
    }
    delete book;
}

size_t wbr_sheet_count(const wbr_workbook *book) { return book ? book->names.size() : 0; }

const char *wbr_workbook_warning(const wbr_workbook *book) {
    return book && !book->warning.empty() ? book->warning.c_str() : nullptr;
}

const char *wbr_sheet_name(const wbr_workbook *book, size_t index) {
    if (!book || index >= book->names.size()) return nullptr;
    return book->names[index].c_str();
}

int wbr_sheet_open(wbr_workbook *book, size_t index, wbr_sheet **out) {
    if (out) *out = nullptr;
    if (!book || !out)
        return fail(hostkit::WorkbookError::Argument, "no workbook or no place for the handle");
    return guarded([&] {
        if (index >= book->names.size())
            return fail(hostkit::WorkbookError::Argument,
                        "no sheet " + std::to_string(index) +
                            " (sheets are numbered from 0): the workbook has " +
                            std::to_string(book->names.size()));
        if (book->openSheet)
            return fail(hostkit::WorkbookError::Busy,
                        hostkit::errorEntry(hostkit::WorkbookError::Busy).message);
        std::lock_guard<std::mutex> lock(readerLock);
        auto sheet = std::make_unique<wbr_sheet>();
        sheet->book = book;
        hostkit::WorkbookError error = hostkit::WorkbookError::None;
        std::string message;
        sheet->cursor = book->workbook->openSheet(index, &error, &message);
        if (!sheet->cursor) {
            if (error == hostkit::WorkbookError::CannotOpenSheet)
                message = "cannot open sheet \"" + book->names[index] + "\"";
            return fail(error, message);
        }
        book->openSheet = sheet.release();
        *out = book->openSheet;
        return static_cast<int>(WBR_OK);
    });
}

int wbr_sheet_next(wbr_sheet *sheet, wbr_element *element) {
    if (!sheet || !element)
        return fail(hostkit::WorkbookError::Argument, "no sheet or no element record");
    return guarded([&] {
        std::lock_guard<std::mutex> lock(readerLock);
        if (!sheet->book) {
            std::memset(element, 0, sizeof *element);
            return fail(hostkit::WorkbookError::Argument, "the workbook of the sheet is closed");
        }
        const SheetElement *next = sheet->cursor->next();
        if (!next) {
            std::memset(element, 0, sizeof *element);
            return endOfSheet(*sheet);
        }
        fillElement(*sheet, *next, *element);
        return static_cast<int>(WBR_OK);
    });
}

int wbr_sheet_next_cells(wbr_sheet *sheet, wbr_cell *cells, size_t capacity, size_t *count) {
    if (count) *count = 0;
    if (!sheet || !cells || !count || !capacity)
        return fail(hostkit::WorkbookError::Argument,
                    "no sheet, no cell records or no place for their count");
    return guarded([&] {
        std::lock_guard<std::mutex> lock(readerLock);
        if (!sheet->book)
            return fail(hostkit::WorkbookError::Argument, "the workbook of the sheet is closed");
        sheet->batchTexts.clear();
        const hostkit::Workbook &workbook = *sheet->book->workbook;
        hostkit::SheetCursor &cursor = *sheet->cursor;
        const auto cellKind = static_cast<uint32_t>(SheetElementKind::Cell);
        size_t filled = 0;
        while (filled < capacity) {
            const SheetElement *next = cursor.next();
            if (!next) break;
            if (next->kind == cellKind)
                fillCell(workbook, next->cell, cells[filled++], sheet->batchTexts);
        }
        *count = filled;
        // The end, or what cut the sheet short, comes on the call after the
        // last cells.
        return filled ? static_cast<int>(WBR_OK) : endOfSheet(*sheet);
    });
}

void wbr_sheet_close(wbr_sheet *sheet) {
    if (!sheet) return;
    std::lock_guard<std::mutex> lock(readerLock);
    if (sheet->book) sheet->book->openSheet = nullptr;
    delete sheet;
}

const char *wbr_error_message(void) { return lastError.c_str(); }

const char *wbr_status_name(int status) {
    if (status == WBR_DONE) return "done";
    const hostkit::ErrorEntry *entry = hostkit::errorEntryOfStatus(status);
    return entry ? entry->name : "unknown";
}

const char *wbr_version(void) { return WBR_VERSION; }

}  // extern "C"
