// _wbreader_fixtures: the record builder and the compound-file writer for the
// pytest suite, so that its workbooks are built in code. Build tree only.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "hostkit/compound_writer.h"
#include "hostkit/record_builder.h"

namespace py = pybind11;

namespace {

// The bytes object is copied with its length, so zero bytes inside it are kept. Bytes from 0x80 up
// come through unchanged as well, since the conversion from char to uint8_t is modulo 256.
std::vector<uint8_t> toVector(const py::bytes &data) {
    std::string text = data;
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Builds a Python bytes object explicitly, because pybind11/stl.h would turn a returned vector of
// uint8_t into a list of integers. The size is passed along, so zero bytes do not end the data.
py::bytes toBytes(const std::vector<uint8_t> &data) {
    return py::bytes(reinterpret_cast<const char *>(data.data()), data.size());
}

}  // namespace

// The name must match the file name of the built extension, since Python looks up the init
// function by it.
PYBIND11_MODULE(_wbreader_fixtures, m) {
    using hostkit::RecordBuilder;
    m.doc() = "Workbooks built in code for the tests of the wbreader package.";
    // Every method returns the builder itself (not a copy), so calls chain as
    // in C++. Columns and rows are 0-based, texts are bytes (Windows-1252).
    const auto chain = py::return_value_policy::reference_internal;
    // Chained calls all change the one builder, so a second Python name for it sees the same
    // records. Defaults such as attribute_word = 0 have to be given in py::arg, because neither a
    // member pointer nor a lambda carries C++ default arguments over to Python.
    py::class_<RecordBuilder>(m, "RecordBuilder")
        .def(py::init<>())
        .def(
            "record",
            [](RecordBuilder &b, uint16_t type, const py::bytes &body) -> RecordBuilder & {
                return b.record(type, toVector(body));
            },
            py::arg("type"), py::arg("body") = py::bytes(), chain)
        .def("begin_file", &RecordBuilder::beginFile, py::arg("version") = 0x1002, chain)
        .def("end_file", &RecordBuilder::endFile, chain)
        .def("begin_sheet", &RecordBuilder::beginSheet, chain)
        .def("end_sheet", &RecordBuilder::endSheet, chain)
        .def(
            "sheet_name",
            [](RecordBuilder &b, const py::bytes &name) -> RecordBuilder & {
                // Taking py::bytes makes a Python str a TypeError. A std::string parameter would
                // accept the str and encode it as UTF-8, so that é would become the two bytes C3
                // A9 instead of the single Windows-1252 byte E9. The other text arguments below
                // are bytes for the same reason.
                return b.sheetName(name);
            },
            chain)
        .def("extent", &RecordBuilder::extent, chain)
        .def("blank", &RecordBuilder::blank, py::arg("column"), py::arg("row"),
             py::arg("attribute_word") = 0, chain)
        .def("integer", &RecordBuilder::integer, py::arg("column"), py::arg("row"),
             py::arg("value"), py::arg("attribute_word") = 0, chain)
        .def("number", &RecordBuilder::number, py::arg("column"), py::arg("row"), py::arg("value"),
             py::arg("attribute_word") = 0, chain)
        .def(
            "label",
            [](RecordBuilder &b, uint8_t column, uint16_t row, const py::bytes &text,
               uint16_t attributeWord) -> RecordBuilder & {
                // pybind11 checks integers against the parameter types: column 255 and row 65535
                // are the last accepted, and column 256 raises a TypeError instead of wrapping to
                // 0.
                return b.label(column, row, text, attributeWord);
            },
            py::arg("column"), py::arg("row"), py::arg("text"), py::arg("attribute_word") = 0,
            chain)
        .def("formula", &RecordBuilder::formula, py::arg("column"), py::arg("row"),
             py::arg("result"), py::arg("attribute_word") = 0, chain)
        .def(
            "formula_raw",
            [](RecordBuilder &b, uint8_t column, uint16_t row, const py::bytes &result8,
               uint16_t attributeWord) -> RecordBuilder & {
                // The result is taken as bytes, not as a Python number, so that a test can fix its
                // exact bit pattern.
                return b.formulaRaw(column, row, toVector(result8), attributeWord);
            },
            py::arg("column"), py::arg("row"), py::arg("result8"), py::arg("attribute_word") = 0,
            chain)
        .def(
            "string_result",
            [](RecordBuilder &b, uint8_t column, uint16_t row, const py::bytes &text,
               uint16_t attributeWord) -> RecordBuilder & {
                return b.stringResult(column, row, text, attributeWord);
            },
            py::arg("column"), py::arg("row"), py::arg("text"), py::arg("attribute_word") = 0,
            chain)
        .def(
            "custom_format",
            [](RecordBuilder &b, uint16_t number, const py::bytes &text) -> RecordBuilder & {
                return b.customFormat(number, text);
            },
            py::arg("number"), py::arg("text"), chain)
        .def(
            "named_style",
            [](RecordBuilder &b, uint16_t number, uint16_t attributeWord, const py::bytes &name)
                -> RecordBuilder & { return b.namedStyle(number, attributeWord, name); },
            py::arg("number"), py::arg("attribute_word"), py::arg("name"), chain)
        .def(
            "font",
            [](RecordBuilder &b, uint16_t size, uint8_t styleBits,
               const py::bytes &face) -> RecordBuilder & { return b.font(size, styleBits, face); },
            py::arg("size"), py::arg("style_bits"), py::arg("face"), chain)
        .def(
            "attribute",
            [](RecordBuilder &b, const py::bytes &eleven) -> RecordBuilder & {
                return b.attribute(toVector(eleven));
            },
            py::arg("eleven_bytes"), chain)
        .def_property_readonly("offset", &RecordBuilder::offset)
        .def("bytes", [](const RecordBuilder &b) { return toBytes(b.bytes()); });
    // The streams are a sequence of (name, data) pairs, not a dict, so their order and any
    // repeated name reach the writer as the test gave them.
    m.def(
        "compound_file",
        [](const std::vector<std::pair<std::string, py::bytes>> &streams) {
            std::vector<hostkit::NamedStream> converted;
            // The data is copied into vectors, so the writer works on memory of its own and not on
            // the Python objects. A pair ("A", b"\x01\x02") becomes a stream named A with two
            // bytes.
            for (const auto &[name, data] : streams) converted.push_back({name, toVector(data)});
            // The whole file is returned in memory as bytes, which a test can change or cut short
            // before it is opened.
            return toBytes(hostkit::writeCompoundFile(converted));
        },
        py::arg("streams"));
    // Bound to the module and not to the class, so a test can call it without a builder.
    m.def("attribute_word_for", &hostkit::attributeWordFor, py::arg("id"));
}
