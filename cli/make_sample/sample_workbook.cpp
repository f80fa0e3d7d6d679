#include "cli/make_sample/sample_workbook.h"

#include "hostkit/compound_writer.h"
#include "hostkit/record_builder.h"

namespace wbrcli {

namespace {

using hostkit::attributeWordFor;
using hostkit::Body;

// Attribute ids, in the order of their records.
enum Attribute : uint16_t {
    kPlain = 1,
    kHeading,
    kCurrency,
    kPercent,
    kFixed,
    kDate,
    kNote,
    kTotal,
};

// An attribute record: format byte, alignment byte, colours A/B, pattern and
// text colour, font, border styles (left, top, right, bottom from the low
// bits up), border colours.
std::vector<uint8_t> attribute(uint8_t format, uint8_t alignment, uint8_t colors,
                               uint8_t patternAndText, uint8_t font, uint8_t borders) {
    return Body()
        .u8(format)
        .u8(alignment)
        .u8(colors)
        .u8(patternAndText)
        .u8(font)
        .u8(borders)
        .u8(0)
        .u8(0)
        .u8(0x33)  // every border black
        .u8(0x33)
        .u8(0)
        .data();
}

std::vector<uint8_t> buildStream(uint16_t version) {
    hostkit::RecordBuilder book;
    book.beginFile(version);
    book.font(10, 0x00, "Arial");                                // 1
    book.font(10, 0x01, "Arial");                                // 2, bold
    book.font(12, 0x02, "Times New Roman");                      // 3, italic
    book.attribute(attribute(0x02, 0x00, 0x00, 0x30, 1, 0x00));  // general
    // Bold, centred, light grey fill, a thin line below.
    book.attribute(attribute(0x02, 0x02, 0x01, 0x31, 2, 0x40));
    book.attribute(attribute(0x32, 0x00, 0x00, 0x30, 1, 0x00));  // currency, 2 decimals
    book.attribute(attribute(0x41, 0x00, 0x00, 0x30, 1, 0x00));  // percent, 1 decimal
    book.attribute(attribute(0x12, 0x00, 0x00, 0x30, 1, 0x00));  // fixed, 2 decimals
    book.attribute(attribute(0x05, 0x00, 0x00, 0x30, 1, 0x00));  // day-month-year date
    // Italic red text, wrapped, at the top of the cell.
    book.attribute(attribute(0x02, 0x88, 0x00, 0x40, 3, 0x00));
    // Bold comma format with a thick line above.
    book.attribute(attribute(0x50, 0x00, 0x00, 0x30, 2, 0x08));

    // Print settings: the page header and footer.
    book.printSettingsBegin();
    book.pageHeader("Quarterly sales");
    book.pageFooter("Sample workbook written by wbr-make-sample");
    book.printSettingsEnd();

    book.beginSheet(0);
    book.sheetName("Sales");
    book.extent(3, 5);
    book.columnWidth(0, 2000);  // column A: 100 points
    book.columnWidth(3, 1300);  // column D
    book.rowHeight(0, 400);     // row 1: 20 points
    book.label(0, 0, "Region", attributeWordFor(kHeading));
    book.label(1, 0, "Q1", attributeWordFor(kHeading));
    book.label(2, 0, "Q2", attributeWordFor(kHeading));
    book.label(3, 0, "Change", attributeWordFor(kHeading));
    book.label(0, 1, "North", attributeWordFor(kPlain));
    book.number(1, 1, 1250.5, attributeWordFor(kCurrency));
    book.number(2, 1, 1432.25, attributeWordFor(kCurrency));
    book.formula(3, 1, 0.14533, attributeWordFor(kPercent));
    book.label(0, 2, "South, East", attributeWordFor(kPlain));
    book.integer(1, 2, 980, attributeWordFor(kCurrency));
    book.number(2, 2, 1010, attributeWordFor(kCurrency));
    book.formula(3, 2, 0.030612, attributeWordFor(kPercent));
    book.label(0, 3, "Total", attributeWordFor(kTotal));
    book.formula(1, 3, 2230.5, attributeWordFor(kTotal));
    book.formula(2, 3, 2442.25, attributeWordFor(kTotal));
    book.label(0, 5, "Figures are \"preliminary\",\r\nnot audited", attributeWordFor(kNote));
    book.endSheet();

    book.beginSheet(1);
    book.sheetName("Schedule");
    book.extent(2, 3);
    book.label(0, 0, "Start", attributeWordFor(kHeading));
    book.label(1, 0, "Cost", attributeWordFor(kHeading));
    book.label(2, 0, "Caf\xE9 \x80", attributeWordFor(kHeading));
    book.number(0, 1, 45292, attributeWordFor(kDate));
    book.number(1, 1, 3.14159, attributeWordFor(kFixed));
    book.number(0, 2, 45351, attributeWordFor(kDate));
    book.number(1, 2, -2.5, attributeWordFor(kFixed));
    book.label(2, 2, "done", attributeWordFor(kPlain));
    book.endSheet();
    book.endFile();
    return book.bytes();
}

}  // namespace

std::vector<uint8_t> sampleRecordStream() { return buildStream(0x1002); }

std::vector<uint8_t> sampleCompoundFile() {
    return hostkit::writeCompoundFile({{"PerfectOffice_MAIN", buildStream(0x1007)}});
}

}  // namespace wbrcli
