// The open finds rows for hidden-rows records and attributes for
// column-attribute records through tables of 65536 entries. Each workbook
// here is read three times: with the tables, with a host that refuses the
// first such table (a later record asks again), and with one that refuses
// every such table, so that each lookup walks the list from its head. The
// sheet state after the open and the whole element stream must not differ.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cells/attribute_resolution.h"
#include "records/settings_records.h"
#include "support/attribute_bytes.h"
#include "support/hostile_driver.h"
#include "support/structure_sheet_state.h"
#include "support/structure_workbench.h"

namespace {

using hostkit::Body;
using hostkit::RecordBuilder;
using structuretest::Workbench;
using Rows = std::vector<std::pair<int, int>>;

// Refuses the first `refusals` pool blocks of 65536 entries and counts the
// requests; with `nodeFailFrom` set, also refuses row nodes from that one
// on (1-based). One workbench at a time.
struct LargeBlockGate {
    void *(*calloc)(HostPool *, uint32_t, uint32_t) = nullptr;
    void *(*alloc)(HostPool *, uint32_t) = nullptr;
    int refusals = 0;
    int requests = 0;
    int nodeFailFrom = 0;
    int nodes = 0;
};
LargeBlockGate gate;

void *gatedAlloc(HostPool *pool, uint32_t size) {
    if (size == sizeof(wbr::RowHeightNode) && gate.nodeFailFrom > 0 &&
        ++gate.nodes >= gate.nodeFailFrom)
        return nullptr;
    return gate.alloc(pool, size);
}

void *gatedCalloc(HostPool *pool, uint32_t count, uint32_t size) {
    if (count >= wbr::kRowIndexEntries) {
        ++gate.requests;
        if (gate.refusals > 0) {
            --gate.refusals;
            return nullptr;
        }
    }
    return gate.calloc(pool, count, size);
}

struct Reading {
    std::string state;  // the sheet context after the open
    Rows rows;
    std::vector<int32_t> fills;
    std::string styleName;
    std::vector<std::string> elements;  // then every element of the sheet
    int largeRequests = 0;
    bool leftClean = false;  // no row index after the open, nothing live after the close
};

Reading readOnce(const std::vector<uint8_t> &workbookRecords,
                 const std::vector<uint8_t> &sheetRecords, int refusals, int nodeFailFrom) {
    Reading out;
    uint32_t offset = 0;
    Workbench bench(structuretest::oneSheetWorkbook(workbookRecords, sheetRecords, &offset));
    HostServices *services = bench.host.services();
    gate = LargeBlockGate{services->calloc, services->alloc, refusals, 0, nodeFailFrom, 0};
    services->calloc = &gatedCalloc;
    services->alloc = &gatedAlloc;

    SheetContext *sheet = bench.open(offset);
    EXPECT_NE(sheet, nullptr);
    if (!sheet) return out;
    out.state = structuretest::describeSheetState(sheet);
    out.rows = structuretest::rowHeightNodes(sheet);
    out.fills.assign(sheet->layout.columnFills, sheet->layout.columnFills + wbr::kColumnLimit);
    out.styleName = sheet->cell.styleName;
    const bool noRowIndex = sheet->layout.rowHeightIndex == nullptr;
    // One record for the whole sheet, as hosts keep it, with a fixed first
    // content: fields the reader leaves alone read the same in every run.
    SheetElement element;
    std::memset(&element, 0xA5, sizeof element);
    while (out.elements.size() < 200000 && bench.table.readSheetElement(sheet, &element) == 0) {
        hostile::ElementCopy copy;
        copy.element = element;
        const bool cell = element.kind == static_cast<uint32_t>(SheetElementKind::Cell);
        copy.hasText = cell && element.cell.displayText;
        if (copy.hasText) copy.text = element.cell.displayText;
        out.elements.push_back(hostile::describe(copy));
    }
    bench.close(sheet);
    bench.arena.releaseAll();
    out.largeRequests = gate.requests;
    out.leftClean = noRowIndex && bench.host.pool().liveBlocks() == 1;
    return out;
}

// Reads the workbook in the three ways and expects one result; returns it.
Reading readAlikeWithAndWithoutTables(const std::vector<uint8_t> &workbookRecords,
                                      const std::vector<uint8_t> &sheetRecords,
                                      int nodeFailFrom = 0) {
    Reading withTables = readOnce(workbookRecords, sheetRecords, 0, nodeFailFrom);
    EXPECT_EQ(withTables.largeRequests, 1);
    EXPECT_TRUE(withTables.leftClean);
    for (int refusals : {1, 1000}) {
        SCOPED_TRACE(testing::Message() << refusals << " refused");
        const Reading walked = readOnce(workbookRecords, sheetRecords, refusals, nodeFailFrom);
        EXPECT_GE(walked.largeRequests, 1);
        EXPECT_TRUE(walked.leftClean);
        EXPECT_EQ(walked.state, withTables.state);
        EXPECT_EQ(walked.elements, withTables.elements);
    }
    return withTables;
}

std::vector<uint8_t> bitmap(std::size_t bytes, uint8_t bits) {
    return std::vector<uint8_t>(bytes, bits);
}

TEST(LayoutIndex, HiddenRowsFindTheNewestNodeOfEachRow) {
    RecordBuilder sheet;
    sheet.rowHeights(0, 99, 300);       // rows 1 to 100
    sheet.rowHeight(5, 400);            // row 6 again, newer
    sheet.hiddenRows(bitmap(8, 0x55));  // odd rows 1 to 63
    // Made after the index: rows 11 to 21 get newer nodes that the next
    // bitmap must find first.
    sheet.rowHeights(10, 20, 500);
    // Rows 1 to 32, and rows 121 to 128 that no node holds yet; then the same
    // again, which finds the nodes the first one added.
    std::vector<uint8_t> lowAndHigh(16, 0);
    for (int i : {0, 1, 2, 3, 15}) lowAndHigh[i] = 0xFF;
    sheet.hiddenRows(lowAndHigh).hiddenRows(lowAndHigh);
    sheet.rowHeight(124, 700);
    sheet.integer(0, 0, 1);

    Rows expected{{125, 700}};
    for (int row = 128; row >= 121; --row) expected.emplace_back(row, 0);
    for (int row = 21; row >= 11; --row) expected.emplace_back(row, 0);
    expected.emplace_back(6, 0);
    // The first range's nodes: odd rows to 63 hidden by the first bitmap;
    // rows to 32 by the later ones, except where a newer node took the mark.
    for (int row = 100; row >= 1; --row) {
        const bool newer = row == 6 || (row >= 11 && row <= 21);
        const bool hidden = (row % 2 == 1 && row <= 63) || (row <= 32 && !newer);
        expected.emplace_back(row, hidden ? 0 : 300);
    }
    EXPECT_EQ(readAlikeWithAndWithoutTables({}, sheet.bytes()).rows, expected);
}

TEST(LayoutIndex, HiddenRowsOverAnEmptyListThenOverTheirOwnNodes) {
    RecordBuilder sheet;
    // The first bitmap's list starts empty: it needs no index.
    sheet.hiddenRows(bitmap(512, 0xA5));  // rows 8i + 1, 3, 6, 8 up to 4096
    sheet.hiddenRows(bitmap(600, 0x0F));  // rows 8i + 1 to 4 up to 4800
    sheet.rowHeights(4000, 4100, 300);
    sheet.hiddenRows(bitmap(600, 0xFF));  // rows 1 to 4800
    const Reading reading = readAlikeWithAndWithoutTables({}, sheet.bytes());

    std::map<int, int> nodes;
    for (auto [row, height] : reading.rows) {
        EXPECT_EQ(height, 0) << row;
        ++nodes[row];
    }
    ASSERT_EQ(nodes.size(), 4800u);
    for (auto [row, count] : nodes) {
        const int bit = (row - 1) % 8;
        const bool before = (row <= 4096 && (bit == 0 || bit == 2 || bit == 5 || bit == 7)) ||
                            (row <= 4800 && bit <= 3);
        const bool inRange = row >= 4001 && row <= 4101;
        EXPECT_EQ(count, before && inRange ? 2 : 1) << row;
    }
}

TEST(LayoutIndex, ManyHiddenRowsRecordsOverRanges) {
    RecordBuilder sheet;
    for (int i = 0; i < 2; ++i) sheet.rowHeights(0, 1999, 300 + i);
    // Each bitmap hides two rows of every eight, up to row 1600, all of them
    // in the newer range.
    for (int i = 0; i < 8; ++i) sheet.hiddenRows(bitmap(200, uint8_t(0x11 << i % 4)));
    Rows expected;
    for (int height : {301, 300})
        for (int row = 2000; row >= 1; --row)
            expected.emplace_back(row, height == 301 && row <= 1600 ? 0 : height);
    EXPECT_EQ(readAlikeWithAndWithoutTables({}, sheet.bytes()).rows, expected);
}

// A row node refused while a bitmap is read: the rows before it are hidden,
// from it on nothing changes, nodes that exist included.
TEST(LayoutIndex, HiddenRowsStopAtARefusedNode) {
    RecordBuilder sheet;
    sheet.rowHeights(40, 99, 300);              // nodes 1 to 60: rows 41 to 100
    std::vector<uint8_t> everyOther(20, 0x55);  // odd rows 1 to 159
    everyOther[9] = 0xFF;                       // and rows 73 to 80
    sheet.hiddenRows(everyOther);
    sheet.integer(0, 0, 1);
    // Rows without a node get nodes 61 to 80 (odd rows 1 to 39), then nodes
    // 81 to 110 (odd rows 101 to 159).
    auto newRow = [](int node) { return node <= 80 ? 2 * (node - 61) + 1 : 2 * (node - 81) + 101; };
    for (int failFrom : {61, 62, 70, 81, 95, 111}) {
        SCOPED_TRACE(testing::Message() << "nodes refused from " << failFrom);
        const int stopRow = failFrom <= 110 ? newRow(failFrom) : 161;
        Rows expected;
        for (int node = failFrom - 1; node >= 61; --node) expected.emplace_back(newRow(node), 0);
        for (int row = 100; row >= 41; --row) {
            const bool hidden = row % 2 == 1 || (row >= 73 && row <= 80);
            expected.emplace_back(row, hidden && row < stopRow ? 0 : 300);
        }
        const Reading reading = readAlikeWithAndWithoutTables({}, sheet.bytes(), failFrom);
        EXPECT_EQ(reading.rows, expected);
    }
}

// Attribute record k (1-based) has id k mod 65536; its colours and pattern
// come from k, its named style is k mod 5. Named styles 1 to 3 exist.
uint8_t colorsOf(uint32_t k) { return uint8_t(k * 7 + (k >> 16) * 0x35); }
const char *const kStyleNames[] = {"One", "Two", "Date"};

std::vector<uint8_t> attributes(uint32_t count) {
    RecordBuilder b;
    for (uint16_t style = 1; style <= 3; ++style) b.namedStyle(style, 0, kStyleNames[style - 1]);
    for (uint32_t k = 1; k <= count; ++k)
        b.attribute(testsupport::attributeBytes({.colors = colorsOf(k),
                                                 .patternAndText = uint8_t(k % 7),
                                                 .namedStyle = uint8_t(k % 5)}));
    return b.bytes();
}

using ColumnRecords = std::vector<std::pair<uint16_t, uint16_t>>;  // column, attribute id

std::vector<uint8_t> columnAttributes(const ColumnRecords &records) {
    RecordBuilder b;
    for (auto [column, id] : records) b.columnAttribute(column, id);
    b.number(0, 0, 40000.5);
    return b.bytes();
}

// What the open must give: for each record, the newest attribute record
// whose id it names.
void expectColumnAttributes(const Reading &reading, uint32_t count, const ColumnRecords &records) {
    std::vector<int32_t> fills(wbr::kColumnLimit, -1);
    std::string styleName;
    for (auto [column, word] : records) {
        const uint16_t id = word ? word : 1;
        uint32_t k = count;
        while (k > 0 && uint16_t(k) != id) --k;
        if (k == 0) continue;
        if (k % 5 >= 1 && k % 5 <= 3) styleName = kStyleNames[k % 5 - 1];
        if (column < wbr::kColumnLimit)
            fills[column] = int32_t(wbr::blendFill(wbr::colorTableEntry(colorsOf(k) & 0x0F),
                                                   wbr::colorTableEntry(colorsOf(k) >> 4), k % 7));
    }
    EXPECT_EQ(reading.fills, fills);
    EXPECT_EQ(reading.styleName, styleName);
}

TEST(LayoutIndex, ColumnAttributesFindEverySixteenBitId) {
    // Ids 1 to 9000: the ids from 8193 on lie beyond the inline table; 9001
    // and 65535 are missing and change nothing.
    const ColumnRecords records = {{0, 0},    {1, 5},      {2, 8192}, {3, 8193},
                                   {4, 9000}, {5, 8999},   {6, 9001}, {7, 65535},
                                   {8, 8194}, {300, 8998}, {9, 8997}, {10, 9002}};
    const Reading reading =
        readAlikeWithAndWithoutTables(attributes(9000), columnAttributes(records));
    expectColumnAttributes(reading, 9000, records);
    EXPECT_EQ(reading.styleName, "Two") << "attribute 8997's; 9002 is missing";
}

// 73,730 attribute records: ids count up to 65535, wrap to 0 and count up
// again, so ids 0 to 8194 are held twice, and the newer node must win, in
// the inline table and beyond it.
TEST(LayoutIndex, ColumnAttributesTakeTheNewestOfEqualIds) {
    const uint32_t count = 73730;
    const ColumnRecords records = {{0, 0},     {1, 8193}, {2, 8194}, {3, 8195},
                                   {4, 65535}, {5, 1},    {6, 8192}};
    const Reading reading =
        readAlikeWithAndWithoutTables(attributes(count), columnAttributes(records));
    expectColumnAttributes(reading, count, records);
    EXPECT_NE(reading.fills[1],
              int32_t(wbr::blendFill(wbr::colorTableEntry(colorsOf(8193) & 0x0F),
                                     wbr::colorTableEntry(colorsOf(8193) >> 4), 8193 % 7)))
        << "the older attribute 8193 would give another fill";
}

}  // namespace
