#include "support/structure_sheet_state.h"

#include <sstream>

namespace structuretest {

namespace {

const char *text(const char *value) { return value ? value : "(null)"; }

}  // namespace

std::string describeSheetState(const SheetContext *s) {
    std::ostringstream out;
    out << "record " << s->recordType << "/" << s->recordLength << " offset " << s->sheetOffset
        << " swap " << s->swapBytes << " phase " << s->elementPhase << "\n";
    out << "rows " << s->rowCount << " columns " << s->columnCount << " fillColumn "
        << s->fillColumn << " defaults " << s->defaultColumnWidth << "/" << s->defaultRowHeight
        << "\n";
    out << "print " << s->printFlag1 << "/" << s->printFlag2 << " inPrint " << s->inPrintSettings
        << " version " << s->fileVersion << " page";
    for (uint32_t v : s->pageValues) out << " " << v;
    out << "\nheader " << text(s->headerText) << " footer " << text(s->footerText)
        << " customFormat " << text(s->customFormat) << "\n";
    out << "format " << int(s->formatCode) << "/" << int(s->formatDecimals) << " attribute "
        << s->attributeIndex << " style '" << s->styleName << "' cellKind " << s->cellKind
        << " picture " << s->pictureSection << " formula " << s->formulaPending << "\n";
    out << "fonts";
    for (const wbr::FontNode *n = s->fonts; n; n = n->next)
        out << " [" << int(n->id) << " " << int(n->size) << " " << int(n->bold) << int(n->italic)
            << int(n->underline) << int(n->strikeout) << " " << n->face << "]";
    out << "\nstyles";
    for (const wbr::NamedStyleNode *n = s->namedStyles; n; n = n->next)
        out << " [" << n->id << " " << n->attributeIndex << " " << text(n->name) << "]";
    out << "\nattributes";
    for (const wbr::AttributeNode *n = s->attributes; n; n = n->next)
        out << " [" << n->id << " " << int(n->formatCode) << " " << int(n->fontId) << " "
            << n->colorA << " " << n->colorB << "]";
    out << "\nformats";
    for (const wbr::FormatNode *n = s->formats; n; n = n->next)
        out << " [" << n->id << " " << text(n->text) << "]";
    out << "\nrows";
    for (const wbr::RowHeightNode *n = s->rowHeights; n; n = n->next)
        out << " [" << n->row << " " << n->height << "]";
    out << "\nwidths";
    for (int c = 0; c < wbr::kColumnLimit; ++c)
        if (s->columnWidths[c] != -1) out << " " << c << ":" << s->columnWidths[c];
    out << "\nfills";
    for (int c = 0; c < wbr::kColumnLimit; ++c)
        if (s->columnFills[c] != -1) out << " " << c << ":" << s->columnFills[c];
    out << "\n";
    return out.str();
}

}  // namespace structuretest
