/*
 * Compares a full run with a run that had one failed allocation and stops at the first difference
 * that is not allowed. Both entry points check the sheet list before any sheet. A payload failure
 * pairs sheets and elements by position and compares their describe lines; a pool failure finds
 * the counterpart of an opened sheet by offset and origin, sorts the elements by kind and applies
 * a separate tolerance to each kind. The helpers pass an empty string up as agreement.
 */
#include "support/hostile_compare.h"

#include <cstring>

namespace hostile {

namespace {

bool isKind(const ElementCopy &copy, SheetElementKind kind) {
    return copy.element.kind == static_cast<uint32_t>(kind);
}

// The cell's fields that no allocation decides.
std::string cellLook(const ElementCopy &copy) {
    const CellPayload &c = copy.element.cell;
    std::string out =
        std::to_string(c.column) + "," + std::to_string(c.row) +
        " align=" + std::to_string(c.alignFlags) + " fill=" + std::to_string(c.fillColor) +
        " text=" + std::to_string(c.textColor) + " borders=" + std::to_string(c.hasBorders);
    // The driver reuses one record for a whole sheet, so the border fields of a cell without
    // borders may be leftovers and stay out of the comparison. The font is treated the same way.
    if (c.hasBorders)
        for (const ElementBorder &border : c.borders)
            out += " " + std::to_string(border.style) + "/" + std::to_string(border.color);
    out += " font=" + std::to_string(c.hasFont);
    if (c.hasFont)
        out += ":" + std::string(c.font.face, strnlen(c.font.face, sizeof c.font.face)) + "/" +
               std::to_string(c.font.size) + "/" + std::to_string(c.font.bold) +
               std::to_string(c.font.italic) + std::to_string(c.font.underline) +
               std::to_string(c.font.strikeout);
    return out;
}

// The same offset can occur both as a listed sheet and as an extra one, so both parts make the
// key; of duplicates the first is returned. The pointer leads into run.sheets.
const SheetRun *sheetAt(const RunResult &run, uint32_t offset, bool listed) {
    for (const SheetRun &sheet : run.sheets)
        if (sheet.offset == offset && sheet.listed == listed) return &sheet;
    return nullptr;
}

std::string where(const SheetRun &sheet, std::size_t index) {
    return "sheet at " + std::to_string(sheet.offset) + ", element " + std::to_string(index) + ": ";
}

std::string sheetListDifference(const RunResult &full, const RunResult &failed) {
    if (failed.sheetOffsets.size() > full.sheetOffsets.size())
        return "more sheets listed than without the failure";
    // The size check above keeps the index inside the full list. With full sheets X, Y, Z a failed
    // list of X, Y passes and X, Z does not; an empty list counts as a prefix.
    bool prefix = true;
    for (std::size_t i = 0; i < failed.sheetOffsets.size(); ++i)
        prefix = prefix && failed.sheetOffsets[i] == full.sheetOffsets[i] &&
                 failed.sheetNames[i] == full.sheetNames[i];
    // The list's first growth failed: the single fallback entry stands in.
    bool fallback = failed.sheetNames.size() == 1 && failed.sheetNames[0] == "A";
    if (!prefix && !fallback) return "sheet list is neither a prefix of the full one nor \"A\"";
    return "";
}

// One failed pool allocation inside a sheet that still opened.
std::string sheetDifference(const SheetRun &full, const SheetRun &failed) {
    // Sheet info and column runs are made without memory: always the same.
    std::vector<std::string> fullSettings, failedSettings;
    // These point into the elements of the two runs, which must not change during the comparison.
    std::vector<const ElementCopy *> fullRows, failedRows, fullCells, failedCells;
    auto sort = [](const SheetRun &sheet, std::vector<std::string> &settings,
                   std::vector<const ElementCopy *> &rows,
                   std::vector<const ElementCopy *> &cells) {
        for (const ElementCopy &copy : sheet.elements) {
            if (isKind(copy, SheetElementKind::SheetInfo) ||
                isKind(copy, SheetElementKind::ColumnWidthRun))
                settings.push_back(describe(copy));
            if (isKind(copy, SheetElementKind::RowHeight)) rows.push_back(&copy);
            if (isKind(copy, SheetElementKind::Cell)) cells.push_back(&copy);
        }
    };
    sort(full, fullSettings, fullRows, fullCells);
    sort(failed, failedSettings, failedRows, failedCells);
    if (fullSettings != failedSettings) return "sheet settings or column runs differ";
    // Rows match by their first index alone: a missing row passes, a row the full run did not have
    // is reported, and heights are not compared.
    for (const ElementCopy *row : failedRows) {
        bool known = false;
        for (const ElementCopy *other : fullRows)
            known = known || other->element.range.rangeFirst == row->element.range.rangeFirst;
        if (!known) return "row " + std::to_string(row->element.range.rangeFirst) + " appeared";
    }
    // The lookup above lets a known row pass twice; the count catches repeats once they outnumber
    // the full run's rows.
    if (failedRows.size() > fullRows.size()) return "more rows than without the failure";
    // If a sheet gives several elements of one kind, the last one is compared.
    for (SheetElementKind kind : {SheetElementKind::HeaderText, SheetElementKind::FooterText}) {
        const ElementCopy *a = nullptr, *b = nullptr;
        for (const ElementCopy &copy : full.elements)
            if (isKind(copy, kind)) a = &copy;
        for (const ElementCopy &copy : failed.elements)
            if (isKind(copy, kind)) b = &copy;
        if (b && !a) return "a header or footer appeared";
        // A missing element or a null text in the failed run is allowed, but a text that is there
        // must match the full run's.
        if (a && b && b->hasText && describe(*a) != describe(*b))
            return "header or footer text changed: " + describe(*b);
    }
    // Cells are paired by position below, so the counts must agree first.
    if (fullCells.size() != failedCells.size())
        return std::to_string(failedCells.size()) + " cells instead of " +
               std::to_string(fullCells.size());
    // cellLook leaves out the display text, which may differ here; describe, which includes it,
    // serves only the message.
    for (std::size_t i = 0; i < fullCells.size(); ++i)
        if (cellLook(*fullCells[i]) != cellLook(*failedCells[i]))
            return "cell " + std::to_string(i) + " changed: " + describe(*failedCells[i]) +
                   " instead of " + describe(*fullCells[i]);
    return "";
}

}  // namespace

std::string payloadFailureDifference(const RunResult &full, const RunResult &failed) {
    if (failed.sheetOffsets != full.sheetOffsets || failed.sheetNames != full.sheetNames)
        return "sheet list changed";
    // Equal counts here and for the elements below let one index serve both runs.
    if (failed.sheets.size() != full.sheets.size()) return "different sheets read";
    int lostTexts = 0;
    for (std::size_t s = 0; s < full.sheets.size(); ++s) {
        const SheetRun &a = full.sheets[s];
        const SheetRun &b = failed.sheets[s];
        if (a.opened != b.opened || a.elements.size() != b.elements.size())
            return "sheet at " + std::to_string(a.offset) + " read differently";
        for (std::size_t i = 0; i < a.elements.size(); ++i) {
            if (describe(a.elements[i]) == describe(b.elements[i])) continue;
            // The expected outcome is the full element with its text taken away: a line starting
            // with cell 2,5 "12" must have become cell 2,5 (null), with everything after it
            // unchanged.
            ElementCopy withoutText = a.elements[i];
            withoutText.hasText = false;
            withoutText.text.clear();
            if (!isKind(a.elements[i], SheetElementKind::Cell) ||
                describe(withoutText) != describe(b.elements[i]))
                return where(b, i) + describe(b.elements[i]) + " instead of " +
                       describe(a.elements[i]);
            ++lostTexts;
        }
    }
    // Zero is reported too, since the failed allocation must have cost one cell its text.
    return lostTexts == 1 ? "" : std::to_string(lostTexts) + " cells lost their text";
}

std::string poolFailureDifference(const RunResult &full, const RunResult &failed) {
    // Without a reader or a sheet list there is nothing left to compare, and both are accepted
    // outcomes.
    if (!failed.created || failed.enumerated == 0) return "";
    if (full.enumerated == 0) return "the sheet list succeeded only with the failure";
    std::string list = sheetListDifference(full, failed);
    if (!list.empty()) return list;
    for (const SheetRun &sheet : failed.sheets) {
        // A sheet that the failure kept from opening is accepted.
        if (!sheet.opened) continue;
        const SheetRun *reference = sheetAt(full, sheet.offset, sheet.listed);
        if (!reference) continue;  // the fallback entry of a list cut short
        if (!reference->opened) return "a sheet opened only with the failure";
        std::string difference = sheetDifference(*reference, sheet);
        if (!difference.empty()) return difference;
    }
    return "";
}

}  // namespace hostile
