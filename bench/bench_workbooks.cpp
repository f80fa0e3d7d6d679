/*
 * Builds synthetic workbooks as record streams in memory. Both public builders go through
 * buildWorkbook, which works out the sheet's shape, writes fonts, attributes, styles, sheet set-up
 * and cells in that order into one RecordBuilder, and takes its bytes at the end. Two tables,
 * kTypicalColumns and kFormatFamilies, decide what each column holds. Cells name their attribute
 * by the 1-based position of its record, so tables, ids and attribute lists have to change
 * together. One seeded generator feeds the cell values, so the order of the cells decides which
 * value lands where.
 */
#include "bench/bench_workbooks.h"

#include <cmath>
#include <cstdio>

#include "hostkit/record_builder.h"

namespace bench {

namespace {

using hostkit::attributeWordFor;
using hostkit::Body;
using hostkit::RecordBuilder;

// Row numbers are written as 16-bit values, so the last usable row is 65535.
constexpr std::size_t kRowLimit = 65536;

// A fixed-seed generator, so every run and every machine reads the same
// workbook.
struct Random {
    // Must not be zero: the shifts and exclusive-ors in next() would then return zero for ever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Dropping 11 of the 64 bits leaves 53, as many as a double holds exactly; times 2 to the
    // power -53 that is a fraction from 0 up to but not including 1, which is then stretched over
    // the range.
    double uniform(double low, double high) {
        return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
    }
    // Both ends can come up: -500 to 500 is a span of 1001 values. The bounds must fit in 16 bits,
    // since the result is narrowed.
    int16_t integer(int low, int high) {
        return static_cast<int16_t>(
            low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1)));
    }
};

// The eleven bytes of a cell attribute record.
struct AttributePlan {
    uint8_t format = 0x00;      // number-format byte
    uint8_t align = 0x00;       // bits 0-2 horizontal, 3-4 vertical, 7 wrap
    uint8_t fillColors = 0x00;  // colour indexes A (low) and B (high)
    uint8_t pattern = 0;
    uint8_t textColor = 3;  // black
    uint8_t font = 1;
    uint8_t borders = 0x00;  // four 2-bit border styles
    uint8_t namedStyle = 0;
    uint8_t borderColors12 = 0x33;
    uint8_t borderColors34 = 0x33;
};

// Lays the plan out in record order. Pattern and text colour share the fourth byte, pattern in the
// low three bits and colour from bit 4 up: pattern 1 with colour 3 gives 0x31. The seventh and
// eleventh bytes are written as zero and have no field in the plan.
std::vector<uint8_t> attributeBody(const AttributePlan &a) {
    return Body()
        .u8(a.format)
        .u8(a.align)
        .u8(a.fillColors)
        .u8(static_cast<uint8_t>((a.pattern & 0x07) | (a.textColor << 4)))
        .u8(a.font)
        .u8(a.borders)
        .u8(0)
        .u8(a.namedStyle)
        .u8(a.borderColors12)
        .u8(a.borderColors34)
        .u8(0);
}

// The order of these calls gives each font the number that AttributePlan::font refers to, so a new
// font belongs at the end.
void writeFonts(RecordBuilder &book) {
    book.font(10, 0x00, "Arial");            // 1
    book.font(10, 0x01, "Arial");            // 2 bold
    book.font(12, 0x02, "Times New Roman");  // 3 italic
    book.font(9, 0x00, "Courier New");       // 4
}

// Writes one record per plan in list order; that order is what gives each attribute its id.
void writeAttributes(RecordBuilder &book, const std::vector<AttributePlan> &attributes) {
    for (const AttributePlan &a : attributes) book.attribute(attributeBody(a));
}

void writeColumnWidth(RecordBuilder &book, uint16_t column, uint16_t width) {
    book.columnWidth(column, width);
}

// Column kinds of the typical sheet.
enum class CellKind { Label, Integer, Number, Formula };

struct ColumnPlan {
    CellKind kind;
    uint16_t attribute;  // 1-based attribute id
};

// Attribute ids of the typical sheet, in the order of their records.
enum TypicalAttribute : uint16_t {
    // Starts at 1 because ids are 1-based; typicalAttributes() subtracts 1 to find the slot in its
    // list.
    kNormal = 1,
    kHeading,
    kFixed2,
    kCurrency2,
    kPercent1,
    kComma0,
    kShortDate,
    kFixed2Bordered,
    kNoteLabel,
    kWrappedGeneral,
};

// The list has one slot for each TypicalAttribute, so a new id needs a larger size here. Slots
// start with the default plan, and kNormal keeps it unchanged.
std::vector<AttributePlan> typicalAttributes() {
    std::vector<AttributePlan> a(10);
    // Fields left out of a braced plan fall back to the defaults in AttributePlan, so the heading
    // still has text colour 3.
    a[kHeading - 1] = {.align = 0x02, .fillColors = 0x01, .pattern = 1, .font = 2};
    a[kFixed2 - 1].format = 0x12;
    a[kCurrency2 - 1].format = 0x32;
    a[kPercent1 - 1].format = 0x41;
    a[kComma0 - 1].format = 0x50;
    a[kShortDate - 1].format = 0x08;
    // 0x04 sets the second of the four 2-bit border styles to 1 and leaves the other three at 0.
    a[kFixed2Bordered - 1] = {.format = 0x12, .borders = 0x04, .borderColors12 = 0x30};
    a[kNoteLabel - 1] = {.align = 0x03, .textColor = 6, .font = 3};
    a[kWrappedGeneral - 1] = {.align = 0x80, .font = 4};
    return a;
}

// The position in this table is the column number. The switches in writeTypicalCell use the same
// numbers, so moving an entry means moving its cases too.
const ColumnPlan kTypicalColumns[] = {
    {CellKind::Label, kHeading},          {CellKind::Integer, kNormal},
    {CellKind::Number, kNormal},          {CellKind::Number, kFixed2},
    {CellKind::Number, kCurrency2},       {CellKind::Formula, kNormal},
    {CellKind::Number, kPercent1},        {CellKind::Label, kNoteLabel},
    {CellKind::Integer, kComma0},         {CellKind::Number, kShortDate},
    {CellKind::Formula, kFixed2Bordered}, {CellKind::Number, kWrappedGeneral},
    {CellKind::Label, kNormal},           {CellKind::Formula, kCurrency2},
    {CellKind::Number, kNormal},          {CellKind::Integer, kFixed2},
};
constexpr std::size_t kTypicalColumnCount = sizeof kTypicalColumns / sizeof kTypicalColumns[0];

const char *const kRegions[] = {"North", "South", "East", "West", "Central"};

// Label columns write their text and return from the first switch; the others pick a value in the
// second, and the column's kind then chooses the record. Columns 0 and 9 depend on the row alone,
// while each other column takes one draw from the shared generator.
void writeTypicalCell(RecordBuilder &book, Random &random, uint8_t column, uint16_t row) {
    const ColumnPlan &plan = kTypicalColumns[column];
    const uint16_t word = attributeWordFor(plan.attribute);
    char text[64];
    switch (column) {
        case 0:
            // Counts from 1 and pads to five digits: row 0 becomes "Item 00001" and row 65535
            // "Item 65536".
            std::snprintf(text, sizeof text, "Item %05u", static_cast<unsigned>(row) + 1);
            book.label(column, row, text, word);
            return;
        // The 5 is the number of entries in kRegions and must follow it.
        case 7: book.label(column, row, kRegions[random.next() % 5], word, '^'); return;
        case 12:
            // Row 2 gives order 1014, and customers run from 10000 to 99999. The longest text, for
            // row 65535, is well within the 64 characters.
            std::snprintf(text, sizeof text, "Order %u shipped to customer %u",
                          static_cast<unsigned>(row) * 7 + 1000,
                          static_cast<unsigned>(random.next() % 90000) + 10000);
            book.label(column, row, text, word);
            return;
        default: break;
    }
    double value = 0;
    switch (column) {
        case 1: value = random.integer(-1000, 30000); break;
        case 2: value = random.uniform(-50000, 50000); break;
        case 3: value = random.uniform(0, 10000); break;
        case 4: value = random.uniform(-20000, 20000); break;
        // Rounds to three decimals: 123.4567 becomes 123457 / 1000, or 123.457.
        case 5: value = std::round(random.uniform(0, 1000) * 1000) / 1000; break;
        case 6: value = random.uniform(-0.5, 1.5); break;
        case 8: value = random.integer(0, 32000); break;
        // Serial day numbers that rise with the row from 36000 to 44999; row 9000 starts again at
        // 36000.
        case 9: value = 36000 + static_cast<double>(row % 9000); break;
        case 10: value = random.uniform(0, 100000); break;
        // Whole numbers, but reaching far beyond 16 bits, which is why this column is a Number and
        // not an Integer.
        case 11: value = std::floor(random.uniform(-1e6, 1e7)); break;
        case 13: value = random.uniform(0, 1e6); break;
        case 14: value = random.uniform(0, 1); break;
        case 15: value = random.integer(-500, 500); break;
        default: break;
    }
    // Labels have already returned, so the default branch serves the Number columns.
    switch (plan.kind) {
        // The Integer columns drew their value as an int16_t, so the trip through double and back
        // loses nothing.
        case CellKind::Integer: book.integer(column, row, static_cast<int16_t>(value), word); break;
        case CellKind::Formula: book.formula(column, row, value, word); break;
        default: book.number(column, row, value, word); break;
    }
}

// The format families of the second sheet, one per column.
struct FormatFamily {
    const char *name;
    uint8_t formatByte;
    // Picks the range familyValue draws from, so that the value suits the format that shows it.
    enum ValueKind { Amount, Ratio, DateSerial, TimeOfDay } values;
};

// The position is the family number, and in the mixed sheet also the column.
const FormatFamily kFormatFamilies[] = {
    {"fixed 2", 0x12, FormatFamily::Amount},
    {"scientific 2", 0x22, FormatFamily::Amount},
    {"currency 2", 0x32, FormatFamily::Amount},
    {"comma 2", 0x52, FormatFamily::Amount},
    {"percent 1", 0x41, FormatFamily::Ratio},
    {"date 5", 0x05, FormatFamily::DateSerial},
    {"date 6", 0x06, FormatFamily::DateSerial},
    {"date 7", 0x07, FormatFamily::DateSerial},
    {"date 8", 0x08, FormatFamily::DateSerial},
    {"date 9", 0x09, FormatFamily::DateSerial},
    {"time 10", 0x0A, FormatFamily::TimeOfDay},
    {"time 11", 0x0B, FormatFamily::TimeOfDay},
    {"time 12", 0x0C, FormatFamily::TimeOfDay},
    {"time 13", 0x0D, FormatFamily::TimeOfDay},
    {"year 14", 0x0E, FormatFamily::DateSerial},
    {"month 15", 0x0F, FormatFamily::DateSerial},
    {"numeric date 0x60", 0x60, FormatFamily::DateSerial},
    {"long date 0x70 Date style", 0x70, FormatFamily::DateSerial},
    {"date-time picture", 0x71, FormatFamily::DateSerial},
    {"numeric picture", 0x72, FormatFamily::Amount},
};
constexpr std::size_t kFamilyCount = sizeof kFormatFamilies / sizeof kFormatFamilies[0];
// Position of the "long date 0x70" entry in kFormatFamilies, counted from 0; it has to move when
// entries are added or removed before it.
constexpr std::size_t kDateStyleFamily = 17;
constexpr uint16_t kDateStyleNumber = 1;

// Attribute 1 is the plain one, so family 0 has attribute 2 and family 17 has attribute 19.
uint16_t familyAttribute(std::size_t family) { return static_cast<uint16_t>(family + 2); }

// Twenty families give 21 plans: the first stays at the defaults, and family f fills slot f + 1.
// One family also points at the named style "Date", which buildWorkbook writes under the same
// number.
std::vector<AttributePlan> familyAttributes() {
    std::vector<AttributePlan> a(1 + kFamilyCount);
    for (std::size_t f = 0; f < kFamilyCount; ++f) {
        AttributePlan &plan = a[familyAttribute(f) - 1];
        plan.format = kFormatFamilies[f].formatByte;
        if (f == kDateStyleFamily) plan.namedStyle = kDateStyleNumber;
    }
    return a;
}

// A date serial is a whole day plus a fraction of a day, so a format that shows the time has one
// to show. Times are the fraction alone.
double familyValue(Random &random, FormatFamily::ValueKind kind) {
    switch (kind) {
        case FormatFamily::DateSerial:
            return std::floor(random.uniform(20000, 50000)) + random.uniform(0, 1);
        case FormatFamily::TimeOfDay: return random.uniform(0, 1);
        case FormatFamily::Ratio: return random.uniform(-1, 2);
        default: return random.uniform(-2e6, 2e6);
    }
}

}  // namespace

const char *mixName(WorkbookMix mix) {
    return mix == WorkbookMix::Typical ? "typical" : "format-families";
}

std::vector<std::string> columnDescriptions(WorkbookMix mix) {
    std::vector<std::string> out;
    if (mix == WorkbookMix::FormatFamilies) {
        for (const FormatFamily &family : kFormatFamilies) out.emplace_back(family.name);
        return out;
    }
    // Indexed by the value of CellKind, so the names must keep the order of that enum. Column 8
    // reads "integer, attribute 6".
    static const char *const kKindNames[] = {"label", "integer", "number", "formula"};
    for (const ColumnPlan &plan : kTypicalColumns)
        out.push_back(std::string(kKindNames[static_cast<int>(plan.kind)]) + ", attribute " +
                      std::to_string(plan.attribute));
    return out;
}

namespace {

// onlyFamily, for the format-families mix: every cell under that family
// instead of one family per column; -1 for all of them.
BenchWorkbook buildWorkbook(WorkbookMix mix, std::size_t cells, int onlyFamily, CellOrder order) {
    BenchWorkbook out;
    out.mix = mix;
    out.cells = cells;
    out.columns = mix == WorkbookMix::Typical ? kTypicalColumnCount : kFamilyCount;
    // Rounds up, so a part-filled last row counts: over 16 columns, 2000 cells take 125 rows and
    // 2001 take 126.
    out.rows = (cells + out.columns - 1) / out.columns;
    out.name = std::string(mixName(mix)) + "-" + std::to_string(cells) +
               (order == CellOrder::ByColumn ? "-by-column" : "");
    // The name and shape are already filled in; empty bytes tell the caller that nothing was
    // built. Turning away zero cells here also keeps out.rows - 1 below from wrapping round.
    if (out.rows > kRowLimit || cells == 0) return out;

    RecordBuilder book;
    book.beginFile();
    writeFonts(book);
    if (mix == WorkbookMix::Typical) {
        writeAttributes(book, typicalAttributes());
    } else {
        book.customFormat(1, "TMM/DD/YY HH:MM");
        book.customFormat(2, "N9,999.00;N'('9,999.00')'");
        writeAttributes(book, familyAttributes());
    }
    // Every attribute names style 0, so each cell finds its style and the
    // "Date" style's name never leaks into the cells that follow it.
    book.namedStyle(0, attributeWordFor(kNormal - 1), "Normal");
    if (mix == WorkbookMix::FormatFamilies)
        book.namedStyle(kDateStyleNumber, attributeWordFor(familyAttribute(kDateStyleFamily) - 1),
                        "Date");

    book.beginSheet(0);
    book.sheetName(mix == WorkbookMix::Typical ? "Orders" : "Formats");
    // Takes the last column and row, not the counts. A full sheet of 65536 rows passes 65535,
    // which still fits in 16 bits.
    book.extent(static_cast<uint16_t>(out.columns - 1), static_cast<uint16_t>(out.rows - 1));
    if (mix == WorkbookMix::Typical) {
        writeColumnWidth(book, 0, 1400);
        writeColumnWidth(book, 2, 1200);
        writeColumnWidth(book, 4, 1300);
        writeColumnWidth(book, 12, 2800);
    } else {
        for (uint16_t column = 0; column < kFamilyCount; ++column)
            writeColumnWidth(book, column, 1600);
    }

    Random random;
    // Shared by both cell orders. Each call may advance the one generator, so a given place holds
    // different values in a by-row and a by-column workbook.
    auto writeCell = [&](std::size_t column, std::size_t row) {
        const auto c = static_cast<uint8_t>(column);
        const auto r = static_cast<uint16_t>(row);
        if (mix == WorkbookMix::Typical) {
            writeTypicalCell(book, random, c, r);
        } else {
            // With -1 the column number doubles as the family number; otherwise every column uses
            // the one family, its value range included.
            const std::size_t family =
                onlyFamily < 0 ? column : static_cast<std::size_t>(onlyFamily);
            const double value = familyValue(random, kFormatFamilies[family].values);
            book.number(c, r, value, attributeWordFor(familyAttribute(family)));
        }
    };
    // The inner condition drops the places missing from a short last row: 20 cells over 16 columns
    // give columns 0 to 3 two rows and the rest one.
    if (order == CellOrder::ByColumn) {
        // The cells of the same places, column after column, as the
        // spreadsheet itself writes them.
        for (std::size_t column = 0; column < out.columns; ++column)
            for (std::size_t row = 0; row < out.rows && row * out.columns + column < cells; ++row)
                writeCell(column, row);
    } else {
        // The row loop needs no limit of its own, because the count of written cells stops both
        // loops, if need be in the middle of a row.
        std::size_t written = 0;
        for (std::size_t row = 0; written < cells; ++row)
            for (std::size_t column = 0; column < out.columns && written < cells;
                 ++column, ++written)
                writeCell(column, row);
    }
    book.endSheet();
    book.endFile();
    out.bytes = book.bytes();
    return out;
}

}  // namespace

BenchWorkbook buildBenchWorkbook(WorkbookMix mix, std::size_t cells, CellOrder order) {
    return buildWorkbook(mix, cells, -1, order);
}

std::size_t formatFamilyCount() { return kFamilyCount; }

// The family number indexes kFormatFamilies directly, so it must be below formatFamilyCount(). The
// family's name replaces the one buildWorkbook made from the mix and cell count.
BenchWorkbook buildFamilyWorkbook(std::size_t family, std::size_t cells) {
    BenchWorkbook out = buildWorkbook(WorkbookMix::FormatFamilies, cells, static_cast<int>(family),
                                      CellOrder::ByRow);
    out.name = kFormatFamilies[family].name;
    return out;
}

}  // namespace bench
