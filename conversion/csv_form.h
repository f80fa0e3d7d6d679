// How wbr writes a CSV: the field delimiter, the line end, a byte-order mark,
// and whether every row is padded to the sheet's width or ends after its last
// text. The commands, the batch and its worker processes share it.
#ifndef WBR_CONVERSION_CSV_FORM_H
#define WBR_CONVERSION_CSV_FORM_H

#include <string>
#include <string_view>

namespace wbrconv {

struct CsvForm {
    // A field holding it, a quote or a line break is quoted.
    char delimiter = ',';
    // Each row ends after its last text, as the spreadsheet's own export
    // writes it; else every row has the fields up to the sheet's last column
    // that holds a text.
    bool ragged = false;
    bool bom = false;  // the UTF-8 byte-order mark first
    bool lf = false;   // LF line ends; else CRLF
    // Each cell's stored value in place of its shown text (csv --values),
    // where the workbook gives values.
    bool values = false;

    std::string_view lineEnd() const { return lf ? std::string_view("\n") : "\r\n"; }
    bool operator==(const CsvForm &) const = default;
};

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The delimiter that --delimiter names: one ASCII character that is not a
// quote, a line break or another control character, or a tab ("\t" and "tab"
// name it too). False with a message for anything else.
bool parseCsvDelimiter(std::string_view text, char &delimiter, std::string &message);

// The form as one word of printable ASCII without spaces, for a worker's
// request ("2c" for the default form), and back; false for a word that names
// no form.
std::string encodeCsvForm(const CsvForm &form);
bool decodeCsvForm(std::string_view word, CsvForm &form);

}  // namespace wbrconv

#endif
