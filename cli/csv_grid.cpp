#include "cli/csv_grid.h"

namespace wbrcli {

namespace {

constexpr std::size_t kPieceBytes = 1 << 16;

}  // namespace

void CsvGrid::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const char *text = element.cell.displayText;
    set(element.cell.row, element.cell.column, text ? std::string_view(text) : std::string_view());
}

namespace {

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

}  // namespace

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
    std::string piece;
    uint32_t nextRow = 1;
    const bool whole = forEachRow([&](uint32_t row, const Row &line) {
        for (; nextRow < row; ++nextRow) {
            piece.append("\r\n");
            if (piece.size() >= kPieceBytes) {
                if (!sink(piece)) return false;
                piece.clear();
            }
        }
        uint32_t reached = 0;  // the 0-based column the line has come to
        for (const Cell &cell : line.cells) {
            uint32_t column = cell.column;
            if (column - reached == 1)
                piece.push_back(',');
            else
                piece.append(column - reached, ',');
            appendField(piece, line.textOf(cell), cell.separators);
            reached = column;
        }
        piece.append("\r\n");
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
