// wbr-bench-xlsx-floor FILE: the XLSX floor, the least work any XLSX writer
// of these workbooks must do. It walks the records once and writes every
// cell's value (numbers and cached formula results as numbers, labels as
// texts) with libxlsxwriter alone in its constant-memory mode, under the
// number format of the cell's attribute in the benchmark's typical plan, to
// standard output; nothing is read through the module, resolved or checked.
// Constant-memory mode takes the cells row after row: a workbook that holds
// them column after column (as the spreadsheet writes its files) has them
// gathered and put in row order first, as any streaming XLSX writer must.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint16_t u16At(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr std::size_t kCellHead = 6;  // column, sheet, row, attribute word
// The typical plan's attributes, by id (bench_workbooks.cpp).
const char *const kFormats[] = {
    "General", "General",           "General",  "0.00", "$#,##0.00_);($#,##0.00)_)",
    "0.0%",    "#,##0_);(#,##0)_)", "mm/dd/yy", "0.00", "General",
    "General"};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wbr-bench-xlsx-floor FILE\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt("/dev/stdout", &options);
    if (!book) return 1;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    std::vector<lxw_format *> formats;
    for (const char *code : kFormats) {
        lxw_format *format = workbook_add_format(book);
        format_set_num_format(format, code);
        formats.push_back(format);
    }
    struct Cell {
        lxw_row_t row;
        lxw_col_t column;
        uint16_t format;
        bool isText;
        double number;     // a number
        std::size_t text;  // a text: its offset in texts
    };
    std::vector<Cell> cells;
    std::string texts;
    bool rowOrder = true;
    for (std::size_t at = 0; at + 4 <= got;) {
        const uint16_t type = u16At(bytes.data() + at);
        const uint16_t length = u16At(bytes.data() + at + 2);
        const uint8_t *body = bytes.data() + at + 4;
        at += 4 + std::size_t{length};
        if (at > got || type == 0x01) break;
        if (type < 0x0D || (type > 0x10 && type != 0x33) || length < kCellHead + 1) continue;
        Cell cell{u16At(body + 2), body[0], 0, false, 0, 0};
        const std::size_t id = u16At(body + 4) >> 3;
        cell.format = static_cast<uint16_t>(id < formats.size() ? id : 0);
        if (type == 0x0D && length >= kCellHead + 2) {
            cell.number = static_cast<int16_t>(u16At(body + kCellHead));
        } else if ((type == 0x0E || type == 0x10) && length >= kCellHead + 8) {
            std::memcpy(&cell.number, body + kCellHead, sizeof cell.number);
        } else if (type == 0x0F || type == 0x33) {
            const char *start = reinterpret_cast<const char *>(body) + kCellHead + 1;
            cell.isText = true;
            cell.text = texts.size();
            texts.append(start, strnlen(start, length - kCellHead - 1));
            texts.push_back('\0');
        } else {
            continue;
        }
        if (!cells.empty() && (cells.back().row > cell.row ||
                               (cells.back().row == cell.row && cells.back().column > cell.column)))
            rowOrder = false;
        cells.push_back(cell);
    }
    if (!rowOrder)
        std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
    for (const Cell &cell : cells) {
        if (cell.isText)
            worksheet_write_string(sheet, cell.row, cell.column, texts.data() + cell.text,
                                   formats[cell.format]);
        else
            worksheet_write_number(sheet, cell.row, cell.column, cell.number, formats[cell.format]);
    }
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
