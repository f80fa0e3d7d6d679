/*
 * Writes sheet elements as JSON onto the end of a caller's string. appendElementJson makes a
 * complete object of one element; FullJson gives the same cell lines but keeps their start and
 * style fields ready made, and LeanJson writes a style once on its own line and lets cells refer
 * to it by number. Both get those numbers from JsonStyles::find, which knows a cell's look and
 * number format again. JsonObject sets braces and commas, while the put functions fill local
 * buffers so that a line needs few appends. Texts come in as Windows-1252 and leave as UTF-8.
 */
#include "conversion/json_lines.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "conversion/cell_style.h"
#include "conversion/cell_values.h"
#include "conversion/text_encoding.h"
#include "conversion/text_grid.h"

namespace wbrconv {

namespace {

// Whether a byte of a Windows-1252 text cannot be copied into a JSON string
// as it is: a quote, a backslash, a control character, or a byte that becomes
// more than one UTF-8 byte.
bool needsWork(unsigned char byte) {
    // 0x7F is copied as it is, which JSON allows. plainJsonText tests the same four conditions on
    // whole words, so a change here belongs there too.
    return byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x80;
}

void appendEscape(std::string &out, unsigned char byte) {
    switch (byte) {
        case '"': out.append("\\\""); return;
        case '\\': out.append("\\\\"); return;
        case '\n': out.append("\\n"); return;
        case '\r': out.append("\\r"); return;
        case '\t': out.append("\\t"); return;
        case '\b': out.append("\\b"); return;
        case '\f': out.append("\\f"); return;
        default: break;
    }
    static const char kHex[] = "0123456789ABCDEF";
    const char escape[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
    out.append(escape, sizeof escape);
}

// Builds one object field by field; keys are plain ASCII literals.
class JsonObject {
public:
    // The opening brace goes out at once, but there is no destructor that closes the object:
    // close() must be called after the last field. Nested objects write to the same string, so an
    // inner one has to be closed before the outer one goes on.
    explicit JsonObject(std::string &out) : out_(out) { out_.push_back('{'); }
    // Fields that go on an object already begun and holding a field.
    struct Continuing {};
    // Writes no brace and starts with first_ false, so that even the first key brings a comma.
    JsonObject(std::string &out, Continuing) : out_(out), first_(false) {}
    void close() { out_.push_back('}'); }

    // Writes the key and returns the string, to which the caller must append exactly one value
    // before the next key. The name is copied without escaping.
    template <std::size_t N>
    std::string &key(const char (&name)[N]) {
        // ,"name": in one piece; the first key has no comma.
        char text[N + 3];
        text[0] = ',';
        text[1] = '"';
        std::memcpy(text + 2, name, N - 1);
        text[N + 1] = '"';
        text[N + 2] = ':';
        // N counts the literal's terminator: for "row" it is 4, and ,"row": is 7 bytes, N + 3. The
        // first key starts one byte later and takes N + 2.
        out_.append(first_ ? text + 1 : text, first_ ? N + 2 : N + 3);
        first_ = false;
        return out_;
    }
    // The object's text, for fields that are written each after a comma,
    // once a first field is in.
    std::string &fieldsAfter() { return out_; }
    template <std::size_t N>
    void number(const char (&name)[N], uint64_t value) {
        appendInteger(key(name), value);
    }
    template <std::size_t N>
    void signedNumber(const char (&name)[N], int64_t value) {
        appendInteger(key(name), value);
    }
    template <std::size_t N>
    void boolean(const char (&name)[N], bool value) {
        key(name).append(value ? "true" : "false");
    }
    template <std::size_t N>
    void text1252(const char (&name)[N], const char *value) {
        appendJsonText1252(key(name), value);
    }
    // One of this writer's own words ("cell", "left", "thin"), which need no
    // escaping; null for none.
    template <std::size_t N>
    void word(const char (&name)[N], const char *value) {
        std::string &out = key(name);
        if (!value) {
            out.append("null");
            return;
        }
        out.push_back('"');
        out.append(value);
        out.push_back('"');
    }
    template <std::size_t N>
    void color(const char (&name)[N], uint32_t value) {
        std::string &out = key(name);
        if (value == kNoColor) {
            out.append("null");
            return;
        }
        // A quote, seven characters that writeColorHex puts at 1 to 7, and a quote.
        char text[9];
        text[0] = '"';
        writeColorHex(value, text + 1);
        text[8] = '"';
        out.append(text, sizeof text);
    }

private:
    template <typename Integer>
    static void appendInteger(std::string &out, Integer value) {
        // The longest 64-bit number has 20 characters, sign included, so to_chars cannot run out
        // of room and its error is not looked at. It sets no terminator; the end comes from ptr.
        char digits[24];
        auto written = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, written.ptr);
    }

    std::string &out_;
    bool first_ = true;
};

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
    // The default font is written whatever this flag says, unlike a cell's font, which is left out
    // unless its flag is 1.
    object.number("hasDefaultFont", info.hasDefaultFont);
    appendFont(object.key("defaultFont"), info.defaultFont);
    object.color("sheetFill", info.sheetFill);
}

void appendRange(JsonObject &object, const RangePayload &range) {
    object.number("rangeFirst", range.rangeFirst);
    object.number("rangeLast", range.rangeLast);
    // The size goes out signed, the two bounds unsigned.
    object.signedNumber("rangeSize", range.rangeSize);
}

// Every field of a cell but its place and text: what a style line holds.
void appendCellStyle(JsonObject &object, const CellPayload &cell) {
    // LeanJson and FullJson write these fields once per style number and reuse them for other
    // cells. Whatever is added here must therefore also be told apart by the style key, or cells
    // would show the look of another cell. The alignment is written twice, as its raw word and
    // decoded.
    Alignment align = decodeAlignment(cell.alignFlags);
    object.number("alignFlags", cell.alignFlags);
    object.word("horizontal", horizontalName(align.horizontal));
    object.word("vertical", verticalName(align.vertical));
    object.boolean("wrap", align.wrap);
    object.color("fillColor", cell.fillColor);
    object.color("textColor", cell.textColor);
    object.number("hasBorders", cell.hasBorders);
    // Borders and font mean something only when their flag says so.
    if (cell.hasBorders == 1) {
        // This is the whole output string, not a separate one: the four border objects are
        // appended in place behind the key.
        std::string &borders = object.key("borders");
        borders.push_back('[');
        for (int i = 0; i < 4; ++i) {
            if (i) borders.push_back(',');
            JsonObject border(borders);
            border.word("side", borderSideName(i));
            border.number("style", cell.borders[i].style);
            border.word("styleName", borderStyleName(cell.borders[i].style));
            border.color("color", cell.borders[i].color);
            border.close();
        }
        borders.push_back(']');
    }
    object.number("hasFont", cell.hasFont);
    if (cell.hasFont == 1) appendFont(object.key("font"), cell.font);
    object.number("auxValue", cell.auxValue);
    object.number("auxFlag", cell.auxFlag);
    object.number("cellCode", cell.cellCode);
    object.number("cellSubCode", cell.cellSubCode);
}

// FullJson::appendElement writes the same fields in the same order by hand, so the two must be
// kept in step.
void appendCell(JsonObject &object, const CellPayload &cell, const wbr::CellValue *value) {
    object.number("column", cell.column);
    object.number("row", cell.row);
    std::string &ref = object.key("ref");
    ref.push_back('"');
    appendCellReference(ref, cell.column, cell.row);
    ref.push_back('"');
    object.text1252("displayText", cell.displayText);
    // Typed fields begin with their own comma, which is right here because displayText is already
    // in.
    appendTypedFields(object.fieldsAfter(), value);
    appendCellStyle(object, cell);
    appendNumberFormat(object.key("numberFormat"), value);
}

// Writers into a local buffer that the caller made large enough; each
// returns the end.
template <std::size_t N>
char *put(char *out, const char (&literal)[N]) {
    // The literal's terminator is left behind.
    std::memcpy(out, literal, N - 1);
    return out + N - 1;
}

char *putNumber(char *out, uint32_t value) {
    // Columns and most rows have a few digits: written without a division
    // loop.
    if (value < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    if (value < 100) {
        out[0] = static_cast<char>('0' + value / 10);
        out[1] = static_cast<char>('0' + value % 10);
        return out + 2;
    }
    // Ten bytes hold the largest 32-bit number, 4294967295.
    return std::to_chars(out, out + 10, value).ptr;
}

// "B" of column 2 (at most 7 letters).
char *putLetters(char *out, uint32_t column) {
    // Filled from the right. There is no letter for zero, hence the column - 1 in both steps: 28
    // gives 27 % 26 = 1, "B", then 27 / 26 = 1, which gives "A", so "AB"; 26 gives "Z" and stops.
    // Column 0 gives no letters.
    char letters[8];
    char *first = letters + sizeof letters;
    for (; column > 0; column = (column - 1) / 26)
        *--first = static_cast<char>('A' + (column - 1) % 26);
    const auto count = static_cast<std::size_t>(letters + sizeof letters - first);
    std::memcpy(out, first, count);
    return out + count;
}

// "B3": the column's letters and the row's digits (at most 7 and 10).
char *putReference(char *out, uint32_t column, uint32_t row) {
    return putNumber(putLetters(out, column), row);
}

// The most bytes putTypedFields writes.
constexpr std::size_t kTypedFieldBytes =
    64 + 2 * kShortestDoubleBytes + sizeof(wbr::CellValue::iso);

// appendTypedFields of a value that is not a text, at out; returns the end.
char *putTypedFields(char *at, const wbr::CellValue *value) {
    // The fixed parts are longest for a datetime with a formula: 28, 11 and 15 bytes, 54 in all,
    // within the 64 that kTypedFieldBytes adds to the ISO text and the numbers.
    if (!value) return put(at, R"(,"type":null,"value":null)");
    switch (value->type) {
        case wbr::ValueType::Number:
            at = put(at, R"(,"type":"number","value":)");
            // JSON has no infinity or NaN, so such a number becomes null while its type stays
            // "number".
            at = std::isfinite(value->number) ? writeShortestDouble(at, value->number)
                                              : put(at, "null");
            break;
        case wbr::ValueType::Date:
        case wbr::ValueType::Time:
        case wbr::ValueType::DateTime:
            if (value->type == wbr::ValueType::Date)
                at = put(at, R"(,"type":"date","value":")");
            else if (value->type == wbr::ValueType::Time)
                at = put(at, R"(,"type":"time","value":")");
            else
                at = put(at, R"(,"type":"datetime","value":")");
            // The ISO text is taken by its length and goes in without escaping.
            std::memcpy(at, value->iso, value->isoLength);
            at += value->isoLength;
            at = put(at, R"(","serial":)");
            at = writeShortestDouble(at, value->number);
            break;
        case wbr::ValueType::Text: break;  // not here
        case wbr::ValueType::Blank: at = put(at, R"(,"type":"blank","value":null)"); break;
        case wbr::ValueType::Error: at = put(at, R"(,"type":"error","value":null)"); break;
    }
    if (value->formula) at = put(at, R"(,"formula":true)");
    return at;
}

bool isText(const wbr::CellValue *value) { return value && value->type == wbr::ValueType::Text; }

// Whether a label's value is its display text, displayText of textLength
// bytes.
bool valueIsText(const wbr::CellValue &value, const char *displayText, std::size_t textLength) {
    // The lengths are compared first, which keeps memcmp inside both texts. A value with a zero
    // byte inside is longer than the strlen of its display text and so does not match.
    return displayText && value.textLength == textLength &&
           std::memcmp(displayText, value.text, textLength) == 0;
}

// appendTypedFields after a cell's text, which stands in out from textAt to
// textEnd: a label's value, its text, copied from there.
void appendTypedFieldsAfterText(std::string &out, const wbr::CellValue *value,
                                const char *displayText, std::size_t textAt, std::size_t textEnd) {
    if (!isText(value)) {
        char fields[kTypedFieldBytes];
        out.append(fields, static_cast<std::size_t>(putTypedFields(fields, value) - fields));
        return;
    }
    out.append(R"(,"type":"text","value":)");
    // The range from textAt to textEnd includes the quotes, so the copy is a finished JSON string
    // and needs no second conversion.
    if (displayText && valueIsText(*value, displayText, std::strlen(displayText)))
        out.append(out, textAt, textEnd - textAt);
    else
        appendJsonString1252(out, std::string_view(value->text, value->textLength));
    if (value->formula) out.append(R"(,"formula":true)");
}

// Whether no byte of a text needs work in a JSON string (needsWork), eight
// at a time; a short text is read in two overlapping pieces, never past its
// end.
bool plainJsonText(const char *bytes, std::size_t size) {
    using textscan::holdsByte;
    using textscan::holdsByteBelow;
    // Nonzero when some byte of the word needs work; the first term catches the bytes of 0x80 and
    // above by their top bit.
    auto works = [](uint64_t word) {
        return (word & (textscan::kEveryByte << 7)) | holdsByteBelow(word, 0x20) |
               holdsByte(word, '"') | holdsByte(word, '\\');
    };
    if (size >= 8) {
        uint64_t found = 0;
        // Whole words up to the tail, then the last eight bytes, which may overlap them: 20 bytes
        // are read at 0, 8 and 12. Exactly eight bytes skip the loop and are read once.
        for (std::size_t at = 0; at + 8 < size; at += 8)
            found |= works(textscan::loadWord(bytes + at));
        return !(found | works(textscan::loadWord(bytes + size - 8)));
    }
    if (size >= 4) {
        uint32_t first, last;
        // The first and the last four bytes make up one word; for six bytes these are 0 to 3 and 2
        // to 5.
        std::memcpy(&first, bytes, 4);
        std::memcpy(&last, bytes + size - 4, 4);
        return !works(first | uint64_t{last} << 32);
    }
    // Up to three bytes are tested singly, and an empty text is plain.
    for (std::size_t i = 0; i < size; ++i)
        if (needsWork(static_cast<unsigned char>(bytes[i]))) return false;
    return true;
}

}  // namespace

uint64_t JsonStyles::formatKey(const wbr::CellValue *value) {
    // Zero is the key for "no value"; the lowest bit, set in the other keys, keeps them apart from
    // it.
    if (!value) return 0;
    uint64_t customId = 0;
    if (const char *custom = value->customFormat) {
        // A matching address is not enough, as another text may stand at the same place later, so
        // the text is compared too. The address test comes first because it spares most
        // comparisons.
        for (const RecentCustom &recent : recentCustoms_)
            if (recent.place == custom && std::strcmp(custom, recent.text->c_str()) == 0) {
                customId = recent.id;
                break;
            }
        if (!customId) {
            // Numbers start at 1, so 0 stays free for "no custom format". A text met before keeps
            // its number, since emplace leaves an existing entry alone.
            auto found =
                customIds_.emplace(custom, static_cast<uint32_t>(customIds_.size() + 1)).first;
            // The slots are refilled in turn. A slot points to the key inside customIds_, so that
            // container must not move its keys as it grows.
            RecentCustom &slot = recentCustoms_[nextRecentCustom_++ % recentCustoms_.size()];
            slot = {custom, &found->first, found->second};
            customId = found->second;
        }
    }
    // Family, code and decimals get eight bits apiece and the custom format's number the upper
    // half. Family 2, code 3 and 4 decimals without a custom format give 0x04030201. These are the
    // fields that appendNumberFormat writes, and a new one there needs a place here.
    return 1u | static_cast<uint64_t>(value->family) << 8 |
           static_cast<uint64_t>(value->formatCode) << 16 |
           static_cast<uint64_t>(value->decimals) << 24 | customId << 32;
}

// Returns the number of the cell's style, from 1 in the order of first appearance, and sets added
// when the style is new, which tells the caller to write or store it. A style is often that of the
// cell above, so the column's last look is tried before a key is built.
uint32_t JsonStyles::find(const CellPayload &cell, const wbr::CellValue *value, bool &added) {
    added = false;
    const uint64_t format = formatKey(value);
    // Column 1 takes slot 0, and columns past the array's size share slots. Sharing costs speed
    // but not correctness, because look and format are compared before a slot's number is used.
    const std::size_t slot = (cell.column - 1) % byColumn_.size();
    ColumnLook &last = columnLooks_[slot];
    // Number 0 marks a slot that has not been filled.
    if (last.id && last.format == format && last.bytes.sameAs(cell)) return last.id;
    const uint32_t id = findByKey(cell, format, slot, added);
    // Kept after a lookup by key too, so that the next cell of this column with the same look ends
    // at the test above.
    last.bytes.keep(cell);
    last.format = format;
    last.id = id;
    return id;
}

// Looks the key up in widening steps: the column's last key, then the one slot of recent_ that its
// hash selects, then the full table. A hit further on is copied to the slots before it.
uint32_t JsonStyles::findByKey(const CellPayload &cell, uint64_t format, std::size_t slot,
                               bool &added) {
    StyleKey key{cellLookKey(cell), format};
    Recent &inColumn = byColumn_[slot];
    // Tried before hashing, which this match makes unnecessary.
    if (inColumn.id && inColumn.key == key) return inColumn.id;
    const std::size_t hash = StyleKeyHash()(key);
    Recent &recent = recent_[hash % recent_.size()];
    if (recent.id && recent.key == key) {
        inColumn = recent;
        return recent.id;
    }
    // The next number is the table's size plus one, so the numbers have no gaps as long as nothing
    // is removed from the table. For a key already there the old number stays and added is false.
    auto found = styles_.emplace(key, static_cast<uint32_t>(styles_.size() + 1));
    added = found.second;
    recent.key = key;
    recent.id = found.first->second;
    inColumn = recent;
    return recent.id;
}

// May append a whole style line to out, so it has to be called before the first byte of the cell's
// own line. The style line therefore stands ahead of the first cell that refers to it.
uint32_t LeanJson::styleOf(std::string &out, const CellPayload &cell, const wbr::CellValue *value) {
    bool added = false;
    const uint32_t id = styles_.find(cell, value, added);
    if (added) {
        JsonObject object(out);
        object.word("kind", "style");
        object.number("id", id);
        appendCellStyle(object, cell);
        appendNumberFormat(object.key("numberFormat"), value);
        object.close();
        out.push_back('\n');
    }
    return id;
}

void FullJson::appendElement(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252,
                             const SheetElement &element, const wbr::CellValue *value) {
    // Elements other than cells have no style and go the general way, with the line end added
    // here.
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) {
        appendElementJson(out, sheetNumber, sheetName1252, element);
        out.push_back('\n');
        return;
    }
    const CellPayload &cell = element.cell;
    // The start of a cell line is the same for a whole sheet, so it is made again when the number
    // or the name changes. It stops after "column": and is left unclosed, so the column's number
    // can follow directly.
    if (head_.empty() || headSheet_ != sheetNumber || headName_ != sheetName1252) {
        head_.clear();
        JsonObject object(head_);
        object.number("sheetNumber", sheetNumber);
        appendJsonString1252(object.key("sheet"), sheetName1252);
        object.word("kind", "cell");
        object.key("column");
        headSheet_ = sheetNumber;
        headName_.assign(sheetName1252);
    }
    bool added = false;
    const uint32_t id = styles_.find(cell, value, added);
    // New numbers come one by one from 1, and fields are stored once for each, so those of number
    // id stand at id - 1. Skipping this step for a new style would shift all that follow.
    if (added) {
        std::string fields;
        JsonObject object(fields, JsonObject::Continuing{});
        appendCellStyle(object, cell);
        appendNumberFormat(object.key("numberFormat"), value);
        // Closes the cell's object and its line, as the stored fields are the last thing written.
        fields.append("}\n");
        styleFields_.push_back(std::move(fields));
    }
    const char *text = cell.displayText;
    const std::size_t textLength = text ? std::strlen(text) : 0;
    // The row's digits made once for "row" and "ref".
    // (and kept: in rows, the cells of a row follow each other).
    if (cell.row != digitsRow_ || rowLength_ == 0) {
        // A length of zero means that no digits have been made yet, whatever row digitsRow_ starts
        // with.
        rowLength_ = static_cast<std::size_t>(putNumber(rowDigits_, cell.row) - rowDigits_);
        digitsRow_ = cell.row;
    }
    const char *row = rowDigits_;
    const std::size_t rowLength = rowLength_;
    // Mostly the whole line but its style's fields in one local piece: a
    // short text that needs no work, with a value that is not a text or is
    // that text.
    constexpr std::size_t kLongestHead = 256;
    constexpr std::size_t kShortText = 128;
    // A line that fails one of these tests is written piece by piece further down, with the same
    // result.
    if (head_.size() <= kLongestHead && textLength <= kShortText &&
        (!text || plainJsonText(text, textLength)) &&
        (!isText(value) || valueIsText(*value, text, textLength))) {
        // Room for two quoted copies of the text, as a label's value repeats its display text.
        char line[kLongestHead + 64 + 2 * (kShortText + 2) + kTypedFieldBytes];
        std::memcpy(line, head_.data(), head_.size());
        char *at = putNumber(line + head_.size(), cell.column);
        at = put(at, R"(,"row":)");
        std::memcpy(at, row, rowLength);
        at = put(at + rowLength, R"(,"ref":")");
        at = putLetters(at, cell.column);
        std::memcpy(at, row, rowLength);
        at = put(at + rowLength, R"(","displayText":)");
        char *quoted = at;
        if (text) {
            *at++ = '"';
            std::memcpy(at, text, textLength);
            at += textLength;
            *at++ = '"';
        } else {
            at = put(at, "null");
        }
        if (isText(value)) {
            // The label's quoted bytes, written just before, are repeated as its value: for Tax
            // these are five bytes, quotes included.
            const auto quotedBytes = static_cast<std::size_t>(at - quoted);
            at = put(at, R"(,"type":"text","value":)");
            std::memmove(at, quoted, quotedBytes);
            at += quotedBytes;
            if (value->formula) at = put(at, R"(,"formula":true)");
        } else {
            at = putTypedFields(at, value);
        }
        out.append(line, static_cast<std::size_t>(at - line));
        out.append(styleFields_[id - 1]);
        return;
    }
    // The general way: a long sheet name or text, a text that needs escapes or conversion, or a
    // text value that differs from what is displayed.
    out.append(head_);
    char place[64];
    char *at = putNumber(place, cell.column);
    at = put(at, R"(,"row":)");
    std::memcpy(at, row, rowLength);
    at = put(at + rowLength, R"(,"ref":")");
    at = putLetters(at, cell.column);
    std::memcpy(at, row, rowLength);
    at = put(at + rowLength, R"(","displayText":)");
    out.append(place, static_cast<std::size_t>(at - place));
    // Positions and not pointers, because the appends that follow may move the string's storage.
    const std::size_t textAt = out.size();
    appendJsonText1252(out, text);
    const std::size_t textEnd = out.size();
    appendTypedFieldsAfterText(out, value, text, textAt, textEnd);
    out.append(styleFields_[id - 1]);
}

// Cell lines of this form carry the sheet's number without its name, so this line is what ties the
// two together.
void LeanJson::appendSheet(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252) {
    JsonObject object(out);
    object.number("sheetNumber", sheetNumber);
    appendJsonString1252(object.key("sheet"), sheetName1252);
    object.word("kind", "sheet");
    object.close();
    out.push_back('\n');
}

void LeanJson::appendElement(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252,
                             const SheetElement &element, const wbr::CellValue *value) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) {
        appendElementJson(out, sheetNumber, sheetName1252, element);
        out.push_back('\n');
        return;
    }
    const CellPayload &cell = element.cell;
    // Must come before the cell's line is begun, as it may put a style line into out.
    const uint32_t style = styleOf(out, cell, value);
    // The fields before the text and after it, each made in a local buffer
    // and appended in one piece.
    char head[112];
    // At the longest, with ten-digit numbers and a reference of 17 characters, these pieces come
    // to 110 bytes of the 112.
    char *at = put(head, R"({"sheetNumber":)");
    at = putNumber(at, sheetNumber);
    at = put(at, R"(,"kind":"cell","ref":")");
    at = putReference(at, cell.column, cell.row);
    at = put(at, R"(","row":)");
    at = putNumber(at, cell.row);
    at = put(at, R"(,"column":)");
    at = putNumber(at, cell.column);
    at = put(at, R"(,"text":)");
    out.append(head, static_cast<std::size_t>(at - head));
    const std::size_t textAt = out.size();
    appendJsonText1252(out, cell.displayText);
    const std::size_t textEnd = out.size();
    // sizeof does not evaluate its operand, so this holds for a null value as well.
    char tail[48 + 2 * kShortestDoubleBytes + sizeof value->iso];
    at = put(tail, R"(,"style":)");
    at = putNumber(at, style);
    // Without a value the line ends here, as the switch and the formula flag below read through
    // the pointer.
    if (!value) {
        at = put(at, R"(,"type":null,"value":null})");
        *at++ = '\n';
        out.append(tail, static_cast<std::size_t>(at - tail));
        return;
    }
    switch (value->type) {
        case wbr::ValueType::Number:
            at = put(at, R"(,"type":"number","value":)");
            at = std::isfinite(value->number) ? writeShortestDouble(at, value->number)
                                              : put(at, "null");
            break;
        case wbr::ValueType::Date:
        case wbr::ValueType::Time:
        case wbr::ValueType::DateTime:
            if (value->type == wbr::ValueType::Date)
                at = put(at, R"(,"type":"date","value":")");
            else if (value->type == wbr::ValueType::Time)
                at = put(at, R"(,"type":"time","value":")");
            else
                at = put(at, R"(,"type":"datetime","value":")");
            std::memcpy(at, value->iso, value->isoLength);
            at += value->isoLength;
            at = put(at, R"(","serial":)");
            at = writeShortestDouble(at, value->number);
            break;
        case wbr::ValueType::Text:
            at = put(at, R"(,"type":"text","value":)");
            // A text has no fixed greatest length and so does not go through the buffer: what the
            // buffer holds is appended first, the value goes straight to out, and the buffer
            // starts anew for the formula flag and the line's end.
            out.append(tail, static_cast<std::size_t>(at - tail));
            at = tail;
            // A label's value is its text: the string just written, copied.
            // (A value with a zero byte inside is not the text before it.)
            if (cell.displayText &&
                valueIsText(*value, cell.displayText, std::strlen(cell.displayText)))
                out.append(out, textAt, textEnd - textAt);
            else
                appendJsonString1252(out, std::string_view(value->text, value->textLength));
            break;
        case wbr::ValueType::Blank: at = put(at, R"(,"type":"blank","value":null)"); break;
        case wbr::ValueType::Error: at = put(at, R"(,"type":"error","value":null)"); break;
    }
    // The field is written for formulas alone; its absence means that the cell has none.
    if (value->formula) at = put(at, R"(,"formula":true)");
    *at++ = '}';
    *at++ = '\n';
    out.append(tail, static_cast<std::size_t>(at - tail));
}

// putTypedFields writes the same fields into a buffer for values that are not texts; a change of
// form has to be made in both.
void appendTypedFields(std::string &out, const wbr::CellValue *value) {
    if (!value) {
        out.append(",\"type\":null,\"value\":null");
        return;
    }
    // The fields before the value, in one piece a type.
    static constexpr std::string_view kPrefixes[] = {
        R"(,"type":"blank","value":)",    R"(,"type":"number","value":)",
        R"(,"type":"date","value":)",     R"(,"type":"time","value":)",
        R"(,"type":"datetime","value":)", R"(,"type":"text","value":)",
        R"(,"type":"error","value":)"};
    // The table is indexed by the enumerator's number, so its entries must stand in the order of
    // the enumerators. This check ties its last entry to Error.
    static_assert(static_cast<int>(wbr::ValueType::Error) == 6);
    out.append(kPrefixes[static_cast<int>(value->type)]);
    switch (value->type) {
        case wbr::ValueType::Number:
            if (std::isfinite(value->number))
                appendShortestDouble(out, value->number);
            else
                out.append("null");
            break;
        case wbr::ValueType::Date:
        case wbr::ValueType::Time:
        case wbr::ValueType::DateTime:
            out.push_back('"');
            out.append(value->iso, value->isoLength);
            out.append("\",\"serial\":");
            appendShortestDouble(out, value->number);
            break;
        case wbr::ValueType::Text:
            appendJsonString1252(out, std::string_view(value->text, value->textLength));
            break;
        case wbr::ValueType::Blank:
        case wbr::ValueType::Error: out.append("null"); break;
    }
    if (value->formula) out.append(",\"formula\":true");
}

void appendNumberFormat(std::string &out, const wbr::CellValue *value) {
    // A reader without values gives null for the whole format, whereas a value without a custom
    // format gives an object whose "text" is null.
    if (!value) {
        out.append("null");
        return;
    }
    JsonObject object(out);
    object.word("kind", formatKindName(value->family));
    object.number("code", value->formatCode);
    object.number("decimals", value->decimals);
    object.text1252("text", value->customFormat);
    object.close();
}

// Converted to UTF-8 and escaped in one pass; most texts need neither and go
// in with one append.
void appendJsonString1252(std::string &out, std::string_view text1252) {
    // A short text that needs no work, in one append with its quotes.
    constexpr std::size_t kShort = 128;
    if (text1252.size() <= kShort) {
        char quoted[kShort + 2];
        // Bytes are copied one place to the right while they are tested, leaving room for the
        // opening quote. Nothing reaches out before the text has passed as a whole, so a stop
        // halfway lets the general way below start afresh.
        std::size_t i = 0;
        for (; i < text1252.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text1252[i]);
            if (needsWork(byte)) break;
            quoted[i + 1] = static_cast<char>(byte);
        }
        if (i == text1252.size()) {
            quoted[0] = '"';
            quoted[i + 1] = '"';
            out.append(quoted, i + 2);
            return;
        }
    }
    out.push_back('"');
    // The plain beginning goes in with one append, and the loop then treats the rest byte by byte.
    std::size_t plain = 0;
    while (plain < text1252.size() && !needsWork(static_cast<unsigned char>(text1252[plain])))
        ++plain;
    out.append(text1252.data(), plain);
    // A byte of 0x80 or above becomes two or more UTF-8 bytes: 0x80, the euro sign U+20AC, takes
    // three.
    for (std::size_t i = plain; i < text1252.size(); ++i) {
        auto byte = static_cast<unsigned char>(text1252[i]);
        if (!needsWork(byte))
            out.push_back(static_cast<char>(byte));
        else if (byte >= 0x80)
            appendUtf8(out, codePointFrom1252(byte));
        else
            appendEscape(out, byte);
    }
    out.push_back('"');
}

// Keeps an absent text apart from an empty one: null against "".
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
    // An unknown kind gets no name; appendElementJson then writes "kind":null and the bare number
    // as "kindCode".
    return nullptr;
}

std::string elementJson(uint32_t sheetNumber, std::string_view sheetName1252,
                        const SheetElement &element, const wbr::CellValue *value) {
    std::string out;
    appendElementJson(out, sheetNumber, sheetName1252, element, value);
    return out;
}

// Adds no line end; callers that write lines append it themselves. The element's kind decides
// which of its payloads is read.
void appendElementJson(std::string &out, uint32_t sheetNumber, std::string_view sheetName1252,
                       const SheetElement &element, const wbr::CellValue *value) {
    JsonObject object(out);
    object.number("sheetNumber", sheetNumber);
    appendJsonString1252(object.key("sheet"), sheetName1252);
    object.word("kind", elementKindName(element.kind));
    switch (static_cast<SheetElementKind>(element.kind)) {
        case SheetElementKind::SheetInfo: appendSheetInfo(object, element.info); break;
        case SheetElementKind::ColumnWidthRun:
        case SheetElementKind::RowHeight: appendRange(object, element.range); break;
        case SheetElementKind::HeaderText:
        case SheetElementKind::FooterText: object.text1252("text", element.page.text); break;
        case SheetElementKind::Cell: appendCell(object, element.cell, value); break;
        default: object.number("kindCode", element.kind); break;
    }
    object.close();
}

}  // namespace wbrconv
