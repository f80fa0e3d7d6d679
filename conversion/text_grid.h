// The texts of one sheet, kept sparse: rows of cells that hold something,
// each row's texts one after another in UTF-8 and its cells in column order.
// The CSV writer keeps the texts alone; the HTML page keeps a tag (its style
// class) with each, so that a cell without text can keep its place.
//
// Cells arrive row after row or, as the spreadsheet writes its files, column
// after column; a row is found by its number in a table, and rows live in
// one array rather than a node each. A grid may also log cells that come
// column after column and merge its rows from the log as they are visited
// (see logColumnOrder), so that no row grows as every column passes.
#ifndef WBR_CONVERSION_TEXT_GRID_H
#define WBR_CONVERSION_TEXT_GRID_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wbrconv {

// The tag of a grid that keeps texts alone.
struct NoTag {
    bool operator==(const NoTag &) const = default;
};

// What the writers' grids hold (every RowText block, and the Markdown
// table's texts), counted for the whole process against a limit of its own,
// so that a sheet of many long display texts cannot take all the memory
// there is: a grid that would pass it throws GridLimitPassed, which the
// writers catch and report naming the limit.
class GridLimitPassed : public std::bad_alloc {
public:
    const char *what() const noexcept override { return "the writers' grid limit"; }
};

namespace gridmemory {

inline std::atomic<std::size_t> held{0};
inline std::atomic<std::size_t> limit{std::size_t{128} << 20};  // 0: none

// Counts bytes more, throwing GridLimitPassed (and counting nothing) when
// they would pass the limit.
inline void charge(std::size_t bytes) {
    const std::size_t before = held.fetch_add(bytes, std::memory_order_relaxed);
    const std::size_t most = limit.load(std::memory_order_relaxed);
    if (most != 0 && (before + bytes > most || before + bytes < before)) {
        held.fetch_sub(bytes, std::memory_order_relaxed);
        throw GridLimitPassed();
    }
}
inline void refund(std::size_t bytes) { held.fetch_sub(bytes, std::memory_order_relaxed); }

}  // namespace gridmemory

// A row's UTF-8 texts, one after another: a heap block that grows at its end
// without filling what it adds, sixteen bytes beside the block.
class RowText {
public:
    RowText() = default;
    RowText(const RowText &) = delete;
    RowText &operator=(const RowText &) = delete;
    RowText(RowText &&other) noexcept { swap(other); }
    RowText &operator=(RowText &&other) noexcept {
        swap(other);
        return *this;
    }
    ~RowText() {
        std::free(data_);
        gridmemory::refund(capacity_);
    }

    const char *data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    operator std::string_view() const { return std::string_view(data_, size_); }

    void reserve(std::size_t bytes) {
        if (bytes > capacity_) grow(bytes);
    }
    // Makes the text `bytes` longer and returns where the new bytes go; their
    // values are the caller's to write. Inline even in long callers: it is a
    // compare and an add but for the rare growth.
    [[gnu::always_inline]] char *extend(std::size_t bytes) {
        if (capacity_ - size_ < bytes)
            grow(std::max<std::size_t>(size_ + bytes, 2 * std::size_t{capacity_}));
        char *at = data_ + size_;
        size_ += static_cast<uint32_t>(bytes);
        return at;
    }
    void append(std::string_view bytes) {
        if (!bytes.empty()) std::memcpy(extend(bytes.size()), bytes.data(), bytes.size());
    }
    void clear() { size_ = 0; }
    // Gives the block back.
    void release() { RowText().swap(*this); }
    void swap(RowText &other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    // Throws std::bad_alloc as std::string would, GridLimitPassed past the
    // grids' limit.
    void grow(std::size_t capacity);

    char *data_ = nullptr;
    // A row's text stays below 4 GiB (see TextGrid::set).
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

// What a text asks of the conversion, looked at eight bytes at a time.
struct TextScan {
    bool high;        // a byte from 0x80, which becomes several UTF-8 bytes
    bool separators;  // the delimiter, a quote or a line break: a quoted CSV field
    bool zero;        // a zero byte
};

namespace textscan {

// What a text asks of the conversion: bytes from 0x80 become several UTF-8
// bytes; the delimiter, a quote or a line break makes a CSV field quoted.
inline constexpr uint64_t kEveryByte = 0x0101010101010101u;

// Nonzero when one of the eight bytes of `word` is `byte`.
inline constexpr uint64_t holdsByte(uint64_t word, unsigned char byte) {
    const uint64_t x = word ^ (kEveryByte * byte);
    return (x - kEveryByte) & ~x & (kEveryByte << 7);
}

// Nonzero when one of the eight bytes of `word` is below `bound` (at most
// 0x80).
inline constexpr uint64_t holdsByteBelow(uint64_t word, unsigned char bound) {
    return (word - kEveryByte * bound) & ~word & (kEveryByte << 7);
}

inline uint64_t loadWord(const char *bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

inline constexpr uint64_t holdsQuoteOrBreak(uint64_t word) {
    return holdsByte(word, '"') | holdsByte(word, '\r') | holdsByte(word, '\n');
}

// Inline: its three answers stay in registers. The bytes are looked at eight
// at a time; a short text is filled out with bytes of 1, which are neither
// high, separators nor zero. The delimiter is one of the bytes that
// --delimiter allows (see csv_form.h), mostly the comma.
[[gnu::always_inline]] inline TextScan scanText(const char *bytes, std::size_t size,
                                                char delimiter = ',') {
    const auto mark = static_cast<unsigned char>(delimiter);
    // A quote, a line break and a zero byte are below '-', and so are the
    // comma, a tab and a space: most words of digits and letters have no
    // byte there and need no closer look.
    const bool low = mark < '-';
    uint64_t high = 0;
    uint64_t separators = 0;
    uint64_t zeros = 0;
    auto look = [&](uint64_t word) {
        high |= word;
        if (holdsByteBelow(word, '-')) {
            separators |= holdsQuoteOrBreak(word);
            if (low) separators |= holdsByte(word, mark);
            zeros |= holdsByte(word, 0);
        }
        if (!low) separators |= holdsByte(word, mark);
    };
    if (size >= 8) {
        // Whole words, the last one ending with the text (it may overlap).
        for (std::size_t at = 0; at + 8 < size; at += 8) look(loadWord(bytes + at));
        look(loadWord(bytes + size - 8));
    } else if (size >= 4) {
        uint32_t first, last;
        std::memcpy(&first, bytes, 4);
        std::memcpy(&last, bytes + size - 4, 4);
        look(first | uint64_t{last} << 32);
    } else {
        // Filled with 0x01 bytes, which are neither high, separators nor zero.
        uint64_t word = kEveryByte << (8 * size);
        for (std::size_t at = 0; at < size; ++at)
            word |= uint64_t{static_cast<unsigned char>(bytes[at])} << (8 * at);
        look(word);
    }
    return {(high & (kEveryByte << 7)) != 0, separators != 0, zeros != 0};
}

// The same with the comma known here, the delimiter of most CSV: the look
// for it folds into the others.
[[gnu::always_inline]] inline TextScan scanText(const char *bytes, std::size_t size, char delimiter,
                                                bool comma) {
    return comma ? scanText(bytes, size) : scanText(bytes, size, delimiter);
}

}  // namespace textscan

// Copies a text mostly of a few bytes without a call.
[[gnu::always_inline]] inline void copyShort(char *to, const char *from, std::size_t size) {
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// A cell of a TextGrid: where its UTF-8 text lies in its row's text. Three
// bytes of UTF-8 at most for each byte of TextGrid's longest text (0x55555)
// fit twenty bits.
template <typename Tag>
struct GridCell {
    uint32_t offset;
    uint32_t column : 8;  // column - 1, so A to IV
    uint32_t length : 23;
    uint32_t separators : 1;  // the text holds the delimiter, a quote or a line break
    [[no_unique_address]] Tag tag;
};
// A tag of a byte keeps its three low bits (values 0 to 7) within the cell's
// word, so that such a cell takes eight bytes.
template <>
struct GridCell<uint8_t> {
    uint32_t offset;
    uint32_t column : 8;
    uint32_t length : 20;
    uint32_t separators : 1;
    uint32_t tag : 3;
};

template <typename Tag>
class TextGrid {
public:
    // The longest Windows-1252 text kept whole; a longer one is cut there. A
    // record holds at most 65,535 bytes, so no text from a workbook is cut.
    static constexpr std::size_t kLongestText1252 = 0x55555;

    // A later cell at the same place replaces an earlier one; an empty text
    // with the empty tag clears its place. Rows from 1, columns 1 to 256;
    // others are ignored.
    void set(uint32_t row, uint32_t column, std::string_view text1252, Tag tag = Tag());
    // The same for a NUL-terminated text in a block of blockBytes bytes (0
    // when not known): its length is found in the scan that converts it.
    void setTerminated(uint32_t row, uint32_t column, const char *text1252, std::size_t blockBytes,
                       Tag tag = Tag());

    bool empty() const;
    std::size_t cellCount() const;
    // The UTF-8 bytes held for the texts, replaced ones not yet dropped too.
    std::size_t textBytes() const;

    // Where a cell's UTF-8 text lies in its row's text. Three bytes of UTF-8
    // at most for each byte of kLongestText1252 fit the length.
    using Cell = GridCell<Tag>;
    // A row's texts one after another and its cells in column order. Cells
    // mostly arrive in that order, so a row grows at its end; a replaced or
    // cleared text leaves its bytes behind until they outweigh the rest.
    struct Row {
        RowText text;
        std::vector<Cell> cells;
        std::string_view textOf(const Cell &cell) const {
            return std::string_view(text.data() + cell.offset, cell.length);
        }
    };

    // Cells that come column after column (each column's cells in ascending
    // rows, the columns in ascending order, as the spreadsheet writes its
    // files) are then logged as they come, their texts one after another,
    // rather than placed in rows that each grow as every column passes; the
    // rows are merged from the columns as they are visited. The first cell
    // out of that order moves the log into rows. For a grid about to be
    // filled; a grid that does not ask keeps its rows from the first cell.
    void logColumnOrder() { logging_ = cellCount() == 0; }
    // Whether the cells are held in the log (see logColumnOrder).
    bool logged() const { return logging_; }
    // Moves the log into rows, so that the rows forEachRow hands on stay
    // where they are until the grid changes.
    void settle();

    // Calls visit(rowNumber, row) for every row that holds a cell, in the
    // order of the rows; stops early when visit returns false, and returns
    // whether it went through. The row lasts until the grid changes, or, while
    // the cells are logged, until visit returns.
    template <typename Visit>
    bool forEachRow(Visit &&visit) const {
        if (logging_) return forEachLoggedRow<true>(visit);
        if (inOrder_) {
            for (std::size_t i = 0; i < rows_.size(); ++i)
                if (!rows_[i].cells.empty() && !visit(numbers_[i], rows_[i])) return false;
            return true;
        }
        std::vector<uint32_t> order(rows_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
        std::sort(order.begin(), order.end(),
                  [&](uint32_t a, uint32_t b) { return numbers_[a] < numbers_[b]; });
        for (uint32_t i : order)
            if (!rows_[i].cells.empty() && !visit(numbers_[i], rows_[i])) return false;
        return true;
    }
    // The same with rows whose cells are in place but whose texts may not be
    // there (textOf must not be called), for a look at where cells are.
    template <typename Visit>
    bool forEachRowOfPlaces(Visit &&visit) const {
        if (logging_) return forEachLoggedRow<false>(visit);
        return forEachRow(visit);
    }
    // The last row and the last column (1-based) that hold a cell; 0 for none.
    uint32_t lastRow() const;
    uint32_t lastColumn() const;

protected:
    // The CSV delimiter that the scans of set and setTerminated look for.
    char delimiter_ = ',';

    // A text already in UTF-8, quoted in CSV when `separators`.
    void placeUtf8(uint32_t row, uint32_t column, std::string_view utf8, bool separators) {
        place(row, column, utf8, TextScan{false, separators, false}, Tag());
    }

private:
    // A cell of the log, its text in a piece of logText_.
    struct LoggedCell {
        uint32_t row;
        Cell cell;  // offset: in its piece
    };
    // Where a column's cells start in log_.
    struct LoggedColumn {
        uint32_t column0;
        std::size_t first;
    };
    // The longest piece of logText_ but for a longer text: the log's texts
    // waste at most this much room.
    static constexpr std::size_t kLogPieceBytes = std::size_t{1} << 16;
    static constexpr std::size_t kFirstLogPieceBytes = std::size_t{1} << 12;

    template <bool Texts, typename Visit>
    bool forEachLoggedRow(Visit &&visit) const;
    // Logs the cell when it comes after the last one logged in column order;
    // else returns false.
    bool log(uint32_t row, uint32_t column0, std::string_view text1252, const TextScan &scan,
             Tag tag);

    static void compactIfWasteful(Row &row);
    void place(uint32_t row, uint32_t column, std::string_view text1252, const TextScan &scan,
               Tag tag);
    // The row, made when `make`; null when there is none.
    Row *findRow(uint32_t row, bool make);

    // Rows in the order they were made, and their numbers.
    std::vector<Row> rows_;
    std::vector<uint32_t> numbers_;
    bool inOrder_ = true;  // rows_ were made in the order of their numbers
    // 1 + the index in rows_ of each row below kTableRows; beyond, by map.
    static constexpr uint32_t kTableRows = 1 << 17;
    std::vector<uint32_t> slots_;
    std::unordered_map<uint32_t, uint32_t> farSlots_;
    uint32_t recentRow_ = 0;  // the row found or made last; 0 for none
    uint32_t recentSlot_ = 0;

    // The log of cells in column order (see logColumnOrder), the texts in
    // pieces that are filled and never grown, and where each piece's first
    // cell is in log_.
    bool logging_ = false;
    std::deque<LoggedCell> log_;
    std::vector<LoggedColumn> logColumns_;
    std::vector<RowText> logText_;
    std::vector<std::size_t> logPieceStarts_;
    uint32_t logLastRow_ = 0;  // of the last cell logged
    uint32_t logHighestRow_ = 0;
};

template <typename Tag>
template <bool Texts, typename Visit>
bool TextGrid<Tag>::forEachLoggedRow(Visit &&visit) const {
    // A cursor in each column, in column order, and the rows merged from
    // them: each row's cells come in column order.
    using Entry = typename std::deque<LoggedCell>::const_iterator;
    struct Cursor {
        Entry at, end;
        std::size_t index;     // at's index in log_
        std::size_t piece;     // the piece of logText_ that holds at's text
        std::size_t pieceEnd;  // the index in log_ where the next piece starts
    };
    std::vector<Cursor> cursors;
    cursors.reserve(logColumns_.size());
    auto pieceEnd = [&](std::size_t piece) {
        return piece + 1 < logPieceStarts_.size() ? logPieceStarts_[piece + 1] : SIZE_MAX;
    };
    uint32_t row = UINT32_MAX;
    for (std::size_t c = 0; c < logColumns_.size(); ++c) {
        const std::size_t first = logColumns_[c].first;
        const std::size_t end = c + 1 < logColumns_.size() ? logColumns_[c + 1].first : log_.size();
        const auto piece = static_cast<std::size_t>(
            std::upper_bound(logPieceStarts_.begin(), logPieceStarts_.end(), first) -
            logPieceStarts_.begin() - 1);
        const Entry at = log_.begin() + static_cast<std::ptrdiff_t>(first);
        cursors.push_back(
            {at, log_.begin() + static_cast<std::ptrdiff_t>(end), first, piece, pieceEnd(piece)});
        row = std::min(row, at->row);
    }
    Row merged;
    while (row != UINT32_MAX) {
        merged.text.clear();
        merged.cells.clear();
        uint32_t next = UINT32_MAX;
        for (std::size_t c = 0; c < cursors.size();) {
            Cursor &cursor = cursors[c];
            if (cursor.at->row != row) {
                next = std::min(next, cursor.at->row);
                ++c;
                continue;
            }
            Cell cell = cursor.at->cell;
            if constexpr (Texts) {
                while (cursor.index >= cursor.pieceEnd) cursor.pieceEnd = pieceEnd(++cursor.piece);
                const char *text = logText_[cursor.piece].data() + cell.offset;
                cell.offset = static_cast<uint32_t>(merged.text.size());
                copyShort(merged.text.extend(cell.length), text, cell.length);
            }
            merged.cells.push_back(cell);
            ++cursor.index;
            if (++cursor.at == cursor.end) {
                // A column that has ended is left out of the rows after.
                cursors.erase(cursors.begin() + static_cast<std::ptrdiff_t>(c));
                continue;
            }
            next = std::min(next, cursor.at->row);
            ++c;
        }
        if (!visit(row, static_cast<const Row &>(merged))) return false;
        row = next;
    }
    return true;
}

}  // namespace wbrconv

#endif
