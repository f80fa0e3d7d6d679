/*
 * Flattens a sheet context into labelled lines of text, so that a test can compare two states with
 * a string comparison and see the differing field in the failure message. Plain fields come first,
 * then the linked lists in link order, then the two per-column arrays. Since list order is part of
 * the text, two contexts holding the same nodes in a different order compare as different. The
 * context is only read, and it must not be null.
 */
#include "support/structure_sheet_state.h"

#include <sstream>

namespace structuretest {

namespace {

// Streaming a null char pointer is undefined, so null gets a visible marker; this also keeps a
// missing string distinct from an empty one.
const char *text(const char *value) { return value ? value : "(null)"; }

}  // namespace

std::string describeSheetState(const SheetContext *s) {
    std::ostringstream out;
    out << "record " << s->input.recordType << "/" << s->input.recordLength << " offset "
        << s->input.sheetOffset << " swap " << s->input.swapBytes << " phase "
        << static_cast<uint32_t>(s->progress.elementPhase) << "\n";
    out << "rows " << s->layout.rowCount << " columns " << s->layout.columnCount << " fillColumn "
        << s->layout.fillColumn << " defaults " << s->layout.defaultColumnWidth << "/"
        << s->layout.defaultRowHeight << "\n";
    out << "print " << s->page.printFlag1 << "/" << s->page.printFlag2 << " inPrint "
        << s->page.inPrintSettings << " version " << s->page.fileVersion << " page";
    for (uint32_t v : s->page.pageValues) out << " " << v;
    out << "\nheader " << text(s->page.headerText) << " footer " << text(s->page.footerText)
        << " customFormat " << text(s->cell.customFormat) << "\n";
    // The int() casts make byte-sized fields print as numbers; streamed directly, a uint8_t of 65
    // would come out as "A". The quotes keep an empty style name visible.
    out << "format " << int(s->cell.formatCode) << "/" << int(s->cell.formatDecimals)
        << " attribute " << s->cell.attributeIndex << " style '" << s->cell.styleName
        << "' cellKind " << static_cast<uint32_t>(s->cell.cellKind) << " picture "
        << s->cell.pictureSection << " formula " << s->progress.formulaPending << "\n";
    out << "fonts";
    for (const wbr::FontNode *n = s->styles.fonts; n; n = n->next)
        out << " [" << int(n->id) << " " << int(n->size) << " " << int(n->bold) << int(n->italic)
            << int(n->underline) << int(n->strikeout) << " " << n->face << "]";
    out << "\nstyles";
    for (const wbr::NamedStyleNode *n = s->styles.namedStyles; n; n = n->next)
        out << " [" << n->id << " " << n->attributeIndex << " " << text(n->name) << "]";
    out << "\nattributes";
    for (const wbr::AttributeNode *n = s->styles.attributes; n; n = n->next)
        out << " [" << n->id << " " << int(n->formatCode) << " " << int(n->fontId) << " "
            << n->colorA << " " << n->colorB << "]";
    out << "\nformats";
    for (const wbr::FormatNode *n = s->styles.formats; n; n = n->next)
        out << " [" << n->id << " " << text(n->text) << "]";
    out << "\nrows";
    for (const wbr::RowHeightNode *n = s->layout.rowHeights; n; n = n->next)
        out << " [" << n->row << " " << n->height << "]";
    out << "\nwidths";
    // Entries of -1 are left out, so only columns with a value appear: a width of 12 in column 3
    // alone gives " 3:12".
    for (int c = 0; c < wbr::kColumnLimit; ++c)
        if (s->layout.columnWidths[c] != -1) out << " " << c << ":" << s->layout.columnWidths[c];
    out << "\nfills";
    for (int c = 0; c < wbr::kColumnLimit; ++c)
        if (s->layout.columnFills[c] != -1) out << " " << c << ":" << s->layout.columnFills[c];
    out << "\n";
    return out.str();
}

}  // namespace structuretest
