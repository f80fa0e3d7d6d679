#include "conversion/text_grid.h"

#include <cstring>
#include <new>

#include "conversion/text_encoding.h"

namespace wbrconv {

namespace {

constexpr uint32_t kLastColumn = 256;  // column IV
// Bytes of replaced texts a row may hold beyond its live ones, so that small
// rows are not packed again for every replacement.
constexpr std::size_t kToleratedWaste = 256;

// Appends the UTF-8 form of a Windows-1252 text that scanText has looked at,
// most often plain ASCII and then in one piece.
void appendScanned(RowText &out, std::string_view text1252, const TextScan &scan) {
    const char *bytes = text1252.data();
    const std::size_t size = text1252.size();
    if (scan.high) {
        std::string utf8;
        appendUtf8From1252(utf8, text1252);
        out.append(utf8);
    } else if (size <= 16) {
        char *at = out.extend(size);
        if (size >= 8) {
            std::memcpy(at, bytes, 8);
            std::memcpy(at + size - 8, bytes + size - 8, 8);
        } else if (size >= 4) {
            std::memcpy(at, bytes, 4);
            std::memcpy(at + size - 4, bytes + size - 4, 4);
        } else if (size > 0) {
            at[0] = bytes[0];
            at[size / 2] = bytes[size / 2];
            at[size - 1] = bytes[size - 1];
        }
    } else {
        out.append(text1252);
    }
}

}  // namespace

void RowText::grow(std::size_t capacity) {
    if (capacity > UINT32_MAX) throw std::bad_alloc();
    gridmemory::charge(capacity - capacity_);
    auto *grown = static_cast<char *>(std::realloc(data_, capacity));
    if (!grown) {
        gridmemory::refund(capacity - capacity_);
        throw std::bad_alloc();
    }
    data_ = grown;
    capacity_ = static_cast<uint32_t>(capacity);
}

template <typename Tag>
void TextGrid<Tag>::compactIfWasteful(Row &row) {
    std::size_t live = 0;
    for (const Cell &cell : row.cells) live += cell.length;
    if (row.text.size() - live <= live + kToleratedWaste) return;
    RowText packed;
    packed.reserve(live);
    for (Cell &cell : row.cells) {
        auto offset = static_cast<uint32_t>(packed.size());
        packed.append(row.textOf(cell));
        cell.offset = offset;
    }
    row.text.swap(packed);
}

template <typename Tag>
typename TextGrid<Tag>::Row *TextGrid<Tag>::findRow(uint32_t row, bool make) {
    if (recentRow_ == row) return &rows_[recentSlot_];
    uint32_t *slot = nullptr;
    if (row < kTableRows) {
        if (row >= slots_.size()) {
            if (!make) return nullptr;
            // The table grows with the rows that come, up to its whole size.
            slots_.resize(std::min<std::size_t>(kTableRows,
                                                std::max<std::size_t>(row + 1, slots_.size() * 2)));
        }
        slot = &slots_[row];
    } else {
        auto found = farSlots_.find(row);
        if (found != farSlots_.end())
            slot = &found->second;
        else if (make)
            slot = &farSlots_[row];
        else
            return nullptr;
    }
    if (*slot == 0) {
        if (!make) return nullptr;
        // Rows of a sheet are mostly alike: room for what the newest row
        // holds (its text and a quarter) saves growing the new one by
        // doubling when the cells come row after row.
        Row fresh;
        if (!rows_.empty()) {
            const Row &newest = rows_.back();
            fresh.text.reserve(newest.text.size() + newest.text.size() / 4);
            fresh.cells.reserve(newest.cells.size());
        }
        if (!numbers_.empty() && numbers_.back() > row) inOrder_ = false;
        rows_.push_back(std::move(fresh));
        numbers_.push_back(row);
        *slot = static_cast<uint32_t>(rows_.size());
    }
    recentRow_ = row;
    recentSlot_ = *slot - 1;
    return &rows_[recentSlot_];
}

template <typename Tag>
void TextGrid<Tag>::set(uint32_t row, uint32_t column, std::string_view text1252, Tag tag) {
    text1252 = text1252.substr(0, kLongestText1252);
    place(row, column, text1252,
          textscan::scanText(text1252.data(), text1252.size(), delimiter_, delimiter_ == ','), tag);
}

template <typename Tag>
void TextGrid<Tag>::setTerminated(uint32_t row, uint32_t column, const char *text1252,
                                  std::size_t blockBytes, Tag tag) {
    // The text ends at the block's last byte unless the scan finds a zero
    // byte before it: then, as without a block, at the first zero byte.
    if (blockBytes > 0 && blockBytes - 1 <= kLongestText1252 && text1252[blockBytes - 1] == 0) {
        const TextScan scan =
            textscan::scanText(text1252, blockBytes - 1, delimiter_, delimiter_ == ',');
        if (!scan.zero) return place(row, column, {text1252, blockBytes - 1}, scan, tag);
    }
    set(row, column, std::string_view(text1252), tag);
}

template <typename Tag>
bool TextGrid<Tag>::log(uint32_t row, uint32_t column0, std::string_view text1252,
                        const TextScan &scan, Tag tag) {
    const bool after = log_.empty() || column0 > logColumns_.back().column0 ||
                       (column0 == logColumns_.back().column0 && row > logLastRow_);
    if (!after) return false;
    // Past the last cell logged an empty text has nothing to clear.
    if (text1252.empty() && tag == Tag()) return true;
    const std::size_t most = scan.high ? 3 * text1252.size() : text1252.size();
    if (logText_.empty() || logText_.back().capacity() - logText_.back().size() < most) {
        // Pieces from 4 KiB, doubling up to their longest, so that a small
        // sheet takes little of the grids' limit.
        const std::size_t size =
            logText_.empty()
                ? kFirstLogPieceBytes
                : std::min<std::size_t>(kLogPieceBytes, 2 * logText_.back().capacity());
        RowText piece;
        piece.reserve(std::max(size, most));
        logText_.push_back(std::move(piece));
        logPieceStarts_.push_back(log_.size());
    }
    RowText &text = logText_.back();
    if (log_.empty() || column0 != logColumns_.back().column0)
        logColumns_.push_back({column0, log_.size()});
    Cell cell{static_cast<uint32_t>(text.size()), column0, 0, scan.separators, tag};
    appendScanned(text, text1252, scan);
    cell.length = static_cast<uint32_t>(text.size() - cell.offset);
    log_.push_back({row, cell});
    logLastRow_ = row;
    logHighestRow_ = std::max(logHighestRow_, row);
    return true;
}

template <typename Tag>
void TextGrid<Tag>::settle() {
    if (!logging_) return;
    logging_ = false;
    std::deque<LoggedCell> log = std::move(log_);
    std::vector<RowText> text = std::move(logText_);
    const std::vector<std::size_t> starts = std::move(logPieceStarts_);
    log_.clear();
    logText_.clear();
    logPieceStarts_.clear();
    std::vector<LoggedColumn>().swap(logColumns_);
    logLastRow_ = logHighestRow_ = 0;
    // Cell by cell in the log's order, each piece of texts and each block of
    // cells given back once placed.
    std::size_t piece = 0;
    for (std::size_t at = 0; !log.empty(); ++at) {
        while (piece + 1 < starts.size() && starts[piece + 1] <= at) text[piece++].release();
        const LoggedCell logged = log.front();
        log.pop_front();
        place(logged.row, logged.cell.column + 1u,
              std::string_view(text[piece].data() + logged.cell.offset, logged.cell.length),
              TextScan{false, logged.cell.separators != 0, false},
              static_cast<Tag>(logged.cell.tag));
    }
}

template <typename Tag>
void TextGrid<Tag>::place(uint32_t row, uint32_t column, std::string_view text1252,
                          const TextScan &scan, Tag tag) {
    if (row == 0 || column == 0 || column > kLastColumn) return;
    auto column0 = column - 1;
    if (logging_) {
        if (log(row, column0, text1252, scan, tag)) return;
        settle();
    }
    auto byColumn = [](const Cell &cell, uint32_t c) { return cell.column < c; };
    if (text1252.empty() && tag == Tag()) {
        Row *found = findRow(row, false);
        if (!found) return;
        auto &cells = found->cells;
        auto at = std::lower_bound(cells.begin(), cells.end(), column0, byColumn);
        if (at == cells.end() || at->column != column0) return;
        cells.erase(at);
        if (cells.empty())
            found->text.release();
        else
            compactIfWasteful(*found);
        return;
    }
    // Cells mostly come row after row: the row at hand is found here.
    Row &line = recentRow_ == row ? rows_[recentSlot_] : *findRow(row, true);
    // A row stays well below 4 GiB: at most 256 live texts of at most 1 MiB
    // each, and no more waste than live bytes.
    Cell cell{static_cast<uint32_t>(line.text.size()), column0, 0, scan.separators, tag};
    appendScanned(line.text, text1252, scan);
    cell.length = static_cast<uint32_t>(line.text.size() - cell.offset);
    auto &cells = line.cells;
    if (cells.empty() || cells.back().column < column0) {
        cells.push_back(cell);
        return;
    }
    auto at = std::lower_bound(cells.begin(), cells.end(), column0, byColumn);
    if (at != cells.end() && at->column == column0) {
        *at = cell;
        compactIfWasteful(line);
    } else {
        cells.insert(at, cell);
    }
}

template <typename Tag>
bool TextGrid<Tag>::empty() const {
    if (logging_) return log_.empty();
    for (const Row &row : rows_)
        if (!row.cells.empty()) return false;
    return true;
}

template <typename Tag>
std::size_t TextGrid<Tag>::cellCount() const {
    if (logging_) return log_.size();
    std::size_t count = 0;
    for (const Row &row : rows_) count += row.cells.size();
    return count;
}

template <typename Tag>
std::size_t TextGrid<Tag>::textBytes() const {
    std::size_t bytes = 0;
    if (logging_) {
        for (const RowText &piece : logText_) bytes += piece.size();
        return bytes;
    }
    for (const Row &row : rows_) bytes += row.text.size();
    return bytes;
}

template <typename Tag>
uint32_t TextGrid<Tag>::lastRow() const {
    if (logging_) return logHighestRow_;
    uint32_t last = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].cells.empty()) last = std::max(last, numbers_[i]);
    return last;
}

template <typename Tag>
uint32_t TextGrid<Tag>::lastColumn() const {
    if (logging_) return logColumns_.empty() ? 0 : logColumns_.back().column0 + 1;
    uint32_t last = 0;
    for (const Row &row : rows_)
        if (!row.cells.empty())
            last = std::max(last, static_cast<uint32_t>(row.cells.back().column) + 1);
    return last;
}

template class TextGrid<NoTag>;
template class TextGrid<uint32_t>;
template class TextGrid<uint8_t>;

// The CSV grid pays nothing for the tags it does not keep.
static_assert(sizeof(TextGrid<NoTag>::Cell) == 8);
// Nor the Markdown table for its alignments.
static_assert(sizeof(TextGrid<uint8_t>::Cell) == 8);

}  // namespace wbrconv
