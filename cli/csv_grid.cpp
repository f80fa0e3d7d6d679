#include "cli/csv_grid.h"

#include <cstring>

#include "cli/text_encoding.h"

namespace wbrcli {

namespace {

constexpr std::size_t kPieceBytes = 1 << 16;

// Most texts are a few bytes: fixed-size copies that may overlap cost less
// than a call to memcpy.
inline void copyText(char *out, const char *from, std::size_t count) {
    if (count >= 8 && count <= 16) {
        std::memcpy(out, from, 8);
        std::memcpy(out + count - 8, from + count - 8, 8);
    } else if (count >= 4 && count < 8) {
        std::memcpy(out, from, 4);
        std::memcpy(out + count - 4, from + count - 4, 4);
    } else if (count > 0 && count < 4) {
        out[0] = from[0];
        out[count / 2] = from[count / 2];
        out[count - 1] = from[count - 1];
    } else if (count > 16) {
        std::memcpy(out, from, count);
    }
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

}  // namespace

void CsvGrid::set(uint32_t row, uint32_t column, std::string_view text1252) {
    if (inOrder_) {
        const std::string_view kept = text1252.substr(0, kLongestText1252);
        if (takeInOrder(row, column, kept, textscan::scanText(kept.data(), kept.size()))) return;
    }
    TextGrid::set(row, column, text1252);
}

void CsvGrid::setTerminated(uint32_t row, uint32_t column, const char *text1252,
                            std::size_t blockBytes) {
    if (inOrder_ && blockBytes > 0 && blockBytes - 1 <= kLongestText1252 &&
        text1252[blockBytes - 1] == 0) {
        const TextScan scan = textscan::scanText(text1252, blockBytes - 1);
        if (!scan.zero && takeInOrder(row, column, {text1252, blockBytes - 1}, scan)) return;
    }
    if (!inOrder_) return TextGrid::setTerminated(row, column, text1252, blockBytes);
    set(row, column, std::string_view(text1252));
}

bool CsvGrid::takeInOrder(uint32_t row, uint32_t column, std::string_view text1252,
                          const TextScan &scan) {
    if (row == 0 || column == 0 || column > kLastColumn) return true;  // ignored
    const uint32_t column0 = column - 1;
    const bool after = row > lastRow_ || (row == lastRow_ && column0 > lastColumn0_);
    // Past the last text an empty one has nothing to clear.
    if (after && text1252.empty()) return true;
    if (!after || row - lastRow_ > kLongestGap ||
        csv_.size() + 3 * text1252.size() + kLongestGap * 2 + kLastColumn + 2 >
            kLongestOrderedCsv) {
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
    const std::size_t commas = column0 - reached;
    const std::size_t size = text1252.size();
    // Plain ASCII, or ASCII with a comma or a line break (a number with
    // thousands separators): no quote to double.
    const bool quoted = scan.separators;
    if (!scan.high && (!quoted || !std::memchr(text1252.data(), '"', size))) {
        char *at = csv_.extend(commas + size + (quoted ? 2 : 0));
        for (std::size_t i = 0; i < commas; ++i) *at++ = ',';
        if (quoted) *at++ = '"';
        copyText(at, text1252.data(), size);
        if (quoted) at[size] = '"';
        orderedBytes_ += size;
    } else {
        std::string utf8;
        if (scan.high)
            appendUtf8From1252(utf8, text1252);
        else
            utf8.assign(text1252);
        orderedBytes_ += utf8.size();
        std::string field(commas, ',');
        appendField(field, utf8, scan.separators);
        csv_.append(field);
    }
    lastRow_ = row;
    lastColumn0_ = column0;
    ++orderedCells_;
    return true;
}

void CsvGrid::moveIntoGrid() {
    inOrder_ = false;
    // The CSV made so far, read back field by field: a field is quoted
    // exactly when its text holds a separator, and a quote in it is doubled.
    const std::string_view csv = csv_;
    uint32_t row = 1;
    uint32_t column = 1;
    std::string unquoted;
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
            unquoted.clear();
            for (++at; at < csv.size(); ++at) {
                if (csv[at] == '"') {
                    if (at + 1 < csv.size() && csv[at + 1] == '"') {
                        unquoted.push_back('"');
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                unquoted.push_back(csv[at]);
            }
            placeUtf8(row, column, unquoted, true);
        } else {
            const std::size_t end = csv.find_first_of(",\r", at);
            const std::size_t stop = end == std::string_view::npos ? csv.size() : end;
            placeUtf8(row, column, csv.substr(at, stop - at), false);
            at = stop;
        }
    }
    csv_.release();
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

bool CsvGrid::write(const std::function<bool(std::string_view)> &sink) const {
    if (inOrder_) {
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
                copyText(out, line.text.data() + cell.offset, cell.length);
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

}  // namespace wbrcli
