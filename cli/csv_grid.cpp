#include "cli/csv_grid.h"

#include <cstring>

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

}  // namespace

void CsvGrid::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const char *text = element.cell.displayText;
    set(element.cell.row, element.cell.column, text ? std::string_view(text) : std::string_view());
}

void CsvGrid::add(const SheetElement &element, const hostkit::PayloadArena &arena) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const char *text = element.cell.displayText;
    if (text)
        setTerminated(element.cell.row, element.cell.column, text, arena.lastBlockSize(text));
    else
        set(element.cell.row, element.cell.column, std::string_view());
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
