#include "conversion/html_page.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "conversion/cell_style.h"
#include "conversion/text_encoding.h"

namespace wbrconv {

using namespace std::string_view_literals;

namespace {

constexpr uint32_t kDefaultColumnWidth = 964;
constexpr uint32_t kDefaultRowHeight = 244;
constexpr uint32_t kRowHeaderTwips = 600;  // the row-number column
constexpr std::size_t kPieceBytes = 1 << 16;
// A cell's padding, 2px on each side, in twips (3pt).
constexpr uint32_t kPaddingTwips = 60;
// The width of a character as a share of the font size, set generously
// above a proportional face's average, so that a label spills wherever it
// may need to; the bold face is wider.
constexpr uint32_t kCharWidthPercent = 70;
constexpr uint32_t kBoldCharWidthPercent = 77;

const char kBaseStyle[] =
    "body{margin:16px;font-family:Arial,Helvetica,sans-serif;color:#000;background:#fff}\n"
    "nav a{margin-right:1em}\n"
    "section.sheet{margin:0 0 2em}\n"
    "table.grid{border-collapse:collapse;table-layout:fixed}\n"
    "table.grid th{background:#eeeeee;color:#666666;font:normal 8pt Arial,Helvetica,sans-serif;"
    "text-align:center;vertical-align:middle;overflow:hidden;padding:0;border:none}\n"
    "table.grid td{padding:0 2px;overflow:hidden;white-space:pre;vertical-align:bottom;"
    "text-align:left}\n"
    ".page-header,.page-footer{color:#444444;font-size:9pt;white-space:pre-wrap;margin:4px 0}\n"
    "table.grid td.s{overflow:visible}\n"
    "table.grid td div.s{overflow:hidden;white-space:pre}\n";

void appendEscaped(std::string &out, char32_t c) {
    switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        case '\'': out.append("&#39;"); break;
        default:
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
                appendUtf8(out, 0xFFFD);
            else
                appendUtf8(out, c);
    }
}

// Line breaks as the cell shows them: kept in a wrapping cell, a blank in
// one that keeps its text on one line.
std::string cellText1252(std::string_view text, bool wrap) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back(wrap ? '\n' : ' ');
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// A CSS string of a face name; the page's style element must never see "<".
std::string cssFontFamily(std::string_view face1252) {
    std::string out = "\"";
    for (char byte : face1252) {
        char32_t c = codePointFrom1252(static_cast<unsigned char>(byte));
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c < 0x20 || c == 0x7F) {
            char escape[12];
            std::snprintf(escape, sizeof escape, "\\%X ", static_cast<unsigned>(c));
            out.append(escape);
        } else {
            appendUtf8(out, c);
        }
    }
    out.append("\",sans-serif");
    return out;
}

void appendFontDeclarations(std::string &css, const ElementFont &font) {
    std::string_view face = faceOf(font);
    if (!face.empty()) css += "font-family:" + cssFontFamily(face) + ";";
    if (font.size > 0 && font.size < 1000) css += "font-size:" + std::to_string(font.size) + "pt;";
}

std::string borderDeclaration(const ElementBorder &border) {
    std::string color = colorHex(border.color);
    if (color.empty()) color = "currentColor";
    switch (border.style) {
        case 0: return {};
        case 6: return "3px double " + color;
        case 8: return "2px solid " + color;
        default: return "1px solid " + color;
    }
}

uint32_t defaultWidthOf(const std::optional<SheetInfoPayload> &info) {
    return info ? info->defaultColumnWidth : kDefaultColumnWidth;
}

uint32_t defaultHeightOf(const std::optional<SheetInfoPayload> &info) {
    return info ? info->defaultRowHeight : kDefaultRowHeight;
}

// Bytes of UTF-8 that appendEscaped writes as they are, multi-byte
// sequences too.
constexpr auto kKeptHtmlBytes = [] {
    std::array<bool, 256> kept{};
    for (int byte = 0x20; byte < 0x100; ++byte) kept[byte] = byte != 0x7F;
    kept['\t'] = kept['\n'] = true;
    for (unsigned char ch : std::string_view("&<>\"'")) kept[ch] = false;
    return kept;
}();

// Whether a UTF-8 text goes out as it is.
bool isPlainHtmlText(std::string_view utf8) {
    bool plain = true;
    for (char ch : utf8) plain &= kKeptHtmlBytes[static_cast<unsigned char>(ch)];
    return plain;
}

// Eight bytes at a time, the last word ending with the text.
bool holdsLineBreak(std::string_view text) {
    using namespace textscan;
    auto breaks = [](uint64_t word) { return holdsByte(word, '\r') | holdsByte(word, '\n'); };
    const char *bytes = text.data();
    const std::size_t size = text.size();
    if (size < 8) {
        for (char ch : text)
            if (ch == '\r' || ch == '\n') return true;
        return false;
    }
    uint64_t found = 0;
    for (std::size_t at = 0; at + 8 < size; at += 8) found |= breaks(loadWord(bytes + at));
    return (found | breaks(loadWord(bytes + size - 8))) != 0;
}

}  // namespace

void appendHtmlText1252(std::string &out, std::string_view text1252) {
    for (char ch : text1252) appendEscaped(out, codePointFrom1252(static_cast<unsigned char>(ch)));
}

void appendHtmlTextUtf8(std::string &out, std::string_view utf8) {
    // Runs of kept bytes go out whole; most texts are one run.
    std::size_t start = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (kKeptHtmlBytes[byte]) continue;
        out.append(utf8.data() + start, i - start);
        appendEscaped(out, byte);
        start = i + 1;
    }
    out.append(utf8.data() + start, utf8.size() - start);
}

std::string cssPoints(uint32_t twips) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%02u", twips / 20, (twips % 20) * 5);
    std::string points = text;
    while (points.back() == '0') points.pop_back();
    if (points.back() == '.') points.pop_back();
    return points + "pt";
}

std::string cellDeclarations(const CellPayload &cell) {
    std::string css;
    if (cell.hasFont == 1) {
        appendFontDeclarations(css, cell.font);
        if (cell.font.bold) css += "font-weight:bold;";
        if (cell.font.italic) css += "font-style:italic;";
        if (cell.font.underline && cell.font.strikeout)
            css += "text-decoration:underline line-through;";
        else if (cell.font.underline)
            css += "text-decoration:underline;";
        else if (cell.font.strikeout)
            css += "text-decoration:line-through;";
    }
    std::string text = colorHex(cell.textColor);
    if (!text.empty()) css += "color:" + text + ";";
    std::string fill = colorHex(cell.fillColor);
    if (!fill.empty()) css += "background-color:" + fill + ";";
    Alignment align = decodeAlignment(cell.alignFlags);
    switch (align.horizontal) {
        case HorizontalAlign::Center:
        case HorizontalAlign::CenterAcross: css += "text-align:center;"; break;
        case HorizontalAlign::Right: css += "text-align:right;"; break;
        case HorizontalAlign::Left:
        case HorizontalAlign::None: break;
    }
    switch (align.vertical) {
        case VerticalAlign::Top: css += "vertical-align:top;"; break;
        case VerticalAlign::Middle: css += "vertical-align:middle;"; break;
        case VerticalAlign::Bottom:
        case VerticalAlign::None: break;
    }
    if (align.wrap) css += "white-space:pre-wrap;overflow-wrap:break-word;";
    if (cell.hasBorders == 1) {
        for (int i = 0; i < 4; ++i) {
            std::string border = borderDeclaration(cell.borders[i]);
            if (!border.empty())
                css += std::string("border-") + borderSideName(i) + ":" + border + ";";
        }
    }
    return css;
}

HtmlPage::HtmlPage(std::string titleUtf8) : title_(std::move(titleUtf8)) {}

HtmlPage::HtmlPage(std::string titleUtf8, std::vector<std::string> sheetNames1252, Sink sink)
    : title_(std::move(titleUtf8)), sink_(std::move(sink)) {
    for (std::size_t i = 0; i < sheetNames1252.size(); ++i) {
        std::string name;
        if (sheetNames1252[i].empty())
            name = "Sheet " + std::to_string(i + 1);
        else
            appendHtmlText1252(name, sheetNames1252[i]);
        sheetNames_.push_back(std::move(name));
    }
}

namespace {

// Whether Size bytes are equal, compared eight at a time in line.
template <std::size_t Size>
bool sameBytes(const unsigned char *a, const unsigned char *b) {
    uint64_t differ = 0;
    std::size_t at = 0;
    for (; at + 8 <= Size; at += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        differ |= x ^ y;
    }
    for (; at < Size; ++at) differ |= a[at] ^ b[at];
    return differ == 0;
}

}  // namespace

int HtmlPage::classFor(const CellPayload &cell) {
    // A column's cells mostly look alike: the style fields each column met
    // last are kept beside it as they are, and the same bytes are the same
    // look. Else neighbouring cells mostly look alike too: the last look is
    // kept at hand, and a known one is found without making a node of the
    // table.
    const auto *style = reinterpret_cast<const unsigned char *>(&cell) + kStyleStart;
    ColumnLook &near = columnLooks_[cell.column <= 256 ? cell.column : 0];
    if (near.styleClass >= 0 && sameBytes<kStyleBytes>(near.style.data(), style))
        return near.styleClass;
    const CellLookKey key = cellLookKey(cell);
    if (!lastLook_ || !(*lastLook_ == key)) {
        auto known = classOfLook_.find(key);
        if (known == classOfLook_.end()) known = classOfLook_.emplace(key, newClassFor(cell)).first;
        lastLook_ = key;
        lastClass_ = known->second;
    }
    std::memcpy(near.style.data(), style, kStyleBytes);
    near.styleClass = lastClass_;
    return lastClass_;
}

int HtmlPage::newClassFor(const CellPayload &cell) {
    std::string css = cellDeclarations(cell);
    if (css.empty()) return 0;
    auto [found, added] = classes_.emplace(std::move(css), static_cast<int>(classes_.size()) + 1);
    if (added) {
        classCss_.push_back(&found->first);
        classAttributes_.push_back(" class=\"c" + std::to_string(found->second) + "\"");
        Look look;
        Alignment align = decodeAlignment(cell.alignFlags);
        look.horizontal = align.horizontal;
        look.wrap = align.wrap;
        if (cell.hasFont) {
            if (cell.font.size > 0 && cell.font.size < 1000) look.fontPoints = cell.font.size;
            look.bold = cell.font.bold != 0;
        }
        looks_.push_back(look);
    }
    return found->second;
}

void HtmlPage::beginSheet(std::string_view name1252) {
    if (sheet_) renderSheet();
    sheet_.emplace();
    sheet_->name1252 = std::string(name1252);
    sheet_->widths.fill(-1);
    sheet_->cells.logColumnOrder();
}

void HtmlPage::add(const SheetElement &element) {
    if (!sheet_) beginSheet("");
    Sheet &sheet = *sheet_;
    switch (static_cast<SheetElementKind>(element.kind)) {
        case SheetElementKind::SheetInfo: sheet.info = element.info; break;
        case SheetElementKind::ColumnWidthRun: {
            uint32_t last = element.range.rangeLast < 256 ? element.range.rangeLast : 256;
            for (uint32_t column = element.range.rangeFirst; column >= 1 && column <= last;
                 ++column)
                sheet.widths[column] = element.range.rangeSize < 0 ? 0 : element.range.rangeSize;
            break;
        }
        case SheetElementKind::RowHeight:
            // The reader gives a row's latest height first.
            sheet.rowHeights.emplace(element.range.rangeFirst, element.range.rangeSize);
            break;
        case SheetElementKind::HeaderText:
            if (element.page.text) sheet.header1252 = element.page.text;
            break;
        case SheetElementKind::FooterText:
            if (element.page.text) sheet.footer1252 = element.page.text;
            break;
        case SheetElementKind::Cell: {
            const CellPayload &payload = element.cell;
            if (payload.row == 0 || payload.column == 0 || payload.column > 256) break;
            const auto tag = static_cast<uint32_t>(classFor(payload)) + 1;
            if (!payload.displayText) {
                sheet.cells.set(payload.row, payload.column, {}, tag);
                break;
            }
            std::string_view text = payload.displayText;
            if (!holdsLineBreak(text))
                sheet.cells.set(payload.row, payload.column, text, tag);
            else
                sheet.cells.set(payload.row, payload.column,
                                cellText1252(text, decodeAlignment(payload.alignFlags).wrap), tag);
            break;
        }
    }
}

void HtmlPage::write(std::string_view piece) {
    if (failed_) return;
    if (!sink_) {
        body_.append(piece);
        return;
    }
    if (!headWritten_) {
        headWritten_ = true;
        write(head());
    }
    if (!sink_(piece)) failed_ = true;
}

void HtmlPage::flushIfFull() {
    if (pending_.size() < kPieceBytes) return;
    write(pending_);
    pending_.clear();
}

namespace {

// Characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t charactersOf(std::string_view utf8) {
    std::size_t count = 0;
    for (char ch : utf8) count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return count;
}

}  // namespace

uint64_t HtmlPage::twipsOfCharacters(const Layout &layout, const Look &look,
                                     std::size_t characters) {
    const uint32_t points = look.fontPoints ? look.fontPoints : layout.defaultFontPoints;
    return characters * points * 20 * (look.bold ? kBoldCharWidthPercent : kCharWidthPercent) / 100;
}

uint64_t HtmlPage::neededTwips(const Layout &layout, const Look &look, std::string_view utf8) {
    return twipsOfCharacters(layout, look, charactersOf(utf8));
}

uint32_t HtmlPage::spillEnd(const Layout &layout, const TextGrid<uint32_t>::Row &cells) const {
    // Only a row's last text can run past the last column with a cell.
    for (std::size_t i = cells.cells.size(); i-- > 0;) {
        const auto &cell = cells.cells[i];
        if (cell.length == 0) continue;
        const uint32_t column = cell.column + 1u;
        const Look &look = looks_[cell.tag - 1];
        if (layout.widths[column] == 0 || look.wrap ||
            (look.horizontal != HorizontalAlign::Left && look.horizontal != HorizontalAlign::None))
            return column;
        const uint64_t needed = neededTwips(layout, look, cells.textOf(cell));
        uint64_t room =
            layout.widths[column] > kPaddingTwips ? layout.widths[column] - kPaddingTwips : 0;
        uint32_t end = column;
        for (; end < 256 && room < needed; ++end) room += layout.widths[end + 1];
        return end;
    }
    return 0;
}

HtmlPage::Layout HtmlPage::layoutOf(const Sheet &sheet, std::size_t number) const {
    Layout layout;
    layout.id = "sheet-" + std::to_string(number);
    layout.defaultWidth = defaultWidthOf(sheet.info);
    layout.defaultHeight = defaultHeightOf(sheet.info);
    layout.lastColumn = sheet.cells.lastColumn();
    if (sheet.info && sheet.info->defaultFont.size > 0 && sheet.info->defaultFont.size < 1000)
        layout.defaultFontPoints = sheet.info->defaultFont.size;
    for (uint32_t column = 1; column <= 256; ++column) {
        layout.letters[column] = columnLetters(column);
        int64_t width = sheet.widths[column];
        layout.widths[column] = width < 0 ? layout.defaultWidth : static_cast<uint32_t>(width);
    }
    // The grid runs on over empty columns as far as a label runs.
    sheet.cells.forEachRow([&](uint32_t, const TextGrid<uint32_t>::Row &cells) {
        layout.lastColumn = std::max(layout.lastColumn, spillEnd(layout, cells));
        return true;
    });
    return layout;
}

// The row height of the sheet and the classes its cells brought, before the
// sheet itself.
void HtmlPage::writeSheetStyle(const Layout &layout) {
    pending_ +=
        "<style>\n#" + layout.id + " tbody tr{height:" + cssPoints(layout.defaultHeight) + "}\n";
    for (; classesWritten_ < classCss_.size(); ++classesWritten_)
        pending_ += "table.grid td.c" + std::to_string(classesWritten_ + 1) + "{" +
                    *classCss_[classesWritten_] + "}\n";
    pending_ += "</style>\n";
}

void HtmlPage::writeSheetOpening(const Sheet &sheet, const Layout &layout,
                                 const std::string &name) {
    pending_ += "<section class=\"sheet\" id=\"" + layout.id + "\" data-sheet=\"";
    appendHtmlText1252(pending_, sheet.name1252);
    pending_ += "\">\n<h2>" + name + "</h2>\n";
    if (sheet.header1252 && !sheet.header1252->empty()) {
        pending_ += "<div class=\"page-header\">";
        appendHtmlText1252(pending_, *sheet.header1252);
        pending_ += "</div>\n";
    }
}

void HtmlPage::writeTableHead(const Sheet &sheet, const Layout &layout) {
    std::string tableStyle;
    if (sheet.info) {
        appendFontDeclarations(tableStyle, sheet.info->defaultFont);
        std::string fill = colorHex(sheet.info->sheetFill);
        if (!fill.empty()) tableStyle += "background-color:" + fill + ";";
    }
    uint64_t tableTwips = kRowHeaderTwips;
    std::string columns = "<col style=\"width:" + cssPoints(kRowHeaderTwips) + "\">";
    std::string letters = "<tr><th></th>";
    for (uint32_t column = 1; column <= layout.lastColumn; ++column) {
        uint32_t width = layout.widths[column];
        if (width == 0) {
            letters += "<th hidden>" + columnLetters(column) + "</th>";
            continue;
        }
        tableTwips += width;
        columns += "<col style=\"width:" + cssPoints(width) + "\">";
        letters += "<th>" + columnLetters(column) + "</th>";
    }
    tableStyle += "width:" + cssPoints(static_cast<uint32_t>(tableTwips)) + ";";
    pending_ += "<table class=\"grid\" style=\"";
    appendHtmlTextUtf8(pending_, tableStyle);
    pending_ +=
        "\">\n<colgroup>" + columns + "</colgroup>\n<thead>" + letters + "</tr></thead>\n<tbody>\n";
}

namespace {

// The longest piece that Appender::putEscaped writes for one byte ("&quot;").
constexpr std::size_t kLongestEscape = 6;
// The most a cell's tags take but for its spill and text (`<td class="c` ...
// `</td>`, a class number and a reference of ten digits each), a gap
// (`<td colspan="256"></td>`) and a row's own tags but for its height.
constexpr std::size_t kCellBytes = 72;
constexpr std::size_t kGapBytes = 32;
constexpr std::size_t kRowBytes = 40;

}  // namespace

// Writes into a string through a pointer, room made ahead a piece at a time
// (what the string's resize fills is written over), so that a row's many
// small pieces cost a copy each and no check of their own.
class HtmlPage::Appender {
public:
    explicit Appender(std::string &out) : out_(out) { restart(); }
    Appender(const Appender &) = delete;
    Appender &operator=(const Appender &) = delete;
    ~Appender() { commit(); }

    // The string's size, its bytes all written, and after the string was
    // changed, the writes going on at its end.
    void commit() { out_.resize(written()); }
    void restart() { at_ = end_ = out_.data() + out_.size(); }
    std::size_t written() const { return static_cast<std::size_t>(at_ - out_.data()); }

    // Room for `bytes` more; the writes below stay within what was made.
    void reserve(std::size_t bytes) {
        if (static_cast<std::size_t>(end_ - at_) < bytes) grow(bytes);
    }
    void put(char ch) { *at_++ = ch; }
    void put(std::string_view bytes) {
        std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
    }
    // The same for a text mostly of a few bytes, copied without a call.
    [[gnu::always_inline]] void putShort(std::string_view bytes) {
        const std::size_t size = bytes.size();
        const char *from = bytes.data();
        if (size > 16) return put(bytes);
        if (size >= 8) {
            std::memcpy(at_, from, 8);
            std::memcpy(at_ + size - 8, from + size - 8, 8);
        } else if (size >= 4) {
            std::memcpy(at_, from, 4);
            std::memcpy(at_ + size - 4, from + size - 4, 4);
        } else if (size > 0) {
            at_[0] = from[0];
            at_[size / 2] = from[size / 2];
            at_[size - 1] = from[size - 1];
        }
        at_ += size;
    }
    void putNumber(uint32_t number) { at_ = std::to_chars(at_, at_ + 10, number).ptr; }
    // A UTF-8 text as appendHtmlTextUtf8 writes it: at most six bytes for one.
    void putEscaped(std::string_view utf8);

private:
    void grow(std::size_t bytes) {
        const std::size_t used = written();
        // Room for a piece and the row that passes it, filled once a piece.
        out_.resize(used + std::max(bytes, kPieceBytes + kPieceBytes / 8));
        at_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }

    std::string &out_;
    char *at_;
    char *end_;
};

void HtmlPage::Appender::putEscaped(std::string_view utf8) {
    if (isPlainHtmlText(utf8)) return putShort(utf8);
    for (char ch : utf8) {
        const auto byte = static_cast<unsigned char>(ch);
        if (kKeptHtmlBytes[byte]) {
            *at_++ = ch;
            continue;
        }
        switch (byte) {
            case '&': put("&amp;"sv); break;
            case '<': put("&lt;"sv); break;
            case '>': put("&gt;"sv); break;
            case '"': put("&quot;"sv); break;
            case '\'': put("&#39;"sv); break;
            default: put("\xEF\xBF\xBD"sv);  // U+FFFD for a control byte
        }
    }
}

namespace {

// The box of a text that runs over the empty columns beside its cell.
std::string spillOpening(uint32_t widthTwips, uint32_t spillLeftTwips, uint32_t spillRightTwips) {
    const uint32_t total = widthTwips + spillLeftTwips + spillRightTwips;
    std::string opening = "<div class=\"s\" style=\"width:calc(" + cssPoints(total) + " - 4px)";
    if (spillLeftTwips) opening += ";margin-left:-" + cssPoints(spillLeftTwips);
    opening += "\">";
    return opening;
}

}  // namespace

void HtmlPage::writeCell(Appender &out, const Layout &layout, std::string_view rowDigits,
                         const TextGrid<uint32_t>::Row &cells, std::size_t index,
                         uint32_t spillLeftTwips, uint32_t spillRightTwips) {
    const auto &cell = cells.cells[index];
    const uint32_t column = cell.column + 1u;
    const uint32_t styleClass = cell.tag - 1;
    const bool spill = spillLeftTwips || spillRightTwips;
    const std::string_view text = cells.textOf(cell);
    const std::string spillStyle =
        spill ? spillOpening(layout.widths[column], spillLeftTwips, spillRightTwips)
              : std::string();
    // The cell and the gap that may follow it.
    out.reserve(kCellBytes + kGapBytes + spillStyle.size() + kLongestEscape * text.size());
    out.put("<td"sv);
    if (!spill) {
        if (styleClass) out.putShort(classAttributes_[styleClass - 1]);
    } else {
        out.put(" class=\""sv);
        if (styleClass) {
            out.put('c');
            out.putNumber(styleClass);
        }
        if (styleClass && spill) out.put(' ');
        if (spill) out.put('s');
        out.put('"');
    }
    out.put(" data-ref=\""sv);
    out.putShort(layout.letters[column]);
    out.putShort(rowDigits);
    out.put('"');
    if (layout.widths[column] == 0) out.put(" hidden"sv);
    out.put('>');
    out.put(spillStyle);
    out.putEscaped(text);
    if (spill) out.put("</div>"sv);
    out.put("</td>"sv);
}

void HtmlPage::writeRow(Appender &out, const Sheet &sheet, const Layout &layout, uint32_t row,
                        const TextGrid<uint32_t>::Row *cells) {
    const std::size_t count = cells ? cells->cells.size() : 0;
    std::string height;
    auto found = sheet.rowHeights.find(row);
    if (found != sheet.rowHeights.end()) {
        if (found->second <= 0)
            height = " hidden";
        else if (static_cast<uint32_t>(found->second) != layout.defaultHeight)
            height = " style=\"height:" + cssPoints(static_cast<uint32_t>(found->second)) + "\"";
    }
    // Room for the row as its cells mostly need it: a gap before each and
    // one after the last, their fixed pieces and their texts escaped.
    std::size_t bound = kRowBytes + height.size() + (count + 1) * kGapBytes;
    for (std::size_t i = 0; i < count; ++i)
        bound += kCellBytes + kLongestEscape * cells->cells[i].length;
    out.reserve(bound);
    out.put("<tr"sv);
    out.put(height);
    char number[12];
    const std::string_view rowDigits(
        number, std::to_chars(number, number + sizeof number, row).ptr - number);
    out.put("><th>"sv);
    out.putShort(rowDigits);
    out.put("</th>"sv);
    uint32_t gap = 0;  // visible empty columns not yet written
    auto closeGap = [&] {
        if (gap == 1) out.put("<td></td>"sv);
        if (gap > 1) {
            out.put("<td colspan=\""sv);
            out.putNumber(gap);
            out.put("\"></td>"sv);
        }
        gap = 0;
    };
    // Whether the cell at index holds text: a cell without text is empty and
    // may be spilled over.
    auto holdsText = [&](std::size_t i) { return cells->cells[i].length != 0; };
    uint32_t claimed = 0;  // the last column a spill to the right has taken
    std::size_t next = 0;
    for (uint32_t column = 1; column <= layout.lastColumn; ++column) {
        bool hidden = layout.widths[column] == 0;
        bool present = next < count && cells->cells[next].column + 1u == column;
        if (!present) {
            if (!hidden) ++gap;
            continue;
        }
        const std::size_t index = next++;
        closeGap();
        uint32_t spillLeft = 0, spillRight = 0;
        const auto &cell = cells->cells[index];
        const Look &look = looks_[cell.tag - 1];
        uint64_t room =
            layout.widths[column] > kPaddingTwips ? layout.widths[column] - kPaddingTwips : 0;
        // A text whose every byte is a character of its own fits without
        // counting them.
        // Whether the column beside, on the side the text runs to, may take
        // it: a text that could not spill goes without its width counted.
        auto besideIsFree = [&] {
            if (look.horizontal == HorizontalAlign::Left ||
                look.horizontal == HorizontalAlign::None) {
                if (column + 1 > layout.lastColumn) return false;
                return !(index + 1 < count && cells->cells[index + 1].column + 1u == column + 1 &&
                         holdsText(index + 1) && layout.widths[column + 1] != 0);
            }
            if (look.horizontal != HorizontalAlign::Right || column - 1 <= claimed) return false;
            return !(index > 0 && cells->cells[index - 1].column + 1u == column - 1 &&
                     holdsText(index - 1) && layout.widths[column - 1] != 0);
        };
        if (!hidden && holdsText(index) && !look.wrap &&
            twipsOfCharacters(layout, look, cell.length) > room && besideIsFree()) {
            const uint64_t needed = neededTwips(layout, look, cells->textOf(cell));
            if (needed > room && (look.horizontal == HorizontalAlign::Left ||
                                  look.horizontal == HorizontalAlign::None)) {
                // Over the empty columns to the right, as far as the text needs.
                std::size_t ahead = index + 1;
                for (uint32_t c = column + 1; c <= layout.lastColumn && room < needed; ++c) {
                    if (ahead < count && cells->cells[ahead].column + 1u == c) {
                        if (holdsText(ahead) && layout.widths[c] != 0) break;
                        ++ahead;
                    }
                    spillRight += layout.widths[c];
                    room += layout.widths[c];
                    claimed = c;
                }
            } else if (needed > room && look.horizontal == HorizontalAlign::Right) {
                // Over the empty columns to the left not taken by a spill.
                std::size_t behind = index;
                for (uint32_t c = column - 1; c > claimed && room < needed; --c) {
                    if (behind > 0 && cells->cells[behind - 1].column + 1u == c) {
                        if (holdsText(behind - 1) && layout.widths[c] != 0) break;
                        --behind;
                    }
                    spillLeft += layout.widths[c];
                    room += layout.widths[c];
                }
            }
        }
        writeCell(out, layout, rowDigits, *cells, index, spillLeft, spillRight);
        if (holdsText(index) && column > claimed) claimed = column;
    }
    out.reserve(kGapBytes + kRowBytes);
    closeGap();
    out.put("</tr>\n"sv);
}

void HtmlPage::writeSheetClosing(const Sheet &sheet) {
    if (sheet.footer1252 && !sheet.footer1252->empty()) {
        pending_ += "<div class=\"page-footer\">";
        appendHtmlText1252(pending_, *sheet.footer1252);
        pending_ += "</div>\n";
    }
    pending_ += "</section>\n";
}

void HtmlPage::renderSheet() {
    Sheet &sheet = *sheet_;
    const std::size_t number = ++sheetsBegun_;
    std::string name;
    if (sheet.name1252.empty())
        name = "Sheet " + std::to_string(number);
    else
        appendHtmlText1252(name, sheet.name1252);
    if (!sink_) sheetNames_.push_back(name);

    const Layout layout = layoutOf(sheet, number);
    writeSheetStyle(layout);
    writeSheetOpening(sheet, layout, name);
    const uint32_t lastRow = sheet.cells.lastRow();
    if (lastRow == 0) {
        pending_ += "<p class=\"empty\">This sheet has no cells.</p>\n";
    } else {
        writeTableHead(sheet, layout);
        uint32_t nextRow = 1;  // rows without cells are written too
        {
            Appender out(pending_);
            auto flushFull = [&] {
                if (out.written() < kPieceBytes) return;
                out.commit();
                flushIfFull();
                out.restart();
            };
            sheet.cells.forEachRow([&](uint32_t row, const TextGrid<uint32_t>::Row &cells) {
                for (; nextRow < row; ++nextRow) {
                    writeRow(out, sheet, layout, nextRow, nullptr);
                    flushFull();
                }
                writeRow(out, sheet, layout, row, &cells);
                flushFull();
                nextRow = row + 1;
                return !failed_;
            });
        }
        pending_ += "</tbody></table>\n";
    }
    writeSheetClosing(sheet);
    sheet_.reset();
    flushIfFull();
}

std::string HtmlPage::head() const {
    std::string title;
    appendHtmlTextUtf8(title, title_);
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"generator\" content=\"wbr\">\n<title>" +
        title + "</title>\n<style>\n" + kBaseStyle + "</style>\n</head>\n<body>\n<h1>" + title +
        "</h1>\n";
    if (sheetNames_.size() > 1) {
        page += "<nav>";
        for (std::size_t i = 0; i < sheetNames_.size(); ++i)
            page += "<a href=\"#sheet-" + std::to_string(i + 1) + "\">" + sheetNames_[i] + "</a>";
        page += "</nav>\n";
    }
    return page;
}

std::string HtmlPage::finish() {
    if (sheet_) renderSheet();
    pending_ += "</body>\n</html>\n";
    if (sink_) {
        write(pending_);
        pending_.clear();
        return {};
    }
    write(pending_);
    pending_.clear();
    std::string page = head();
    page.reserve(page.size() + body_.size());
    page += body_;
    std::string().swap(body_);
    return page;
}

}  // namespace wbrconv
