// wbr-bench-xlsx-floor FILE: the XLSX floor, the least work any XLSX writer
// of these workbooks must do. It walks the records once and writes every
// cell's value (numbers and cached formula results as numbers, labels as
// texts) with libxlsxwriter alone in its constant-memory mode, under the
// number format of the cell's attribute in the benchmark's typical plan, to
// standard output; nothing is read through the module, resolved or checked.
// The benchmark's workbooks hold their cells row after row, as
// constant-memory mode takes them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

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
    std::string text;
    for (std::size_t at = 0; at + 4 <= got;) {
        const uint16_t type = u16At(bytes.data() + at);
        const uint16_t length = u16At(bytes.data() + at + 2);
        const uint8_t *body = bytes.data() + at + 4;
        at += 4 + std::size_t{length};
        if (at > got || type == 0x01) break;
        if (type < 0x0D || (type > 0x10 && type != 0x33) || length < kCellHead + 1) continue;
        const lxw_col_t column = body[0];
        const lxw_row_t row = u16At(body + 2);
        const std::size_t id = u16At(body + 4) >> 3;
        lxw_format *format = formats[id < formats.size() ? id : 0];
        if (type == 0x0D && length >= kCellHead + 2) {
            worksheet_write_number(sheet, row, column,
                                   static_cast<int16_t>(u16At(body + kCellHead)), format);
        } else if ((type == 0x0E || type == 0x10) && length >= kCellHead + 8) {
            double value;
            std::memcpy(&value, body + kCellHead, sizeof value);
            worksheet_write_number(sheet, row, column, value, format);
        } else if (type == 0x0F || type == 0x33) {
            const char *start = reinterpret_cast<const char *>(body) + kCellHead + 1;
            text.assign(start, strnlen(start, length - kCellHead - 1));
            worksheet_write_string(sheet, row, column, text.c_str(), format);
        }
    }
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
