/*
 * Keeps the closing help text of each listed subcommand in one table and hands out a copy by name.
 * Paragraphs that several subcommands share are constants, joined to the text of each entry when
 * the table is built, before main runs; a static initialiser elsewhere must therefore not ask for
 * a footer. subcommandFooter finds the entry and evens out its end, because some entries close
 * with a paragraph that was written to be followed by another. Lines are broken by hand, and
 * nothing here wraps them again.
 */
#include "cli/help_text.h"

namespace wbrcli {

namespace {

// Ends in a blank line because kWriterOutput follows it in the entries of the commands that write
// a document. In the sheets entry it comes last, and subcommandFooter takes the extra line end
// off. The convert and report entries describe "-" in words of their own, so a change to how
// standard input is read has to be carried over there.
const char kStandardInput[] =
    "A FILE of \"-\" reads the workbook from standard input, a pipe too (at\n"
    "most 512 MiB).\n\n";

// Has a single line end because it closes each entry that uses it. A paragraph added after it
// would follow without a blank line between, unless another "\n" is put here; subcommandFooter
// would still trim that one where this text stays last.
const char kWriterOutput[] =
    "Without -o, or with \"-\", the output goes to standard output; a file is\n"
    "written to a temporary file and renamed into place when complete.\n";

// Shared by json, html, md, xlsx and ods, which can write several sheets. The csv entry writes one
// sheet unless --all is given, so it states the same order of lookup in its own text, without the
// part on repeating the option. If the order changes, both places must change.
const char kSheetChoice[] =
    "--sheet takes an exact name first, then a 1-based number, then a name\n"
    "ignoring case; repeated, the sheets are written in the order given, each\n"
    "once.\n\n";

// One subcommand's name and the text under its options. The text is a std::string, not a pointer,
// because most entries are joined from several pieces. Two character arrays cannot be added with
// +, so such an entry wraps its first piece in std::string; an entry made of one literal, such as
// convert, converts by itself.
struct Footer {
    // Points at a string literal, which lasts as long as the program; a pointer into a temporary
    // string would dangle once the table is built.
    const char *name;
    std::string text;
};

// The order of the entries has no effect as long as each name occurs once; of two entries with one
// name, only the first would be found. Limits and names such as 512 MiB, 10,000 and .wbr-complete
// are typed into the texts, not taken from constants, so whoever changes one in the code must
// change it here by hand. A new entry should end in at least one line end, since subcommandFooter
// removes surplus ones but adds none.
const Footer kFooters[] = {
    {"sheets", std::string("One line per sheet: its number, name and stream offset,\n"
                           "tab-separated; with several files each line starts with the file\n"
                           "name.\n\n") +
                   kStandardInput},
    {"csv", std::string("The display texts of one sheet (the first by default): rows from\n"
                        "row 1 and columns from A, so every text keeps its place; every row\n"
                        "has the fields up to the sheet's last column with text (RFC 4180), or\n"
                        "with --ragged ends after its last text, as the spreadsheet's own\n"
                        "export writes it. Lines end with CRLF (--lf: LF); a field is quoted\n"
                        "only when it holds the delimiter (--delimiter, a comma by default), a\n"
                        "quote or a line break; UTF-8, after a byte-order mark with --bom. A\n"
                        "row without text of a one-column sheet is \"\". --sheet takes an\n"
                        "exact name first, then a 1-based number, then a name ignoring case.\n"
                        "--all writes every sheet into the folder, each file named after its\n"
                        "sheet (made safe; a repeated name gets -2, -3), and prints the files\n"
                        "it wrote.\n\n") +
                kStandardInput + kWriterOutput},
    {"json", std::string("One JSON object per sheet element (JSON Lines), UTF-8: sheetNumber,\n"
                         "sheet, kind (sheetInfo, columnWidthRun, rowHeight, header, footer,\n"
                         "cell) and every field of that kind.\n\n") +
                 kSheetChoice + kStandardInput + kWriterOutput},
    {"html", std::string("One self-contained page, UTF-8: every sheet with a heading, its\n"
                         "page header and footer, column widths and row heights, and each\n"
                         "cell's text, font, colours, alignment and borders.\n\n") +
                 kSheetChoice + kStandardInput + kWriterOutput},
    {"md", std::string("GitHub-flavoured Markdown, UTF-8: for each sheet a heading \"## NAME\"\n"
                       "and a table for each block of cells (cells joined through the eight\n"
                       "neighbours of each that hold text) under its range, \"### A1:D20\",\n"
                       "blocks in the order of their first cell. A block's first row is its\n"
                       "header when its texts are words and the row below holds a value (a\n"
                       "number, date or time); else the column letters head the table.\n"
                       "--no-regions writes one table a sheet from A1, row 1 its header. The\n"
                       "alignment row aligns a column as its body texts all sit, where they\n"
                       "agree; a body row ends after its last text. Every character that\n"
                       "Markdown or HTML would read as markup is escaped, and line breaks\n"
                       "become <br>; an empty sheet gets the line \"The sheet is empty.\"\n\n") +
               kSheetChoice + kStandardInput + kWriterOutput},
    {"xlsx", std::string("An XLSX workbook of every sheet (or those --sheet names): numbers as\n"
                         "numbers, dates and times as dates of the 1900 date system, texts as\n"
                         "texts, formula results as their cached values (nothing is\n"
                         "recalculated), each under its number format translated so that a\n"
                         "spreadsheet shows the text wbr csv shows; fonts, colours, borders,\n"
                         "alignment, column widths, row heights, hidden rows and columns, the\n"
                         "page header and footer. Sheet names are made valid (31 characters, no\n"
                         "[]:*?/\\) and unique. A cell whose text no XLSX format gives keeps its\n"
                         "value under the nearest format (a fallback); a date before 1 March 1900\n"
                         "moves a day, one before 1900 is written as its text. One line on\n"
                         "standard error counts them; --fallbacks FILE lists each as a JSON\n"
                         "line: workbook, kind (format, sheet-name, date-moved, date-as-text),\n"
                         "sheetNumber, sheet, ref, shown, and format (the one kept) or\n"
                         "written. The list, and the temporary parts the XLSX is zipped from,\n"
                         "count against the output limit.\n\n") +
                 kSheetChoice + kStandardInput + kWriterOutput},
    {"ods", std::string("An OpenDocument 1.3 spreadsheet of every sheet (or those --sheet\n"
                        "names), written as zip and XML: the values, each cell's shown text as\n"
                        "its paragraph, the translated number formats, looks and layout as for\n"
                        "xlsx, meta.xml with the cell count, no external references.\n"
                        "--read-only marks it to be opened read-only. Fallbacks as for xlsx.\n\n") +
                kSheetChoice + kStandardInput + kWriterOutput},
    {"convert",
     "Each INPUT is a workbook file or a folder searched recursively for\n"
     ".wb1, .wb2 and .wb3 files (any case). The output folder mirrors each\n"
     "input folder: IN/a/book.wb3 becomes OUT/a/book.md; a file given\n"
     "directly lands in OUT itself. Workbooks that would get one name\n"
     "(book.wb2, book.wb3) keep their extension in it (book.wb2.md). json\n"
     "writes .jsonl, html .html, md .md, xlsx .xlsx, ods .ods; csv writes one\n"
     "file per sheet into a folder named after the workbook\n"
     "(OUT/a/book/Sheet.csv), all or none: the folder is made anew and\n"
     "replaces the old one whole, its marker .wbr-complete written last, by\n"
     "which --update judges it. .wq1, .wq2 and .qpw files found are listed as\n"
     "skipped. --ragged, --delimiter, --bom and --lf shape it as they do for\n"
     "csv. xlsx and ods name each workbook's fallbacks on one line, and the\n"
     "summary sums them. --fallbacks FILE lists them as wbr xlsx does, every\n"
     "workbook's in the batch's order, each line naming its workbook; in a\n"
     "batch a workbook with more than 10,000 lists its first 10,000, then a\n"
     "line {\"workbook\":...,\"cut\":true,\"listed\":10000,\"counts\":{...}}\n"
     "with the counts by kind (one workbook into one file lists every one).\n"
     "--report FILE writes the ingest report of each\n"
     "workbook (see wbr report) with its conversion, its outputs and its\n"
     "fallbacks, cut the same way. Both files are written whole at the end.\n"
     "\n"
     "Workbooks are converted in -j worker processes at once, each output\n"
     "written whole or not at all. A workbook that fails is reported on one\n"
     "line and the others go on; so is one whose worker has not answered\n"
     "within --worker-timeout seconds and as many again per MiB of it. At\n"
     "the end a summary gives the workbooks converted, failed, skipped (and\n"
     "with --update up to date), the cells and the time. On a terminal,\n"
     "standard error shows a progress line.\n"
     "\n"
     "With one workbook (or \"-\" for standard input) and an output file whose\n"
     "name ends in .csv, .json, .jsonl, .html, .htm, .md, .xlsx or .ods, that\n"
     "file is written in that format (csv: the first sheet); --to chooses the format\n"
     "of any other name, and -o - with --to writes to standard output. An\n"
     "output name ending in \"/\" is always a folder.\n"
     "\n"
     "Exit status: 0 done, 1 when any workbook failed, 2 wrong usage.\n"},
    {"identify",
     "What each file is, told from its bytes, never from its name: one line\n"
     "per file, tab-separated: the file, its kind (record-stream: .wb1 or\n"
     ".wb2; compound-file: .wb3; later-format: .qpw; dos-quattro: .wq1 or\n"
     ".wq2; lotus; other-compound-file), the compound file's workbook stream,\n"
     "the version word, the PRONOM identifier and the MIME type (\"-\" for\n"
     "none). --json writes a JSON object per line instead, which also holds\n"
     "the application/x-quattro-pro; version=... form of the type.\n"
     "\n"
     "Exit status: 0 done, 1 when a file could not be read or is of no kind\n"
     "known (told on standard error; the others go on), 2 wrong usage.\n"},
    {"report",
     "The ingest report: one JSON line per workbook, in the order given: its\n"
     "identification, SHA-256 and size, the tool's name and version, each\n"
     "sheet's name, used range, cell counts (the total, and by the type of\n"
     "each stored value: number, date, time, datetime, text, blank, error;\n"
     "null when a --module plugin gives no values), hidden rows and columns,\n"
     "header and footer, and the warnings; from wbr convert --report also\n"
     "each conversion's outputs and fallbacks (the counts by kind, the first\n"
     "10,000 entries, fallbacksCut when there were more). A FILE of \"-\"\n"
     "reads standard input; its line's file is then \"-\". Its form is\n"
     "report.schema.json, installed in share/wbreader/schema. -o writes a\n"
     "file that appears whole.\n"
     "\n"
     "Exit status: 0 done, 1 when a file could not be read wholly (its line\n"
     "says why), 2 wrong usage.\n"},
};

}  // namespace

// The name must match exactly, case included: "CSV" finds nothing. The caller gets its own string
// and may change it.
std::string subcommandFooter(const std::string &name) {
    // name is a std::string, so the comparison below is of characters, not of two pointers.
    for (const Footer &footer : kFooters)
        if (name == footer.name) {
            // A copy, because the table is const and serves later calls as well; the trimming must
            // not touch the entry itself.
            std::string text = footer.text;
            // Drops line ends until just one is left: "MiB).\n\n" becomes "MiB).\n", while a text
            // that ends in one is not changed. Blank lines inside the text stay. The size test
            // comes first because size() - 2 would wrap around for a text of fewer than two
            // characters, and compare would then throw.
            while (text.size() > 1 && text.compare(text.size() - 2, 2, "\n\n") == 0)
                text.pop_back();
            return text;
        }
    // A subcommand without an entry is no error; the empty string tells the caller that there is
    // nothing to show.
    return {};
}

}  // namespace wbrcli
