#include "conversion/csv_grid.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "conversion/text_encoding.h"
#include "internal/small_copy.h"

namespace wbrconv {

namespace {

constexpr std::size_t kPieceBytes = 1 << 16;

// Writes the delimiters before a field; returns where the field goes. Mostly
// the one after the cell before: a plain loop would become a call to memset.
[[gnu::always_inline]] inline char *putMarks(char *at, std::size_t count, char delimiter) {
    if (count == 1) {
        *at++ = delimiter;
    } else if (count > 1) {
        std::memset(at, delimiter, count);
        at += count;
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

// Appends `commas` delimiters and the CSV field of a text that scanText has
// looked at; returns the bytes of its UTF-8 text.
[[gnu::always_inline]] inline std::size_t appendFieldOf(RowText &out, std::size_t commas,
                                                        std::string_view text1252,
                                                        const TextScan &scan, char delimiter) {
    const std::size_t size = text1252.size();
    // Plain ASCII, or ASCII with the delimiter or a line break (a number with
    // thousands separators): no quote to double.
    const bool quoted = scan.separators;
    if (!scan.high && (!quoted || !std::memchr(text1252.data(), '"', size))) {
        char *at = out.extend(commas + size + (quoted ? 2 : 0));
        at = putMarks(at, commas, delimiter);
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
    std::string field(commas, delimiter);
    appendField(field, utf8, scan.separators);
    out.append(field);
    return utf8.size();
}

}  // namespace

CsvGrid::CsvGrid(const CsvForm &form) : options_(form) {
    delimiter_ = form.delimiter;
    if (form.ragged) width_ = UINT32_MAX;  // never widens
    const std::string_view end = form.lineEnd();
    lineEndBytes_ = static_cast<uint32_t>(end.size());
    std::memcpy(lineEnd_, end.data(), end.size());
}

[[gnu::always_inline]] inline char *CsvGrid::putDelimiters(char *at, std::size_t count) const {
    return putMarks(at, count, options_.delimiter);
}

[[gnu::always_inline]] inline char *CsvGrid::putLineEnd(char *at) const {
    at[0] = lineEnd_[0];
    if (lineEndBytes_ == 2) at[1] = lineEnd_[1];
    return at + lineEndBytes_;
}

std::size_t CsvGrid::emptyLineBytes(uint32_t width) const {
    if (options_.ragged || width == 0) return lineEndBytes_;
    return (width == 1 ? 2 : width - 1) + lineEndBytes_;
}

void CsvGrid::appendEmptyLine(RowText &out, uint32_t width) const {
    char *at = out.extend(emptyLineBytes(width));
    if (!options_.ragged && width == 1) {
        *at++ = '"';
        *at++ = '"';
    } else if (!options_.ragged && width > 1) {
        at = putDelimiters(at, width - 1);
    }
    putLineEnd(at);
}

// Fields of the CSV made in order: a line ends at a CR or LF outside quotes
// (an unquoted field holds no line break), and an empty quoted field stands
// for a row without text, as texts are never empty.
template <typename Visit>
void CsvGrid::forEachField(Visit &&visit) const {
    const std::string_view csv = csv_;
    const char delimiter = options_.delimiter;
    uint32_t row = 1;
    uint32_t column = 1;
    for (std::size_t at = 0; at < csv.size();) {
        const char ch = csv[at];
        if (ch == lineEnd_[0]) {
            ++row;
            column = 1;
            at += lineEndBytes_;
        } else if (ch == delimiter) {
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
            if (end - at > 2) visit(row, column, csv.substr(at, end - at));
            at = end;
        } else {
            // A plain loop: find_first_of looks up every byte in the set.
            std::size_t stop = at + 1;
            while (stop < csv.size() && csv[stop] != delimiter && csv[stop] != lineEnd_[0]) ++stop;
            visit(row, column, csv.substr(at, stop - at));
            at = stop;
        }
    }
}

// Inline: in a sheet read column by column every cell comes this way.
template <bool Comma>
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
    orderedBytes_ += appendFieldOf(fields_, 0, text1252, scan, Comma ? ',' : options_.delimiter);
    const Entry entry{row, static_cast<uint32_t>(fields_.size())};
    std::memcpy(entries_.extend(sizeof entry), &entry, sizeof entry);
    lastRow_ = row;
    lastColumn0_ = column0;
    ++orderedCells_;
    return true;
}

// Inline in both callers: the cell at hand is mostly the next one in order.
template <bool Comma>
[[gnu::always_inline]] inline bool CsvGrid::takeInOrder(uint32_t row, uint32_t column,
                                                        std::string_view text1252,
                                                        const TextScan &scan) {
    if (row == 0 || column == 0 || column > kLastColumn) return true;  // ignored
    const uint32_t column0 = column - 1;
    if (form_ == Form::Columns) return takeByColumn<Comma>(row, column0, text1252, scan);
    const bool after = row > lastRow_ || (row == lastRow_ && column0 > lastColumn0_);
    // Past the last text an empty one has nothing to clear.
    if (after && text1252.empty()) return true;
    if (!after || row - lastRow_ > kLongestGap ||
        csv_.size() + 3 * text1252.size() + (kLongestGap + 1) * (kLastColumn + 2) >
            kLongestOrderedCsv) {
        // Texts of one column so far, and now one in a later column or
        // further down the same one: the cells may be coming column by
        // column.
        if (oneColumn_ && orderedCells_ > 0 &&
            (column0 > lastColumn0_ || (column0 == lastColumn0_ && row > lastRow_))) {
            logRowsByColumn();
            return takeByColumn<Comma>(row, column0, text1252, scan);
        }
        moveIntoGrid();
        return false;
    }
    uint32_t reached = lastColumn0_;
    if (row != lastRow_) {
        beginRow(row);
        reached = 0;
    }
    orderedBytes_ +=
        appendFieldOf(csv_, column0 - reached, text1252, scan, Comma ? ',' : options_.delimiter);
    if (orderedCells_ > 0 && column0 != lastColumn0_) oneColumn_ = false;
    lastRow_ = row;
    lastColumn0_ = column0;
    ++orderedCells_;
    return true;
}

// Out of line, to keep the path of the cell after a cell short.
void CsvGrid::beginRow(uint32_t row) {
    // The end of the last row and the rows without text between. The sheet
    // is known as wide as its widest row so far: the rows before a wider one
    // were padded to less.
    if (lastRow_ != 0 && lastColumn0_ >= width_) {
        if (rowStart_ > (narrower_.empty() ? 0 : narrower_.back().first))
            narrower_.emplace_back(rowStart_, width_);
        width_ = lastColumn0_ + 1;
    }
    if (lastRow_ != 0) {
        const std::size_t pad = options_.ragged ? 0 : width_ - 1 - lastColumn0_;
        putLineEnd(putDelimiters(csv_.extend(pad + lineEndBytes_), pad));
    }
    const uint32_t empty = lastRow_ == 0 ? row - 1 : row - lastRow_ - 1;
    if (options_.ragged) {
        char *at = csv_.extend(std::size_t{lineEndBytes_} * empty);
        for (uint32_t i = 0; i < empty; ++i) at = putLineEnd(at);
    } else {
        for (uint32_t i = 0; i < empty; ++i) appendEmptyLine(csv_, width_);
    }
    rowStart_ = static_cast<uint32_t>(csv_.size());
}

// The comma, the delimiter of most CSV, is known in one form of the path of
// a cell, the others are looked for in the other.
template <bool Comma>
[[gnu::always_inline]] inline bool CsvGrid::take(uint32_t row, uint32_t column,
                                                 std::string_view text1252) {
    const TextScan scan =
        Comma ? textscan::scanText(text1252.data(), text1252.size())
              : textscan::scanText(text1252.data(), text1252.size(), options_.delimiter);
    return !scan.zero && takeInOrder<Comma>(row, column, text1252, scan);
}

void CsvGrid::set(uint32_t row, uint32_t column, std::string_view text1252) {
    if (form_ != Form::Grid) {
        const std::string_view kept = text1252.substr(0, kLongestText1252);
        const TextScan scan = textscan::scanText(kept.data(), kept.size(), options_.delimiter);
        if (takeInOrder<false>(row, column, kept, scan)) return;
    }
    TextGrid::set(row, column, text1252);
}

void CsvGrid::setTerminated(uint32_t row, uint32_t column, const char *text1252,
                            std::size_t blockBytes) {
    if (form_ != Form::Grid && blockBytes > 0 && blockBytes - 1 <= kLongestText1252 &&
        text1252[blockBytes - 1] == 0) {
        const std::string_view text(text1252, blockBytes - 1);
        if (options_.delimiter == ',' ? take<true>(row, column, text)
                                      : take<false>(row, column, text))
            return;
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
    forEachField([&](uint32_t row, uint32_t, std::string_view field) {
        fields_.append(field);
        const Entry entry{row, static_cast<uint32_t>(fields_.size())};
        std::memcpy(entries_.extend(sizeof entry), &entry, sizeof entry);
    });
    csv_.release();
    narrower_ = {};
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
        forEachField(place);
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
    narrower_ = {};
    orderedCells_ = 0;
    orderedBytes_ = 0;
}

void CsvGrid::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const char *text = element.cell.displayText;
    set(element.cell.row, element.cell.column, text ? std::string_view(text) : std::string_view());
}

void appendCsvField(std::string &out, std::string_view utf8, char delimiter) {
    bool plain = true;
    for (char ch : utf8)
        if (ch == delimiter || ch == '"' || ch == '\r' || ch == '\n') {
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
    // The columns come in ascending order: the last is the sheet's width.
    const uint32_t width = columns_.back().first + 1;
    const std::size_t emptyBytes = emptyLineBytes(width);
    const char *fields = fields_.data();
    const char *entries = entries_.data();
    RowText piece;
    uint32_t nextRow = 1;
    // The rows without text before `row`, no more than a piece at a time.
    auto reach = [&](uint32_t row) {
        while (nextRow < row) {
            const std::size_t lines =
                std::min<std::size_t>(row - nextRow, (kPieceBytes - piece.size()) / emptyBytes + 1);
            for (std::size_t i = 0; i < lines; ++i) appendEmptyLine(piece, width);
            nextRow += static_cast<uint32_t>(lines);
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
        out = putDelimiters(out, commas);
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
    // Ends the line whose last text is at the 0-based column `reached`.
    auto endLine = [&](uint32_t row, uint32_t reached) {
        const std::size_t pad = options_.ragged ? 0 : width - 1 - reached;
        putLineEnd(putDelimiters(piece.extend(pad + lineEndBytes_), pad));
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
            if (!endLine(row, reached)) return false;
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
        if (!endLine(row, reached)) return false;
    }
    return piece.empty() || sink(piece);
}

bool CsvGrid::writeInOrder(const std::function<bool(std::string_view)> &sink) const {
    const std::string_view csv = csv_;
    // The last row, not yet ended, may be the widest.
    std::vector<std::pair<uint32_t, uint32_t>> narrower = narrower_;
    uint32_t width = width_;
    if (lastColumn0_ >= width) {
        if (rowStart_ > (narrower.empty() ? 0 : narrower.back().first))
            narrower.emplace_back(rowStart_, width);
        width = lastColumn0_ + 1;
    }
    std::size_t at = 0;  // what is written of csv_
    if (!narrower.empty()) {
        // Rows padded to less than the sheet's width get the fields they
        // lack; a row without text is written anew.
        RowText piece;
        for (const auto &[end, padded] : narrower) {
            const std::size_t more = width - padded;
            while (at < end) {
                // A line ends at a line break outside quotes.
                std::size_t stop = at;
                bool quoted = false;
                for (; stop < end; ++stop) {
                    const char ch = csv[stop];
                    if (ch == '"') quoted = !quoted;
                    if (!quoted && ch == lineEnd_[0]) break;
                }
                const std::string_view line = csv.substr(at, stop - at);
                if (line.empty() || line == "\"\"") {
                    appendEmptyLine(piece, width);
                } else {
                    char *out = piece.extend(line.size() + more + lineEndBytes_);
                    wbr::copyFewBytes(out, line.data(), line.size());
                    putLineEnd(putDelimiters(out + line.size(), more));
                }
                at = stop + lineEndBytes_;
                if (piece.size() >= kPieceBytes) {
                    if (!sink(piece)) return false;
                    piece.clear();
                }
            }
        }
        if (!piece.empty() && !sink(piece)) return false;
    }
    for (; csv.size() - at > kPieceBytes; at += kPieceBytes)
        if (!sink(csv.substr(at, kPieceBytes))) return false;
    // The last row's padding and end.
    const std::size_t pad = options_.ragged ? 0 : width - 1 - lastColumn0_;
    std::string last(csv.substr(at));
    last.append(pad, options_.delimiter);
    last.append(lineEnd_, lineEndBytes_);
    return sink(last);
}

bool CsvGrid::writeGrid(const std::function<bool(std::string_view)> &sink) const {
    const uint32_t width = lastColumn();
    const std::size_t emptyBytes = emptyLineBytes(width);
    // Grown without filling what it adds, as a row's texts are.
    RowText piece;
    std::string quotedRow;
    uint32_t nextRow = 1;
    return forEachRow([&](uint32_t row, const Row &line) {
               for (; nextRow < row; ++nextRow) {
                   appendEmptyLine(piece, width);
                   if (piece.size() >= kPieceBytes - emptyBytes) {
                       if (!sink(piece)) return false;
                       piece.clear();
                   }
               }
               const uint32_t reached = line.cells.back().column;  // 0-based, of the last text
               const std::size_t pad = options_.ragged ? 0 : width - 1 - reached;
               // A row without a quote in a field to quote (most often none, or a
               // delimiter in a number) is its delimiters, texts and the quotes
               // around some: sized once and copied in.
               std::size_t bytes = reached + pad + lineEndBytes_;
               bool doubled = false;  // a quote to double
               for (const Cell &cell : line.cells) {
                   bytes += cell.length;
                   if (cell.separators) {
                       bytes += 2;
                       doubled = doubled || line.textOf(cell).find('"') != std::string_view::npos;
                   }
               }
               uint32_t column = 0;  // the 0-based column the line has come to
               if (!doubled) {
                   char *out = piece.extend(bytes);
                   for (const Cell &cell : line.cells) {
                       out = putDelimiters(out, cell.column - column);
                       if (cell.separators) *out++ = '"';
                       wbr::copyFewBytes(out, line.text.data() + cell.offset, cell.length);
                       out += cell.length;
                       if (cell.separators) *out++ = '"';
                       column = cell.column;
                   }
                   putLineEnd(putDelimiters(out, pad));
               } else {
                   quotedRow.clear();
                   for (const Cell &cell : line.cells) {
                       quotedRow.append(cell.column - column, options_.delimiter);
                       appendField(quotedRow, line.textOf(cell), cell.separators);
                       column = cell.column;
                   }
                   quotedRow.append(pad, options_.delimiter);
                   quotedRow.append(lineEnd_, lineEndBytes_);
                   piece.append(quotedRow);
               }
               nextRow = row + 1;
               if (piece.size() >= kPieceBytes) {
                   if (!sink(piece)) return false;
                   piece.clear();
               }
               return true;
           }) &&
           (piece.empty() || sink(piece));
}

bool CsvGrid::write(const std::function<bool(std::string_view)> &sink) const {
    if (options_.bom && !sink(kUtf8ByteOrderMark)) return false;
    if (empty()) return true;
    switch (form_) {
        case Form::Rows: return writeInOrder(sink);
        case Form::Columns: return writeByColumn(sink);
        case Form::Grid: break;
    }
    return writeGrid(sink);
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
