// Writes the workbook that the browser test converts and inspects: a bold
// label, a filled cell, a cell with a line below, a right-aligned number, a
// hidden column, a wide column and a tall row; a long title in a narrow
// column that spills right over empty cells, a right-aligned label that
// spills left, and a long label stopped by its neighbour; and a sheet of one
// sentence in column A, which runs on over columns the sheet never used.
#include <cstdio>
#include <fstream>

#include "hostkit/record_builder.h"

namespace {

using hostkit::attributeWordFor;
using hostkit::Body;

std::vector<uint8_t> attribute(uint8_t format, uint8_t colors, uint8_t patternAndText, uint8_t font,
                               uint8_t borders, uint8_t align = 0) {
    return Body()
        .u8(format)
        .u8(align)
        .u8(colors)
        .u8(patternAndText)
        .u8(font)
        .u8(borders)
        .u8(0)
        .u8(0)
        .u8(0x33)
        .u8(0x33)
        .u8(0)
        .data();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.wb2\n", argv[0]);
        return 2;
    }
    hostkit::RecordBuilder book;
    book.beginFile();
    book.font(10, 0x00, "Arial");
    book.font(10, 0x01, "Arial");
    book.attribute(attribute(0x02, 0x00, 0x30, 1, 0x00));        // 1 plain
    book.attribute(attribute(0x02, 0x00, 0x30, 2, 0x00));        // 2 bold
    book.attribute(attribute(0x02, 0x09, 0x31, 1, 0x00));        // 3 yellow fill (colour 9)
    book.attribute(attribute(0x02, 0x00, 0x30, 1, 0x40));        // 4 thin line below
    book.attribute(attribute(0x12, 0x00, 0x30, 1, 0x00));        // 5 fixed, 2 decimals
    book.attribute(attribute(0x02, 0x00, 0x30, 1, 0x00, 0x03));  // 6 right-aligned
    book.printSettingsBegin();
    book.pageHeader("Browser check");
    book.printSettingsEnd();

    book.beginSheet(0);
    book.sheetName("Look");
    book.extent(5, 6);
    book.columnWidth(0, 2000);            // column A: 100 points
    book.hiddenColumns(Body().u8(0x02));  // column B hidden
    book.rowHeight(3, 600);               // row 4: 30 points
    book.label(0, 0, "Bold", attributeWordFor(2));
    book.label(1, 0, "Secret", attributeWordFor(1));
    book.number(2, 0, 1234.5, attributeWordFor(5));
    book.label(0, 1, "Filled", attributeWordFor(3));
    book.label(2, 1, "after hidden", attributeWordFor(1));
    book.label(0, 2, "Bordered", attributeWordFor(4));
    book.label(0, 3, "Tall row", attributeWordFor(1));
    book.label(2, 4, "Quarterly results (all regions)", attributeWordFor(1));
    book.label(5, 5, "Right-aligned note", attributeWordFor(6));
    book.label(2, 6, "Stopped by its neighbour", attributeWordFor(1));
    book.label(3, 6, "next", attributeWordFor(1));
    book.endSheet();

    book.beginSheet(1);
    book.sheetName("Sentence");
    book.extent(0, 0);
    book.label(0, 0, "This is an example sentence that runs on over the empty columns.",
               attributeWordFor(1));
    book.endSheet();
    book.endFile();

    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char *>(book.bytes().data()),
              static_cast<std::streamsize>(book.bytes().size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
