#include "conversion/ods_writer.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "conversion/cell_style.h"
#include "conversion/cell_values.h"
#include "conversion/ods_number_styles.h"
#include "conversion/sheet_names.h"
#include "conversion/spreadsheet_cells.h"
#include "conversion/spreadsheet_units.h"
#include "conversion/text_encoding.h"
#include "conversion/workbook_access.h"
#include "conversion/xml_text.h"
#include "conversion/zip_writer.h"
#include "format/date_serial.h"

namespace wbrconv {

namespace {

constexpr uint32_t kColumns = 256;
constexpr std::size_t kFlushBytes = 1 << 16;

const char kMimeType[] = "application/vnd.oasis.opendocument.spreadsheet";
const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kNamespaces[] =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
    " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\""
    " office:version=\"1.3\"";

std::string pointsText(uint32_t twips) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fpt", points(twips));
    return text;
}

std::string hexColor(uint32_t color) {
    char text[8];
    writeColorHex(color, text);
    return std::string(text, 7);
}

// Styles of one size (column widths or row heights), named in order of use.
class SizeStyles {
public:
    explicit SizeStyles(const char *prefix) : prefix_(prefix) {}
    const std::string &nameOf(uint32_t twips) {
        auto found = names_.find(twips);
        if (found == names_.end())
            found = names_.emplace(twips, prefix_ + std::to_string(names_.size() + 1)).first;
        return found->second;
    }
    const std::map<uint32_t, std::string> &all() const { return names_; }

private:
    std::string prefix_;
    std::map<uint32_t, std::string> names_;
};

struct SheetPlan {
    SpreadsheetLayout layout;
    uint32_t widths[kColumns];
};

// Streams a zip entry's XML through a buffer.
class EntryText {
public:
    EntryText(ZipWriter &zip, std::string &error) : zip_(zip), error_(error) {}
    std::string &text() { return text_; }
    bool flushIfFull() { return text_.size() < kFlushBytes || flush(); }
    bool flush() {
        bool ok = zip_.write(text_, error_);
        text_.clear();
        return ok;
    }

private:
    ZipWriter &zip_;
    std::string &error_;
    std::string text_;
};

// The exact moment of a serial, for office:date-value: its day from the
// floor, the time to the microsecond; false outside the years 1 to 9999.
bool isoMoment(double serial, std::string &out) {
    if (!std::isfinite(serial) || std::fabs(serial) > 3e6) return false;
    double day = std::floor(serial);
    auto micros = static_cast<int64_t>(std::llround((serial - day) * 86400e6));
    if (micros >= int64_t{86400000000}) {
        micros -= int64_t{86400000000};
        day += 1;
    }
    wbr::CalendarDate date{};
    if (!wbr::dateFromSerial(day, &date) || date.year < 1 || date.year > 9999) return false;
    const auto seconds = static_cast<int32_t>(micros / 1000000);
    const auto fraction = static_cast<int32_t>(micros % 1000000);
    char text[48];
    int length =
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month,
                      date.day, seconds / 3600, seconds / 60 % 60, seconds % 60);
    out.append(text, static_cast<std::size_t>(length));
    if (fraction) {
        std::snprintf(text, sizeof text, ".%06d", fraction);
        std::string digits = text;
        while (digits.back() == '0') digits.pop_back();
        out += digits;
    }
    return true;
}

bool appendTimeValue(double serial, std::string &out) {
    auto micros = static_cast<int64_t>(std::llround(serial * 86400e6));
    const auto seconds = static_cast<int32_t>(micros / 1000000);
    const auto fraction = static_cast<int32_t>(micros % 1000000);
    char text[48];
    std::snprintf(text, sizeof text, "PT%02dH%02dM%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    out += text;
    if (fraction) {
        std::snprintf(text, sizeof text, ".%06d", fraction);
        std::string digits = text;
        while (digits.back() == '0') digits.pop_back();
        out += digits;
    }
    out += 'S';
    return true;
}

void appendCellStyle(std::string &out, const std::string &name, const SpreadsheetStyle &style,
                     const std::string *dataStyle) {
    const CellPayload &look = style.look;
    out += "<style:style style:name=\"" + name + "\" style:family=\"table-cell\"";
    if (dataStyle) out += " style:data-style-name=\"" + *dataStyle + "\"";
    out += "><style:table-cell-properties";
    if (look.fillColor != kNoColor)
        out += " fo:background-color=\"" + hexColor(look.fillColor) + "\"";
    if (look.hasBorders) {
        static const char *const kSides[] = {"left", "top", "right", "bottom"};
        for (int i = 0; i < 4; ++i) {
            const ElementBorder &border = look.borders[i];
            const char *line = border.style == 5   ? "0.74pt solid "
                               : border.style == 8 ? "2.49pt solid "
                               : border.style == 6 ? "2.01pt double "
                                                   : nullptr;
            if (line)
                out += std::string(" fo:border-") + kSides[i] + "=\"" + line +
                       hexColor(border.color) + "\"";
        }
    }
    const Alignment align = decodeAlignment(look.alignFlags);
    if (align.wrap) out += " fo:wrap-option=\"wrap\"";
    switch (align.vertical) {
        case VerticalAlign::Top: out += " style:vertical-align=\"top\""; break;
        case VerticalAlign::Middle: out += " style:vertical-align=\"middle\""; break;
        case VerticalAlign::Bottom: out += " style:vertical-align=\"bottom\""; break;
        case VerticalAlign::None: break;
    }
    const char *horizontal = nullptr;
    switch (align.horizontal) {
        case HorizontalAlign::Left: horizontal = "start"; break;
        case HorizontalAlign::Center:
        case HorizontalAlign::CenterAcross: horizontal = "center"; break;
        case HorizontalAlign::Right: horizontal = "end"; break;
        case HorizontalAlign::None: break;
    }
    if (horizontal) out += " style:text-align-source=\"fix\"";
    out += "/>";
    if (horizontal)
        out += std::string("<style:paragraph-properties fo:text-align=\"") + horizontal + "\"/>";
    out += "<style:text-properties";
    std::string face = look.hasFont ? utf8From1252(faceOf(look.font)) : "Arial";
    if (face.empty()) face = "Arial";
    out += " fo:font-family=\"";
    appendXmlEscaped(out, face);
    out += "\" fo:font-size=\"" +
           std::to_string(look.hasFont && look.font.size ? look.font.size : 10) + "pt\"";
    if (look.hasFont && look.font.bold) out += " fo:font-weight=\"bold\"";
    if (look.hasFont && look.font.italic) out += " fo:font-style=\"italic\"";
    if (look.hasFont && look.font.underline)
        out +=
            " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\""
            " style:text-underline-color=\"font-color\"";
    if (look.hasFont && look.font.strikeout) out += " style:text-line-through-style=\"solid\"";
    if (look.textColor != kNoColor) out += " fo:color=\"" + hexColor(look.textColor) + "\"";
    out += "/></style:style>";
}

void appendPageText(std::string &out, const char *element, const std::string &text) {
    if (text.empty()) return;
    out += std::string("<") + element + "><text:p>";
    appendOdfParagraphText(out, text);
    out += std::string("</text:p></") + element + ">";
}

}  // namespace

bool writeOds(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
              const OdsOptions &options, Output &output, FallbackList &fallbacks,
              WriteResult &result) {
    const auto &sheets = workbook.sheets();
    // The sizes of every sheet come before its cells: read them first, so
    // that the column and row styles stand before the tables that use them.
    std::vector<SheetPlan> plans(indices.size());
    SizeStyles columnStyles("co"), rowStyles("ro");
    for (std::size_t n = 0; n < indices.size(); ++n) {
        FallbackList unused;
        SpreadsheetCells layoutOnly(SpreadsheetTarget::Ods, unused);
        std::string message;
        if (!readSheet(
                workbook, indices[n],
                [&](const SheetElement &element) {
                    if (element.kind == static_cast<uint32_t>(SheetElementKind::Cell)) return false;
                    layoutOnly.add(element, nullptr);
                    return true;
                },
                message)) {
            result.message = sheetLabel(workbook, indices[n]) + ": " + message;
            result.readFailed = true;
            return false;
        }
        layoutOnly.finishSheet();
        SheetPlan &plan = plans[n];
        plan.layout = layoutOnly.layout();
        for (uint32_t &width : plan.widths) width = plan.layout.defaultColumnWidth;
        for (const RangePayload &run : plan.layout.columnRuns)
            for (uint32_t c = run.rangeFirst; c <= run.rangeLast && c >= 1 && c <= kColumns; ++c)
                plan.widths[c - 1] = static_cast<uint32_t>(std::max(run.rangeSize, 0));
        for (uint32_t width : plan.widths)
            columnStyles.nameOf(width ? width : plan.layout.defaultColumnWidth);
        rowStyles.nameOf(plan.layout.defaultRowHeight);
        for (const RangePayload &row : plan.layout.rows)
            if (row.rangeSize > 0) rowStyles.nameOf(static_cast<uint32_t>(row.rangeSize));
    }

    std::string error;
    ZipWriter zip(output);
    auto failed = [&] {
        result.message = error;
        return false;
    };
    if (!zip.addStored("mimetype", kMimeType, error)) return failed();

    // content.xml
    if (!zip.begin("content.xml", error)) return failed();
    EntryText content(zip, error);
    std::string &x = content.text();
    x += kXmlDeclaration;
    x += "<office:document-content";
    x += kNamespaces;
    x += "><office:automatic-styles>";
    x +=
        "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Default\">"
        "<style:table-properties table:display=\"true\"/></style:style>";
    for (const auto &[twips, name] : columnStyles.all())
        x += "<style:style style:name=\"" + name +
             "\" style:family=\"table-column\"><style:table-column-properties "
             "style:column-width=\"" +
             pointsText(twips) + "\"/></style:style>";
    for (const auto &[twips, name] : rowStyles.all())
        x += "<style:style style:name=\"" + name +
             "\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"" +
             pointsText(twips) + "\" style:use-optimal-row-height=\"false\"/></style:style>";
    x += "</office:automatic-styles><office:body><office:spreadsheet>";

    std::vector<std::string> names1252;
    for (std::size_t i : indices) names1252.push_back(sheets[i].name);
    const std::vector<std::string> names = spreadsheetSheetNames(names1252, 0, false);
    SpreadsheetCells cells(SpreadsheetTarget::Ods, fallbacks);
    wbr::CellValue value;
    uint64_t filled = 0;
    for (std::size_t n = 0; n < indices.size(); ++n) {
        const std::size_t index = indices[n];
        const std::string original = utf8From1252(sheets[index].name);
        if (names[n] != original)
            fallbacks.sheetName(static_cast<uint32_t>(index + 1), original, names[n]);
        cells.beginSheet(static_cast<uint32_t>(index + 1), original);
        std::string message;
        if (!readSheet(
                workbook, index,
                [&](const SheetElement &element) {
                    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return true;
                    cells.add(element, workbook.cellValue(&value) ? &value : nullptr);
                    return true;
                },
                message)) {
            result.message = sheetLabel(workbook, index) + ": " + message;
            result.readFailed = true;
            return false;
        }
        cells.finishSheet();
        const SheetPlan &plan = plans[n];
        x += "<table:table table:name=\"";
        appendXmlEscaped(x, names[n]);
        x += "\" table:style-name=\"ta1\">";
        for (uint32_t first = 0; first < kColumns;) {
            uint32_t last = first;
            while (last + 1 < kColumns && plan.widths[last + 1] == plan.widths[first]) ++last;
            const uint32_t width = plan.widths[first];
            x += "<table:table-column table:style-name=\"" +
                 columnStyles.nameOf(width ? width : plan.layout.defaultColumnWidth) + "\"";
            if (last > first)
                x += " table:number-columns-repeated=\"" + std::to_string(last - first + 1) + "\"";
            if (width == 0) x += " table:visibility=\"collapse\"";
            x += "/>";
            first = last + 1;
        }
        const std::string &plainRow = rowStyles.nameOf(plan.layout.defaultRowHeight);
        auto rowStart = [&](const RangePayload *setting) {
            x += "<table:table-row table:style-name=\"";
            if (setting && setting->rangeSize > 0)
                x += rowStyles.nameOf(static_cast<uint32_t>(setting->rangeSize));
            else
                x += plainRow;
            x += "\"";
            if (setting && setting->rangeSize == 0) x += " table:visibility=\"collapse\"";
        };
        const auto &rows = plan.layout.rows;
        std::size_t nextSetting = 0;
        uint32_t nextRow = 1;  // the first row not yet written
        auto settingOf = [&](uint32_t row) -> const RangePayload * {
            while (nextSetting < rows.size() && rows[nextSetting].rangeFirst < row) ++nextSetting;
            return nextSetting < rows.size() && rows[nextSetting].rangeFirst == row
                       ? &rows[nextSetting]
                       : nullptr;
        };
        // Rows from nextRow up to before `row` that hold no cells.
        auto emptyRowsUpTo = [&](uint32_t row) {
            while (nextRow < row) {
                const RangePayload *setting = settingOf(nextRow);
                uint32_t repeat = 1;
                if (!setting) {
                    uint32_t until = row;
                    if (nextSetting < rows.size() && rows[nextSetting].rangeFirst < until)
                        until = rows[nextSetting].rangeFirst;
                    repeat = until - nextRow;
                }
                rowStart(setting);
                if (repeat > 1)
                    x += " table:number-rows-repeated=\"" + std::to_string(repeat) + "\"";
                x += "><table:table-cell/></table:table-row>";
                nextRow += repeat;
            }
        };
        const auto &list = cells.cells();
        for (std::size_t i = 0; i < list.size();) {
            const uint32_t row = list[i].row;
            emptyRowsUpTo(row);
            rowStart(settingOf(row));
            x += ">";
            uint32_t column = 1;
            for (; i < list.size() && list[i].row == row; ++i) {
                const SpreadsheetCell &cell = list[i];
                if (cell.column > column) {
                    x += "<table:table-cell";
                    if (cell.column - column > 1)
                        x += " table:number-columns-repeated=\"" +
                             std::to_string(cell.column - column) + "\"";
                    x += "/>";
                }
                column = cell.column + 1u;
                const SpreadsheetStyle &style = cells.styles()[cell.style];
                x += "<table:table-cell table:style-name=\"ce" + std::to_string(cell.style + 1) +
                     "\"";
                const std::string_view text = cells.textOf(cell);
                switch (cell.write) {
                    case CellWrite::Number: {
                        ++filled;
                        const TargetFormat &format = *style.format;
                        std::string moment;
                        if (format.isDate() && isOdsTimeStyle(format) && cell.number >= 0 &&
                            cell.number < 1) {
                            x += " office:value-type=\"time\" office:time-value=\"";
                            appendTimeValue(cell.number, x);
                            x += "\"";
                        } else if (format.isDate() && isoMoment(cell.number, moment)) {
                            x += " office:value-type=\"date\" office:date-value=\"" + moment + "\"";
                        } else {
                            x += format.sections[0].form == SectionForm::Percent
                                     ? " office:value-type=\"percentage\" office:value=\""
                                     : " office:value-type=\"float\" office:value=\"";
                            appendShortestDouble(x, cell.number);
                            x += "\"";
                        }
                        break;
                    }
                    case CellWrite::Text:
                        ++filled;
                        x += " office:value-type=\"string\"";
                        if (cell.flags & SpreadsheetCell::kHiddenText) {
                            x += " office:string-value=\"";
                            appendXmlEscaped(x, text);
                            x += "\"";
                        }
                        break;
                    case CellWrite::Blank: break;
                }
                const bool shows = cell.text != SpreadsheetCell::kNoText &&
                                   !(cell.flags & SpreadsheetCell::kHiddenText);
                if (shows) {
                    x += "><text:p>";
                    appendOdfParagraphText(x, text);
                    x += "</text:p></table:table-cell>";
                } else {
                    x += "/>";
                }
                if (!content.flushIfFull()) return failed();
            }
            x += "</table:table-row>";
            nextRow = row + 1;
        }
        if (!rows.empty() && rows.back().rangeFirst >= nextRow)
            emptyRowsUpTo(rows.back().rangeFirst + 1);
        x += "</table:table>";
        if (!content.flush()) return failed();
        if (fallbacks.failed()) {
            result.message = fallbacks.error();
            return false;
        }
    }
    result.cells = cells.cellCount();
    x += "</office:spreadsheet></office:body></office:document-content>";
    if (!content.flush() || !zip.end(error)) return failed();

    // styles.xml: the cell styles and their data styles, the page's header
    // and footer.
    if (!zip.begin("styles.xml", error)) return failed();
    EntryText styles(zip, error);
    std::string &s = styles.text();
    s += kXmlDeclaration;
    s += "<office:document-styles";
    s += kNamespaces;
    s += "><office:styles>";
    s += "<style:default-style style:family=\"table-cell\"><style:text-properties "
         "fo:font-family=\"Arial\" fo:font-size=\"10pt\"/></style:default-style>";
    s += "<style:style style:name=\"Default\" style:family=\"table-cell\"/>";
    std::map<const TargetFormat *, std::string> dataStyles;
    for (const SpreadsheetStyle &style : cells.styles()) {
        if (dataStyles.count(style.format)) continue;
        std::string name = "N" + std::to_string(dataStyles.size() + 1);
        if (!appendOdsDataStyle(s, name, *style.format)) name.clear();
        dataStyles.emplace(style.format, name);
        if (!styles.flushIfFull()) return failed();
    }
    for (std::size_t i = 0; i < cells.styles().size(); ++i) {
        const SpreadsheetStyle &style = cells.styles()[i];
        const std::string &data = dataStyles[style.format];
        appendCellStyle(s, "ce" + std::to_string(i + 1), style, data.empty() ? nullptr : &data);
        if (!styles.flushIfFull()) return failed();
    }
    s += "</office:styles><office:automatic-styles><style:page-layout style:name=\"pm1\"/>"
         "</office:automatic-styles><office:master-styles>"
         "<style:master-page style:name=\"Default\" style:page-layout-name=\"pm1\">";
    if (!plans.empty()) {
        appendPageText(s, "style:header", plans[0].layout.header);
        appendPageText(s, "style:footer", plans[0].layout.footer);
    }
    s += "</style:master-page></office:master-styles></office:document-styles>";
    if (!styles.flush() || !zip.end(error)) return failed();

    std::string meta = std::string(kXmlDeclaration) + "<office:document-meta" + kNamespaces +
                       "><office:meta><meta:generator>wbreader</meta:generator>"
                       "<meta:document-statistic meta:table-count=\"" +
                       std::to_string(indices.size()) + "\" meta:cell-count=\"" +
                       std::to_string(filled) + "\"/></office:meta></office:document-meta>";
    std::string settings =
        std::string(kXmlDeclaration) + "<office:document-settings" + kNamespaces +
        "><office:settings><config:config-item-set config:name=\"ooo:configuration-settings\">"
        "<config:config-item config:name=\"LoadReadonly\" config:type=\"boolean\">" +
        (options.readOnly ? "true" : "false") +
        "</config:config-item></config:config-item-set></office:settings>"
        "</office:document-settings>";
    std::string manifest =
        std::string(kXmlDeclaration) +
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
        " manifest:version=\"1.3\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\""
        " manifest:media-type=\"" +
        kMimeType +
        "\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"settings.xml\" "
        "manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    for (const auto &[name, text] : {std::pair<const char *, const std::string &>{"meta.xml", meta},
                                     {"settings.xml", settings},
                                     {"META-INF/manifest.xml", manifest}}) {
        if (!zip.begin(name, error) || !zip.write(text, error) || !zip.end(error)) return failed();
    }
    if (!zip.finish(error)) return failed();
    return output.finish(result.message);
}

}  // namespace wbrconv
