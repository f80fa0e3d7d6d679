/*
 * Writes chosen sheets of a workbook as an OpenDocument spreadsheet, a zip of XML entries. It
 * reads the sheets twice: a first pass gathers column widths and row heights, as their styles must
 * stand at the head of content.xml, and a second pass collects a sheet's cells and then streams
 * that sheet's table. The cell styles gather in one object through all sheets, so styles.xml is
 * written after content.xml, and cells refer to them by number. XML grows in an entry's buffer,
 * which goes to the zip when full. A failure stops the writing and leaves its message in the
 * result.
 */
#include "conversion/ods_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "conversion/cell_style.h"
#include "conversion/cell_values.h"
#include "conversion/ods_number_styles.h"
#include "conversion/sheet_names.h"
#include "conversion/spreadsheet_cells.h"
#include "conversion/spreadsheet_units.h"
#include "conversion/text_encoding.h"
#include "conversion/workbook_access.h"
#include "conversion/xml_text.h"
#include "conversion/zip_writer.h"
#include "format/date_serial.h"

namespace wbrconv {

namespace {

// Columns count from 1 in cells and ranges and from 0 in arrays of this size, so column 256 is at
// index 255.
constexpr uint32_t kColumns = 256;
// Deflate takes larger pieces faster (its per-call set-up and history copy).
constexpr std::size_t kFlushBytes = 1 << 20;

const char kMimeType[] = "application/vnd.oasis.opendocument.spreadsheet";
const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kNamespaces[] =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
    " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\""
    " office:version=\"1.3\"";

std::string pointsText(uint32_t twips) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fpt", points(twips));
    return text;
}

std::string hexColor(uint32_t color) {
    char text[8];
    writeColorHex(color, text);
    return std::string(text, 7);
}

// Styles of one size (column widths or row heights), named in order of use.
class SizeStyles {
public:
    explicit SizeStyles(const char *prefix) : prefix_(prefix) {}
    // A size gets its number at first use: the first column width is co1, the next new one co2.
    // writeOds names every size before it writes all() into content.xml; a size first named after
    // that would refer to a style that is not there.
    const std::string &nameOf(uint32_t twips) {
        auto found = names_.find(twips);
        if (found == names_.end())
            found = names_.emplace(twips, prefix_ + std::to_string(names_.size() + 1)).first;
        return found->second;
    }
    const std::map<uint32_t, std::string> &all() const { return names_; }

private:
    std::string prefix_;
    // A std::map keeps its entries in place, so a name held by reference, as plainRow is, stays
    // good while others are added.
    std::map<uint32_t, std::string> names_;
};

struct SheetPlan {
    SpreadsheetLayout layout;
    // In twips; 0 marks a hidden column.
    uint32_t widths[kColumns];
};

// Streams a zip entry's XML through a buffer.
class EntryText {
public:
    EntryText(ZipWriter &zip, std::string &error) : zip_(zip), error_(error) {}
    std::string &text() { return text_; }
    bool flushIfFull() { return text_.size() < kFlushBytes || flush(); }
    // The same string is emptied and filled again, so a reference from text() stays good over a
    // flush. Its content is gone even when the write fails.
    bool flush() {
        bool ok = zip_.write(text_, error_);
        text_.clear();
        return ok;
    }

private:
    ZipWriter &zip_;
    std::string &error_;
    std::string text_;
};

// Literal XML appended without a length scan.
template <std::size_t N>
void put(std::string &out, const char (&literal)[N]) {
    out.append(literal, N - 1);
}

void putNumber(std::string &out, uint64_t number) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, number).ptr);
}

// Digits of value, zero-padded to width.
char *padded(char *at, uint32_t value, int width) {
    // Fills from the right, so 7 at width 2 gives 07. Digits beyond width are lost, so callers
    // keep value within it: 1234 at width 2 would give 34.
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + width;
}

// ".ffffff" without its trailing zeros, nothing for a whole second.
char *writeFraction(char *at, int32_t micros) {
    if (!micros) return at;
    *at = '.';
    // For 250000 this writes .250000, and the loop below cuts it to .25. The loop ends because
    // micros is not 0 here, so one digit is not a zero. micros must be below 1000000 to fit six
    // digits.
    padded(at + 1, static_cast<uint32_t>(micros), 6);
    char *end = at + 7;
    while (end[-1] == '0') --end;
    return end;
}

// Room for writeIsoMoment and writeTimeValue.
constexpr std::size_t kMomentBytes = 32;

// The exact moment of a serial, for office:date-value: its day from the
// floor, the time to the microsecond; null outside the years 1 to 9999.
char *writeIsoMoment(char *at, double serial) {
    // Bounds the day count before the conversions below; llround of a NaN or an infinity has no
    // specified result.
    if (!std::isfinite(serial) || std::fabs(serial) > 3e6) return nullptr;
    // The floor makes the time count forward from midnight for negative serials too: -1.25 is day
    // -2 and 0.75 of a day, 18:00.
    double day = std::floor(serial);
    auto micros = static_cast<int64_t>(std::llround((serial - day) * 86400e6));
    // Rounding can fill the day: a fraction of 0.999999999999 gives 86400000000 microseconds,
    // which becomes 00:00 of the next day instead of hour 24.
    if (micros >= int64_t{86400000000}) {
        micros -= int64_t{86400000000};
        day += 1;
    }
    wbr::CalendarDate date{};
    // The year must fit the four digits below. Nothing has been written yet when this returns
    // null.
    if (!wbr::dateFromSerial(day, &date) || date.year < 1 || date.year > 9999) return nullptr;
    const auto seconds = static_cast<uint32_t>(micros / 1000000);
    at = padded(at, static_cast<uint32_t>(date.year), 4);
    *at++ = '-';
    at = padded(at, static_cast<uint32_t>(date.month), 2);
    *at++ = '-';
    at = padded(at, static_cast<uint32_t>(date.day), 2);
    *at++ = 'T';
    at = padded(at, seconds / 3600, 2);
    *at++ = ':';
    at = padded(at, seconds / 60 % 60, 2);
    *at++ = ':';
    at = padded(at, seconds % 60, 2);
    return writeFraction(at, static_cast<int32_t>(micros % 1000000));
}

// A time of day (serial from 0 to 1) as an ISO duration, for office:time-value.
char *writeTimeValue(char *at, double serial) {
    // The caller keeps serial at 0 or more and below 1. 0.75 gives PT18H00M00S; a serial that
    // rounds up to the full day gives PT24H00M00S, as there is no date to carry into.
    auto micros = static_cast<int64_t>(std::llround(serial * 86400e6));
    const auto seconds = static_cast<uint32_t>(micros / 1000000);
    *at++ = 'P';
    *at++ = 'T';
    at = padded(at, seconds / 3600, 2);
    *at++ = 'H';
    at = padded(at, seconds / 60 % 60, 2);
    *at++ = 'M';
    at = padded(at, seconds % 60, 2);
    at = writeFraction(at, static_cast<int32_t>(micros % 1000000));
    *at++ = 'S';
    return at;
}

// A piece of XML of at most `most` bytes written by pointer at the end of
// out, which is cut to what was written at the end.
class Tail {
public:
    // Grows out once by the most the piece may take, so that the writes need no growth of their
    // own. They do not check the room, so most has to cover whatever is put.
    Tail(std::string &out, std::size_t most) : out_(out), start_(out.size()) {
        out.resize(start_ + most);
        at = out.data() + start_;
    }
    // Takes back the room not used. Until this runs, out must not be changed by other code: an
    // append could move its buffer away from under at, and would be cut off here.
    ~Tail() { out_.resize(static_cast<std::size_t>(at - out_.data())); }
    Tail(const Tail &) = delete;
    Tail &operator=(const Tail &) = delete;

    template <std::size_t N>
    void put(const char (&literal)[N]) {
        std::memcpy(at, literal, N - 1);
        at += N - 1;
    }
    void put(std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
    void number(uint64_t value) { at = std::to_chars(at, at + 24, value).ptr; }
    // Public so that the writers of moments and numbers can move it on, and a caller can set it
    // back to drop what it put.
    char *at;

private:
    std::string &out_;
    std::size_t start_;
};

// The most a cell's tags and value take (Tail), beside its text.
constexpr std::size_t kCellHeadBytes = 192 + kMomentBytes + kShortestDoubleBytes;

// Each column's default cell style: the style most of its cells carry (by
// a majority vote in one pass), so that those cells need no style name.
struct ColumnDefaults {
    uint32_t style[kColumns];  // kNone for a column without cells
    uint32_t lastStyled = 0;   // the last column with a default, 1-based; 0 for none
    static constexpr uint32_t kNone = 0xFFFFFFFF;
};

// The candidate gains a vote from a cell of its style and loses one to another style; at 0 votes
// the next cell's style takes over. Styles 3, 5, 3 go: 3 with 1 vote, 3 with 0, 3 with 1. A style
// of more than half the cells wins. A lesser winner costs more style names but no wrong look, as
// cells of other styles name their own.
void chooseColumnDefaults(const SpreadsheetCells &cells, ColumnDefaults &defaults) {
    uint32_t votes[kColumns] = {};
    // defaults is used again for the next sheet, so nothing of the last one may stay.
    for (uint32_t &style : defaults.style) style = ColumnDefaults::kNone;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const SpreadsheetCell &cell = cells.at(i);
        // A column outside the arrays gets no default; its cells name their style themselves.
        if (cell.column < 1 || cell.column > kColumns) continue;
        const uint32_t c = cell.column - 1u;
        if (votes[c] == 0) {
            defaults.style[c] = cell.style;
            votes[c] = 1;
        } else if (defaults.style[c] == cell.style) {
            ++votes[c];
        } else {
            --votes[c];
        }
    }
    // A column whose vote ended at 0 keeps its last candidate: still a style
    // of its cells.
    defaults.lastStyled = 0;
    for (uint32_t c = 0; c < kColumns; ++c)
        if (defaults.style[c] != ColumnDefaults::kNone) defaults.lastStyled = c + 1;
}

// Empty cells of columns first to last (1-based): under the plain "Default"
// style where a column's default would otherwise give them its look.
void putEmptyCells(std::string &x, const ColumnDefaults &defaults, uint32_t first, uint32_t last) {
    // Neighbouring cells leave no gap: after column 4, a cell in column 5 asks for 5 to 4.
    if (last < first) return;
    bool styled = false;
    // One column with a default is enough to name Default for the whole run. Columns beyond 256
    // have no entry to look at.
    for (uint32_t c = first; c <= last && c <= kColumns && !styled; ++c)
        styled = defaults.style[c - 1] != ColumnDefaults::kNone;
    put(x, "<table:table-cell");
    if (styled) put(x, " table:style-name=\"Default\"");
    if (last > first) {
        put(x, " table:number-columns-repeated=\"");
        putNumber(x, last - first + 1);
        x += '"';
    }
    put(x, "/>");
}

// Styles count from 0 in the list and from 1 in names: style 0 is ce1. The cell writer and the
// styles.xml part of writeOds build the same names and must change together with this.
void putStyleName(std::string &x, uint32_t style) {
    put(x, "ce");
    putNumber(x, style + 1u);
}

// dataStyle is null for the general form. name and dataStyle go in unescaped; the font name, which
// comes from the workbook, is escaped.
void appendCellStyle(std::string &out, const std::string &name, const SpreadsheetStyle &style,
                     const std::string *dataStyle) {
    const CellPayload &look = style.look;
    out += "<style:style style:name=\"" + name + "\" style:family=\"table-cell\"";
    if (dataStyle) out += " style:data-style-name=\"" + *dataStyle + "\"";
    out += "><style:table-cell-properties";
    if (look.fillColor != kNoColor)
        out += " fo:background-color=\"" + hexColor(look.fillColor) + "\"";
    if (look.hasBorders) {
        static const char *const kSides[] = {"left", "top", "right", "bottom"};
        for (int i = 0; i < 4; ++i) {
            const ElementBorder &border = look.borders[i];
            const char *line = border.style == 5   ? "0.74pt solid "
                               : border.style == 8 ? "2.49pt solid "
                               : border.style == 6 ? "2.01pt double "
                                                   : nullptr;
            if (line)
                out += std::string(" fo:border-") + kSides[i] + "=\"" + line +
                       hexColor(border.color) + "\"";
        }
    }
    const Alignment align = decodeAlignment(look.alignFlags);
    if (align.wrap) out += " fo:wrap-option=\"wrap\"";
    switch (align.vertical) {
        case VerticalAlign::Top: out += " style:vertical-align=\"top\""; break;
        case VerticalAlign::Middle: out += " style:vertical-align=\"middle\""; break;
        case VerticalAlign::Bottom: out += " style:vertical-align=\"bottom\""; break;
        case VerticalAlign::None: break;
    }
    // Worked out before the element closes, as it is needed twice: for the source attribute in the
    // cell properties and for the alignment in the paragraph properties after them.
    const char *horizontal = nullptr;
    switch (align.horizontal) {
        case HorizontalAlign::Left: horizontal = "start"; break;
        case HorizontalAlign::Center:
        case HorizontalAlign::CenterAcross: horizontal = "center"; break;
        case HorizontalAlign::Right: horizontal = "end"; break;
        case HorizontalAlign::None: break;
    }
    // Without a fixed source a spreadsheet aligns by the type of the value and ignores
    // fo:text-align.
    if (horizontal) out += " style:text-align-source=\"fix\"";
    out += "/>";
    if (horizontal)
        out += std::string("<style:paragraph-properties fo:text-align=\"") + horizontal + "\"/>";
    out += "<style:text-properties";
    std::string face = look.hasFont ? utf8From1252(faceOf(look.font)) : "Arial";
    if (face.empty()) face = "Arial";
    out += " fo:font-family=\"";
    appendXmlEscaped(out, face);
    // A size of 0 counts as not given and becomes 10, the size of the default style in styles.xml.
    out += "\" fo:font-size=\"" +
           std::to_string(look.hasFont && look.font.size ? look.font.size : 10) + "pt\"";
    if (look.hasFont && look.font.bold) out += " fo:font-weight=\"bold\"";
    if (look.hasFont && look.font.italic) out += " fo:font-style=\"italic\"";
    if (look.hasFont && look.font.underline)
        out +=
            " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\""
            " style:text-underline-color=\"font-color\"";
    if (look.hasFont && look.font.strikeout) out += " style:text-line-through-style=\"solid\"";
    if (look.textColor != kNoColor) out += " fo:color=\"" + hexColor(look.textColor) + "\"";
    out += "/></style:style>";
}

void appendPageText(std::string &out, const char *element, const std::string &text) {
    if (text.empty()) return;
    out += std::string("<") + element + "><text:p>";
    appendOdfParagraphText(out, text);
    out += std::string("</text:p></") + element + ">";
}

}  // namespace

// indices are positions in workbook.sheets(), and the tables follow their order. readFailed is set
// when reading a sheet fails; a failure to write sets just the message.
bool writeOds(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
              const OdsOptions &options, Output &output, FallbackList &fallbacks,
              WriteResult &result) {
    const auto &sheets = workbook.sheets();
    // The sizes of every sheet come before its cells: read them first, so
    // that the column and row styles stand before the tables that use them.
    std::vector<SheetPlan> plans(indices.size());
    SizeStyles columnStyles("co"), rowStyles("ro");
    for (std::size_t n = 0; n < indices.size(); ++n) {
        // The layout pass reports into a list that is dropped, so that its findings do not reach
        // the caller's list.
        FallbackList unused;
        SpreadsheetCells layoutOnly(SpreadsheetTarget::Ods, unused);
        std::string message;
        if (!readSheet(
                workbook, indices[n],
                [&](const SheetElement &element) {
                    if (element.kind == static_cast<uint32_t>(SheetElementKind::Cell)) return false;
                    layoutOnly.add(element, nullptr);
                    return true;
                },
                message)) {
            result.message = sheetLabel(workbook, indices[n]) + ": " + message;
            result.readFailed = true;
            return false;
        }
        layoutOnly.finishSheet();
        SheetPlan &plan = plans[n];
        plan.layout = layoutOnly.layout();
        // The default goes in first and the runs then replace it; where two runs overlap, the
        // later stands.
        for (uint32_t &width : plan.widths) width = plan.layout.defaultColumnWidth;
        // Columns beyond 256 are cut off, and a negative size counts as 0, hidden: a run from 3 to
        // 5 of size 0 clears widths[2] to widths[4].
        for (const RangePayload &run : plan.layout.columnRuns)
            for (uint32_t c = run.rangeFirst; c <= run.rangeLast && c >= 1 && c <= kColumns; ++c)
                plan.widths[c - 1] = static_cast<uint32_t>(std::max(run.rangeSize, 0));
        // A hidden column still names a width, the default, so that its column element has a style
        // to refer to.
        for (uint32_t width : plan.widths)
            columnStyles.nameOf(width ? width : plan.layout.defaultColumnWidth);
        rowStyles.nameOf(plan.layout.defaultRowHeight);
        for (const RangePayload &row : plan.layout.rows)
            if (row.rangeSize > 0) rowStyles.nameOf(static_cast<uint32_t>(row.rangeSize));
    }

    std::string error;
    ZipWriter zip(output);
    // error is the one string that zip and the entry buffers report into, so it holds the latest
    // message here.
    auto failed = [&] {
        result.message = error;
        return false;
    };
    // ODF asks for this entry first and uncompressed, so that a reader can tell the file type from
    // its first bytes.
    if (!zip.addStored("mimetype", kMimeType, error)) return failed();

    // content.xml
    if (!zip.begin("content.xml", error)) return failed();
    EntryText content(zip, error);
    std::string &x = content.text();
    x += kXmlDeclaration;
    x += "<office:document-content";
    x += kNamespaces;
    x += "><office:automatic-styles>";
    // The master page Default is written in styles.xml; through it the sheets get the page header
    // and footer.
    x +=
        "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Default\">"
        "<style:table-properties table:display=\"true\"/></style:style>";
    for (const auto &[twips, name] : columnStyles.all())
        x += "<style:style style:name=\"" + name +
             "\" style:family=\"table-column\"><style:table-column-properties "
             "style:column-width=\"" +
             pointsText(twips) + "\"/></style:style>";
    for (const auto &[twips, name] : rowStyles.all())
        x += "<style:style style:name=\"" + name +
             "\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"" +
             pointsText(twips) + "\" style:use-optimal-row-height=\"false\"/></style:style>";
    x += "</office:automatic-styles><office:body><office:spreadsheet>";

    std::vector<std::string> names1252;
    for (std::size_t i : indices) names1252.push_back(sheets[i].name);
    const std::vector<std::string> names = spreadsheetSheetNames(names1252, 0, false);
    // One object for the whole workbook: its style numbers go into content.xml as ce names, so the
    // list must last until styles.xml is written.
    SpreadsheetCells cells(SpreadsheetTarget::Ods, fallbacks);
    wbr::CellValue value;
    uint64_t filled = 0;
    ColumnDefaults defaults;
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
                    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return true;
                    // value is filled again for the next cell, so add has to take what it needs
                    // before it returns.
                    cells.add(element, workbook.cellValue(&value) ? &value : nullptr);
                    return true;
                },
                message)) {
            result.message = sheetLabel(workbook, index) + ": " + message;
            result.readFailed = true;
            return false;
        }
        cells.finishSheet();
        const SheetPlan &plan = plans[n];
        // Needs the sheet's cells complete, as the column elements with these defaults come before
        // the rows.
        chooseColumnDefaults(cells, defaults);
        put(x, "<table:table table:name=\"");
        appendXmlEscaped(x, names[n]);
        put(x, "\" table:style-name=\"ta1\">");
        // Neighbouring columns of the same width and default go out as one element. A sheet of 256
        // equal columns without cells is a single element repeated 256 times.
        for (uint32_t first = 0; first < kColumns;) {
            uint32_t last = first;
            while (last + 1 < kColumns && plan.widths[last + 1] == plan.widths[first] &&
                   defaults.style[last + 1] == defaults.style[first])
                ++last;
            const uint32_t width = plan.widths[first];
            put(x, "<table:table-column table:style-name=\"");
            x += columnStyles.nameOf(width ? width : plan.layout.defaultColumnWidth);
            x += '"';
            if (defaults.style[first] != ColumnDefaults::kNone) {
                put(x, " table:default-cell-style-name=\"");
                putStyleName(x, defaults.style[first]);
                x += '"';
            }
            if (last > first) {
                put(x, " table:number-columns-repeated=\"");
                putNumber(x, last - first + 1);
                x += '"';
            }
            if (width == 0) put(x, " table:visibility=\"collapse\"");
            put(x, "/>");
            first = last + 1;
        }
        const std::string &plainRow = rowStyles.nameOf(plan.layout.defaultRowHeight);
        // Leaves the tag open, so that a repeat count can follow; the caller closes it.
        auto rowStart = [&](const RangePayload *setting) {
            put(x, "<table:table-row table:style-name=\"");
            if (setting && setting->rangeSize > 0)
                x += rowStyles.nameOf(static_cast<uint32_t>(setting->rangeSize));
            else
                x += plainRow;
            x += '"';
            if (setting && setting->rangeSize == 0) put(x, " table:visibility=\"collapse\"");
        };
        const auto &rows = plan.layout.rows;
        std::size_t nextSetting = 0;
        uint32_t nextRow = 1;  // the first row not yet written
        // nextSetting moves forward and does not go back, so rows must be asked for in rising
        // order and layout.rows must be sorted by rangeFirst. Of two settings for one row the
        // first counts.
        auto settingOf = [&](uint32_t row) -> const RangePayload * {
            while (nextSetting < rows.size() && rows[nextSetting].rangeFirst < row) ++nextSetting;
            return nextSetting < rows.size() && rows[nextSetting].rangeFirst == row
                       ? &rows[nextSetting]
                       : nullptr;
        };
        // Rows from nextRow up to before `row` that hold no cells.
        auto emptyRowsUpTo = [&](uint32_t row) {
            // Each step writes one row that has a setting, or the run of rows up to the next
            // setting or to row. With nextRow 3, row 10 and a setting at 6 it writes 3 to 5 as a
            // repeat of 3, row 6 alone, and 7 to 9 as a repeat of 3.
            while (nextRow < row) {
                const RangePayload *setting = settingOf(nextRow);
                uint32_t repeat = 1;
                if (!setting) {
                    uint32_t until = row;
                    // settingOf has moved nextSetting past nextRow, so until is above nextRow and
                    // repeat is at least 1; the loop thus moves on.
                    if (nextSetting < rows.size() && rows[nextSetting].rangeFirst < until)
                        until = rows[nextSetting].rangeFirst;
                    repeat = until - nextRow;
                }
                rowStart(setting);
                if (repeat > 1) {
                    put(x, " table:number-rows-repeated=\"");
                    putNumber(x, repeat);
                    x += '"';
                }
                x += '>';
                // A row element needs at least one cell, so 1 is used when no column has a
                // default.
                putEmptyCells(x, defaults, 1, std::max(defaults.lastStyled, 1u));
                put(x, "</table:table-row>");
                nextRow += repeat;
            }
        };
        const std::size_t placed = cells.size();
        // The cells must come sorted by row, then column. The inner loop moves i on and takes at
        // least the cell that gave row, so this loop ends.
        for (std::size_t i = 0; i < placed;) {
            const uint32_t row = cells.at(i).row;
            emptyRowsUpTo(row);
            rowStart(settingOf(row));
            x += '>';
            uint32_t column = 1;
            for (; i < placed && cells.at(i).row == row; ++i) {
                const SpreadsheetCell &cell = cells.at(i);
                putEmptyCells(x, defaults, column, cell.column - 1u);
                column = cell.column + 1u;
                const SpreadsheetStyle &style = cells.styles()[cell.style];
                const std::string_view text = cells.textOf(cell);
                // A text not to be shown goes into the string-value attribute instead of a
                // paragraph. For a number with the flag the text is left out and the value stays.
                const bool hiddenText =
                    cell.write == CellWrite::Text && (cell.flags & SpreadsheetCell::kHiddenText);
                const bool shows = cell.text != SpreadsheetCell::kNoText &&
                                   !(cell.flags & SpreadsheetCell::kHiddenText);
                const ParagraphShape shape = shows ? paragraphShape(text) : ParagraphShape::Other;
                // Most cells are written whole through one pointer: those
                // without a hidden text whose text is plain or absent.
                const bool whole = !hiddenText && (!shows || shape != ParagraphShape::Other);
                {
                    // Room for the paragraph is added just when it is written through Tail. The
                    // block ends before the direct appends to x below, which must not happen while
                    // Tail lives.
                    Tail t(x,
                           kCellHeadBytes + (whole ? text.size() + kPlainParagraphExtraBytes : 0));
                    t.put("<table:table-cell");
                    // The bound is tested first, as defaults has no entry beyond 256.
                    if (cell.column > kColumns || cell.style != defaults.style[cell.column - 1]) {
                        t.put(" table:style-name=\"ce");
                        t.number(cell.style + 1u);
                        *t.at++ = '"';
                    }
                    switch (cell.write) {
                        case CellWrite::Number: {
                            ++filled;
                            const TargetFormat &format = *style.format;
                            // Under a time style 0.75 is written as a time of day. A number below
                            // 0 or from 1 up goes on to the date branch, whose value can hold the
                            // days.
                            if (format.isDate() && isOdsTimeStyle(format) && cell.number >= 0 &&
                                cell.number < 1) {
                                t.put(" office:value-type=\"time\" office:time-value=\"");
                                t.at = writeTimeValue(t.at, cell.number);
                                *t.at++ = '"';
                                break;
                            }
                            if (format.isDate()) {
                                // Kept so that the attributes can be taken back: a serial outside
                                // the years 1 to 9999 then falls through to a plain number with
                                // the same cell style.
                                char *mark = t.at;
                                t.put(" office:value-type=\"date\" office:date-value=\"");
                                if (char *end = writeIsoMoment(t.at, cell.number)) {
                                    t.at = end;
                                    *t.at++ = '"';
                                    break;
                                }
                                t.at = mark;
                            }
                            // The first section decides for the whole format. The value is stored
                            // unscaled: what shows as 25% is written as 0.25.
                            if (format.sections[0].form == SectionForm::Percent)
                                t.put(" office:value-type=\"percentage\" office:value=\"");
                            else
                                t.put(" office:value-type=\"float\" office:value=\"");
                            t.at = writeShortestDouble(t.at, cell.number);
                            *t.at++ = '"';
                            break;
                        }
                        case CellWrite::Text:
                            ++filled;
                            t.put(" office:value-type=\"string\"");
                            break;
                        case CellWrite::Blank: break;
                    }
                    if (whole && !shows) {
                        t.put("/>");
                    } else if (whole) {
                        t.put("><text:p>");
                        t.at = writePlainParagraphText(t.at, text, shape);
                        t.put("</text:p></table:table-cell>");
                    }
                }
                // Must come before the tag is closed below. A hidden text makes shows and whole
                // false, so the next branch ends the cell without a paragraph.
                if (hiddenText) {
                    put(x, " office:string-value=\"");
                    appendXmlEscaped(x, text);
                    x += '"';
                }
                if (!whole && !shows) {
                    put(x, "/>");
                } else if (!whole) {
                    // A text of shape Other.
                    put(x, "><text:p>");
                    appendOdfParagraphTextSlowly(x, text);
                    put(x, "</text:p></table:table-cell>");
                }
                if (!content.flushIfFull()) return failed();
            }
            // The rest of the row, where a column's default would show.
            if (column <= defaults.lastStyled)
                putEmptyCells(x, defaults, column, defaults.lastStyled);
            put(x, "</table:table-row>");
            nextRow = row + 1;
        }
        // Rows after the last cell that have a setting must still be written to keep their height
        // or hidden state. The bound is exclusive, hence the 1 added.
        if (!rows.empty() && rows.back().rangeFirst >= nextRow)
            emptyRowsUpTo(rows.back().rangeFirst + 1);
        x += "</table:table>";
        if (!content.flush()) return failed();
        if (fallbacks.failed()) {
            result.message = fallbacks.error();
            return false;
        }
    }
    result.cells = cells.cellCount();
    x += "</office:spreadsheet></office:body></office:document-content>";
    if (!content.flush() || !zip.end(error)) return failed();

    // styles.xml: the cell styles and their data styles, the page's header
    // and footer.
    if (!zip.begin("styles.xml", error)) return failed();
    EntryText styles(zip, error);
    std::string &s = styles.text();
    s += kXmlDeclaration;
    s += "<office:document-styles";
    s += kNamespaces;
    s += "><office:styles>";
    s += "<style:default-style style:family=\"table-cell\"><style:text-properties "
         "fo:font-family=\"Arial\" fo:font-size=\"10pt\"/></style:default-style>";
    s += "<style:style style:name=\"Default\" style:family=\"table-cell\"/>";
    // Keyed by address, which works because the translator keeps one object for a format code.
    // Styles that differ in font alone share one data style.
    std::map<const TargetFormat *, std::string> dataStyles;
    for (const SpreadsheetStyle &style : cells.styles()) {
        if (dataStyles.count(style.format)) continue;
        // A format without a data style is entered too, with an empty name, and uses up a number:
        // if the general form comes first, the next format is N2.
        std::string name = "N" + std::to_string(dataStyles.size() + 1);
        if (!appendOdsDataStyle(s, name, *style.format)) name.clear();
        dataStyles.emplace(style.format, name);
        if (!styles.flushIfFull()) return failed();
    }
    for (std::size_t i = 0; i < cells.styles().size(); ++i) {
        const SpreadsheetStyle &style = cells.styles()[i];
        const std::string &data = dataStyles[style.format];
        appendCellStyle(s, "ce" + std::to_string(i + 1), style, data.empty() ? nullptr : &data);
        if (!styles.flushIfFull()) return failed();
    }
    s += "</office:styles><office:automatic-styles><style:page-layout style:name=\"pm1\"/>"
         "</office:automatic-styles><office:master-styles>"
         "<style:master-page style:name=\"Default\" style:page-layout-name=\"pm1\">";
    // There is one master page for the whole document, so the first sheet's header and footer
    // stand for all.
    if (!plans.empty()) {
        appendPageText(s, "style:header", plans[0].layout.header);
        appendPageText(s, "style:footer", plans[0].layout.footer);
    }
    s += "</style:master-page></office:master-styles></office:document-styles>";
    if (!styles.flush() || !zip.end(error)) return failed();

    // filled counts number and text cells, not blank ones that carry just a style.
    std::string meta = std::string(kXmlDeclaration) + "<office:document-meta" + kNamespaces +
                       "><office:meta><meta:generator>wbreader</meta:generator>"
                       "<meta:document-statistic meta:table-count=\"" +
                       std::to_string(indices.size()) + "\" meta:cell-count=\"" +
                       std::to_string(filled) + "\"/></office:meta></office:document-meta>";
    std::string settings =
        std::string(kXmlDeclaration) + "<office:document-settings" + kNamespaces +
        "><office:settings><config:config-item-set config:name=\"ooo:configuration-settings\">"
        "<config:config-item config:name=\"LoadReadonly\" config:type=\"boolean\">" +
        (options.readOnly ? "true" : "false") +
        "</config:config-item></config:config-item-set></office:settings>"
        "</office:document-settings>";
    // ODF wants the package's entries listed here, apart from mimetype and the manifest itself, so
    // a new entry needs a line here too.
    std::string manifest =
        std::string(kXmlDeclaration) +
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
        " manifest:version=\"1.3\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\""
        " manifest:media-type=\"" +
        kMimeType +
        "\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"settings.xml\" "
        "manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    for (const auto &[name, text] : {std::pair<const char *, const std::string &>{"meta.xml", meta},
                                     {"settings.xml", settings},
                                     {"META-INF/manifest.xml", manifest}}) {
        if (!zip.begin(name, error) || !zip.write(text, error) || !zip.end(error)) return failed();
    }
    // Follows the last end, as the zip's closing directory lists the entries with their sizes and
    // places. Output reports into result.message itself, so failed is not used for it.
    if (!zip.finish(error)) return failed();
    return output.finish(result.message);
}

}  // namespace wbrconv
