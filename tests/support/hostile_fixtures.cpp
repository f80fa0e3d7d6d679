/*
 * Builds workbook record streams in memory and gathers them, plain or wrapped as compound files,
 * together with the sample files of a folder. The styled stream is put together by helpers that
 * append to one RecordBuilder, so record order is call order, and cells point at attributes by the
 * position in which workbookStyles wrote them. A Workbook carries both the file bytes and the
 * record stream inside, which are the same for a plain file. For built compound files the stream
 * is known beforehand; for samples workbookStreamOf reads it out through the helper library.
 */
#include "support/hostile_fixtures.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hostkit/compound_stream.h"
#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "hostkit/record_builder.h"
#include "support/attribute_bytes.h"
#include "support/hostile_driver.h"
#include "wbr_ole.h"

namespace hostile {

namespace {

using hostkit::attributeWordFor;
using hostkit::Body;
using hostkit::RecordBuilder;

// Eight result bytes of a formula: the top word at offsets 12-13 of the body
// and the tag at 10-11.
std::vector<uint8_t> specialResult(uint16_t top, uint16_t tag, uint16_t low = 0) {
    // The words go out lowest first: specialResult(0x7FF0, 3, 77) gives 77, 0, 3, 0x7FF0. Top
    // words such as 0x7FF8 and 0xFFF0 have all exponent bits of a double set, so these results are
    // not ordinary numbers.
    return Body().u16(low).u16(0).u16(tag).u16(top).data();
}

// Attribute ids are positions, so a new attribute belongs at the end: one put in the middle
// renumbers those after it and shifts what the named styles, styledCells and the second sheet of
// styledStream refer to. In the 0x7n formats the low digit picks the custom format: 0x75 goes with
// text 5, 0x76 with 6, 0x77 with 7, while 0x71 finds no text here.
void workbookStyles(RecordBuilder &b) {
    b.font(10, 0, "Arial");
    b.font(12, 0x01 | 0x02, "Times New Roman");
    b.font(300, 0x04 | 0x20, std::string(40, 'F'));
    b.record(wbr::record::kWorkbookUnused, Body().zeros(7));

    // Attribute ids count from 1 in record order.
    b.attribute(testsupport::attributeBytes(
        {.colors = 0x30, .patternAndText = 0x30, .font = 1}));  // 1 general
    b.attribute(testsupport::attributeBytes({.format = 0x12,
                                             .alignment = 0x8B,
                                             .colors = 0x63,
                                             .patternAndText = 0x42,
                                             .font = 2,
                                             .borders = 0xE4,
                                             .namedStyle = 2,
                                             .borderColors12 = 0x21,
                                             .borderColors34 = 0x43}));  // 2 fixed 2
    b.attribute(testsupport::attributeBytes({.format = 0x32,
                                             .alignment = 0x02,
                                             .colors = 0x12,
                                             .patternAndText = 0x13,
                                             .font = 3}));  // 3 currency
    b.attribute(testsupport::attributeBytes({.format = 0x41,
                                             .alignment = 0x03,
                                             .colors = 0x45,
                                             .patternAndText = 0x64,
                                             .font = 1,
                                             .borders = 0x55}));  // 4 percent 1
    b.attribute(testsupport::attributeBytes({.format = 0x50,
                                             .alignment = 0x04,
                                             .colors = 0x78,
                                             .patternAndText = 0x75,
                                             .font = 2}));  // 5 comma 0
    b.attribute(testsupport::attributeBytes({.format = 0x23,
                                             .alignment = 0x10,
                                             .colors = 0x9A,
                                             .patternAndText = 0x26,
                                             .font = 1}));  // 6 scientific
    b.attribute(testsupport::attributeBytes(
        {.format = 0x05, .colors = 0x30, .patternAndText = 0x30, .font = 1}));  // 7 date
    b.attribute(testsupport::attributeBytes({.format = 0x08,
                                             .alignment = 0x06,
                                             .colors = 0x30,
                                             .patternAndText = 0x30,
                                             .font = 1}));  // 8 date
    b.attribute(testsupport::attributeBytes(
        {.format = 0x0A, .colors = 0x30, .patternAndText = 0x30, .font = 1}));  // 9 time 12h
    b.attribute(testsupport::attributeBytes(
        {.format = 0x0C, .colors = 0x30, .patternAndText = 0x30, .font = 1}));  // 10 time 24h
    b.attribute(testsupport::attributeBytes(
        {.format = 0x01, .colors = 0x30, .patternAndText = 0x30, .font = 1}));  // 11 bar
    b.attribute(testsupport::attributeBytes(
        {.format = 0x04, .colors = 0x30, .patternAndText = 0x30, .font = 1}));  // 12 hidden
    // Font 9 is out of range on purpose of the numbering: only three fonts are written above.
    b.attribute(testsupport::attributeBytes(
        {.format = 0x75, .colors = 0x30, .patternAndText = 0x30, .font = 9}));  // 13 date picture
    b.attribute(testsupport::attributeBytes({.format = 0x76,
                                             .colors = 0x30,
                                             .patternAndText = 0x30,
                                             .font = 1,
                                             .borders = 0xFF,
                                             .namedStyle = 1,
                                             .borderColors12 = 0xFF,
                                             .borderColors34 = 0xFF}));  // 14 number picture
    // Style 3 in turn refers to attribute 14, which names style 1, so resolving this attribute
    // through its style passes through more than one record.
    b.attribute(testsupport::attributeBytes({.format = 0x70,
                                             .colors = 0x30,
                                             .patternAndText = 0x30,
                                             .font = 1,
                                             .namedStyle = 3}));  // 15 "Date" style
    b.attribute(testsupport::attributeBytes(
        {.format = 0x60, .colors = 0x30, .patternAndText = 0x30, .font = 1}));  // 16 numeric date
    b.attribute(testsupport::attributeBytes({.format = 0x0E,
                                             .alignment = 0x80,
                                             .colors = 0xBC,
                                             .patternAndText = 0x57,
                                             .font = 1}));  // 17 year
    b.attribute(testsupport::attributeBytes({.format = 0x77,
                                             .alignment = 0x01,
                                             .colors = 0x30,
                                             .patternAndText = 0x30,
                                             .font = 1}));  // 18 weekday picture
    b.attribute(testsupport::attributeBytes(
        {.format = 0x71, .colors = 0x30, .patternAndText = 0x30, .font = 1}));  // 19 missing format

    // The second argument ties a style to an attribute by the same word that cells use; "Normal"
    // has 0 there and so refers to none.
    b.namedStyle(1, 0, "Normal");
    b.namedStyle(2, attributeWordFor(1), "Heading");
    b.namedStyle(3, attributeWordFor(14), "Date");

    // The numbers must agree with the low digits of formats 0x75, 0x76 and 0x77 above. Adding a
    // text 1 would take away the missing-format case of attribute 19.
    b.customFormat(5, "TMM/DD/YYYY HH:MM:SS AMPM");
    b.customFormat(6, "N9,999.00;N'('9,999.00')';N'zero'");
    b.customFormat(7, "TWeekday, Month D YYYY 'Q'wday");
}

// The flags, header and footer have to stay between the begin and end records, which frame them as
// one group.
void printSettings(RecordBuilder &b) {
    b.refusalFlag(0);
    b.printSettingsBegin(Body().u16(0));
    b.printFlag1(0);
    b.printFlag2(1);
    b.pageHeader("Quarterly &P");
    b.pageFooter("Confidential");
    b.printSettingsEnd();
}

// The first argument of the cell calls is the column and the second the row, so the loop below
// fills columns 3 to 5 downwards. The columns used here match the widths, hidden columns and
// column attributes that styledStream sets before calling this.
void styledCells(RecordBuilder &b) {
    b.blank(0, 0, attributeWordFor(2));
    b.integer(1, 0, -7, attributeWordFor(1));
    b.label(2, 0, "Total", attributeWordFor(2));
    // The upper bound is the number of attributes in workbookStyles and has to grow with it. Each
    // id gets a positive fraction, a negative one and an integer in its own row: id 2 shows
    // 1236.5678, -36526.25 and 200.
    for (uint16_t id = 1; id <= 19; ++id) {
        b.number(3, id, 1234.5678 + id, attributeWordFor(id));
        b.number(4, id, -36526.25, attributeWordFor(id));
        b.integer(5, id, static_cast<int16_t>(id * 100), attributeWordFor(id));
    }
    b.formula(6, 1, 42.5, attributeWordFor(2));
    // The number in this formula is a NaN pattern; the text comes from the string result record
    // that follows at once for the same cell.
    b.formulaRaw(6, 2, specialResult(0x7FF8, 0), attributeWordFor(1));
    b.stringResult(6, 2, "from formula", attributeWordFor(1));
    b.formulaRaw(6, 3, specialResult(0xFFF0, 0), attributeWordFor(3));  // ERR
    // Same top word as the next formula, but with tag 3 and a low word of 77, so the two differ
    // only in those fields.
    b.formulaRaw(6, 4, specialResult(0x7FF0, 3, 77), attributeWordFor(1));
    b.formulaRaw(6, 5, specialResult(0x7FF0, 1), attributeWordFor(1));  // no element
    b.record(0x1234, Body().zeros(9));                                  // unknown, skipped
    b.label(14, 6, "in a hidden column", attributeWordFor(99));         // attribute not found
    b.number(2, 7, 0.0, attributeWordFor(4));                           // column of width 500
    // A label without its terminating NUL.
    b.record(wbr::record::kLabelCell,
             Body().u8(7).u8(0).u16(8).u16(0).u8('\'').text("open end", false));
    // Column 255 lies far beyond the extent of 20 by 60 that the sheet declares.
    b.number(255, 9, 3.25, attributeWordFor(1));
}

}  // namespace

// Styles and print settings go in before the first sheet, and within the sheet the layout records
// precede the cells they apply to.
std::vector<uint8_t> styledStream() {
    RecordBuilder b;
    b.beginFile(0x1002);
    b.dimensions(9, 99);
    workbookStyles(b);
    printSettings(b);

    b.beginSheet(0);
    b.sheetName("Data");
    b.extent(20, 60);
    b.defaultRowHeight(250);
    b.defaultColumnWidth(900);
    b.columnWidth(2, 500);
    b.columnWidth(3, 500);
    // The top bit is set on top of the width: 0x8000 | 700 is 0x82BC, and the low bits still hold
    // 700.
    b.columnWidth(4, 0x8000 | 700);
    // One bit per column, lowest bit first: 0x40 in the second byte is bit 6, so column 8 + 6 = 14
    // is hidden, the one that holds the "in a hidden column" label.
    b.hiddenColumns(Body().u8(0).u8(0x40));
    b.columnAttribute(5, 2);
    // Attribute ids begin at 1, so 0 refers to none.
    b.columnAttribute(6, 0);
    b.rowHeight(4, 300);
    b.rowHeights(10, 14, 400);
    // The same bit order as for columns: 0x05 marks rows 0 and 2, and 0x80 in the third byte marks
    // row 16 + 7 = 23.
    b.hiddenRows(Body().u8(0x05).u8(0).u8(0x80));
    b.record(wbr::record::kSheetUnused, Body().zeros(3));
    styledCells(b);
    b.endSheet();

    // A sheet without a name record. Its cells use ids 9 and 5 of the same attribute list, which
    // belongs to the file and not to a sheet.
    b.beginSheet(1);
    b.extent(3, 3);
    b.number(0, 0, 0.5, attributeWordFor(9));
    b.label(1, 1, "second", attributeWordFor(5));
    b.endSheet();
    b.endFile();
    return b.bytes();
}

// No cell passes an attribute word, so the builder's default applies. The numbers range from a
// long fraction through nine whole digits to a tiny negative value.
std::vector<uint8_t> bareStream() {
    RecordBuilder b;
    b.beginFile(0x1007);
    b.beginSheet(0);
    b.extent(4, 4);
    b.integer(0, 0, 12);
    b.number(1, 0, 3.14159265358979);
    b.number(2, 0, 123456789.0);
    b.label(0, 1, "plain");
    b.blank(1, 1);
    b.formula(2, 1, -0.000000001);
    b.endSheet();
    b.endFile();
    return b.bytes();
}

std::vector<uint8_t> sheetsStream() {
    RecordBuilder b;
    b.beginFile();
    // Text 1 exists in this stream, so the format 0x71 of the attribute below resolves, unlike in
    // the styled stream.
    b.customFormat(1, "N0.0%");
    b.attribute(testsupport::attributeBytes(
        {.format = 0x71, .colors = 0x30, .patternAndText = 0x30, .font = 1}));
    b.beginSheet(0);
    b.sheetName("First");
    b.extent(1, 1);
    b.label(0, 0, "one");
    b.endSheet();
    b.beginSheet(1);
    b.record(wbr::record::kSheetExtent);  // empty extent: counted, never filled
    b.endSheet();
    // Sheet indexes jump from 1 to 26 and then to 51, so a reader cannot take the index for a
    // running count. This sheet's name is 70 characters long.
    b.beginSheet(26);
    b.sheetName(std::string(70, 'n'));
    b.extent(2, 2);
    b.number(1, 1, 0.125, attributeWordFor(1));
    b.endSheet();
    b.beginSheet(51);
    b.extent(0, 0);
    b.endSheet();
    b.endFile();
    return b.bytes();
}

std::vector<Workbook> builtWorkbooks() {
    std::vector<Workbook> out;
    // The initializer lists follow the member order of Workbook. File and stream have the same
    // type, so swapping those members would still compile and silently mix them up.
    auto plain = [&](const char *name, std::vector<uint8_t> stream) {
        out.push_back({name, stream, stream, false, ""});
    };
    // Keeps the unwrapped stream next to the compound file, so record offsets can be worked out
    // without unpacking it.
    auto compound = [&](const char *name, std::vector<uint8_t> stream, const char *streamName) {
        out.push_back({name, wrapAsCompound(stream, streamName), stream, true, streamName});
    };
    plain("styled", styledStream());
    plain("bare", bareStream());
    plain("sheets", sheetsStream());
    compound("styled-compound", styledStream(), wbr::kPerfectOfficeStreamName);
    compound("bare-novell", bareStream(), wbr::kNovellStreamName);
    return out;
}

// The compound object is declared last and so destroyed first, while the environment and the file
// it was built on still exist. Without a stream the result is empty and *streamName keeps its old
// value.
std::vector<uint8_t> workbookStreamOf(const std::vector<uint8_t> &compoundFile,
                                      const std::string &oleLibraryPath, std::string *streamName) {
    hostkit::HostEnvironment env;
    env.setOleLibraryPath(oleLibraryPath);
    hostkit::MemoryStream file(compoundFile);
    const hostkit::CompoundStream compound(env, file.stream());
    std::vector<uint8_t> out;
    if (!compound.stream()) return out;
    if (streamName) *streamName = compound.streamName();
    ByteStream *stream = compound.stream();
    uint8_t chunk[4096];
    uint32_t got;
    // Only a read of 0 bytes ends the loop; a short piece is appended and reading goes on.
    while ((got = stream->read(stream, chunk, sizeof chunk)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    return out;
}

std::vector<Workbook> sampleWorkbooks(const std::string &samplesDir,
                                      const std::string &oleLibraryPath) {
    std::vector<Workbook> out;
    if (samplesDir.empty()) return out;
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty range and not an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator(samplesDir, error)) {
        std::string extension = entry.path().extension().string();
        // The extension includes its dot, so ".wb1" has size 4 and fits, while ".wb" and the
        // upper-case ".WB1" do not.
        if (extension.size() == 4 && extension.compare(0, 3, ".wb") == 0)
            paths.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the workbook order the same from run to run.
    std::sort(paths.begin(), paths.end());
    for (const auto &path : paths) {
        std::ifstream in(path, std::ios::binary);
        Workbook workbook;
        workbook.name = path.filename().string();
        workbook.file.assign(std::istreambuf_iterator<char>(in), {});
        // The size test comes first so that memcmp does not read past a file shorter than 4 bytes.
        workbook.compound = workbook.file.size() >= 4 &&
                            std::memcmp(workbook.file.data(), wbr::kCompoundFileSignature, 4) == 0;
        // A compound file whose stream cannot be read is still added, with an empty stream and an
        // empty stream name, so callers must allow for that.
        if (workbook.compound) {
            workbook.stream = workbookStreamOf(workbook.file, oleLibraryPath, &workbook.streamName);
        } else {
            workbook.stream = workbook.file;
        }
        out.push_back(std::move(workbook));
    }
    return out;
}

// A header is 4 bytes, with the body length little-endian in the last two. Bodies of 2 and 7 bytes
// in a 17-byte stream give offsets 0 and 6; the next position is 17, the end. Up to 3 leftover
// bytes are ignored.
std::vector<uint32_t> recordOffsets(const std::vector<uint8_t> &stream) {
    std::vector<uint32_t> out;
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        std::size_t length = stream[at + 2] | (stream[at + 3] << 8);
        // A body that ends exactly at the end of the stream still counts. Past a cut-off body
        // there is no known place for another header, so the walk stops.
        if (at + 4 + length > stream.size()) break;
        out.push_back(static_cast<uint32_t>(at));
        at += 4 + length;
    }
    return out;
}

}  // namespace hostile
