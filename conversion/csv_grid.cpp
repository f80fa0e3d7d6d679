#include "conversion/csv_grid.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "conversion/text_encoding.h"
#include "internal/small_copy.h"

namespace wbrconv {

namespace {

constexpr std::size_t kPieceBytes = 1 << 16;

// Writes the commas before a field; returns where the field goes. Mostly the
// one comma after the cell before: a plain loop would become a call to
// memset.
inline char *putCommas(char *at, std::size_t commas) {
    if (commas == 1) {
        *at++ = ',';
    } else if (commas > 1) {
        std::memset(at, ',', commas);
        at += commas;
    }
    return at;
}

// The address `offset` bytes on from `base`, for a prefetch only.
inline const void *addressAfter(const char *base, std::size_t offset) {
    return reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(base) + offset);
}

// A field known to need quotes, or not.
void appendField(std::string &out, std::string_view utf8, bool quoted) {
    if (!quoted) {
        out.append(utf8);
        return;
    }
    out.push_back('"');
    for (char ch : utf8) {
        if (ch == '"') out.push_back('"');
        out.push_back(ch);
    }
    out.push_back('"');
}

constexpr uint32_t kLastColumn = 256;  // column IV
// Rows without text between two cells that the CSV made as cells come may
// hold; a wider gap goes to the grid, which writes its line ends in pieces.
constexpr uint32_t kLongestGap = 4096;
// The most bytes that CSV may hold, well inside a RowText.
constexpr std::size_t kLongestOrderedCsv = std::size_t{1} << 30;

// Appends `commas` commas and the CSV field of a text that scanText has
// looked at; returns the bytes of its UTF-8 text.
[[gnu::always_inline]] inline std::size_t appendFieldOf(RowText &out, std::size_t commas,
                                                        std::string_view text1252,
                                                        const TextScan &scan) {
    const std::size_t size = text1252.size();
    // Plain ASCII, or ASCII with a comma or a line break (a number with
    // thousands separators): no quote to double.
    const bool quoted = scan.separators;
    if (!scan.high && (!quoted || !std::memchr(text1252.data(), '"', size))) {
        char *at = out.extend(commas + size + (quoted ? 2 : 0));
        at = putCommas(at, commas);
        if (quoted) *at++ = '"';
        wbr::copyFewBytes(at, text1252.data(), size);
        if (quoted) at[size] = '"';
        return size;
    }
    std::string utf8;
    if (scan.high)
        appendUtf8From1252(utf8, text1252);
    else
        utf8.assign(text1252);
    std::string field(commas, ',');
    appendField(field, utf8, scan.separators);
    out.append(field);
    return utf8.size();
}

// Calls visit(row, column, field) for every field of CSV made in order, with
// the field as it stands there (quoted or not).
template <typename Visit>
void forEachField(std::string_view csv, Visit &&visit) {
    uint32_t row = 1;
    uint32_t column = 1;
    for (std::size_t at = 0; at < csv.size();) {
        const char ch = csv[at];
        if (ch == '\r') {  // a row's end: an unquoted field holds no line break
            ++row;
            column = 1;
            at += 2;
        } else if (ch == ',') {
            ++column;
            ++at;
        } else if (ch == '"') {
            // A quoted field ends at a quote that is not doubled.
            std::size_t end = at + 1;
            while (end < csv.size()) {
                if (csv[end] != '"') {
                    ++end;
                } else if (end + 1 < csv.size() && csv[end + 1] == '"') {
                    end += 2;
                } else {
                    ++end;
                    break;
                }
            }
            visit(row, column, csv.substr(at, end - at));
            at = end;
        } else {
            // A plain loop: find_first_of looks up every byte in the set.
            std::size_t stop = at + 1;
            while (stop < csv.size() && csv[stop] != ',' && csv[stop] != '\r') ++stop;
            visit(row, column, csv.substr(at, stop - at));
            at = stop;
        }
    }
}

}  // namespace

// Inline: in a sheet read column by column every cell comes this way.
[[gnu::always_inline]] inline bool CsvGrid::takeByColumn(uint32_t row, uint32_t column0,
                                                         std::string_view text1252,
                                                         const TextScan &scan) {
    // lastRow_ and lastColumn0_ are of the last cell logged, in the column
    // that is coming.
    const bool below = column0 == lastColumn0_ && row > lastRow_;
    if (!below && column0 <= lastColumn0_) {
        moveIntoGrid();
        return false;
    }
    // Past the last text of its column an empty one has nothing to clear.
    if (text1252.empty()) return true;
    if (fields_.size() + 3 * text1252.size() + 2 > kLongestOrderedCsv ||
        entries_.size() + sizeof(Entry) > kLongestOrderedCsv) {
        moveIntoGrid();
        return false;
    }
    if (!below)
        columns_.emplace_back(column0, static_cast<uint32_t>(entries_.size() / sizeof(Entry)));
    orderedBytes_ += appendFieldOf(fields_, 0, text1252, scan);
    const Entry entry{row, static_cast<uint32_t>(fields_.size())};
    std::memcpy(entries_.extend(sizeof entry), &entry, sizeof entry);
    lastRow_ = row;
    lastColumn0_ = column0;
    ++orderedCells_;
    return true;
}

// Inline in both callers: the cell at hand is mostly the next one in order.
[[gnu::always_inline]] inline bool CsvGrid::takeInOrder(uint32_t row, uint32_t column,
                                                        std::string_view text1252,
                                                        const TextScan &scan) {
    if (row == 0 || column == 0 || column > kLastColumn) return true;  // ignored
    const uint32_t column0 = column - 1;
    if (form_ == Form::Columns) return takeByColumn(row, column0, text1252, scan);
    const bool after = row > lastRow_ || (row == lastRow_ && column0 > lastColumn0_);
    // Past the last text an empty one has nothing to clear.
    if (after && text1252.empty()) return true;
    if (!after || row - lastRow_ > kLongestGap ||
        csv_.size() + 3 * text1252.size() + kLongestGap * 2 + kLastColumn + 2 >
            kLongestOrderedCsv) {
        // Texts of one column so far, and now one in a later column or
        // further down the same one: the cells may be coming column by
        // column.
        if (oneColumn_ && orderedCells_ > 0 &&
            (column0 > lastColumn0_ || (column0 == lastColumn0_ && row > lastRow_))) {
            logRowsByColumn();
            return takeByColumn(row, column0, text1252, scan);
        }
        moveIntoGrid();
        return false;
    }
    uint32_t reached = lastColumn0_;
    if (row != lastRow_) {
        // The line ends of the last row and of the rows without text between.
        const uint32_t ends = lastRow_ == 0 ? row - 1 : row - lastRow_;
        char *at = csv_.extend(2 * std::size_t{ends});
        for (uint32_t i = 0; i < ends; ++i, at += 2) {
            at[0] = '\r';
            at[1] = '\n';
        }
        reached = 0;
    }
    orderedBytes_ += appendFieldOf(csv_, column0 - reached, text1252, scan);
    if (orderedCells_ > 0 && column0 != lastColumn0_) oneColumn_ = false;
    lastRow_ = row;
    lastColumn0_ = column0;
    ++orderedCells_;
    return true;
}

void CsvGrid::set(uint32_t row, uint32_t column, std::string_view text1252) {
    if (form_ != Form::Grid) {
        const std::string_view kept = text1252.substr(0, kLongestText1252);
        if (takeInOrder(row, column, kept, textscan::scanText(kept.data(), kept.size()))) return;
    }
    TextGrid::set(row, column, text1252);
}

void CsvGrid::setTerminated(uint32_t row, uint32_t column, const char *text1252,
                            std::size_t blockBytes) {
    if (form_ != Form::Grid && blockBytes > 0 && blockBytes - 1 <= kLongestText1252 &&
        text1252[blockBytes - 1] == 0) {
        const TextScan scan = textscan::scanText(text1252, blockBytes - 1);
        if (!scan.zero && takeInOrder(row, column, {text1252, blockBytes - 1}, scan)) return;
    }
    if (form_ == Form::Grid) return TextGrid::setTerminated(row, column, text1252, blockBytes);
    set(row, column, std::string_view(text1252));
}

CsvGrid::Entry CsvGrid::entryAt(std::size_t index) const {
    Entry entry;
    std::memcpy(&entry, entries_.data() + index * sizeof(Entry), sizeof entry);
    return entry;
}

void CsvGrid::logRowsByColumn() {
    form_ = Form::Columns;
    columns_.emplace_back(lastColumn0_, 0);
    forEachField(csv_, [&](uint32_t row, uint32_t, std::string_view field) {
        fields_.append(field);
        const Entry entry{row, static_cast<uint32_t>(fields_.size())};
        std::memcpy(entries_.extend(sizeof entry), &entry, sizeof entry);
    });
    csv_.release();
}

void CsvGrid::moveIntoGrid() {
    const Form was = form_;
    form_ = Form::Grid;
    // A field is quoted exactly when its text holds a separator, and a quote
    // in it is doubled.
    std::string unquoted;
    auto place = [&](uint32_t row, uint32_t column, std::string_view field) {
        if (field.empty() || field[0] != '"') return placeUtf8(row, column, field, false);
        unquoted.clear();
        for (std::size_t at = 1; at + 1 < field.size(); ++at) {
            unquoted.push_back(field[at]);
            if (field[at] == '"') ++at;
        }
        placeUtf8(row, column, unquoted, true);
    };
    if (was == Form::Rows) {
        forEachField(csv_, place);
    } else {
        const std::string_view fields = fields_;
        const std::size_t count = entries_.size() / sizeof(Entry);
        uint32_t start = 0;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const std::size_t last = c + 1 < columns_.size() ? columns_[c + 1].second : count;
            for (std::size_t i = columns_[c].second; i < last; ++i) {
                const Entry entry = entryAt(i);
                place(entry.row, columns_[c].first + 1, fields.substr(start, entry.end - start));
                start = entry.end;
            }
        }
    }
    csv_.release();
    fields_.release();
    entries_.release();
    columns_ = {};
    orderedCells_ = 0;
    orderedBytes_ = 0;
}

void CsvGrid::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const char *text = element.cell.displayText;
    set(element.cell.row, element.cell.column, text ? std::string_view(text) : std::string_view());
}

void appendCsvField(std::string &out, std::string_view utf8) {
    bool plain = true;
    for (char ch : utf8)
        if (ch == ',' || ch == '"' || ch == '\r' || ch == '\n') {
            plain = false;
            break;
        }
    if (plain) {
        out.append(utf8);
        return;
    }
    out.push_back('"');
    for (char ch : utf8) {
        if (ch == '"') out.push_back('"');
        out.push_back(ch);
    }
    out.push_back('"');
}

bool CsvGrid::writeByColumn(const std::function<bool(std::string_view)> &sink) const {
    // One cursor a column, in the order of the columns; a column's cursor
    // leaves the list when its cells are written.
    struct Cursor {
        uint32_t column0;
        uint32_t row;    // of the cell at hand
        uint32_t next;   // its entry
        uint32_t last;   // the entry past the column's last
        uint32_t start;  // where the field at hand starts in fields_
    };
    const std::size_t count = entries_.size() / sizeof(Entry);
    std::vector<Cursor> cursors;
    cursors.reserve(columns_.size());
    uint32_t upcoming = UINT32_MAX;  // the row of the next line with text
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const uint32_t first = columns_[c].second;
        const auto last =
            static_cast<uint32_t>(c + 1 < columns_.size() ? columns_[c + 1].second : count);
        const uint32_t start = first == 0 ? 0 : entryAt(first - 1).end;
        const uint32_t row = entryAt(first).row;
        cursors.push_back({columns_[c].first, row, first, last, start});
        upcoming = std::min(upcoming, row);
    }
    const char *fields = fields_.data();
    const char *entries = entries_.data();
    RowText piece;
    uint32_t nextRow = 1;
    // The rows without text before `row`, no more than a piece at a time.
    auto reach = [&](uint32_t row) {
        while (nextRow < row) {
            const std::size_t ends =
                std::min<std::size_t>(row - nextRow, (kPieceBytes - piece.size()) / 2 + 1);
            char *at = piece.extend(2 * ends);
            for (std::size_t i = 0; i < ends; ++i, at += 2) {
                at[0] = '\r';
                at[1] = '\n';
            }
            nextRow += static_cast<uint32_t>(ends);
            if (piece.size() >= kPieceBytes) {
                if (!sink(piece)) return false;
                piece.clear();
            }
        }
        return true;
    };
    // Writes the cursor's cell after the line's `reached` column and moves
    // it on; false when that was its column's last.
    auto writeCell = [&](Cursor &cursor, uint32_t &reached) {
        Entry entry;
        std::memcpy(&entry, entries + std::size_t{cursor.next} * sizeof(Entry), sizeof entry);
        const std::size_t length = entry.end - cursor.start;
        const std::size_t commas = cursor.column0 - reached;
        char *out = piece.extend(commas + length);
        out = putCommas(out, commas);
        wbr::copyFewBytes(out, fields + cursor.start, length);
        reached = cursor.column0;
        cursor.start = entry.end;
        // A stream a column is more than the hardware follows: what the
        // column needs a few rows on is asked for now.
        // (A prefetch never faults, so the address may lie past the end; it
        // is formed as a number, as a pointer there would not be valid.)
        __builtin_prefetch(addressAfter(entries, (std::size_t{cursor.next} + 16) * sizeof(Entry)));
        __builtin_prefetch(addressAfter(fields, std::size_t{entry.end} + 256));
        if (++cursor.next == cursor.last) return false;
        std::memcpy(&entry, entries + std::size_t{cursor.next} * sizeof(Entry), sizeof entry);
        cursor.row = entry.row;
        return true;
    };
    auto endLine = [&](uint32_t row) {
        char *out = piece.extend(2);
        out[0] = '\r';
        out[1] = '\n';
        nextRow = row + 1;
        if (piece.size() < kPieceBytes) return true;
        const bool taken = sink(piece);
        piece.clear();
        return taken;
    };
    // Each line looks at every column still to write: cheap where most
    // lines hold most columns. Where they hold few (columns of rows apart)
    // the columns wait in a heap by their next row, and then by column.
    uint32_t lastRow = 0;
    for (const Cursor &cursor : cursors) lastRow = std::max(lastRow, entryAt(cursor.last - 1).row);
    if (uint64_t{lastRow} * cursors.size() > 4 * uint64_t{count}) {
        std::vector<uint64_t> heap;
        heap.reserve(cursors.size());
        for (std::size_t c = 0; c < cursors.size(); ++c)
            heap.push_back(uint64_t{cursors[c].row} << 32 | c);
        const auto later = std::greater<uint64_t>();
        std::make_heap(heap.begin(), heap.end(), later);
        while (!heap.empty()) {
            const auto row = static_cast<uint32_t>(heap.front() >> 32);
            if (!reach(row)) return false;
            uint32_t reached = 0;
            while (!heap.empty() && heap.front() >> 32 == row) {
                std::pop_heap(heap.begin(), heap.end(), later);
                Cursor &cursor = cursors[static_cast<uint32_t>(heap.back())];
                if (writeCell(cursor, reached)) {
                    heap.back() = uint64_t{cursor.row} << 32 | (heap.back() & UINT32_MAX);
                    std::push_heap(heap.begin(), heap.end(), later);
                } else {
                    heap.pop_back();
                }
            }
            if (!endLine(row)) return false;
        }
        return piece.empty() || sink(piece);
    }
    while (!cursors.empty()) {
        const uint32_t row = upcoming;
        if (!reach(row)) return false;
        upcoming = UINT32_MAX;
        uint32_t reached = 0;  // the 0-based column the line has come to
        bool columnEnded = false;
        for (Cursor &cursor : cursors) {
            if (cursor.row == row && !writeCell(cursor, reached)) {
                columnEnded = true;  // its cells are written: next == last
                continue;
            }
            upcoming = std::min(upcoming, cursor.row);
        }
        if (columnEnded)
            std::erase_if(cursors, [](const Cursor &cursor) { return cursor.next == cursor.last; });
        if (!endLine(row)) return false;
    }
    return piece.empty() || sink(piece);
}

bool CsvGrid::write(const std::function<bool(std::string_view)> &sink) const {
    if (form_ == Form::Columns) return writeByColumn(sink);
    if (form_ == Form::Rows) {
        if (csv_.empty()) return true;
        const std::string_view csv = csv_;
        std::size_t at = 0;
        for (; csv.size() - at > kPieceBytes; at += kPieceBytes)
            if (!sink(csv.substr(at, kPieceBytes))) return false;
        std::string last(csv.substr(at));
        last.append("\r\n");
        return sink(last);
    }
    // Grown without filling what it adds, as a row's texts are.
    RowText piece;
    std::string quotedRow;
    uint32_t nextRow = 1;
    const bool whole = forEachRow([&](uint32_t row, const Row &line) {
        for (; nextRow < row; ++nextRow) {
            piece.append("\r\n");
            if (piece.size() >= kPieceBytes) {
                if (!sink(piece)) return false;
                piece.clear();
            }
        }
        // A row without a quote in a field to quote (most often none, or a
        // comma in a number) is its commas, texts and the quotes around some:
        // sized once and copied in.
        std::size_t bytes = line.cells.back().column + 2u;  // commas and CRLF
        bool doubled = false;                               // a quote to double
        for (const Cell &cell : line.cells) {
            bytes += cell.length;
            if (cell.separators) {
                bytes += 2;
                doubled = doubled || line.textOf(cell).find('"') != std::string_view::npos;
            }
        }
        uint32_t reached = 0;  // the 0-based column the line has come to
        if (!doubled) {
            char *out = piece.extend(bytes);
            for (const Cell &cell : line.cells) {
                for (uint32_t c = reached; c < cell.column; ++c) *out++ = ',';
                if (cell.separators) *out++ = '"';
                wbr::copyFewBytes(out, line.text.data() + cell.offset, cell.length);
                out += cell.length;
                if (cell.separators) *out++ = '"';
                reached = cell.column;
            }
            *out++ = '\r';
            *out++ = '\n';
        } else {
            quotedRow.clear();
            for (const Cell &cell : line.cells) {
                quotedRow.append(cell.column - reached, ',');
                appendField(quotedRow, line.textOf(cell), cell.separators);
                reached = cell.column;
            }
            quotedRow.append("\r\n");
            piece.append(quotedRow);
        }
        nextRow = row + 1;
        if (piece.size() >= kPieceBytes) {
            if (!sink(piece)) return false;
            piece.clear();
        }
        return true;
    });
    return whole && (piece.empty() || sink(piece));
}

std::string CsvGrid::write() const {
    std::string out;
    write([&](std::string_view piece) {
        out.append(piece);
        return true;
    });
    return out;
}

}  // namespace wbrconv
