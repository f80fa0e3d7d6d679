/*
 * Counts what a conversion could not keep and, when an output is given or keeping is on, describes
 * each case as a JSON object. cell() and sheetName() count first, then build the entry's members
 * in body_ and pass them to add(), which puts the workbook's name in front, writes the line and
 * may keep a copy without that name. keptLines() later turns the copies back into full lines. The
 * first error stays in error_ and stops further entries, while the counts go on.
 */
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

// A zero count adds nothing, not even a separator; the comma depends on out already holding text,
// so the first kind that occurs starts the summary.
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

std::string fallbackCountsJson(const FallbackCounts &counts) {
    return "{\"format\":" + std::to_string(counts.cells) +
           ",\"sheet-name\":" + std::to_string(counts.sheetNames) +
           ",\"date-moved\":" + std::to_string(counts.datesMoved) +
           ",\"date-as-text\":" + std::to_string(counts.datesAsText) + "}";
}

std::string cutFallbacksLine(std::string_view input, const FallbackCounts &counts) {
    std::string line = "{\"workbook\":";
    // validUtf8 comes first because appendJsonUtf8 does not check what it copies.
    appendJsonUtf8(line, validUtf8(std::string(input)));
    line += ",\"cut\":true,\"listed\":" + std::to_string(kKeptFallbacks) +
            ",\"counts\":" + fallbackCountsJson(counts) + "}\n";
    return line;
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
    // Leaves after the counting, so the totals also hold entries that are neither written nor
    // kept. With an output the entry is built even when the kept list is full.
    if (!out_ && !(keep_ && kept_.size() < kKeptFallbacks)) return;
    body_.clear();
    body_ += "\"kind\":\"";
    body_ += fallbackKindName(kind);
    body_ += "\",\"sheetNumber\":" + std::to_string(sheet) + ",\"sheet\":";
    appendJsonUtf8(body_, sheetName);
    body_ += ",\"ref\":\"";
    appendCellReference(body_, column, row);
    body_ += "\",\"shown\":";
    appendJsonUtf8(body_, shown);
    // For a Format entry the argument written holds the format, so its member gets another name.
    body_ += kind == FallbackKind::Format ? ",\"format\":" : ",\"written\":";
    appendJsonUtf8(body_, written);
    if (reason) {
        body_ += ",\"reason\":";
        appendJsonUtf8(body_, reason);
    }
    add(body_);
}

void FallbackList::sheetName(uint32_t sheet, std::string_view from, std::string_view to) {
    ++counts_.sheetNames;
    if (!out_ && !(keep_ && kept_.size() < kKeptFallbacks)) return;
    body_.clear();
    body_ += "\"kind\":\"sheet-name\",\"sheetNumber\":" + std::to_string(sheet) + ",\"sheet\":";
    appendJsonUtf8(body_, from);
    body_ += ",\"written\":";
    appendJsonUtf8(body_, to);
    add(body_);
}

void FallbackList::add(const std::string &body) {
    // After one failure nothing more is written or kept, so the output gets no later lines behind
    // a lost one.
    if (!error_.empty()) return;
    line_.clear();
    line_ += "{\"workbook\":";
    appendJsonUtf8(line_, validUtf8(input_));
    line_ += ',';
    line_ += body;
    line_ += "}\n";
    std::string message;
    if (out_ && !out_->write(line_, message)) {
        // failed() tests whether error_ is empty, so a failure without a message needs some text
        // of its own.
        error_ = message.empty() ? "cannot write" : message;
        return;
    }
    // A full list returns before the budget is charged for a line that is not kept.
    if (!keep_ || kept_.size() >= kKeptFallbacks) return;
    // A list written to out_ was counted there already.
    if (!out_ && keptBudget_ && !keptBudget_->take(line_.size(), message)) {
        error_ = "cannot keep the fallback list: " + message;
        return;
    }
    // The braces make each kept entry a complete JSON object on its own, as kept() hands it out.
    kept_.push_back("{" + body + "}");
}

std::string FallbackList::keptLines() const {
    std::string lines;
    std::string head = "{\"workbook\":";
    appendJsonUtf8(head, validUtf8(input_));
    head += ',';
    for (const std::string &entry : kept_) {
        lines += head;
        // Starts at index 1 to skip the entry's own opening brace, as head has opened the object
        // already: {"workbook":"a.xls", is followed by "kind":"format" and the rest, up to the
        // entry's closing brace.
        lines.append(entry, 1, std::string::npos);
        lines += '\n';
    }
    if (cut()) lines += cutFallbacksLine(input_, counts_);
    return lines;
}

}  // namespace wbrconv
