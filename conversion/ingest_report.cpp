/*
 * Builds one JSON line for a workbook, member by member, in a string. ingestReportLine identifies
 * the input, hashes it, opens it and reads its sheets, going on to the next stage when the one
 * before succeeded; a SheetSummary gathers what the elements of one sheet tell and then writes it.
 * A failed stage leaves the results after it null or empty, and the line is still closed as a
 * complete object. failedReportLine writes the same top-level members in the same order without
 * opening the workbook, so the two must change together.
 */
#include "conversion/ingest_report.h"

#include <algorithm>
#include <cstdint>

#include "conversion/cell_style.h"
#include "conversion/cell_values.h"
#include "conversion/identify.h"
#include "conversion/json_lines.h"
#include "conversion/sha256.h"
#include "conversion/standard_input.h"
#include "conversion/text_encoding.h"

namespace wbrconv {

namespace {

void appendStringList(std::string &out, const std::vector<std::string> &texts) {
    out.push_back('[');
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out.push_back(',');
        appendJsonUtf8(out, texts[i]);
    }
    out.push_back(']');
}

// Both ends belong to the run: row 5 alone is {5, 5}.
struct Run {
    uint32_t first, last;
};

// Runs that touch or overlap are joined: a hidden row comes as one element
// per row.
void appendRuns(std::string &out, std::vector<Run> runs) {
    // The join below looks at the last joined run alone, so the runs must come by rising start.
    // {5,5}, {1,2}, {3,3} sort to {1,2}, {3,3}, {5,5}; 3 touches 2 and gives {1,3}, while 5 is
    // past 4 and starts a run of its own.
    std::sort(runs.begin(), runs.end(), [](Run a, Run b) { return a.first < b.first; });
    std::vector<Run> joined;
    for (Run run : runs) {
        // The larger end is kept, since a run may lie inside the one before: after {1,9}, a run
        // {2,3} leaves the end at 9.
        if (!joined.empty() && run.first <= joined.back().last + 1)
            joined.back().last = std::max(joined.back().last, run.last);
        else
            joined.push_back(run);
    }
    out.push_back('[');
    for (std::size_t i = 0; i < joined.size(); ++i) {
        if (i) out.push_back(',');
        out += "{\"first\":" + std::to_string(joined[i].first) +
               ",\"last\":" + std::to_string(joined[i].last) + "}";
    }
    out.push_back(']');
}

// The order here is both the index into SheetSummary::byType and the order of the counts in the
// report. A value type that is not listed makes a sheet's typed counts null as soon as one cell
// has it.
constexpr wbr::ValueType kValueTypes[] = {
    wbr::ValueType::Number, wbr::ValueType::Date,  wbr::ValueType::Time,  wbr::ValueType::DateTime,
    wbr::ValueType::Text,   wbr::ValueType::Blank, wbr::ValueType::Error,
};
constexpr std::size_t kValueTypeCount = sizeof kValueTypes / sizeof kValueTypes[0];

std::size_t valueTypeIndex(wbr::ValueType type) {
    for (std::size_t i = 0; i < kValueTypeCount; ++i)
        if (kValueTypes[i] == type) return i;
    // One past the last index: not a listed type.
    return kValueTypeCount;
}

// What one sheet's elements tell.
struct SheetSummary {
    uint64_t cells = 0;
    uint64_t byType[kValueTypeCount] = {};
    bool typed = true;  // the reader gives values, and every cell came with its own
    // The minima start at the top and the maxima at zero, so the first cell sets all four. Without
    // a cell they mean nothing, and append() asks for the cell count before it uses them.
    uint32_t firstRow = UINT32_MAX, lastRow = 0, firstColumn = UINT32_MAX, lastColumn = 0;
    std::vector<Run> hiddenRows, hiddenColumns;
    bool hasHeader = false, hasFooter = false;
    std::string header, footer;  // Windows-1252

    // value: the cell's, when the element is a cell and the reader gives it.
    void take(const SheetElement &element, const wbr::CellValue *value) {
        switch (static_cast<SheetElementKind>(element.kind)) {
            case SheetElementKind::Cell: {
                const CellPayload &cell = element.cell;
                ++cells;
                // A cell without a value gets the same index as one of an unlisted type. Either
                // clears typed for the whole sheet, and no later cell sets it again, because
                // counts that leave out some cells would not add up to the total.
                const std::size_t type = value ? valueTypeIndex(value->type) : kValueTypeCount;
                if (type < kValueTypeCount)
                    ++byType[type];
                else
                    typed = false;
                firstRow = std::min(firstRow, cell.row);
                lastRow = std::max(lastRow, cell.row);
                firstColumn = std::min(firstColumn, cell.column);
                lastColumn = std::max(lastColumn, cell.column);
                break;
            }
            case SheetElementKind::RowHeight:
                // A size of zero is what marks rows as hidden; other heights are not reported.
                // Column widths below follow the same rule.
                if (element.range.rangeSize == 0)
                    hiddenRows.push_back({element.range.rangeFirst, element.range.rangeLast});
                break;
            case SheetElementKind::ColumnWidthRun:
                if (element.range.rangeSize == 0)
                    hiddenColumns.push_back({element.range.rangeFirst, element.range.rangeLast});
                break;
            case SheetElementKind::HeaderText:
                // A null text means no header and is reported as null, while an empty text is
                // reported as "". The text is copied, as it is written after the sheet has been
                // read, and a later header element replaces an earlier one.
                hasHeader = element.page.text != nullptr;
                header = hasHeader ? element.page.text : "";
                break;
            case SheetElementKind::FooterText:
                hasFooter = element.page.text != nullptr;
                footer = hasFooter ? element.page.text : "";
                break;
            default: break;
        }
    }

    // Begins with a comma and leaves the object open: the caller has written the brace and "name"
    // before it and closes the object after it.
    void append(std::string &out) const {
        out += ",\"usedRange\":";
        if (cells == 0) {
            out += "null";
        } else {
            out.push_back('"');
            // The smallest rectangle around the cells, so a single cell in B2 gives "B2:B2".
            appendCellReference(out, firstColumn, firstRow);
            out.push_back(':');
            appendCellReference(out, lastColumn, lastRow);
            out.push_back('"');
        }
        out += ",\"cells\":{\"total\":" + std::to_string(cells);
        // A type that no cell has is still written, as 0; null is kept for counts that are not
        // known.
        for (std::size_t i = 0; i < kValueTypeCount; ++i) {
            out += ",\"";
            out += valueTypeName(kValueTypes[i]);
            out += "\":";
            out += typed ? std::to_string(byType[i]) : "null";
        }
        out += "}";
        out += ",\"hiddenRows\":";
        appendRuns(out, hiddenRows);
        out += ",\"hiddenColumns\":";
        appendRuns(out, hiddenColumns);
        out += ",\"header\":";
        if (hasHeader)
            appendJsonString1252(out, header);
        else
            out += "null";
        out += ",\"footer\":";
        if (hasFooter)
            appendJsonString1252(out, footer);
        else
            out += "null";
    }
};

void appendConversions(std::string &out, const std::vector<ReportConversion> &conversions) {
    out += ",\"conversions\":[";
    for (std::size_t i = 0; i < conversions.size(); ++i) {
        const ReportConversion &conversion = conversions[i];
        if (i) out.push_back(',');
        out += "{\"format\":";
        appendJsonUtf8(out, conversion.format);
        out += ",\"outputs\":";
        appendStringList(out, conversion.outputs);
        out += ",\"fallbacks\":[";
        for (std::size_t k = 0; k < conversion.fallbacks.size(); ++k) {
            if (k) out.push_back(',');
            out += conversion.fallbacks[k];  // JSON objects already
        }
        out += "],\"fallbackCounts\":" + fallbackCountsJson(conversion.fallbackCounts);
        out += ",\"fallbacksCut\":";
        out += conversion.fallbacksCut ? "true" : "false";
        out += ",\"error\":";
        if (conversion.error.empty())
            out += "null";
        else
            appendJsonUtf8(out, conversion.error);
        out += "}";
    }
    out += "]";
}

// The digest and size of the input: a file's, or standard input's bytes.
bool inputSha256(const std::string &path, std::string &hex, uint64_t &size, std::string &error) {
    // A file is hashed from its path. Standard input is hashed from the pieces held for it, one
    // after another, which gives the digest of the joined bytes; size is an out parameter that
    // adds up, so it is cleared first.
    if (!isStandardInput(path)) return fileSha256(path, hex, size, error);
    std::shared_ptr<const hostkit::BytePieces> bytes = standardInputBytes(error);
    if (!bytes) return false;
    Sha256 hash;
    size = 0;
    for (const std::vector<uint8_t> &piece : *bytes) {
        hash.update(piece.data(), piece.size());
        size += piece.size();
    }
    hex = hash.finishHex();
    return true;
}

}  // namespace

ReportConversion reportConversion(const std::string &format, const std::string &target,
                                  const ConversionResult &result) {
    ReportConversion conversion;
    conversion.format = format;
    conversion.fallbacks = result.fallbackEntries;
    conversion.fallbackCounts = result.fallbacks;
    conversion.fallbacksCut = result.fallbacksCut;
    // An output is listed on success alone, whereas the fallbacks above are passed on either way.
    // An empty message is replaced by "failed", because appendConversions writes an empty error as
    // null, which reads as success.
    if (result.ok)
        conversion.outputs.push_back(target);
    else
        conversion.error = result.message.empty() ? "failed" : result.message;
    return conversion;
}

std::string failedReportLine(const ReportInput &input, const std::string &error) {
    std::string out = "{\"file\":";
    appendJsonUtf8(out, input.path);
    out += ",\"tool\":{\"name\":\"wbr\",\"version\":";
    appendJsonUtf8(out, input.toolVersion);
    out += "},\"identification\":null,\"sha256\":null,\"size\":null,\"sheets\":[]";
    out += ",\"warnings\":[]";
    appendConversions(out, input.conversions);
    out += ",\"error\":";
    appendJsonUtf8(out, error);
    out += "}";
    return out;
}

// The members are written in their final order as the stages run, so a stage may not append to out
// before the members ahead of it are in.
std::string ingestReportLine(WorkbookAccess &access, const ReportInput &input, bool &ok) {
    ok = true;
    std::string error;
    std::vector<std::string> warnings;
    std::string out = "{\"file\":";
    appendJsonUtf8(out, input.path);
    out += ",\"tool\":{\"name\":\"wbr\",\"version\":";
    appendJsonUtf8(out, input.toolVersion);
    out += "}";

    std::string identifyError;
    // The identity is written even when identifyError is set; the error itself goes to the end of
    // the line.
    const hostkit::FormatIdentity identity = access.identifyInput(input.path, &identifyError);
    out += ",\"identification\":" + identityJson(identity);

    std::string digest;
    uint64_t size = 0;
    std::string hashError;
    // The input is not hashed when it could not be identified. hashError is then empty, which does
    // no harm because identifyError is looked at first below.
    const bool hashed = identifyError.empty() && inputSha256(input.path, digest, size, hashError);
    out += ",\"sha256\":";
    out += hashed ? "\"" + digest + "\"" : "null";
    out += ",\"size\":";
    out += hashed ? std::to_string(size) : "null";

    out += ",\"sheets\":[";
    if (!identifyError.empty()) {
        error = identifyError;
    } else if (!hashed) {
        error = hashError;
    } else {
        hostkit::WorkbookError failure = hostkit::WorkbookError::None;
        std::unique_ptr<hostkit::Workbook> workbook = access.openInput(input.path, error, &failure);
        if (workbook) {
            if (!workbook->warning().empty()) warnings.push_back(workbook->warning());
            const auto &sheets = workbook->sheets();
            for (std::size_t i = 0; i < sheets.size(); ++i) {
                SheetSummary summary;
                // Starts as false for a reader without values, so that even a sheet with no cells
                // reports null counts there and not zeros.
                summary.typed = workbook->hasValues();
                std::string message;
                wbr::CellValue value;
                hostkit::Workbook &book = *workbook;
                if (!readSheet(
                        book, i,
                        [&](const SheetElement &element) {
                            const bool cell =
                                element.kind == static_cast<uint32_t>(SheetElementKind::Cell);
                            // The value is asked for while its cell is the current element, and
                            // for cells alone. One CellValue serves the whole sheet, since take()
                            // reads its type at once and keeps no pointer to it.
                            summary.take(element,
                                         cell && book.cellValue(&value) ? &value : nullptr);
                            return true;
                        },
                        message)) {
                    // A sheet that cannot be read to its end does not stop the report: what was
                    // counted so far is still written, the next sheets follow, and the reason goes
                    // to the warnings under the 1-based sheet number.
                    warnings.push_back("sheet " + std::to_string(i + 1) + ": " + message);
                    ok = false;
                }
                if (i) out.push_back(',');
                out += "{\"name\":";
                appendJsonString1252(out, sheets[i].name);
                summary.append(out);
                out += "}";
            }
        }
    }
    out += "]";
    out += ",\"warnings\":";
    appendStringList(out, warnings);
    appendConversions(out, input.conversions);
    out += ",\"error\":";
    // Identification, digest and opening share this one error, the first that occurred. A sheet's
    // failure is not in it but has already cleared ok.
    if (error.empty()) {
        out += "null";
    } else {
        ok = false;
        appendJsonUtf8(out, error);
    }
    out += "}";
    return out;
}

}  // namespace wbrconv
