// Every record header's type and length bytes set to 0x00, 0xFF and their
// neighbouring values, and every record body cut by one byte: each run ends
// within its bound, without a crash or a leak.
#include <gtest/gtest.h>

#include <set>

#include "hostkit/record_builder.h"
#include "support/attribute_bytes.h"
#include "support/hostile_subjects.h"

namespace {

using hostile::RunResult;
using hostile::Workbook;

// The mutated stream as the host would see it: a plain file, or again inside
// a compound file for a compound workbook.
RunResult runStream(const Workbook &workbook, const std::vector<uint8_t> &stream) {
    std::vector<uint8_t> file =
        workbook.compound ? hostile::wrapAsCompound(stream, workbook.streamName) : stream;
    return hostile::runWorkbook(file, hostile::sweepOptions());
}

TEST(CorruptionSweep, HeaderBytesSetToEdgeAndNeighbourValues) {
    std::set<std::vector<uint8_t>> streamsSeen;
    for (const Workbook &workbook : hostile::sweepWorkbooks()) {
        // A compound fixture holds the stream of a plain one.
        if (!streamsSeen.insert(workbook.stream).second) continue;
        SCOPED_TRACE(workbook.name);
        for (uint32_t offset : hostile::recordOffsets(workbook.stream)) {
            for (uint32_t k = 0; k < 4; ++k) {
                uint8_t original = workbook.stream[offset + k];
                for (int value : {0x00, 0xFF, original + 1, original - 1}) {
                    uint8_t byte = static_cast<uint8_t>(value);
                    if (byte == original) continue;
                    std::vector<uint8_t> stream = workbook.stream;
                    stream[offset + k] = byte;
                    // As a plain file: the records meet the same handling
                    // inside a compound file, whose own path the body cuts
                    // and the truncation sweep take.
                    RunResult run = hostile::runWorkbook(stream, hostile::sweepOptions());
                    ASSERT_EQ(run.problem(), "")
                        << "header at " << offset << ", byte " << k << " set to " << int(byte);
                }
            }
        }
    }
}

TEST(CorruptionSweep, EveryBodyCutByOneByte) {
    for (const Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        for (uint32_t offset : hostile::recordOffsets(workbook.stream)) {
            uint16_t length = static_cast<uint16_t>(workbook.stream[offset + 2] |
                                                    workbook.stream[offset + 3] << 8);
            if (length == 0) continue;
            std::vector<uint8_t> stream = workbook.stream;
            stream.erase(stream.begin() + offset + 4 + length - 1);
            stream[offset + 2] = static_cast<uint8_t>(length - 1);
            stream[offset + 3] = static_cast<uint8_t>((length - 1) >> 8);
            RunResult run = runStream(workbook, stream);
            ASSERT_EQ(run.problem(), "")
                << "record at " << offset << " (type "
                << (workbook.stream[offset] | workbook.stream[offset + 1] << 8) << ") cut to "
                << length - 1 << " bytes";
        }
    }
}

// Every record type the reader handles, with bodies from empty to a little
// past its longest field, of zeros and of 0xFF, and with the longest body the
// record buffer holds and one byte more: among the workbook-level records,
// among the sheet's layout records, and between cells.
std::vector<uint8_t> withRecord(int place, uint16_t type, const std::vector<uint8_t> &body) {
    hostkit::RecordBuilder b;
    b.beginFile();
    if (place == 0) b.record(type, body);
    b.attribute(testsupport::attributeBytes(
        {.format = 0x12, .colors = 0x30, .patternAndText = 0x30, .font = 1}));
    b.customFormat(1, "N0.00");
    b.beginSheet(0);
    b.extent(4, 4);
    if (place == 1) b.record(type, body);
    b.number(0, 0, 1.5, hostkit::attributeWordFor(1));
    if (place == 2) b.record(type, body);
    b.label(1, 1, "after");
    b.endSheet();
    b.endFile();
    return b.bytes();
}

TEST(CorruptionSweep, EveryRecordTypeWithShortAndLongBodies) {
    namespace R = wbr::record;
    const uint16_t types[] = {R::kBeginningOfFile,  R::kEndOfFile,        R::kDimensions,
                              R::kBlankCell,        R::kIntegerCell,      R::kNumberCell,
                              R::kLabelCell,        R::kFormulaCell,      R::kPageFooter,
                              R::kPageHeader,       R::kStringCell,       R::kRefusalFlag,
                              R::kSheetExtent,      R::kBeginningOfSheet, R::kEndOfSheet,
                              R::kSheetName,        R::kAttribute,        R::kFont,
                              R::kNamedStyle,       R::kDefaultRowHeight, R::kDefaultColumnWidth,
                              R::kRowHeight,        R::kColumnWidth,      R::kHiddenRows,
                              R::kHiddenColumns,    R::kSheetUnused,      R::kFormat,
                              R::kColumnAttribute,  R::kWorkbookUnused,   R::kPrintFlag1,
                              R::kPrintFlag2,       R::kRowHeightRange,   R::kPrintSettingsBegin,
                              R::kPrintSettingsEnd, R::kSheetsStart,      0xFFFF};
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 15; ++length) lengths.push_back(length);
    lengths.push_back(20);
    lengths.push_back(5120);
    lengths.push_back(5121);
    for (uint16_t type : types) {
        for (std::size_t length : lengths) {
            for (uint8_t fill : {0x00, 0xFF}) {
                for (int place = 0; place < 3; ++place) {
                    std::vector<uint8_t> file =
                        withRecord(place, type, std::vector<uint8_t>(length, fill));
                    hostile::RunResult run = hostile::runWorkbook(file, hostile::sweepOptions());
                    ASSERT_EQ(run.problem(), "")
                        << "record " << type << " of " << length << " bytes of " << int(fill)
                        << " at place " << place;
                }
            }
        }
    }
}

}  // namespace
