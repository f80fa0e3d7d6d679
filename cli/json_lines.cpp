/*
 * Writes one sheet element as a JSON object by appending text straight to a single string, with no
 * tree of values in between. elementJson opens the object, writes the sheet's number, its name and
 * the kind, then picks by kind the helper that appends the remaining fields. A nested font or
 * border is a second JsonObject on the same string, closed before the outer one goes on. Texts in
 * Windows-1252 become UTF-8 before they are escaped.
 */
#include "cli/json_lines.h"

#include <cstdio>

#include "cli/cell_style.h"
#include "cli/text_encoding.h"

namespace wbrcli {

namespace {

// Bytes from 0x80 up pass through unchanged, so the input must already be valid UTF-8 for the
// output to be valid JSON.
void appendEscapedUtf8(std::string &out, std::string_view utf8) {
    out.push_back('"');
    for (char ch : utf8) {
        // Plain char may be signed; a UTF-8 byte such as 0xC3 would then be negative and pass for
        // a control character in the test below.
        auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            default:
                if (byte < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04X", byte);
                    out.append(escape);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

// Builds one object field by field; keys are plain ASCII.
class JsonObject {
public:
    // The opening brace goes out at once, but there is no destructor to write the closing one: the
    // owner calls close() after the last field.
    explicit JsonObject(std::string &out) : out_(out) { out_.push_back('{'); }
    void close() { out_.push_back('}'); }

    // Returns the string so that the caller appends exactly one value right after the colon. The
    // name goes out unescaped, so it must hold no quote or backslash.
    std::string &key(const char *name) {
        if (!first_) out_.push_back(',');
        first_ = false;
        out_.push_back('"');
        out_.append(name);
        out_.append("\":");
        return out_;
    }
    void number(const char *name, uint64_t value) { key(name).append(std::to_string(value)); }
    void signedNumber(const char *name, int64_t value) { key(name).append(std::to_string(value)); }
    void boolean(const char *name, bool value) { key(name).append(value ? "true" : "false"); }
    void text1252(const char *name, const char *value) { appendJsonText1252(key(name), value); }
    // The value must be UTF-8 already. A null pointer, as elementKindName gives for a code without
    // a name, becomes a JSON null.
    void name(const char *name, const char *value) {
        if (value)
            appendEscapedUtf8(key(name), value);
        else
            key(name).append("null");
    }
    void color(const char *name, uint32_t value) {
        std::string hex = colorHex(value);
        if (hex.empty())
            key(name).append("null");
        else
            key(name).append("\"" + hex + "\"");
    }

private:
    // A reference, so the string must outlive this object; nested objects append to the same one.
    std::string &out_;
    bool first_ = true;
};

// The face is a fixed 32-byte field: never read past it.
std::string_view faceOf(const ElementFont &font) {
    // The bound is tested before the byte, so a face that fills the field without a terminator
    // gives a length of 32.
    std::size_t length = 0;
    while (length < sizeof font.face && font.face[length] != '\0') ++length;
    return std::string_view(font.face, length);
}

void appendFont(std::string &out, const ElementFont &font) {
    JsonObject object(out);
    appendJsonString1252(object.key("face"), faceOf(font));
    object.number("size", font.size);
    object.boolean("bold", font.bold != 0);
    object.boolean("italic", font.italic != 0);
    object.boolean("underline", font.underline != 0);
    object.boolean("strikeout", font.strikeout != 0);
    object.number("extra1", font.extra1);
    object.number("extra2", font.extra2);
    object.close();
}

void appendSheetInfo(JsonObject &object, const SheetInfoPayload &info) {
    object.number("infoTag", info.infoTag);
    object.number("rowCount", info.rowCount);
    object.number("columnCount", info.columnCount);
    object.number("printFlag1", info.printFlag1);
    object.number("printFlag2", info.printFlag2);
    object.number("defaultColumnWidth", info.defaultColumnWidth);
    object.number("defaultRowHeight", info.defaultRowHeight);
    object.number("pageValue1", info.pageValue1);
    object.number("pageValue2", info.pageValue2);
    object.number("pageValue3", info.pageValue3);
    object.number("pageValue4", info.pageValue4);
    object.number("pageValue5", info.pageValue5);
    object.number("hasDefaultFont", info.hasDefaultFont);
    // Written even when hasDefaultFont is 0, so that the keys of a sheetInfo line do not vary.
    appendFont(object.key("defaultFont"), info.defaultFont);
    object.color("sheetFill", info.sheetFill);
}

void appendRange(JsonObject &object, const RangePayload &range) {
    object.number("rangeFirst", range.rangeFirst);
    object.number("rangeLast", range.rangeLast);
    // Through number() a negative size would wrap: -1 would print as 18446744073709551615.
    object.signedNumber("rangeSize", range.rangeSize);
}

void appendCell(JsonObject &object, const CellPayload &cell) {
    object.number("column", cell.column);
    object.number("row", cell.row);
    // The temporary string lives until the end of this statement, long enough for name() to copy
    // its characters.
    object.name("ref", cellReference(cell.column, cell.row).c_str());
    object.text1252("displayText", cell.displayText);
    Alignment align = decodeAlignment(cell.alignFlags);
    object.number("alignFlags", cell.alignFlags);
    object.name("horizontal", horizontalName(align.horizontal));
    object.name("vertical", verticalName(align.vertical));
    object.boolean("wrap", align.wrap);
    object.color("fillColor", cell.fillColor);
    object.color("textColor", cell.textColor);
    object.number("hasBorders", cell.hasBorders);
    // This refers to the string itself and not to its buffer, so it stays good while the border
    // objects make the text grow.
    std::string &borders = object.key("borders");
    borders.push_back('[');
    // Four sides in index order, written whatever hasBorders says, so a side's place in the array
    // is fixed.
    for (int i = 0; i < 4; ++i) {
        if (i) borders.push_back(',');
        JsonObject border(borders);
        border.name("side", borderSideName(i));
        border.number("style", cell.borders[i].style);
        border.name("styleName", borderStyleName(cell.borders[i].style));
        border.color("color", cell.borders[i].color);
        border.close();
    }
    borders.push_back(']');
    object.number("hasFont", cell.hasFont);
    appendFont(object.key("font"), cell.font);
    object.number("auxValue", cell.auxValue);
    object.number("auxFlag", cell.auxFlag);
    object.number("cellCode", cell.cellCode);
    object.number("cellSubCode", cell.cellSubCode);
}

}  // namespace

void appendJsonString1252(std::string &out, std::string_view text1252) {
    appendEscapedUtf8(out, utf8From1252(text1252));
}

void appendJsonText1252(std::string &out, const char *text1252) {
    if (text1252)
        appendJsonString1252(out, text1252);
    else
        out.append("null");
}

const char *elementKindName(uint32_t kind) {
    switch (static_cast<SheetElementKind>(kind)) {
        case SheetElementKind::SheetInfo: return "sheetInfo";
        case SheetElementKind::ColumnWidthRun: return "columnWidthRun";
        case SheetElementKind::RowHeight: return "rowHeight";
        case SheetElementKind::HeaderText: return "header";
        case SheetElementKind::FooterText: return "footer";
        case SheetElementKind::Cell: return "cell";
    }
    // Reached by a code outside the enumeration; elementJson then writes the kind as null and adds
    // the number as kindCode.
    return nullptr;
}

std::string elementJson(uint32_t sheetNumber, std::string_view sheetName1252,
                        const SheetElement &element) {
    std::string out;
    JsonObject object(out);
    object.number("sheetNumber", sheetNumber);
    appendJsonString1252(object.key("sheet"), sheetName1252);
    object.name("kind", elementKindName(element.kind));
    // The kind decides which payload of the element is read; the others are not touched.
    switch (static_cast<SheetElementKind>(element.kind)) {
        case SheetElementKind::SheetInfo: appendSheetInfo(object, element.info); break;
        case SheetElementKind::ColumnWidthRun:
        case SheetElementKind::RowHeight: appendRange(object, element.range); break;
        case SheetElementKind::HeaderText:
        case SheetElementKind::FooterText: object.text1252("text", element.page.text); break;
        case SheetElementKind::Cell: appendCell(object, element.cell); break;
        default: object.number("kindCode", element.kind); break;
    }
    object.close();
    return out;
}

}  // namespace wbrcli
