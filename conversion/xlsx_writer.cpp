/*
 * Converts the chosen sheets to XLSX through libxlsxwriter. Each sheet is first read whole into
 * SpreadsheetCells, which yields cells, styles and a layout; then the worksheet is added and given
 * its columns, row settings and cells in row order, as the library's constant-memory mode demands.
 * The library writes to a scratch file, which is copied to the output only after the book has
 * closed without error, so an earlier failure puts nothing in the output. Meanwhile ScratchBudget
 * charges the growth of the temporary files. The helpers call through xlsxLib, which writeXlsx has
 * to set first.
 */
#include "conversion/xlsx_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "conversion/cell_style.h"
#include "conversion/scratch_file.h"
#include "conversion/sheet_names.h"
#include "conversion/spreadsheet_cells.h"
#include "conversion/spreadsheet_units.h"
#include "conversion/text_encoding.h"
#include "conversion/workbook_access.h"
#include "conversion/xlsx_writer_library.h"

namespace wbrconv {

namespace {

// libxlsxwriter's entries, set by writeXlsx before any is called.
const XlsxWriterLibrary *xlsxLib = nullptr;

// Columns of this width get no entry in the sheet. It also stands in for a missing default width
// when a hidden column needs one.
constexpr uint32_t kDefaultColumnTwips = 964;
constexpr uint32_t kColumns = 256;
// XLSX allows this many characters in a cell. It is applied to UTF-8 bytes, which are never fewer
// than the characters, so a cut text always fits.
constexpr std::size_t kLongestString = 32767;
constexpr std::size_t kLongestHeader = 255;

// libxlsxwriter takes the colour 0 as "not set", so real black has to be passed as its own
// constant.
lxw_color_t colorOf(uint32_t color) {
    const uint32_t rgb = rgbOf(color);
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

// Numbers other than these three draw no line.
uint8_t borderOf(uint8_t style) {
    switch (style) {
        case 5: return LXW_BORDER_THIN;
        case 6: return LXW_BORDER_DOUBLE;
        case 8: return LXW_BORDER_THICK;
        default: return LXW_BORDER_NONE;
    }
}

// Called once for each style in use; the format belongs to the book and is freed with it. A style
// without a font, or with an empty face or a size of 0, falls back to Arial and 10 points.
lxw_format *makeFormat(lxw_workbook *book, const SpreadsheetStyle &style) {
    lxw_format *format = xlsxLib->workbook_add_format(book);
    const CellPayload &look = style.look;
    xlsxLib->format_set_num_format(format, style.format->code.c_str());
    if (look.hasFont) {
        std::string face = utf8From1252(faceOf(look.font));
        xlsxLib->format_set_font_name(format, face.empty() ? "Arial" : face.c_str());
        xlsxLib->format_set_font_size(format, look.font.size ? look.font.size : 10);
        if (look.font.bold) xlsxLib->format_set_bold(format);
        if (look.font.italic) xlsxLib->format_set_italic(format);
        if (look.font.underline) xlsxLib->format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (look.font.strikeout) xlsxLib->format_set_font_strikeout(format);
    } else {
        xlsxLib->format_set_font_name(format, "Arial");
        xlsxLib->format_set_font_size(format, 10);
    }
    // Both 0 and kNoColor leave the library's default font colour. A fill is different: there only
    // kNoColor means none, and 0 is still painted.
    if (look.textColor != 0 && look.textColor != kNoColor)
        xlsxLib->format_set_font_color(format, colorOf(look.textColor));
    if (look.fillColor != kNoColor) {
        // In a solid pattern the visible colour is the foreground one, so the fill goes there and
        // not into the background.
        xlsxLib->format_set_pattern(format, LXW_PATTERN_SOLID);
        xlsxLib->format_set_fg_color(format, colorOf(look.fillColor));
    }
    if (look.hasBorders) {
        // left, top, right, bottom
        const ElementBorder *b = look.borders;
        xlsxLib->format_set_left(format, borderOf(b[0].style));
        xlsxLib->format_set_top(format, borderOf(b[1].style));
        xlsxLib->format_set_right(format, borderOf(b[2].style));
        xlsxLib->format_set_bottom(format, borderOf(b[3].style));
        if (b[0].style) xlsxLib->format_set_left_color(format, colorOf(b[0].color));
        if (b[1].style) xlsxLib->format_set_top_color(format, colorOf(b[1].color));
        if (b[2].style) xlsxLib->format_set_right_color(format, colorOf(b[2].color));
        if (b[3].style) xlsxLib->format_set_bottom_color(format, colorOf(b[3].color));
    }
    // The library keeps horizontal and vertical alignment apart, so the second call to
    // format_set_align does not undo the first.
    const Alignment align = decodeAlignment(look.alignFlags);
    switch (align.horizontal) {
        case HorizontalAlign::Left: xlsxLib->format_set_align(format, LXW_ALIGN_LEFT); break;
        case HorizontalAlign::Center: xlsxLib->format_set_align(format, LXW_ALIGN_CENTER); break;
        case HorizontalAlign::Right: xlsxLib->format_set_align(format, LXW_ALIGN_RIGHT); break;
        case HorizontalAlign::CenterAcross:
            xlsxLib->format_set_align(format, LXW_ALIGN_CENTER_ACROSS);
            break;
        case HorizontalAlign::None: break;
    }
    switch (align.vertical) {
        case VerticalAlign::Top: xlsxLib->format_set_align(format, LXW_ALIGN_VERTICAL_TOP); break;
        case VerticalAlign::Middle:
            xlsxLib->format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
            break;
        case VerticalAlign::Bottom:
            xlsxLib->format_set_align(format, LXW_ALIGN_VERTICAL_BOTTOM);
            break;
        case VerticalAlign::None: break;
    }
    if (align.wrap) xlsxLib->format_set_text_wrap(format);
    return format;
}

// "&C" and the text, "&" doubled, within the 255 characters XLSX allows.
std::string pageText(const std::string &text) {
    std::string out = "&C";
    for (char ch : text) {
        // Leaves room for two bytes, as a "&" takes two: at 253 bytes a doubled "&" still fits and
        // makes 255, at 254 the loop stops.
        if (out.size() + 2 > kLongestHeader) break;
        if (ch == '&') out += '&';
        out += ch;
    }
    while (out.size() > 2 && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
        out.pop_back();
    if (out.size() > 2 && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    return out;
}

std::string cutUtf8(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return std::string(text);
    // text[at] is the first byte left out. While it is a continuation byte the cut would split a
    // character, so it moves back to the lead byte: "aé" is three bytes, and cut to 2 it gives
    // "a".
    std::size_t at = bytes;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return std::string(text.substr(0, at));
}

// Drops a carriage return only directly before a line feed: "a\r\nb" becomes "a\nb", while a lone
// one, or one at the very end, stays.
std::string withoutCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') out.push_back(text[i]);
    return out;
}

// Owns the book. workbook_close both writes the file and frees the book, even when it fails, so it
// must run exactly once: close() clears the pointer to keep the destructor from repeating it. The
// destructor serves the early returns, where its error is dropped because another failure is
// already being reported.
class XlsxBook {
public:
    explicit XlsxBook(lxw_workbook *book) : book_(book) {}
    ~XlsxBook() {
        if (book_) xlsxLib->workbook_close(book_);
    }
    lxw_workbook *get() const { return book_; }
    lxw_error close() {
        lxw_error error = xlsxLib->workbook_close(book_);
        book_ = nullptr;
        return error;
    }

private:
    lxw_workbook *book_;
};

// What libxlsxwriter puts on disk counts against the output's budget, as
// the output itself does: each sheet's temporary file as it grows (constant
// memory writes each row there once the next begins), then the zip made of
// them. The copy of the zip into the output counts again as it is written,
// so a small limit stops a large sheet before its temporary file fills the
// disk.
class ScratchBudget {
public:
    // Messages in the output's own words.
    explicit ScratchBudget(const Output &output)
        : budget_(output.budget()),
          what_(output.toStdout() ? "cannot write to standard output: "
                                  : "cannot write " + output.name() + ": ") {}

    // Each sheet has a temporary file of its own, so the count of charged bytes starts again at 0.
    // The previous sheet's growth must have been charged by then.
    void beginSheet(lxw_worksheet *sheet) {
        file_ = sheet->optimize_tmpfile ? sheet->optimize_tmpfile : sheet->file;
        charged_ = 0;
        sinceLook_ = 0;
    }
    // A cell of about `bytes` bytes (or a row's settings) given to the
    // sheet: its file is looked at once another kLookEvery bytes went to it
    // (now: at once).
    bool cellWritten(std::size_t bytes, bool now, std::string &error) {
        // The estimate only decides when to look; what is charged is the file's real growth. Cells
        // without text count 64 bytes each, so the file is looked at after 1024 of them.
        sinceLook_ += bytes + kCellBytes;
        if (!budget_ || (!now && sinceLook_ < kLookEvery)) return true;
        sinceLook_ = 0;
        if (!file_) return true;
        // The library appends to this file, so the stream's position is its size, bytes still
        // buffered included. When it cannot be told, nothing is charged at this look.
        const off_t size = ftello(file_);
        if (size < 0 || static_cast<uint64_t>(size) <= charged_) return true;
        // Only the growth since the last look is taken: with 70000 bytes charged and a size of
        // 135000, that is 65000.
        const auto grown = static_cast<std::size_t>(static_cast<uint64_t>(size) - charged_);
        charged_ = static_cast<uint64_t>(size);
        return take(grown, error);
    }
    // The zip, once written.
    bool zipWritten(const std::string &path, std::string &error) {
        std::error_code failed;
        // The error_code form does not throw; a size that cannot be read is not charged here.
        const uintmax_t size = std::filesystem::file_size(path, failed);
        return !budget_ || failed || take(static_cast<std::size_t>(size), error);
    }

private:
    static constexpr std::size_t kCellBytes = 64;  // a cell's element, about
    static constexpr std::size_t kLookEvery = std::size_t{64} << 10;

    bool take(std::size_t bytes, std::string &error) {
        std::string message;
        if (budget_->take(bytes, message)) return true;
        error = what_ + message;
        return false;
    }

    // Null when the output has no budget, and then nothing is charged. It is borrowed from the
    // output, which has to outlive this object.
    OutputBudget *budget_;
    std::string what_;
    FILE *file_ = nullptr;
    // Bytes of the current sheet's file already taken from the budget.
    uint64_t charged_ = 0;
    std::size_t sinceLook_ = 0;
};

// Widths are first laid out per column, so that a later run overrides an earlier one where they
// overlap, then written as runs of equal width. Runs are 1-based with both ends included; parts
// beyond column 256 are left out, and a negative size counts as 0, which hides the column.
bool writeLayout(lxw_worksheet *sheet, const SpreadsheetLayout &layout) {
    uint32_t widths[kColumns];
    for (uint32_t &width : widths) width = layout.defaultColumnWidth;
    for (const RangePayload &run : layout.columnRuns)
        for (uint32_t c = run.rangeFirst; c <= run.rangeLast && c >= 1 && c <= kColumns; ++c)
            widths[c - 1] = static_cast<uint32_t>(std::max(run.rangeSize, 0));
    // A hidden column is still given this width, so that it has a usable one when a user shows it
    // again.
    const uint32_t defaultWidth =
        layout.defaultColumnWidth ? layout.defaultColumnWidth : kDefaultColumnTwips;
    // With columns 1 to 3 at 2000 twips and the rest at 964, the first pass writes one entry for 0
    // to 2, and the second skips 3 to 255 as default.
    for (uint32_t first = 0; first < kColumns;) {
        uint32_t last = first;
        while (last + 1 < kColumns && widths[last + 1] == widths[first]) ++last;
        if (widths[first] != kDefaultColumnTwips) {
            lxw_row_col_options hidden = {1, 0, 0};
            if (widths[first] == 0)
                xlsxLib->worksheet_set_column_opt(sheet, static_cast<lxw_col_t>(first),
                                                  static_cast<lxw_col_t>(last),
                                                  xlsxColumnWidth(defaultWidth), nullptr, &hidden);
            else
                xlsxLib->worksheet_set_column(sheet, static_cast<lxw_col_t>(first),
                                              static_cast<lxw_col_t>(last),
                                              xlsxColumnWidth(widths[first]), nullptr);
        }
        first = last + 1;
    }
    xlsxLib->worksheet_set_default_row(sheet, points(layout.defaultRowHeight), LXW_FALSE);
    if (!layout.header.empty())
        xlsxLib->worksheet_set_header(sheet, pageText(layout.header).c_str());
    if (!layout.footer.empty())
        xlsxLib->worksheet_set_footer(sheet, pageText(layout.footer).c_str());
    return true;
}

}  // namespace

// Says nothing about the library being there: that is found out by writeXlsx, which fails with a
// message when it cannot be loaded.
bool canWriteXlsx() { return true; }

// readFailed is set only when a sheet cannot be read; failures of the library, the budget or the
// fallback list leave it alone. The output is finished only at the very end.
bool writeXlsx(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices, Output &output,
               FallbackList &fallbacks, WriteResult &result) {
    xlsxLib = xlsxWriterLibrary(&result.message);
    if (!xlsxLib) return false;
    // Declared before the book, so destroyed after it: on an early return the book's destructor
    // still closes into this path.
    ScratchFile scratch;
    if (!scratch.open(result.message)) return false;
    lxw_workbook_options options = {};
    // In this mode a row goes to the temporary file once a later one begins and cannot be changed
    // afterwards, hence the strict row order below.
    options.constant_memory = LXW_TRUE;
    XlsxBook book(xlsxLib->workbook_new_opt(scratch.path().c_str(), &options));
    if (!book.get()) {
        result.message = "cannot start the XLSX file";
        return false;
    }
    // A fixed time (1 January 1980, the first a zip holds), so that one
    // workbook gives the same file each time.
    lxw_doc_properties properties = {};
    // Seconds since 1970: 3652 days of 86400 seconds.
    properties.created = 315532800;
    xlsxLib->workbook_set_properties(book.get(), &properties);
    const auto &sheets = workbook.sheets();
    std::vector<std::string> names1252;
    for (std::size_t i : indices) names1252.push_back(sheets[i].name);
    // The names run parallel to indices: names[n] belongs to sheet indices[n], not to sheet n of
    // the workbook.
    std::vector<std::string> names =
        spreadsheetSheetNames(names1252, kXlsxSheetNameChars, /*reserveHistory=*/true);
    SpreadsheetCells cells(SpreadsheetTarget::Xlsx, fallbacks);
    ScratchBudget scratchBudget(output);
    // One slot for each style number, filled on first use and kept across the sheets, so a style
    // number must go on meaning the same style for the whole book.
    std::vector<lxw_format *> formats;
    wbr::CellValue value;
    for (std::size_t n = 0; n < indices.size(); ++n) {
        const std::size_t index = indices[n];
        const std::string original = utf8From1252(sheets[index].name);
        if (names[n] != original)
            fallbacks.sheetName(static_cast<uint32_t>(index + 1), original, names[n]);
        cells.beginSheet(static_cast<uint32_t>(index + 1), original);
        std::string message;
        if (!readSheet(
                workbook, index,
                [&](const SheetElement &element) {
                    const bool isCell =
                        element.kind == static_cast<uint32_t>(SheetElementKind::Cell);
                    cells.add(element, isCell && workbook.cellValue(&value) ? &value : nullptr);
                    return true;
                },
                message)) {
            result.message = sheetLabel(workbook, index) + ": " + message;
            result.readFailed = true;
            return false;
        }
        cells.finishSheet();
        lxw_worksheet *sheet = xlsxLib->workbook_add_worksheet(book.get(), names[n].c_str());
        if (!sheet) {
            result.message = "cannot add the sheet " + names[n] + " to the XLSX file";
            return false;
        }
        scratchBudget.beginSheet(sheet);
        const SpreadsheetLayout &layout = cells.layout();
        writeLayout(sheet, layout);
        // Constant memory: each row's settings before its cells, rows in order.
        auto nextRow = layout.rows.begin();
        // Writes the settings of the rows up to and including the given one. The entries must be
        // sorted by row: with entries for rows 2 and 5, a cell in row 3 settles row 2 and leaves 5
        // waiting.
        auto settleRowsThrough = [&](uint32_t row) {
            for (; nextRow != layout.rows.end() && nextRow->rangeFirst <= row; ++nextRow) {
                // Of several entries for one row the first is used and the others are skipped.
                if (nextRow != layout.rows.begin() &&
                    (nextRow - 1)->rangeFirst == nextRow->rangeFirst)
                    continue;
                const auto row0 = static_cast<lxw_row_t>(nextRow->rangeFirst - 1);
                // A size of 0 hides the row, which keeps the default height for when it is shown
                // again.
                if (nextRow->rangeSize == 0) {
                    lxw_row_col_options hidden = {1, 0, 0};
                    xlsxLib->worksheet_set_row_opt(sheet, row0, points(layout.defaultRowHeight),
                                                   nullptr, &hidden);
                } else {
                    xlsxLib->worksheet_set_row(
                        sheet, row0, points(static_cast<uint32_t>(nextRow->rangeSize)), nullptr);
                }
                if (!scratchBudget.cellWritten(0, false, result.message)) return false;
            }
            return true;
        };
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const SpreadsheetCell &cell = cells.at(i);
            if (!settleRowsThrough(cell.row)) return false;
            while (formats.size() < cells.styles().size()) formats.push_back(nullptr);
            // A reference into the vector, so taken only after the vector has grown: a later
            // push_back could move the slots.
            lxw_format *&format = formats[cell.style];
            if (!format) format = makeFormat(book.get(), cells.styles()[cell.style]);
            const auto row0 = static_cast<lxw_row_t>(cell.row - 1);
            const auto col0 = static_cast<lxw_col_t>(cell.column - 1);
            lxw_error error = LXW_NO_ERROR;
            // Stays 0 for numbers and blanks, which the fixed allowance for each cell covers.
            std::size_t bytes = 0;
            switch (cell.write) {
                case CellWrite::Number:
                    error = xlsxLib->worksheet_write_number(sheet, row0, col0, cell.number, format);
                    break;
                case CellWrite::Text: {
                    // A line break in a cell is a line feed alone in XLSX.
                    std::string text =
                        cutUtf8(withoutCarriageReturns(cells.textOf(cell)), kLongestString);
                    error =
                        xlsxLib->worksheet_write_string(sheet, row0, col0, text.c_str(), format);
                    bytes = text.size();
                    break;
                }
                case CellWrite::Blank:
                    error = xlsxLib->worksheet_write_blank(sheet, row0, col0, format);
                    break;
            }
            // A cell beyond the sheet size of XLSX is left out and the conversion goes on; any
            // other error ends it.
            if (error != LXW_NO_ERROR && error != LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE) {
                result.message = std::string("cannot write a cell to the XLSX file: ") +
                                 xlsxLib->lxw_strerror(error);
                return false;
            }
            if (!scratchBudget.cellWritten(bytes, false, result.message)) return false;
        }
        // Settles the rows below the last cell, which no cell would reach; the largest uint32_t
        // lets every remaining entry through.
        if (!settleRowsThrough(0xFFFFFFFF)) return false;
        // Forces a look, since up to 64 KiB may have gone unexamined and the next beginSheet
        // starts counting afresh.
        if (!scratchBudget.cellWritten(0, true, result.message)) return false;
        result.cells = cells.cellCount();
        if (fallbacks.failed()) {
            result.message = fallbacks.error();
            return false;
        }
    }
    // The zip is put together only here, so a full disk may show up no earlier than this. Closing
    // explicitly keeps the error, which the destructor would drop.
    lxw_error closed = book.close();
    if (closed != LXW_NO_ERROR) {
        result.message =
            std::string("cannot write the XLSX file: ") + xlsxLib->lxw_strerror(closed);
        return false;
    }
    // Charged before the copy starts, so that a zip over the budget is refused before any of it
    // reaches the output.
    if (!scratchBudget.zipWritten(scratch.path(), result.message)) return false;
    return scratch.copyTo(output, result.message) && output.finish(result.message);
}

}  // namespace wbrconv
