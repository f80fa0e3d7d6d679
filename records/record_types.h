// The workbook record vocabulary, named once: every record type that the
// reader, its hosts and its tools name, where the fields of the bodies they
// read lie, the signature of a compound file and the names of the workbook
// stream inside one. It holds constants only and depends on nothing of the
// reader, so hostkit, the record builder and wbr include it as well.
//
// A record is a 16-bit type, a 16-bit body length and the body; values are
// little-endian. Body offsets are in bytes from the start of the body.
#ifndef WBR_RECORDS_RECORD_TYPES_H
#define WBR_RECORDS_RECORD_TYPES_H

#include <cstdint>

namespace wbr {

// Bytes of a record header: type, then body length.
inline constexpr uint32_t kRecordHeaderSize = 4;
// The longest body the reader reads; longer ones are passed over.
inline constexpr uint32_t kRecordBufferSize = 5120;

namespace record {

// Structure of the stream and of its sheets.
inline constexpr uint16_t kBeginningOfFile = 0x00;
inline constexpr uint16_t kEndOfFile = 0x01;
inline constexpr uint16_t kDimensions = 0x06;
inline constexpr uint16_t kSheetExtent = 0x96;
inline constexpr uint16_t kBeginningOfSheet = 0xCA;
inline constexpr uint16_t kEndOfSheet = 0xCB;
inline constexpr uint16_t kSheetName = 0xCC;
// Ends the workbook-level records as a beginning-of-sheet record does.
inline constexpr uint16_t kSheetsStart = 0x136;

// Cells.
inline constexpr uint16_t kBlankCell = 0x0C;
inline constexpr uint16_t kIntegerCell = 0x0D;
inline constexpr uint16_t kNumberCell = 0x0E;
inline constexpr uint16_t kLabelCell = 0x0F;
inline constexpr uint16_t kFormulaCell = 0x10;
inline constexpr uint16_t kStringCell = 0x33;  // the text result of the formula before it

// Styles, read at the workbook level.
inline constexpr uint16_t kAttribute = 0xCE;
inline constexpr uint16_t kFont = 0xCF;
inline constexpr uint16_t kNamedStyle = 0xD0;
inline constexpr uint16_t kFormat = 0xE6;
inline constexpr uint16_t kWorkbookUnused = 0xE8;  // body read, nothing kept

// Page setup, read at the workbook level.
inline constexpr uint16_t kPageFooter = 0x25;
inline constexpr uint16_t kPageHeader = 0x26;
inline constexpr uint16_t kRefusalFlag = 0x4C;
inline constexpr uint16_t kPrintFlag1 = 0x101;
inline constexpr uint16_t kPrintFlag2 = 0x102;
inline constexpr uint16_t kPrintSettingsBegin = 0x109;
inline constexpr uint16_t kPrintSettingsEnd = 0x10A;

// Sheet layout, read between a beginning-of-sheet record and the first cell.
inline constexpr uint16_t kDefaultRowHeight = 0xD2;
inline constexpr uint16_t kDefaultColumnWidth = 0xD4;
inline constexpr uint16_t kRowHeight = 0xD6;
inline constexpr uint16_t kColumnWidth = 0xD8;
inline constexpr uint16_t kHiddenRows = 0xDC;
inline constexpr uint16_t kHiddenColumns = 0xDE;
inline constexpr uint16_t kSheetUnused = 0xE0;  // body read, nothing kept
inline constexpr uint16_t kColumnAttribute = 0xE7;
inline constexpr uint16_t kRowHeightRange = 0x105;

}  // namespace record

// Body layouts: the offset of each field the reader takes.
namespace beginningOfFile {
inline constexpr uint32_t kVersion = 0;  // 16-bit
}
namespace beginningOfSheet {
inline constexpr uint32_t kNumber = 0;  // 8-bit sheet number, names "A", "B", ...
}
namespace sheetName {
inline constexpr uint32_t kText = 0;
}
namespace dimensions {
inline constexpr uint32_t kLastColumn = 4;  // 8-bit
inline constexpr uint32_t kLastRow = 6;     // 16-bit
}  // namespace dimensions
namespace sheetExtent {
inline constexpr uint32_t kEntrySize = 6;  // the body is a run of entries
inline constexpr uint32_t kLastColumn = 0;
inline constexpr uint32_t kLastRow = 4;
}  // namespace sheetExtent

// Every cell record starts with column, row and attribute word.
namespace cell {
inline constexpr uint32_t kColumn = 0;         // 8-bit, 0-based
inline constexpr uint32_t kRow = 2;            // 16-bit, 0-based
inline constexpr uint32_t kAttributeWord = 4;  // attribute index << 3
inline constexpr uint32_t kValue = 6;          // integer (16-bit) and number (double) cells
inline constexpr uint32_t kTextPrefix = 6;     // label and string cells: alignment prefix
inline constexpr uint32_t kText = 7;           // label and string cells
}  // namespace cell
// A formula's cached result is the double at cell::kValue; a result that is
// not a plain double is told by its top word, and its kind by the tag word.
namespace formula {
inline constexpr uint32_t kWholeResult = 8;  // 32-bit whole number of an integer result
inline constexpr uint32_t kResultTag = 10;
inline constexpr uint32_t kResultTop = 12;
inline constexpr uint16_t kStringResult = 0x7FF8;  // top word: the text follows in a string cell
inline constexpr uint16_t kSpecialResult = 0x7FF0;
inline constexpr uint16_t kSpecialResultNegative = 0xFFF0;
inline constexpr uint16_t kErrorTag = 0;
inline constexpr uint16_t kIntegerTag = 3;
}  // namespace formula

namespace font {
inline constexpr uint32_t kSize = 0;   // 8-bit points
inline constexpr uint32_t kStyle = 2;  // style bits below
inline constexpr uint32_t kFace = 4;
inline constexpr uint8_t kBold = 0x01;
inline constexpr uint8_t kItalic = 0x02;
inline constexpr uint8_t kUnderline = 0x04;
inline constexpr uint8_t kStrikeout = 0x20;
}  // namespace font
namespace namedStyle {
inline constexpr uint32_t kNumber = 0;
inline constexpr uint32_t kAttributeWord = 2;
inline constexpr uint32_t kName = 4;
}  // namespace namedStyle
namespace attribute {
inline constexpr uint32_t kFormat = 0;          // format code and decimals
inline constexpr uint32_t kAlign = 1;           // horizontal, vertical, wrap bits
inline constexpr uint32_t kFillColors = 2;      // two colour-table indexes
inline constexpr uint32_t kPatternAndText = 3;  // fill pattern, text colour index
inline constexpr uint32_t kFont = 4;            // font id
inline constexpr uint32_t kBorders = 5;         // four 2-bit border styles
inline constexpr uint32_t kNamedStyle = 7;      // named-style number
inline constexpr uint32_t kBorderColors12 = 8;  // colour indexes of borders 1 and 2
inline constexpr uint32_t kBorderColors34 = 9;  // colour indexes of borders 3 and 4
}  // namespace attribute
namespace customFormat {
inline constexpr uint32_t kNumber = 0;  // 16-bit format number
inline constexpr uint32_t kText = 2;
}  // namespace customFormat

namespace pageText {  // page header and footer
inline constexpr uint32_t kText = 0;
}
namespace refusalFlag {
inline constexpr uint32_t kValue = 0;  // 16-bit; non-zero refuses the workbook
}
namespace printFlag {
inline constexpr uint32_t kValue = 0;  // 8-bit; 0 sets the flag
}

namespace sizeRecord {  // default row height, default column width
inline constexpr uint32_t kSize = 0;
}
namespace rowHeight {
inline constexpr uint32_t kRow = 0;
inline constexpr uint32_t kHeight = 2;
}  // namespace rowHeight
namespace rowHeightRange {
inline constexpr uint32_t kFirstRow = 0;
inline constexpr uint32_t kLastRow = 2;
inline constexpr uint32_t kHeight = 4;
}  // namespace rowHeightRange
namespace columnWidth {
inline constexpr uint32_t kColumn = 0;
inline constexpr uint32_t kWidth = 2;
}  // namespace columnWidth
namespace columnAttribute {
inline constexpr uint32_t kColumn = 0;
inline constexpr uint32_t kAttributeId = 2;
}  // namespace columnAttribute
// Hidden rows and hidden columns: a bitmap from its first byte, bit b of
// byte i for row or column 8 * i + b (rows 1-based, columns 0-based).

// Compound files: the first bytes of every one, and the workbook stream's two
// names in the order they are tried.
inline constexpr uint8_t kCompoundFileSignature[4] = {0xD0, 0xCF, 0x11, 0xE0};
inline constexpr char kPerfectOfficeStreamName[] = "PerfectOffice_MAIN";
inline constexpr char kNovellStreamName[] = "NOVELL_MAIN";
inline constexpr const char *kWorkbookStreamNames[2] = {kPerfectOfficeStreamName,
                                                        kNovellStreamName};

}  // namespace wbr

#endif
