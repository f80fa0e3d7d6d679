#include "conversion/fallbacks.h"

#include "conversion/cell_style.h"
#include "conversion/text_encoding.h"

namespace wbrconv {

namespace {

void appendJsonUtf8(std::string &out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : text) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte == '"' || byte == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (byte < 0x20 || byte == 0x7F) {
            out.append("\\u00");
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        } else {
            out.push_back(ch);
        }
    }
    out.push_back('"');
}

void appendCount(std::string &out, uint64_t count, const char *one, const char *many) {
    if (!count) return;
    if (!out.empty()) out += ", ";
    out += std::to_string(count);
    out += count == 1 ? one : many;
}

}  // namespace

const char *fallbackKindName(FallbackKind kind) {
    switch (kind) {
        case FallbackKind::Format: return "format";
        case FallbackKind::SheetName: return "sheet-name";
        case FallbackKind::DateMoved: return "date-moved";
        case FallbackKind::DateAsText: return "date-as-text";
    }
    return "format";
}

FallbackCounts &FallbackCounts::operator+=(const FallbackCounts &other) {
    cells += other.cells;
    sheetNames += other.sheetNames;
    datesMoved += other.datesMoved;
    datesAsText += other.datesAsText;
    return *this;
}

std::string fallbackSummary(const FallbackCounts &counts) {
    std::string out;
    appendCount(out, counts.cells, " cell under the nearest format",
                " cells under the nearest format");
    appendCount(out, counts.sheetNames, " sheet name changed", " sheet names changed");
    appendCount(out, counts.datesMoved, " date moved a day", " dates moved a day");
    appendCount(out, counts.datesAsText, " date as text", " dates as text");
    return out;
}

void FallbackList::cell(FallbackKind kind, uint32_t sheet, std::string_view sheetName, uint32_t row,
                        uint32_t column, std::string_view shown, std::string_view written,
                        const char *reason) {
    switch (kind) {
        case FallbackKind::Format: ++counts_.cells; break;
        case FallbackKind::DateMoved: ++counts_.datesMoved; break;
        case FallbackKind::DateAsText: ++counts_.datesAsText; break;
        case FallbackKind::SheetName: ++counts_.sheetNames; break;
    }
    if (!out_) return;
    line_.clear();
    line_ += "{\"workbook\":";
    appendJsonUtf8(line_, validUtf8(input_));
    line_ += ",\"kind\":\"";
    line_ += fallbackKindName(kind);
    line_ += "\",\"sheetNumber\":" + std::to_string(sheet) + ",\"sheet\":";
    appendJsonUtf8(line_, sheetName);
    line_ += ",\"ref\":\"";
    appendCellReference(line_, column, row);
    line_ += "\",\"shown\":";
    appendJsonUtf8(line_, shown);
    line_ += kind == FallbackKind::Format ? ",\"format\":" : ",\"written\":";
    appendJsonUtf8(line_, written);
    if (reason) {
        line_ += ",\"reason\":";
        appendJsonUtf8(line_, reason);
    }
    line_ += "}\n";
    write(line_);
}

void FallbackList::sheetName(uint32_t sheet, std::string_view from, std::string_view to) {
    ++counts_.sheetNames;
    if (!out_) return;
    line_.clear();
    line_ += "{\"workbook\":";
    appendJsonUtf8(line_, validUtf8(input_));
    line_ += ",\"kind\":\"sheet-name\",\"sheetNumber\":" + std::to_string(sheet) + ",\"sheet\":";
    appendJsonUtf8(line_, from);
    line_ += ",\"written\":";
    appendJsonUtf8(line_, to);
    line_ += "}\n";
    write(line_);
}

void FallbackList::write(std::string &line) {
    if (!error_.empty()) return;
    std::string message;
    if (!out_->write(line, message)) error_ = message.empty() ? "cannot write" : message;
}

}  // namespace wbrconv
