// The looks that attribute resolution keeps between cells are a fast path:
// every cell must come out as a cold resolution of its attribute gives it,
// whatever attributes and cell kinds came before it and whatever the host
// wrote into its record between the calls.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cells/attribute_resolution.h"
#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "hostkit/payload_arena.h"
#include "hostkit/record_builder.h"
#include "support/attribute_bytes.h"
#include "support/cells_context.h"
#include "support/cold_resolution.h"
#include "support/hostile_fixtures.h"
#include "support/paths.h"
#include "wbr_reader.h"

namespace {

using hostkit::attributeWordFor;
using hostkit::RecordBuilder;

// More attributes than the kept looks have slots, so that looks share slots.
constexpr int kAttributes = 150;

// Fonts, named styles and custom formats that some attributes name and some
// do not; attributes with every field at random.
std::vector<uint8_t> randomStyles(std::mt19937 &random) {
    auto byte = [&] { return static_cast<uint8_t>(random()); };
    RecordBuilder records;
    for (int i = 0; i < 12; ++i)
        records.font(uint16_t(6 + random() % 30), byte(),
                     i == 3 ? std::string(40, 'W') : "Face " + std::to_string(i));
    records.customFormat(1, "0.00").customFormat(2, "N#,##0").customFormat(3, "TMM/DD/YY");
    records.customFormat(1, "newer 0.0");
    for (int i = 0; i < 8; ++i)
        records.namedStyle(uint16_t(random() % 10),
                           attributeWordFor(uint16_t(random() % (kAttributes + 4))),
                           i == 2 ? std::string(40, 'S') : "Style " + std::to_string(i));
    const uint8_t formats[] = {0x00, 0x04, 0x12, 0x22, 0x50, 0x70, 0x71, 0x72, 0x73, 0x74, 0x79};
    for (int i = 0; i < kAttributes; ++i) {
        testsupport::AttributeFields fields{
            .format = random() % 4 ? formats[random() % std::size(formats)] : byte(),
            .alignment = byte(),
            .colors = byte(),
            .patternAndText = byte(),
            .font = uint8_t(random() % 16),  // font ids 12 to 15 are missing
            .borders = random() % 2 ? byte() : uint8_t{0},
            .namedStyle = uint8_t(random() % 12),  // named styles 10 and 11 are missing
            .borderColors12 = byte(),
            .borderColors34 = byte(),
        };
        records.attribute(testsupport::attributeBytes(fields));
    }
    return records.bytes();
}

struct Cell {
    uint16_t attributeIndex;
    wbr::CellKind cellKind;
};

// Runs of one attribute and kind, a few attributes in turn, and any id,
// missing ones and 0 among them.
std::vector<Cell> randomCells(std::mt19937 &random, int count) {
    std::vector<Cell> cells;
    const uint16_t hot[] = {1, 65, 129, 2, 66};  // ids that share slots
    Cell cell{1, wbr::CellKind::Text};
    for (int i = 0; i < count; ++i) {
        const unsigned pick = random() % 10;
        if (pick < 3) {
            cell.attributeIndex = hot[random() % std::size(hot)];
        } else if (pick < 6) {
            cell.attributeIndex = uint16_t(random() % (kAttributes + 10));
        }
        if (random() % 3 == 0)
            cell.cellKind = random() % 2 ? wbr::CellKind::Text : wbr::CellKind::Numeric;
        cells.push_back(cell);
    }
    return cells;
}

TEST(KeptLooks, EveryCellAsAColdResolutionGivesIt) {
    for (bool hostWrites : {false, true}) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(hostWrites ? "host writes the record" : "quiet host") +
                         ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            cellstest::SheetFixture sheet;
            ASSERT_EQ(sheet.loadStyles(randomStyles(random)), 0);
            SheetContext *ctx = sheet.ctx();
            SheetElement element = cellstest::filledElement();
            element.kind = static_cast<uint32_t>(SheetElementKind::Cell);
            SheetElement coldElement = element;
            cellstest::FormatState coldState = cellstest::formatStateOf(ctx);

            const std::vector<Cell> cells = randomCells(random, 3000);
            int mismatches = 0;
            for (std::size_t i = 0; i < cells.size() && mismatches < 5; ++i) {
                if (hostWrites && random() % 4 != 0) {
                    auto *bytes = reinterpret_cast<uint8_t *>(&element.cell);
                    for (std::size_t b = 0; b < sizeof element.cell; ++b)
                        bytes[b] = static_cast<uint8_t>(random());
                    coldElement.cell = element.cell;
                }
                ctx->cell.attributeIndex = cells[i].attributeIndex;
                ctx->cell.cellKind = cells[i].cellKind;
                EXPECT_EQ(wbr::resolveCellAttributes(ctx, &element), 0);
                cellstest::resolveCold(ctx->styles, cells[i].attributeIndex, cells[i].cellKind,
                                       coldState, coldElement);
                const std::string elementFault = cellstest::elementDifference(coldElement, element);
                const std::string stateFault =
                    cellstest::formatStateDifference(coldState, cellstest::formatStateOf(ctx));
                if (!elementFault.empty() || !stateFault.empty()) {
                    ++mismatches;
                    ADD_FAILURE() << "cell " << i << ", attribute " << cells[i].attributeIndex
                                  << ", kind " << static_cast<int>(cells[i].cellKind) << ":"
                                  << elementFault << stateFault;
                }
            }
        }
    }
}

// A host that keeps one record for the sheet and writes into its cell fields
// before every call gets the same cells as one that hands the reader another
// record each call with the same bytes in it.
struct ElementRun {
    std::vector<std::string> elements;  // each element's bytes, the text in place of its pointer
};

std::string elementText(SheetElement element) {
    std::string text;
    if (element.kind == static_cast<uint32_t>(SheetElementKind::Cell)) {
        text = element.cell.displayText ? element.cell.displayText : "<null>";
        element.cell.displayText = nullptr;
    } else if (element.kind == static_cast<uint32_t>(SheetElementKind::HeaderText) ||
               element.kind == static_cast<uint32_t>(SheetElementKind::FooterText)) {
        element.page.text = nullptr;
    }
    return text + std::string(reinterpret_cast<const char *>(&element), sizeof element);
}

ElementRun readWritingOnTheRecord(const std::vector<uint8_t> &workbook, bool oneRecord) {
    ElementRun run;
    SheetReaderInterface table{};
    wbrGetSheetReaderInterface(&table);
    hostkit::HostEnvironment host;
    host.setOleLibraryPath(testsupport::cfstorePath());
    hostkit::MemoryStream file(workbook);
    hostkit::PayloadArena arena;
    HostServices *services = host.services();
    ReaderContext *reader = table.createReader(0, 0, file.stream(), services, 0, 0);
    if (!reader) return run;
    SheetList list{};
    if (table.enumerateSheets(reader, &list, 0) == 1) {
        for (uint32_t s = 0; list.entries && s < list.count; ++s) {
            SheetContext *sheet = table.openSheet(reader, arena.handle(), list.entries[s].offset,
                                                  hostkit::PayloadArena::allocator(), 0);
            if (!sheet) continue;
            SheetElement records[2];
            std::memset(records, 0, sizeof records);
            std::mt19937 random(s + 1);
            for (int call = 0; call < 200000; ++call) {
                SheetElement &element = records[oneRecord ? 0 : call % 2];
                if (!oneRecord) element = records[(call + 1) % 2];
                // The look fields, from the alignment to the font, as a host
                // might use them between calls.
                auto *bytes = reinterpret_cast<uint8_t *>(&element.cell.alignFlags);
                const auto *end = reinterpret_cast<uint8_t *>(&element.cell.auxValue);
                for (; bytes < end; ++bytes) *bytes = static_cast<uint8_t>(random());
                if (table.readSheetElement(sheet, &element) != 0) break;
                run.elements.push_back(elementText(element));
                if (element.kind == static_cast<uint32_t>(SheetElementKind::HeaderText) ||
                    element.kind == static_cast<uint32_t>(SheetElementKind::FooterText)) {
                    if (element.page.text) services->free(&services->pool, element.page.text);
                    element.page.text = nullptr;
                }
                arena.releaseAll();
            }
            table.closeSheet(sheet);
        }
    }
    table.destroyReader(reader);
    return run;
}

void expectSameCellsEitherWay(const std::string &name, const std::vector<uint8_t> &workbook) {
    const ElementRun kept = readWritingOnTheRecord(workbook, true);
    const ElementRun copied = readWritingOnTheRecord(workbook, false);
    ASSERT_EQ(kept.elements.size(), copied.elements.size()) << name;
    int differing = 0;
    for (std::size_t i = 0; i < kept.elements.size(); ++i)
        if (kept.elements[i] != copied.elements[i]) ++differing;
    EXPECT_EQ(differing, 0) << name << ": of " << kept.elements.size() << " elements";
}

TEST(KeptLooks, AHostWritingItsRecordBetweenCallsGetsEveryCellsOwnLook) {
    for (const hostile::Workbook &workbook : hostile::builtWorkbooks())
        expectSameCellsEitherWay(workbook.name, workbook.file);
    if (testsupport::samplesDir().empty()) return;
    for (const char *name : {"crlfq9.wb2", "gantt.wb3", "testQuattro.wb1", "testQuattro.wb2"}) {
        const std::vector<uint8_t> bytes = testsupport::readSample(name);
        if (!bytes.empty()) expectSameCellsEitherWay(name, bytes);
    }
}

}  // namespace
