// _wbreader: the extension under the wbreader package. It reads sheets
// through the reference host with the interpreter lock released and hands
// back plain Python records, whose classes the package passes in at import.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
// After Python.h, which pybind11 includes first.
#include <datetime.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "book.h"
#include "conversion.h"
#include "conversion/cell_style.h"
#include "conversion/cell_values.h"
#include "conversion/text_encoding.h"
#include "conversion/workbook_access.h"
#include "hostkit/error_codes.h"
#include "sheet_rows.h"
#include "sheet_values.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace wbrpy {

namespace {

// The package's exception classes by failure kind, and its record classes;
// set once at import and kept for the life of the process.
struct PackageTypes {
    // Keyed by Failure::kind. setTypes fills it from the package's dict, and raise looks a failure
    // up in it.
    std::map<std::string, py::object> errors;
    // The class raised for a kind that errors does not hold. It is an empty object until setTypes
    // has run, which raise tests for.
    py::object workbookError;
    py::object cell, font, border, borders, sheetInfo, columnWidths, rowHeight, header, footer,
        numberFormat;
};

PackageTypes &types() {
    // A plain static would run its destructor at process exit and drop references to Python
    // objects when the interpreter may already be gone. The leaked heap object avoids that.
    static auto *held = new PackageTypes();  // never destroyed: outlives the interpreter
    return *held;
}

// Makes the Python exception by calling its class with (message, kind, filename), the filename
// being None when empty. It creates Python objects, so the interpreter lock must be held: callers
// release the lock in an inner block and call this only after that block has ended.
[[noreturn]] void raise(const Failure &failure, const std::string &filename) {
    PackageTypes &known = types();
    auto found = known.errors.find(failure.kind);
    py::object type = found != known.errors.end() ? found->second : known.workbookError;
    // Without setTypes there is no class to raise, not even the base. The plain C++ exception
    // reaches Python as a RuntimeError through pybind11.
    if (!type) throw std::runtime_error(failure.message);
    py::object error = type(failure.message, failure.kind,
                            filename.empty() ? py::none() : py::object(py::str(filename)));
    // PyErr_SetObject takes its own references. error_already_set then picks the pending error up
    // and carries it through the C++ frames to pybind11, which hands it back to Python.
    PyErr_SetObject(type.ptr(), error.ptr());
    throw py::error_already_set();
}

// A str of Windows-1252 bytes made in one pass, without UTF-8 between.
PyObject *strFrom1252(std::string_view bytes) {
    // Read as unsigned: where char is signed, a byte such as 0xE9 would be negative and pass the
    // test for ASCII below.
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t length = bytes.size();
    std::size_t i = 0;
    while (i < length && at[i] < 0x80) ++i;
    // Pure ASCII needs no decoding. 0x7F as the widest character gives a str of one byte a
    // character, which memcpy fills directly. An empty text also comes this way and skips the
    // copy.
    if (i == length) {
        PyObject *made = PyUnicode_New(static_cast<Py_ssize_t>(length), 0x7F);
        if (made && length) std::memcpy(PyUnicode_DATA(made), at, length);
        return made;
    }
    // PyUnicode_New must know the widest character beforehand, since it fixes the storage of the
    // str. The scan goes on from the first byte that is not ASCII, as those before it cannot widen
    // it. With "a" and 0x80 (the euro sign, U+20AC) widest becomes 0x20AC and the str takes two
    // bytes a character.
    char32_t widest = 0x7F;
    for (; i < length; ++i)
        if (at[i] >= 0x80) widest = std::max(widest, wbrconv::codePointFrom1252(at[i]));
    PyObject *made = PyUnicode_New(static_cast<Py_ssize_t>(length), widest);
    // Null means that a Python error is set. The caller tests for it and throws; otherwise the
    // caller owns the new reference.
    if (!made) return nullptr;
    const int kind = PyUnicode_KIND(made);
    void *data = PyUnicode_DATA(made);
    for (i = 0; i < length; ++i)
        PyUnicode_WRITE(kind, data, i, at[i] < 0x80 ? at[i] : wbrconv::codePointFrom1252(at[i]));
    return made;
}

// The simpler way to a str, through UTF-8, for names, fonts and the texts of records. strFrom1252
// serves the column arrays, where raw references are stored.
py::str text1252(std::string_view bytes) {
    std::string utf8 = wbrconv::utf8From1252(bytes);
    return py::str(utf8.data(), utf8.size());
}

// The face may fill its array without a closing zero, so the scan stops at the array's size. The
// view points into font and is valid only as long as that font is.
std::string_view faceOf(const ElementFont &font) {
    std::size_t length = 0;
    while (length < sizeof font.face && font.face[length] != '\0') ++length;
    return std::string_view(font.face, length);
}

// The bytes of a buffer in their logical order, as bytes(memoryview(data))
// has them: a reversed, strided or many-dimensional view is copied by its
// strides, never read as if it were one run from its first byte.
std::vector<uint8_t> bufferBytes(const py::buffer &data) {
    Py_buffer view;
    // PyBUF_INDIRECT accepts strided and indirect buffers and does not ask for a writable one, so
    // bytes, a memoryview slice or an array are all taken.
    if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_INDIRECT) != 0) throw py::error_already_set();
    // Made only after the buffer was obtained, so that it is given back on every way out,
    // including the throw below and a failed allocation of the vector.
    struct Release {
        Py_buffer *view;
        ~Release() { PyBuffer_Release(view); }
    } release{&view};
    std::vector<uint8_t> bytes(static_cast<std::size_t>(view.len));
    // 'C' asks for row-major order, the last dimension running fastest. An empty buffer skips the
    // call, since the vector then may have no storage to point to.
    if (!bytes.empty() && PyBuffer_ToContiguous(bytes.data(), &view, view.len, 'C') != 0)
        throw py::error_already_set();
    return bytes;
}

// A record of one of the package's NamedTuple classes, made without running
// Python code: the class is a tuple subclass without a dict.
py::object record(const py::object &type, std::initializer_list<py::object> values) {
    // An empty type means that setTypes has not run, and the cast below would lead to a null
    // class.
    if (!type) throw std::runtime_error("the record classes are not set: import wbreader");
    auto *cls = reinterpret_cast<PyTypeObject *>(type.ptr());
    // tp_alloc goes past the class's own __new__, so nothing checks the number or the order of the
    // values: each call must list them just as the package's class declares its fields.
    PyObject *made = cls->tp_alloc(cls, static_cast<Py_ssize_t>(values.size()));
    if (!made) throw py::error_already_set();
    Py_ssize_t i = 0;
    // PyTuple_SET_ITEM steals a reference while the initializer list keeps its own, hence the
    // inc_ref. Without it the items would be freed while the tuple still points to them.
    for (const py::object &value : values) PyTuple_SET_ITEM(made, i++, value.inc_ref().ptr());
    return py::reinterpret_steal<py::object>(made);
}

// Two-digit and four-digit fields of an ISO 8601 text.
int isoField(const std::string_view &iso, std::size_t at, std::size_t digits) {
    // Reads digits without checking them or the length, so the text must reach at least to at +
    // digits. In "2024-03-05", at 5 with 2 digits gives 0 * 10 + 0 = 0, then 0 * 10 + 3 = 3.
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) value = value * 10 + (iso[at + i] - '0');
    return value;
}

// The Python object of a stored value: a float, a datetime.date, .time or
// .datetime, a str, or None.
py::object valueObject(wbr::ValueType type, double number, std::string_view text) {
    // Text must be UTF-8 here, and the date forms are read at fixed places: the date from 0, 5 and
    // 8, the time of a date-time from 11, 14 and 17, a time alone from 0, 3 and 6. The date and
    // time calls work only after PyDateTime_IMPORT at module start.
    switch (type) {
        case wbr::ValueType::Number: return py::float_(number);
        case wbr::ValueType::Date:
            return py::reinterpret_steal<py::object>(
                PyDate_FromDate(isoField(text, 0, 4), isoField(text, 5, 2), isoField(text, 8, 2)));
        case wbr::ValueType::Time:
            return py::reinterpret_steal<py::object>(PyTime_FromTime(
                isoField(text, 0, 2), isoField(text, 3, 2), isoField(text, 6, 2), 0));
        case wbr::ValueType::DateTime:
            return py::reinterpret_steal<py::object>(PyDateTime_FromDateAndTime(
                isoField(text, 0, 4), isoField(text, 5, 2), isoField(text, 8, 2),
                isoField(text, 11, 2), isoField(text, 14, 2), isoField(text, 17, 2), 0));
        case wbr::ValueType::Text: return py::str(text.data(), text.size());
        case wbr::ValueType::Blank:
        case wbr::ValueType::Error: break;
    }
    // Blank and error values have no Python object of their own. In a cell's record the type name
    // still tells them apart.
    return py::none();
}

// Different from ValueType::Blank: a blank value still gets a type name and a number format in its
// record, while this mark leaves value, type, serial and format all None.
constexpr uint8_t kNoValue = 0xFF;  // the module gives no values

// A cell's stored value as its record needs it; its text (UTF-8, or the ISO
// form of a date or time) lies in the copy's value arena.
struct ValueCopy {
    uint8_t type = kNoValue;  // a wbr::ValueType
    uint8_t formula = 0;
    uint8_t family = 0;
    uint8_t code = 0;
    uint8_t decimals = 0;
    // Here -1 rather than 0 means none, because 0 is the index of the first custom text.
    int32_t custom = -1;  // index in SheetCopy::customTexts; -1 for none
    double number = 0;
    uint32_t textOffset = 0;
    uint32_t textLength = 0;
};

// A cell as its record needs it, in 40 bytes where a whole element takes
// about 200; its text lies in the copy's arena, its font and borders in the
// copy's tables of distinct ones.
struct CellCopy {
    uint32_t row;
    uint32_t column;
    uint32_t fill;
    uint32_t textColor;
    // Offset and length count bytes of SheetCopy::cellTexts, not characters. Both are 0 when
    // hasText is false.
    uint32_t textOffset;
    uint32_t textLength;
    int32_t font;     // index in SheetCopy::fonts; -1 for none
    int32_t borders;  // index in SheetCopy::borderSets; -1 for none
    // Kept undecoded; RecordMaker::cell decodes it when the record is made.
    uint16_t alignFlags;
    // Keeps a cell without a text (None) apart from one whose text is empty (""), as both have a
    // textLength of 0.
    bool hasText;
};

// What a read copies out of the elements while the reader lock is held; the
// Python objects are made from it afterwards.
struct SheetCopy {
    // The top bit of an entry in order. The third element that is not a cell is stored as
    // 0x80000002, and the third cell as 2, so either index has 31 bits.
    static constexpr uint32_t kOther = 0x80000000u;

    std::vector<CellCopy> cells;
    // Runs parallel to cells: at() uses one index for both, so a cell without a value gets an
    // entry too.
    std::vector<ValueCopy> values;  // one a cell
    // Still Windows-1252, and decoded when the record is made, while valueTexts already holds
    // UTF-8. The two must not be read with the same decoder.
    std::string cellTexts;
    std::string valueTexts;
    std::vector<std::string> customTexts;  // UTF-8
    // Keyed by the format's bytes as the module gave them; customTexts holds the same text
    // converted, at the index stored here.
    std::map<std::string, int32_t> customIds;
    std::vector<ElementFont> fonts;
    std::map<std::string, int32_t> fontIds;
    std::vector<std::array<ElementBorder, 4>> borderSets;
    std::map<std::string, int32_t> borderIds;
    // The elements that are not cells, their texts moved out.
    std::vector<SheetElement> others;
    // Parallel to others, as is otherHasText, which tells a missing text from an empty one.
    std::vector<std::string> otherTexts;
    std::vector<bool> otherHasText;
    // Every element in stream order: an index in cells, or kOther | an index
    // in others.
    std::vector<uint32_t> order;

    // Takes one element in stream order. It runs while the interpreter lock is released, so it and
    // what it calls may touch C++ data only. The value, null when the module gives none, counts
    // for cells alone.
    void add(const SheetElement &element, const wbr::CellValue *value) {
        if (element.kind == static_cast<uint32_t>(SheetElementKind::Cell)) {
            order.push_back(static_cast<uint32_t>(cells.size()));
            // Both calls push exactly one entry, which keeps cells and values in step with the
            // index just put into order.
            addCell(element.cell);
            addValue(value);
            return;
        }
        order.push_back(kOther | static_cast<uint32_t>(others.size()));
        others.push_back(element);
        SheetElement &copy = others.back();
        const char *text = nullptr;
        if (copy.kind == static_cast<uint32_t>(SheetElementKind::HeaderText) ||
            copy.kind == static_cast<uint32_t>(SheetElementKind::FooterText)) {
            // The text is copied into otherTexts below and the pointer cleared, so that the stored
            // element keeps no pointer into the reader's memory.
            text = copy.page.text;
            copy.page.text = nullptr;
        }
        // A string is pushed for elements without text as well, since other() looks up all three
        // vectors by the same index.
        otherTexts.emplace_back(text ? text : "");
        otherHasText.push_back(text != nullptr);
    }

    void addCell(const CellPayload &cell) {
        CellCopy copy{};
        copy.row = cell.row;
        copy.column = cell.column;
        copy.fill = cell.fillColor;
        copy.textColor = cell.textColor;
        copy.alignFlags = cell.alignFlags;
        copy.hasText = cell.displayText != nullptr;
        if (copy.hasText) {
            // The arena joins the texts without separators: after "AB" and "CDE" the offsets are 0
            // and 2 and the lengths 2 and 3. An offset stays right when the string grows and
            // moves, which a pointer would not.
            copy.textOffset = static_cast<uint32_t>(cellTexts.size());
            cellTexts.append(cell.displayText);
            copy.textLength = static_cast<uint32_t>(cellTexts.size() - copy.textOffset);
        }
        // The whole font is the key, including what lies after the end of its face. Fonts that
        // differ only there get two ids, which costs a second equal record and nothing else.
        copy.font = cell.hasFont ? idOf(fontIds, fonts, cell.font) : -1;
        std::array<ElementBorder, 4> sides;
        std::memset(sides.data(), 0, sizeof sides);  // the padding too: the bytes are the key
        // Only style and color are taken over, into zeroed memory. Copying whole borders could
        // bring differing padding along, and equal border sets would then get different ids.
        for (int i = 0; i < 4; ++i) {
            sides[i].style = cell.borders[i].style;
            sides[i].color = cell.borders[i].color;
        }
        copy.borders = cell.hasBorders ? idOf(borderIds, borderSets, sides) : -1;
        cells.push_back(copy);
    }

    // A null value still pushes an entry, whose type stays kNoValue.
    void addValue(const wbr::CellValue *value) {
        // Starts from the defaults, so that type is kNoValue and custom is -1 unless set below.
        ValueCopy copy;
        if (value) {
            copy.type = static_cast<uint8_t>(value->type);
            copy.formula = value->formula;
            copy.family = static_cast<uint8_t>(value->family);
            copy.code = value->formatCode;
            copy.decimals = value->decimals;
            copy.number = value->number;
            copy.textOffset = static_cast<uint32_t>(valueTexts.size());
            // Only Text holds Windows-1252 bytes to convert; for the other types the ISO form is
            // appended as it is. The length is taken from the arena's growth, as one byte such as
            // 0xE9 becomes two in UTF-8.
            if (value->type == wbr::ValueType::Text)
                wbrconv::appendUtf8From1252(valueTexts,
                                            std::string_view(value->text, value->textLength));
            else
                valueTexts.append(value->iso, value->isoLength);
            copy.textLength = static_cast<uint32_t>(valueTexts.size() - copy.textOffset);
            if (value->customFormat) {
                // A custom format is converted only the first time it is met; later cells get the
                // index of the first.
                auto found = customIds.find(value->customFormat);
                if (found == customIds.end()) {
                    found =
                        customIds
                            .emplace(value->customFormat, static_cast<int32_t>(customTexts.size()))
                            .first;
                    customTexts.push_back(wbrconv::utf8From1252(value->customFormat));
                }
                copy.custom = found->second;
            }
        }
        values.push_back(copy);
    }

    // The view points into the arena, so it must not be kept across another add, which may move
    // the string.
    std::string_view cellText(const CellCopy &cell) const {
        return std::string_view(cellTexts).substr(cell.textOffset, cell.textLength);
    }
    std::string_view valueText(const ValueCopy &value) const {
        return std::string_view(valueTexts).substr(value.textOffset, value.textLength);
    }

private:
    // Gives a value the index of the first one with the same bytes: two different fonts get 0 and
    // 1, and the first one met again gets 0. Value must be plain data without pointers, and its
    // padding must be set, because the key is its raw memory.
    template <typename Value>
    static int32_t idOf(std::map<std::string, int32_t> &ids, std::vector<Value> &values,
                        const Value &value) {
        std::string key(reinterpret_cast<const char *>(&value), sizeof value);
        auto found = ids.find(key);
        if (found != ids.end()) return found->second;
        auto id = static_cast<int32_t>(values.size());
        values.push_back(value);
        ids.emplace(std::move(key), id);
        return id;
    }
};

// Makes the records, sharing equal colours, fonts and border sets.
class RecordMaker {
public:
    // The font and border slots start as empty objects and are filled on first use. The maker
    // keeps a reference to copy, so the copy must outlive it, and its methods need the interpreter
    // lock.
    explicit RecordMaker(const SheetCopy &copy)
        : copy_(copy), fonts_(copy.fonts.size()), borders_(copy.borderSets.size()) {}

    // Makes one str for each distinct colour, shared by fills, text colours, borders and the
    // sheet's fill.
    py::object color(uint32_t value) {
        if (value == wbrconv::kNoColor) return py::none();
        auto found = colors_.find(value);
        if (found != colors_.end()) return found->second;
        std::string hex = wbrconv::colorHex(value);
        return colors_.emplace(value, py::str(hex)).first->second;
    }
    // For the short names of alignments, border styles, value types and formats, which repeat from
    // cell to cell. A null name gives None.
    py::object word(const char *name) {
        if (!name) return py::none();
        auto found = words_.find(name);
        if (found != words_.end()) return found->second;
        return words_.emplace(name, py::str(name)).first->second;
    }
    // Makes a new record at each call. Cells come through fontAt, which keeps the result; the
    // sheet's default font comes here directly, as it is not in the copy's table.
    py::object font(const ElementFont &font) {
        return record(types().font,
                      {text1252(faceOf(font)), py::int_(font.size), py::bool_(font.bold != 0),
                       py::bool_(font.italic != 0), py::bool_(font.underline != 0),
                       py::bool_(font.strikeout != 0)});
    }
    py::object fontAt(int32_t id) {
        if (id < 0) return py::none();
        // A reference to the slot, so that the assignment below fills the cache itself.
        py::object &made = fonts_[static_cast<std::size_t>(id)];
        if (!made) made = font(copy_.fonts[static_cast<std::size_t>(id)]);
        return made;
    }
    py::object bordersAt(int32_t id) {
        if (id < 0) return py::none();
        // Shares one record among all cells with the same border set, as fontAt does for fonts.
        py::object &made = borders_[static_cast<std::size_t>(id)];
        if (made) return made;
        py::object sides[4];
        for (int i = 0; i < 4; ++i) {
            const ElementBorder &border = copy_.borderSets[static_cast<std::size_t>(id)][i];
            // Style 0 is a side without a border and gives None, whatever its colour. The sides
            // keep the order in which the element lists them.
            sides[i] = border.style == 0
                           ? py::none()
                           : record(types().border, {word(wbrconv::borderStyleName(border.style)),
                                                     color(border.color)});
        }
        made = record(types().borders, {sides[0], sides[1], sides[2], sides[3]});
        return made;
    }

    py::object numberFormat(const ValueCopy &value) {
        // Cells mostly share a few formats: each made once.
        const uint64_t key = static_cast<uint64_t>(value.family) |
                             static_cast<uint64_t>(value.code) << 8 |
                             static_cast<uint64_t>(value.decimals) << 16 |
                             static_cast<uint64_t>(static_cast<uint32_t>(value.custom)) << 24;
        // The parts lie side by side in the key, so different formats cannot meet: family in bits
        // 0 to 7, code in 8 to 15, decimals in 16 to 23, custom in 24 to 55. Family 1, code 2, 2
        // decimals and no custom text give 0xFFFFFFFF020201; the cast to uint32_t keeps the sign
        // of -1 from filling the higher bits.
        auto found = formats_.find(key);
        if (found != formats_.end()) return found->second;
        const auto family = static_cast<wbr::FormatFamily>(value.family);
        py::object text = value.custom < 0 ? py::object(py::none())
                                           : py::object(py::str(copy_.customTexts[value.custom]));
        py::object made =
            record(types().numberFormat, {word(wbrconv::formatKindName(family)),
                                          py::int_(value.code), py::int_(value.decimals), text});
        return formats_.emplace(key, made).first->second;
    }

    // Joins the two copies of a cell into one record. The display text is decoded from
    // Windows-1252 here, while the value's text is already UTF-8 and goes to valueObject as it is.
    py::object cell(const CellCopy &cell, const ValueCopy &value) {
        wbrconv::Alignment align = wbrconv::decodeAlignment(cell.alignFlags);
        std::string ref = wbrconv::cellReference(cell.column, cell.row);
        py::object stored = py::none(), type = py::none(), serial = py::none(), format = py::none();
        if (value.type != kNoValue) {
            const auto valueType = static_cast<wbr::ValueType>(value.type);
            stored = valueObject(valueType, value.number, copy_.valueText(value));
            type = word(wbrconv::valueTypeName(valueType));
            // Dates and times also give their stored number, since the Python date object no
            // longer shows it. For a plain number the value itself is that number.
            if (wbrconv::isCalendar(valueType)) serial = py::float_(value.number);
            format = numberFormat(value);
        }
        return record(
            types().cell,
            {py::int_(cell.row), py::int_(cell.column), py::str(ref),
             cell.hasText ? py::object(text1252(copy_.cellText(cell))) : py::none(),
             word(wbrconv::horizontalName(align.horizontal)),
             word(wbrconv::verticalName(align.vertical)), py::bool_(align.wrap), color(cell.fill),
             color(cell.textColor), fontAt(cell.font), bordersAt(cell.borders), stored, type,
             serial, py::bool_(value.formula != 0), format});
    }

    py::object other(std::size_t index) {
        const SheetElement &element = copy_.others[index];
        // Made for every kind, but used only by the header and footer cases; for the others it is
        // None.
        py::object text =
            copy_.otherHasText[index] ? py::object(text1252(copy_.otherTexts[index])) : py::none();
        switch (static_cast<SheetElementKind>(element.kind)) {
            case SheetElementKind::SheetInfo: {
                const SheetInfoPayload &info = element.info;
                return record(types().sheetInfo,
                              {py::int_(info.rowCount), py::int_(info.columnCount),
                               py::int_(info.defaultColumnWidth), py::int_(info.defaultRowHeight),
                               font(info.defaultFont), color(info.sheetFill),
                               py::make_tuple(info.printFlag1, info.printFlag2),
                               py::make_tuple(info.pageValue1, info.pageValue2, info.pageValue3,
                                              info.pageValue4, info.pageValue5)});
            }
            case SheetElementKind::ColumnWidthRun:
                return record(types().columnWidths, {py::int_(element.range.rangeFirst),
                                                     py::int_(element.range.rangeLast),
                                                     py::int_(element.range.rangeSize)});
            case SheetElementKind::RowHeight:
                return record(types().rowHeight, {py::int_(element.range.rangeFirst),
                                                  py::int_(element.range.rangeSize)});
            case SheetElementKind::HeaderText: return record(types().header, {text});
            case SheetElementKind::FooterText: return record(types().footer, {text});
            // add() sends cells to the other table, so this case only completes the switch. It and
            // an unknown kind end in None.
            case SheetElementKind::Cell: break;
        }
        return py::none();
    }

    py::object at(uint32_t position) {
        // The flag must be masked off before the rest serves as an index: 0x80000002 leads to
        // others[2].
        if (position & SheetCopy::kOther) return other(position & ~SheetCopy::kOther);
        return cell(copy_.cells[position], copy_.values[position]);
    }

private:
    const SheetCopy &copy_;
    // The caches below hold references to Python objects, so a maker must also be destroyed with
    // the interpreter lock held.
    std::unordered_map<uint32_t, py::object> colors_;
    std::map<std::string, py::object> words_;
    std::vector<py::object> fonts_;
    std::vector<py::object> borders_;
    std::unordered_map<uint64_t, py::object> formats_;
};

// A workbook as Python holds it.
class PyBook {
public:
    PyBook(std::unique_ptr<Book> book, std::string filename)
        : book_(std::move(book)), filename_(std::move(filename)) {}

    // path is what gets opened; filename is only the name shown in exceptions, of this call and of
    // later reads.
    static PyBook openFile(const std::shared_ptr<Library> &library, const std::string &path,
                           const std::string &filename, bool strict) {
        // Declared outside the inner block, because the results are used after the interpreter
        // lock has been taken back.
        Failure failure;
        std::unique_ptr<Book> book;
        {
            py::gil_scoped_release released;
            book = Book::openFile(library, path, strict, &failure);
        }
        if (!book) raise(failure, filename);
        return PyBook(std::move(book), filename);
    }

    static PyBook openBytes(const std::shared_ptr<Library> &library, const py::buffer &data,
                            const std::string &filename, bool strict) {
        // Copied before the interpreter lock is released: the buffer calls need the lock, and
        // another thread could change a mutable buffer once it is free.
        std::vector<uint8_t> bytes = bufferBytes(data);
        Failure failure;
        std::unique_ptr<Book> book;
        {
            py::gil_scoped_release released;
            book = Book::openBytes(library, std::move(bytes), strict, &failure);
        }
        if (!book) raise(failure, filename);
        return PyBook(std::move(book), filename);
    }

    // The book written as "xlsx" or "ods" into target: {"sheets", "cells",
    // "error"} as convert gives them.
    py::dict writeSpreadsheet(const std::string &format, const std::string &target) {
        Conversion result;
        {
            py::gil_scoped_release released;
            result = convertBook(*book_, format, target);
        }
        py::dict out;
        out["sheets"] = result.sheets;
        out["cells"] = result.cells;
        out["error"] = result.ok ? py::object(py::none()) : py::object(py::str(result.error));
        return out;
    }

    py::list sheets() const {
        py::list out;
        for (const hostkit::SheetInfo &sheet : book_->sheets())
            out.append(py::make_tuple(text1252(sheet.name), sheet.offset));
        return out;
    }

    py::object warning() const {
        const std::string &text = book_->warning();
        return text.empty() ? py::object(py::none()) : py::object(py::str(text));
    }

    void close() {
        // Other Python threads can run while the book closes. No Python object is touched in this
        // scope.
        py::gil_scoped_release released;
        book_->close();
    }
    bool closed() const { return book_->closed(); }

    // Every element (cellsOnly: only the cells; layoutOnly: all but the cells).
    py::list elements(std::size_t index, bool cellsOnly, bool layoutOnly) {
        // Works in two steps: the callback copies the elements into plain C++ data without the
        // interpreter lock, then RecordMaker builds the Python objects with it. Making objects in
        // the callback would break the rule that Python may be touched only under its lock.
        SheetCopy copy;
        wbr::CellValue value;
        read(index, [&](const SheetElement &element) {
            bool cell = element.kind == static_cast<uint32_t>(SheetElementKind::Cell);
            // With both flags set neither kind passes and the list is empty. Skipped elements
            // still return true, as the taken ones do, so the read goes on.
            if ((cellsOnly && !cell) || (layoutOnly && cell)) return true;
            // cellValue is asked within the callback, while the reader stands at this cell. The
            // one value object is reused for the next cell, so add must copy what it needs at
            // once.
            copy.add(element, cell && book_->cellValue(&value) ? &value : nullptr);
            return true;
        });
        RecordMaker maker(copy);
        // The list is made at its full length with empty slots, so the loop must fill each one;
        // order has one entry for each element taken.
        py::list out(copy.order.size());
        for (std::size_t i = 0; i < copy.order.size(); ++i) out[i] = maker.at(copy.order[i]);
        return out;
    }

    // Rows 1 to the last row with text; gap fills the places without text.
    // With pad every row is as long as the longest, else each ends after its
    // last text.
    py::list rows(std::size_t index, const py::object &gap, bool pad) {
        SheetRows grid;
        read(index, [&](const SheetElement &element) {
            grid.add(element);
            return true;
        });
        const auto &rows = grid.rows();
        // The last key of the ordered map is the last row with text. Rows are numbered from 1, so
        // 0 gives an empty list.
        uint32_t last = rows.empty() ? 0 : rows.rbegin()->first;
        uint32_t width = pad ? grid.width() : 0;
        py::list out(last);
        auto at = rows.begin();
        for (uint32_t row = 1; row <= last; ++row) {
            const std::vector<SheetRows::Text> *texts = nullptr;
            // The map's iterator moves only when its row is reached. With texts in rows 2 and 4,
            // rows 1 and 3 find no texts and become empty lines, or lines of gap with pad.
            if (at != rows.end() && at->first == row) texts = &(at++)->second;
            // Relies on a row in the map having at least one text and on its texts being in column
            // order, so that the last one gives the length.
            uint32_t length = pad ? width : (texts ? texts->back().column : 0);
            py::list line(length);
            uint32_t column = 1;
            if (texts) {
                for (const SheetRows::Text &text : *texts) {
                    // Fills the places up to the next text. With texts in columns 2 and 4 and a
                    // width of 5 the line becomes gap, text, gap, text, gap; without pad it ends
                    // at column 4.
                    for (; column < text.column; ++column) line[column - 1] = gap;
                    line[column - 1] = py::str(text.utf8.data(), text.utf8.size());
                    ++column;
                }
            }
            for (; column <= length; ++column) line[column - 1] = gap;
            out[row - 1] = std::move(line);
        }
        return out;
    }

    // The display texts column by column, for the text DataFrame: the first
    // and the last row with text, the first column with text, and a 2-D
    // object array by column and row over those rows, to the last column
    // with text: each place's str, or gap where there is none.
    py::tuple textColumns(std::size_t index, const py::object &gap) {
        TextLog log;
        read(index, [&](const SheetElement &element) {
            log.add(element);
            return true;
        });
        const TextLog::Span span = log.span();
        // No text at all. First row 1 and last row 0 make an empty range, so last + 1 - first is
        // 0, which fits the array without items.
        if (span.lastRow == 0) return py::make_tuple(1, 0, 1, objectArray({0, 0}, gap));
        const std::size_t width = span.lastColumn + 1 - span.firstColumn;
        const std::size_t count = span.lastRow + 1 - span.firstRow;
        // The first axis is the column, so the texts of one column lie together in memory. Every
        // place begins as gap with a reference of its own.
        py::array data = objectArray({width, count}, gap);
        auto **at = static_cast<PyObject **>(data.mutable_data());
        log.forEach([&](uint32_t row, uint32_t column, std::string_view text) {
            // A column's block begins at (column - firstColumn) * count. With rows 3 to 6 (count
            // 4) and first column 2, row 5 in column 3 goes to 1 * 4 + 2 = 6.
            PyObject *&slot = at[(column - span.firstColumn) * count + (row - span.firstRow)];
            // An empty text puts gap back, which clears what an earlier text of the same cell left
            // there. Both branches give a reference that the slot will own.
            PyObject *made = text.empty() ? gap.inc_ref().ptr() : strFrom1252(text);
            if (!made) throw py::error_already_set();
            // The old item is released only after the new one was made, so a throw above leaves
            // the array whole. The slot cannot be null, as objectArray filled it.
            Py_DECREF(slot);
            slot = made;
        });
        // If nothing was cleared, the log's span is exact and the scan below is not needed.
        if (!log.cleared())
            return py::make_tuple(span.firstRow, span.lastRow, span.firstColumn, data);
        // A text cleared since may have been the last in its row or column.
        std::size_t top = count, bottom = 0, left = width, right = 0;
        // Finds the smallest box that still holds a text, with bottom and right one past the end.
        // The start values are the wrong way round on purpose, so the first text found sets all
        // four.
        for (std::size_t c = 0; c < width; ++c)
            for (std::size_t r = 0; r < count; ++r) {
                // Compares by identity: a place is empty when it holds the very gap object passed
                // in.
                if (at[c * count + r] == gap.ptr()) continue;
                top = std::min(top, r);
                bottom = std::max(bottom, r + 1);
                left = std::min(left, c);
                right = std::max(right, c + 1);
            }
        // right stays 0 only when every text was cleared; the result is then the same as for a
        // sheet without text.
        if (right == 0) return py::make_tuple(1, 0, 1, objectArray({0, 0}, gap));
        // A slice of an array is a view with the old strides, so it is made contiguous again. With
        // first row 3, top 1 and bottom 3 the rows returned are 3 + 1 = 4 to 3 + 3 - 1 = 5.
        if (top > 0 || bottom < count || left > 0 || right < width)
            data = py::module_::import("numpy").attr("ascontiguousarray")(
                data[py::make_tuple(py::slice(left, right, 1), py::slice(top, bottom, 1))]);
        return py::make_tuple(span.firstRow + top, span.firstRow + bottom - 1,
                              span.firstColumn + left, data);
    }

    bool hasValues() const { return book_->hasValues(); }

    // The stored values as rows, as rows() lays the texts out: Python
    // objects (valueObject), gap for the places without a value.
    py::list valueRows(std::size_t index, const py::object &gap, bool pad) {
        // Lays the rows out by the same walk as rows(), but over stored values, whose texts must
        // be UTF-8 since valueObject uses them as they are.
        SheetValues grid = readValues(index);
        const auto &rows = grid.rows();
        uint32_t last = rows.empty() ? 0 : rows.rbegin()->first;
        uint32_t width = pad ? grid.width() : 0;
        py::list out(last);
        auto at = rows.begin();
        for (uint32_t row = 1; row <= last; ++row) {
            const std::vector<StoredValue> *values = nullptr;
            if (at != rows.end() && at->first == row) values = &(at++)->second;
            uint32_t length = pad ? width : (values ? values->back().column : 0);
            py::list line(length);
            uint32_t column = 1;
            if (values) {
                for (const StoredValue &value : *values) {
                    for (; column < value.column; ++column) line[column - 1] = gap;
                    // A stored value may itself become None, as an error value does. That differs
                    // from gap, which marks a place without a value.
                    line[column - 1] = valueObject(value.type, value.number, value.text);
                    ++column;
                }
            }
            for (; column <= length; ++column) line[column - 1] = gap;
            out[row - 1] = std::move(line);
        }
        return out;
    }

    // The stored values column by column, for a typed DataFrame: the first
    // and the last row with a value, and for each column with one (its
    // number, a kind, its data over those rows): "i" an int64 array (every row a
    // whole number), "f" a float64 array (numbers, NaN where there is none),
    // "M" an int64 array of nanoseconds since 1970 (dates and date-times
    // within datetime64[ns], NaT where there is none), "O" an object array of each
    // row's value object, missing where there is none.
    py::tuple valueColumns(std::size_t index, const py::object &missing) {
        // Collects in the callback without the interpreter lock, then chooses a kind for each
        // column and builds its array with the lock held.
        ColumnValues grid;
        wbr::CellValue value;
        read(index, [&](const SheetElement &element) {
            if (element.kind == static_cast<uint32_t>(SheetElementKind::Cell) &&
                book_->cellValue(&value))
                grid.add(element, value);
            return true;
        });
        const auto &columns = grid.settle();
        // The used rows only: from the first with a value to the last.
        const RowSpan span = grid.span();
        const uint32_t first = span.first, last = span.last;
        // The length of every column's array. All share the same rows, so an entry's place is its
        // row minus first.
        const uint32_t count = last + 1 - first;
        py::list out;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::vector<ColumnValues::Entry> &cells = columns[c];
            // Columns without a value are left out, and the column number in each tuple shows
            // where the gaps are.
            if (cells.empty()) continue;
            const auto column = static_cast<uint32_t>(c + 1);
            // Each flag starts true and is cleared by the first cell that contradicts it. The
            // order of preference is whole numbers, then floats, then dates, then objects.
            bool numbers = true, whole = true, calendar = true;
            for (const ColumnValues::Entry &cell : cells) {
                if (cell.type != wbr::ValueType::Number) numbers = false;
                if (cell.type != wbr::ValueType::Date && cell.type != wbr::ValueType::DateTime)
                    calendar = false;
                // Whole means equal to its truncation, which NaN fails, and below 9.2e18, just
                // under the largest int64 (about 9.223e18), so that the cast later cannot
                // overflow. It is tested only while all cells so far are numbers.
                if (numbers &&
                    !(std::trunc(cell.number) == cell.number && std::fabs(cell.number) < 9.2e18))
                    whole = false;
                // Asked only while calendar still holds, so the text is known to be a date or
                // date-time before its digits are read.
                if (calendar && !inNanosecondRange(grid.text(cell))) calendar = false;
                // Neither kind is possible any more, so the column becomes objects and the
                // remaining cells need no look.
                if (!numbers && !calendar) break;
            }
            // An int64 array has no mark for a missing value, so every row must have one. With
            // rows 2 to 5 (count 4), four whole numbers give "i", but three give "f" with one NaN.
            // This relies on a row having at most one entry in the column.
            if (numbers && whole && cells.size() == count) {
                py::array_t<int64_t> data(count);
                int64_t *at = data.mutable_data();
                for (const ColumnValues::Entry &cell : cells)
                    at[cell.row - first] = static_cast<int64_t>(cell.number);
                out.append(py::make_tuple(column, "i", data));
            } else if (numbers) {
                py::array_t<double> data(count);
                double *at = data.mutable_data();
                // mutable_data starts uninitialised, so rows without a value must be filled before
                // the numbers are written.
                std::fill(at, at + count, std::nan(""));
                for (const ColumnValues::Entry &cell : cells) at[cell.row - first] = cell.number;
                out.append(py::make_tuple(column, "f", data));
            } else if (calendar) {
                py::array_t<int64_t> data(count);
                int64_t *at = data.mutable_data();
                // NumPy reads the smallest int64 as NaT. Dates that passed inNanosecondRange
                // cannot reach that number.
                std::fill(at, at + count, std::numeric_limits<int64_t>::min());  // NaT
                for (const ColumnValues::Entry &cell : cells)
                    at[cell.row - first] = nanosecondsOf(cell.type, grid.text(cell));
                out.append(py::make_tuple(column, "M", data));
            } else {
                // An object array filled in place: its items are references.
                py::array data = objectArray({count}, missing);
                auto **at = static_cast<PyObject **>(data.mutable_data());
                for (const ColumnValues::Entry &cell : cells) {
                    // The texts of this grid are still Windows-1252, unlike those of valueRows, so
                    // they go through strFrom1252. The ISO forms are plain ASCII and suit
                    // valueObject directly.
                    PyObject *made = cell.type == wbr::ValueType::Text
                                         ? strFrom1252(grid.text(cell))
                                         : valueObject(cell.type, cell.numberOr0(), grid.text(cell))
                                               .release()
                                               .ptr();
                    if (!made) throw py::error_already_set();
                    PyObject *&slot = at[cell.row - first];
                    // The slot owned a reference to missing, which must be released when the new
                    // object takes its place.
                    Py_XDECREF(slot);
                    slot = made;
                }
                out.append(py::make_tuple(column, "O", data));
            }
        }
        return py::make_tuple(first, last, out);
    }

private:
    // An object array of this shape, every item `fill`.
    static py::array objectArray(std::vector<std::size_t> shape, const py::object &fill) {
        // A new object array may have null items, hence Py_XDECREF in the loop. Each slot takes
        // its own reference to fill, because NumPy releases every item when the array is freed.
        py::array data(py::dtype("O"), shape);
        auto **at = static_cast<PyObject **>(data.mutable_data());
        const auto items = static_cast<std::size_t>(data.size());
        for (std::size_t i = 0; i < items; ++i) {
            Py_XDECREF(at[i]);
            at[i] = fill.inc_ref().ptr();
        }
        return data;
    }

    // Days from 1970-01-01 of a Gregorian date (the proleptic calendar).
    static int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
        // January and February count with the year before, so a year begins in March and the leap
        // day falls at its end. For 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306,
        // dayOfEra 135080, and 4 * 146097 + 135080 - 719468 = 0.
        year -= month <= 2;
        // Division in C++ rounds towards zero, so negative years are moved by 399 first to round
        // down.
        const int64_t era = (year >= 0 ? year : year - 399) / 400;
        const int64_t yearOfEra = year - era * 400;
        const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        return era * 146097 + dayOfEra - 719468;
    }
    static int64_t nanosecondsOf(wbr::ValueType type, std::string_view iso) {
        // For 1970-01-02 at 00:00:01 this gives 1 * 86400 + 1 = 86401 seconds, times 1000000000.
        // Call it only for a date that passed inNanosecondRange, or the product may overflow.
        int64_t seconds =
            daysFromCivil(isoField(iso, 0, 4), isoField(iso, 5, 2), isoField(iso, 8, 2)) * 86400;
        if (type == wbr::ValueType::DateTime)
            seconds +=
                isoField(iso, 11, 2) * 3600 + isoField(iso, 14, 2) * 60 + isoField(iso, 17, 2);
        return seconds * 1000000000;
    }
    // datetime64[ns] holds 1677-09-22 to 2262-04-11.
    static bool inNanosecondRange(std::string_view iso) {
        // Tests whole years, 1678 to 2261, and so needs no look at month or day. Dates in 1677 or
        // 2262 that would still fit are turned away too, and their column goes out as objects.
        const int year = isoField(iso, 0, 4);
        return year > 1677 && year < 2262;
    }

    // Keeps only cells that have a stored value, so that the other elements do not count for the
    // rows or the width.
    SheetValues readValues(std::size_t index) {
        SheetValues grid;
        wbr::CellValue value;
        read(index, [&](const SheetElement &element) {
            if (element.kind == static_cast<uint32_t>(SheetElementKind::Cell) &&
                book_->cellValue(&value))
                grid.add(element, value);
            return true;
        });
        return grid;
    }

    // All reads of a sheet go through here. onElement runs without the interpreter lock and must
    // not touch Python objects; the exception for a failed read is raised after the lock is back.
    void read(std::size_t index, const std::function<bool(const SheetElement &)> &onElement) {
        Failure failure;
        bool ok;
        {
            py::gil_scoped_release released;
            ok = book_->read(index, onElement, &failure);
        }
        if (!ok) raise(failure, filename_);
    }

    // Shared rather than unique, which lets PyBook itself be copied; copies then stand for the
    // same open book.
    std::shared_ptr<Book> book_;
    std::string filename_;
};

// The delimiter that a --delimiter of wbr names; ValueError for one it does
// not take.
std::string csvDelimiter(const std::string &text) {
    char delimiter;
    std::string message;
    // The parser fills either the delimiter or the message, so each is used only on its own
    // branch.
    if (!wbrconv::parseCsvDelimiter(text, delimiter, message))
        throw py::value_error(message + ": \"" + text + "\"");
    // A str of one character for Python. convert takes the same result's first character, which is
    // there because a refused text has already thrown.
    return std::string(1, delimiter);
}

py::dict convert(Library &library, const std::string &input, const std::string &format,
                 const std::string &target, const std::string &delimiter, bool ragged, bool bom,
                 bool lf, bool regions) {
    wbrconv::CsvForm csv;
    // Checked before any work begins and for every format, so a wrong delimiter is a ValueError
    // even when the target is not csv.
    csv.delimiter = csvDelimiter(delimiter)[0];
    csv.ragged = ragged;
    csv.bom = bom;
    csv.lf = lf;
    Conversion result;
    {
        py::gil_scoped_release released;
        result = convertWorkbook(library, input, format, target, csv, regions);
    }
    // A failed conversion is reported in the dict and not raised, so one bad workbook need not end
    // a batch.
    py::dict out;
    out["ok"] = result.ok;
    out["sheets"] = result.sheets;
    out["cells"] = result.cells;
    out["error"] = result.ok ? py::object(py::none()) : py::object(py::str(result.error));
    out["warning"] =
        result.warning.empty() ? py::object(py::none()) : py::object(py::str(result.warning));
    const wbrconv::FallbackCounts &fallbacks = result.fallbacks;
    // Given by place, so the reader on the Python side must keep this order: cells, sheet names,
    // dates moved, dates as text.
    out["fallbacks"] = py::make_tuple(fallbacks.cells, fallbacks.sheetNames, fallbacks.datesMoved,
                                      fallbacks.datesAsText);
    return out;
}

py::tuple plan(const std::vector<std::string> &inputs, const std::string &outputFolder,
               const std::string &format) {
    // Checked first, so that an unknown format raises at once instead of showing up among the
    // failures.
    if (!knownFormat(format)) throw py::value_error("no format \"" + format + "\"");
    std::vector<std::pair<std::string, std::string>> failures, skipped, jobs;
    {
        py::gil_scoped_release released;
        jobs = planConversions(inputs, outputFolder, format, failures, &skipped);
    }
    // pybind11 turns the vectors of pairs into lists of tuples here, which needs the interpreter
    // lock, so it stands after the block.
    return py::make_tuple(jobs, failures, skipped);
}

std::size_t parseByteSize(const std::string &text) {
    std::size_t bytes = 0;
    // The ValueError quotes the text as given. A result of 0 is a valid size and not a sign of
    // failure, which only the return value shows.
    if (!wbrconv::parseByteSize(text, bytes))
        throw py::value_error("not a size: \"" + text + "\" (such as 64M, 512K, 1G, 0)");
    return bytes;
}

// The error table (hostkit/error_codes.h): (name, C status, class, message)
// for every failure, from which the package names its exception classes.
py::list errorTable() {
    std::size_t count = 0;
    const hostkit::ErrorEntry *entries = hostkit::errorTable(&count);
    py::list out;
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i].code != hostkit::WorkbookError::None)
            out.append(py::make_tuple(entries[i].name, entries[i].status, entries[i].pythonClass,
                                      entries[i].message));
    return out;
}

// Must run before the first record is made or a failure is raised by its class. A name missing
// from records raises KeyError, with the classes set before it left in place.
void setTypes(const py::dict &errors, const py::object &base, const py::dict &records) {
    PackageTypes &known = types();
    for (auto item : errors)
        known.errors[item.first.cast<std::string>()] =
            py::reinterpret_borrow<py::object>(item.second);
    known.workbookError = base;
    known.cell = records["Cell"];
    known.font = records["Font"];
    known.border = records["Border"];
    known.borders = records["Borders"];
    known.sheetInfo = records["SheetInfo"];
    known.columnWidths = records["ColumnWidths"];
    known.rowHeight = records["RowHeight"];
    known.header = records["Header"];
    known.footer = records["Footer"];
    known.numberFormat = records["NumberFormat"];
}

}  // namespace

}  // namespace wbrpy

PYBIND11_MODULE(_wbreader, m) {
    using namespace wbrpy;
    m.doc() = "The reference host under the wbreader package; use wbreader, not this.";
    // Loads the C interface of datetime into a static pointer of this source file. The date calls
    // in valueObject go through it, so it must be set before any value is read; null means that
    // the import failed with a Python error set.
    PyDateTime_IMPORT;
    if (!PyDateTimeAPI) throw py::error_already_set();
    py::class_<Library, std::shared_ptr<Library>>(m, "Library")
        .def(py::init([](const std::string &module, const std::string &oleLibrary,
                         std::size_t memoryLimit) {
                 Failure failure;
                 std::shared_ptr<Library> library;
                 {
                     py::gil_scoped_release released;
                     // Library is held by shared_ptr, so a book opened from it can share it with
                     // Python. A failure is raised without a filename, since no workbook is
                     // involved yet.
                     library = Library::load(module, oleLibrary, memoryLimit, &failure);
                 }
                 if (!library) raise(failure, std::string());
                 return library;
             }),
             py::arg("module"), py::arg("ole_library"),
             py::arg("memory_limit") = hostkit::kDefaultPoolByteLimit);
    py::class_<PyBook>(m, "Book")
        .def_static("open_file", &PyBook::openFile, py::arg("library"), py::arg("path"),
                    py::arg("filename"), py::arg("strict") = false)
        .def_static("open_bytes", &PyBook::openBytes, py::arg("library"), py::arg("data"),
                    py::arg("filename"), py::arg("strict") = false)
        .def("sheets", &PyBook::sheets)
        .def("write_spreadsheet", &PyBook::writeSpreadsheet, py::arg("format"), py::arg("target"))
        .def_property_readonly("warning", &PyBook::warning)
        .def("elements", &PyBook::elements, py::arg("index"), py::arg("cells_only") = false,
             py::arg("layout_only") = false)
        .def("rows", &PyBook::rows, py::arg("index"), py::arg("gap"), py::arg("pad"))
        .def("text_columns", &PyBook::textColumns, py::arg("index"), py::arg("gap"))
        .def("value_rows", &PyBook::valueRows, py::arg("index"), py::arg("gap"), py::arg("pad"))
        .def("value_columns", &PyBook::valueColumns, py::arg("index"), py::arg("missing"))
        .def_property_readonly("has_values", &PyBook::hasValues)
        .def("close", &PyBook::close)
        .def_property_readonly("closed", &PyBook::closed);
    // The options after kw_only must be named in the call, so that several booleans in a row
    // cannot be mixed up by position.
    m.def("convert", &convert, py::arg("library"), py::arg("input"), py::arg("format"),
          py::arg("target"), py::kw_only(), py::arg("delimiter") = ",", py::arg("ragged") = false,
          py::arg("bom") = false, py::arg("lf") = false, py::arg("regions") = true);
    m.def("csv_delimiter", &csvDelimiter, py::arg("text"));
    m.def("plan", &plan, py::arg("inputs"), py::arg("output_folder"), py::arg("format"));
    m.def("parse_byte_size", &parseByteSize, py::arg("text"));
    m.def("error_table", &errorTable);
    m.def("set_types", &setTypes, py::arg("errors"), py::arg("base"), py::arg("records"));
}
