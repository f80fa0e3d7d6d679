#include "conversion/markdown_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "conversion/sheet_regions.h"

namespace wbrconv {

namespace {

constexpr uint32_t kLastColumn = 256;  // column IV
constexpr std::size_t kPieceBytes = 1 << 16;

using Grid = TextGrid<uint8_t>;

const char *alignmentCell(std::optional<HorizontalAlign> align) {
    if (!align) return "---";
    switch (*align) {
        case HorizontalAlign::Left: return ":---";
        case HorizontalAlign::Right: return "---:";
        case HorizontalAlign::Center:
        case HorizontalAlign::CenterAcross: return ":---:";
        case HorizontalAlign::None: break;
    }
    return "---";
}

// Whether appendMarkdownCellUtf8 would write the text as it is: no control
// byte and none of the characters it may escape, but for a "." that does not
// follow a "w" (only "www." is escaped). Most display texts are numbers and
// plain words, and are copied whole.
bool isPlainCellText(std::string_view utf8) {
    static constexpr auto kPlain = [] {
        std::array<bool, 256> plain{};
        for (int byte = 0x20; byte < 0x100; ++byte) plain[byte] = byte != 0x7F;
        for (unsigned char ch : std::string_view("\\`*[]<|~#_&$@:.")) plain[ch] = false;
        return plain;
    }();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (kPlain[byte]) continue;
        if (byte == '.' && (i == 0 || (utf8[i - 1] != 'w' && utf8[i - 1] != 'W'))) continue;
        return false;
    }
    return true;
}

void appendCellText(std::string &out, std::string_view utf8) {
    if (isPlainCellText(utf8))
        out.append(utf8);
    else
        appendMarkdownCellUtf8(out, utf8);
}

bool isLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// The words a value's text may hold: month names, whole or cut to three
// letters, AM and PM.
bool isValueWord(std::string_view word) {
    static const char *const kMonths[] = {"january",   "february", "march",    "april",
                                          "may",       "june",     "july",     "august",
                                          "september", "october",  "november", "december"};
    std::string lower(word);
    for (char &ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (lower == "am" || lower == "pm") return true;
    for (const char *month : kMonths) {
        const std::string_view name = month;
        if (lower == name || (lower.size() == 3 && name.substr(0, 3) == lower)) return true;
    }
    return false;
}

// The columns of a table and the alignment each agrees on.
struct Columns {
    uint32_t first = 0;  // 0-based
    uint32_t count = 0;
    std::vector<std::optional<HorizontalAlign>> agreed;
    std::vector<bool> mixed;

    Columns(uint32_t firstColumn, uint32_t columnCount)
        : first(firstColumn), count(columnCount), agreed(columnCount), mixed(columnCount) {}
    // What the cells `from` took in its column `column` (0-based), as if
    // this one had taken them in its column `at`.
    void join(uint32_t at, const Columns &from, uint32_t column) {
        const uint32_t source = column - from.first;
        if (mixed[at]) return;
        if (from.mixed[source]) {
            agreed[at].reset();
            mixed[at] = true;
        } else if (from.agreed[source]) {
            if (!agreed[at]) {
                agreed[at] = from.agreed[source];
            } else if (*agreed[at] != *from.agreed[source]) {
                agreed[at].reset();
                mixed[at] = true;
            }
        }
    }
    void take(const Grid::Cell &cell) {
        const uint32_t at = cell.column - first;
        const auto align = static_cast<HorizontalAlign>(cell.tag);
        if (mixed[at]) return;
        if (!agreed[at]) {
            agreed[at] = align;
        } else if (*agreed[at] != align) {
            agreed[at].reset();
            mixed[at] = true;
        }
    }
};

// "### A1:D20", or "### F3" for one cell, and a blank line.
void writeHeading(std::string &out, const SheetRegion &region) {
    out.append("### ");
    appendCellReference(out, region.firstColumn + 1, region.firstRow);
    if (region.firstColumn != region.lastColumn || region.firstRow != region.lastRow) {
        out.push_back(':');
        appendCellReference(out, region.lastColumn + 1, region.lastRow);
    }
    out.append("\n\n");
}

// One row of a table: its cells (in column order) in their columns; the
// header row spans every column, a body row ends after its last text.
class RowWriter {
public:
    RowWriter(std::string &out, const Columns &columns) : out_(out), columns_(columns) {}

    void begin() {
        out_.push_back('|');
        next_ = 0;
    }
    void cell(const Grid::Row &row, const Grid::Cell &cell) {
        for (const uint32_t at = cell.column - columns_.first; next_ < at; ++next_)
            out_.append("  |");
        out_.push_back(' ');
        appendCellText(out_, row.textOf(cell));
        out_.append(" |");
        ++next_;
    }
    // Header: every column. A row without cells keeps one, as a line of a
    // lone "|" would end the table.
    void end(bool header) {
        if (header || next_ == 0)
            for (; next_ < std::max<uint32_t>(header ? columns_.count : 1, 1); ++next_)
                out_.append("  |");
        out_.push_back('\n');
    }
    void alignments() {
        out_.push_back('|');
        for (uint32_t i = 0; i < columns_.count; ++i) {
            out_.push_back(' ');
            out_.append(alignmentCell(columns_.agreed[i]));
            out_.append(" |");
        }
        out_.push_back('\n');
    }
    void letters() {
        out_.push_back('|');
        for (uint32_t i = 0; i < columns_.count; ++i) {
            out_.push_back(' ');
            out_.append(columnLetters(columns_.first + i + 1));
            out_.append(" |");
        }
        out_.push_back('\n');
    }

private:
    std::string &out_;
    const Columns &columns_;
    uint32_t next_ = 0;  // the table's next column to write
};

}  // namespace

bool readsAsValue(std::string_view utf8) {
    bool digit = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const char ch = utf8[i];
        const auto byte = static_cast<unsigned char>(ch);
        if (ch >= '0' && ch <= '9') {
            digit = true;
            ++i;
        } else if (isLetter(ch)) {
            std::size_t end = i;
            while (end < utf8.size() && isLetter(utf8[end])) ++end;
            const std::string_view word = utf8.substr(i, end - i);
            // An exponent: "E" between a digit and a sign or digit.
            const bool exponent =
                (word == "E" || word == "e") && i > 0 && utf8[i - 1] >= '0' && utf8[i - 1] <= '9' &&
                end < utf8.size() &&
                (utf8[end] == '+' || utf8[end] == '-' || (utf8[end] >= '0' && utf8[end] <= '9'));
            if (!exponent && !isValueWord(word)) return false;
            i = end;
        } else if (byte < 0x80) {
            if (!std::strchr(" +-.,/:%()$", ch) || ch == 0) return false;
            ++i;
        } else {
            // The euro, pound and yen signs and the no-break space.
            static const std::string_view kSigns[] = {"\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5",
                                                      "\xC2\xA0"};
            std::size_t matched = 0;
            for (std::string_view sign : kSigns)
                if (utf8.substr(i, sign.size()) == sign) matched = sign.size();
            if (matched == 0) return false;
            i += matched;
        }
    }
    return digit;
}

void MarkdownTable::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const char *text = element.cell.displayText;
    set(element.cell.row, element.cell.column, text ? std::string_view(text) : std::string_view(),
        decodeAlignment(element.cell.alignFlags).horizontal);
}

void MarkdownTable::set(uint32_t row, uint32_t column, std::string_view text1252,
                        HorizontalAlign align) {
    if (text1252.empty())
        cells_.set(row, column, {});
    else
        cells_.set(row, column, text1252, static_cast<uint8_t>(align));
}

bool MarkdownTable::Pieces::rowDone() {
    if (failed) return false;
    if (!sink || out.size() < kPieceBytes) return true;
    failed = !(*sink)(out);
    out.clear();
    return !failed;
}

void MarkdownTable::write(std::string &out, std::string_view name1252) const {
    Pieces pieces{out, nullptr};
    writeTo(pieces, name1252);
}

bool MarkdownTable::write(std::string_view name1252, const Sink &sink) const {
    std::string out;
    Pieces pieces{out, &sink};
    writeTo(pieces, name1252);
    if (!pieces.failed && !out.empty()) pieces.failed = !sink(out);
    return !pieces.failed;
}

void MarkdownTable::writeTo(Pieces &pieces, std::string_view name1252) const {
    std::string &out = pieces.out;
    out.append("## ");
    appendMarkdownHeading1252(out, name1252);
    out.append("\n\n");
    if (cells_.empty()) {
        out.append("The sheet is empty.\n\n");
        return;
    }
    if (regions_)
        writeRegions(pieces);
    else
        writeWholeSheet(pieces);
}

void MarkdownTable::writeWholeSheet(Pieces &pieces) const {
    std::string &out = pieces.out;
    Columns columns(0, std::min(cells_.lastColumn(), kLastColumn));
    cells_.forEachRowOfPlaces([&](uint32_t number, const Grid::Row &row) {
        if (number != 1)
            for (const Grid::Cell &cell : row.cells) columns.take(cell);
        return true;
    });
    RowWriter line(out, columns);
    // Row 1, the header, comes first when it holds a cell.
    bool headed = false;
    auto head = [&](const Grid::Row *first) {
        line.begin();
        if (first)
            for (const Grid::Cell &cell : first->cells) line.cell(*first, cell);
        line.end(true);
        line.alignments();
        headed = true;
    };
    uint32_t next = 2;
    cells_.forEachRow([&](uint32_t number, const Grid::Row &row) {
        if (number == 1) {
            head(&row);
            return true;
        }
        if (!headed) head(nullptr);
        for (; next < number; ++next) {
            line.begin();
            line.end(false);
            if (!pieces.rowDone()) return false;
        }
        line.begin();
        for (const Grid::Cell &cell : row.cells) line.cell(row, cell);
        line.end(false);
        next = number + 1;
        return pieces.rowDone();
    });
    if (!headed) head(nullptr);
    out.push_back('\n');
}

void MarkdownTable::writeRegions(Pieces &pieces) const {
    std::string &out = pieces.out;
    CellPlaces places;
    std::vector<const Grid::Row *> rows;
    places.rowStarts.push_back(0);
    // For a log of cells that turns out one region: the alignments of its
    // first row and of the rest, and whether its first two rows are words.
    const bool logged = cells_.logged();
    Columns firstAligns(0, kLastColumn), restAligns(0, kLastColumn);
    bool wordsAt[2] = {true, true};
    cells_.forEachRowOfPlaces([&](uint32_t number, const Grid::Row &row) {
        const bool first = places.rows.empty();
        places.rows.push_back(number);
        if (!logged) rows.push_back(&row);
        for (const Grid::Cell &cell : row.cells) {
            places.columns.push_back(static_cast<uint8_t>(cell.column));
            if (logged) (first ? firstAligns : restAligns).take(cell);
        }
        places.rowStarts.push_back(static_cast<uint32_t>(places.columns.size()));
        return true;
    });
    if (logged) {
        std::size_t k = 0;
        cells_.forEachRow([&](uint32_t, const Grid::Row &row) {
            for (const Grid::Cell &cell : row.cells)
                wordsAt[k] = wordsAt[k] && !readsAsValue(row.textOf(cell));
            return ++k < 2;
        });
    }
    const RegionList list = findRegions(places);
    if (logged && list.regions.size() == 1) {
        // The one region is every row and every cell: written as the rows
        // are merged from the log, with nothing held but their places.
        const SheetRegion &region = list.regions[0];
        const bool header = places.rows.size() > 1 && wordsAt[0] && !wordsAt[1];
        writeHeading(out, region);
        Columns columns(region.firstColumn, region.lastColumn - region.firstColumn + 1);
        for (uint32_t at = 0; at < columns.count; ++at) {
            columns.join(at, restAligns, region.firstColumn + at);
            if (!header) columns.join(at, firstAligns, region.firstColumn + at);
        }
        RowWriter line(out, columns);
        if (!header) {
            line.letters();
            line.alignments();
        }
        bool first = true;
        cells_.forEachRow([&](uint32_t, const Grid::Row &row) {
            line.begin();
            for (const Grid::Cell &cell : row.cells) line.cell(row, cell);
            line.end(header && first);
            if (header && first) line.alignments();
            first = false;
            return pieces.rowDone();
        });
        if (!pieces.failed) out.push_back('\n');
        return;
    }
    if (logged) {
        // Regions side by side are written one after another: the rows are
        // settled where they stay.
        cells_.settle();
        cells_.forEachRow([&](uint32_t, const Grid::Row &row) {
            rows.push_back(&row);
            return true;
        });
    }
    // Where each of a region's rows starts in its runs.
    std::vector<uint32_t> regionRows;
    for (const SheetRegion &region : list.regions) {
        regionRows.clear();
        for (uint32_t r = region.firstRun; r < region.endRun; ++r)
            if (regionRows.empty() || list.runs[r].row != list.runs[regionRows.back()].row)
                regionRows.push_back(r);
        regionRows.push_back(region.endRun);
        // Calls visit(row, cell) for the cells of the region's k-th row.
        auto forEachCell = [&](std::size_t k, auto &&visit) {
            const uint32_t index = list.runs[regionRows[k]].row;
            const Grid::Row &row = *rows[index];
            const uint32_t start = places.rowStarts[index];
            for (uint32_t r = regionRows[k]; r < regionRows[k + 1]; ++r)
                for (uint32_t i = list.runs[r].first; i < list.runs[r].end; ++i)
                    visit(row, row.cells[i - start]);
        };
        auto allWords = [&](std::size_t k) {
            bool words = true;
            forEachCell(k, [&](const Grid::Row &row, const Grid::Cell &cell) {
                words = words && !readsAsValue(row.textOf(cell));
            });
            return words;
        };
        const std::size_t rowCount = regionRows.size() - 1;
        const bool header = rowCount > 1 && allWords(0) && !allWords(1);

        writeHeading(out, region);
        Columns columns(region.firstColumn, region.lastColumn - region.firstColumn + 1);
        for (std::size_t k = header ? 1 : 0; k < rowCount; ++k)
            forEachCell(k, [&](const Grid::Row &, const Grid::Cell &cell) { columns.take(cell); });
        RowWriter line(out, columns);
        if (header) {
            line.begin();
            forEachCell(
                0, [&](const Grid::Row &row, const Grid::Cell &cell) { line.cell(row, cell); });
            line.end(true);
        } else {
            line.letters();
        }
        line.alignments();
        for (std::size_t k = header ? 1 : 0; k < rowCount; ++k) {
            line.begin();
            forEachCell(
                k, [&](const Grid::Row &row, const Grid::Cell &cell) { line.cell(row, cell); });
            line.end(false);
            if (!pieces.rowDone()) return;
        }
        out.push_back('\n');
    }
}

}  // namespace wbrconv
