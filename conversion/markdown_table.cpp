#include "conversion/markdown_table.h"

#include <cstring>
#include <optional>
#include <vector>

#include "conversion/text_encoding.h"

namespace wbrconv {

namespace {

constexpr uint32_t kLastColumn = 256;  // column IV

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

}  // namespace

void appendMarkdownCell1252(std::string &out, std::string_view text1252) {
    for (std::size_t i = 0; i < text1252.size(); ++i) {
        char ch = text1252[i];
        auto byte = static_cast<unsigned char>(ch);
        if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < text1252.size() && text1252[i + 1] == '\n') ++i;
            out.append("<br>");
        } else if (ch == '|' || ch == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (byte < 0x20 || byte == 0x7F) {
            out.push_back(' ');
        } else if (byte < 0x80) {
            out.push_back(ch);
        } else {
            appendUtf8(out, codePointFrom1252(byte));
        }
    }
}

void appendMarkdownHeading1252(std::string &out, std::string_view text1252) {
    // Inline markup, entities, HTML, and "#" that could close the heading.
    static const char kMarkup[] = "\\`*_[]<>#|~&";
    for (char ch : text1252) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) {
            out.push_back(' ');
        } else if (byte < 0x80) {
            if (std::strchr(kMarkup, ch)) out.push_back('\\');
            out.push_back(ch);
        } else {
            appendUtf8(out, codePointFrom1252(byte));
        }
    }
}

void MarkdownTable::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const char *text = element.cell.displayText;
    set(element.cell.row, element.cell.column, text ? std::string_view(text) : std::string_view(),
        decodeAlignment(element.cell.alignFlags).horizontal);
}

void MarkdownTable::set(uint32_t row, uint32_t column, std::string_view text1252,
                        HorizontalAlign align) {
    if (row == 0 || column == 0 || column > kLastColumn) return;
    if (text1252.empty()) {
        auto found = rows_.find(row);
        if (found == rows_.end()) return;
        found->second.erase(column);
        if (found->second.empty()) rows_.erase(found);
        return;
    }
    rows_[row][column] = Cell{std::string(text1252), align};
}

void MarkdownTable::write(std::string &out, std::string_view name1252) const {
    out.append("## ");
    appendMarkdownHeading1252(out, name1252);
    out.append("\n\n");
    if (rows_.empty()) {
        out.append("The sheet is empty.\n\n");
        return;
    }
    uint32_t lastColumn = 0;
    for (const auto &row : rows_) lastColumn = std::max(lastColumn, row.second.rbegin()->first);
    uint32_t lastRow = rows_.rbegin()->first;

    // The alignment each column's texts below the header row agree on.
    std::vector<std::optional<HorizontalAlign>> agreed(lastColumn + 1);
    std::vector<bool> mixed(lastColumn + 1, false);
    for (const auto &[row, cells] : rows_) {
        if (row == 1) continue;
        for (const auto &[column, cell] : cells) {
            if (mixed[column]) continue;
            if (!agreed[column]) {
                agreed[column] = cell.align;
            } else if (*agreed[column] != cell.align) {
                agreed[column].reset();
                mixed[column] = true;
            }
        }
    }

    static const std::map<uint32_t, Cell> kNoCells;
    auto writeRow = [&](uint32_t row) {
        auto found = rows_.find(row);
        const auto &cells = found == rows_.end() ? kNoCells : found->second;
        auto next = cells.begin();
        out.push_back('|');
        for (uint32_t column = 1; column <= lastColumn; ++column) {
            out.push_back(' ');
            if (next != cells.end() && next->first == column) {
                appendMarkdownCell1252(out, next->second.text1252);
                ++next;
            }
            out.append(" |");
        }
        out.push_back('\n');
    };
    writeRow(1);
    out.push_back('|');
    for (uint32_t column = 1; column <= lastColumn; ++column) {
        out.push_back(' ');
        out.append(alignmentCell(agreed[column]));
        out.append(" |");
    }
    out.push_back('\n');
    for (uint32_t row = 2; row <= lastRow; ++row) writeRow(row);
    out.push_back('\n');
}

}  // namespace wbrconv
