/* cell_values: every cell's stored value beside the text it shows.
 *
 *     cell_values book.wb2
 *     Sales   B2      number  1250.5  $1,250.50
 *     Sales   D2      number  0.14532999999999999     14.5%   (formula)
 *     Schedule        A2      date    2024-01-01      01-Jan-24
 *
 * Numbers are printed with 17 significant digits, enough to give back the
 * very double the file holds. */
#include <stdio.h>
#include <wbreader/workbook.h>

static const char *type_name(uint32_t type) {
    switch (type) {
        case WBR_VALUE_NUMBER: return "number";
        case WBR_VALUE_DATE: return "date";
        case WBR_VALUE_TIME: return "time";
        case WBR_VALUE_DATETIME: return "datetime";
        case WBR_VALUE_TEXT: return "text";
        case WBR_VALUE_ERROR: return "error";
        default: return "blank";
    }
}

static void column_letters(uint32_t column, char *out) {
    char reversed[4];
    int n = 0;
    for (; column > 0 && n < 3; column = (column - 1) / 26)
        reversed[n++] = (char)('A' + (column - 1) % 26);
    while (n > 0) *out++ = reversed[--n];
    *out = '\0';
}

static void print_cell(const char *sheet, const wbr_cell *cell) {
    char letters[4];
    if (cell->type == WBR_VALUE_BLANK) return;
    column_letters(cell->column, letters);
    printf("%s\t%s%u\t%s\t", sheet, letters, (unsigned)cell->row, type_name(cell->type));
    if (cell->type == WBR_VALUE_NUMBER)
        printf("%.17g", cell->value);
    else if (cell->value_text)
        printf("%s", cell->value_text);
    printf("\t%s%s\n", cell->text ? cell->text : "", cell->formula ? "\t(formula)" : "");
}

int main(int argc, char **argv) {
    wbr_workbook *book;
    if (argc != 2) return fprintf(stderr, "usage: cell_values BOOK\n"), 2;
    if (wbr_open_file(argv[1], &book) != WBR_OK)
        return fprintf(stderr, "%s: %s\n", argv[1], wbr_error_message()), 1;
    for (size_t i = 0; i < wbr_sheet_count(book); ++i) {
        /* The cells come in batches, whose texts live until the next call. */
        wbr_cell cells[256];
        size_t count;
        int status;
        wbr_sheet *sheet;
        if (wbr_sheet_open(book, i, &sheet) != WBR_OK) continue;
        while ((status = wbr_sheet_next_cells(sheet, cells, 256, &count)) == WBR_OK)
            for (size_t c = 0; c < count; ++c) print_cell(wbr_sheet_name(book, i), &cells[c]);
        if (status != WBR_DONE)
            fprintf(stderr, "%s: sheet %s: %s\n", argv[1], wbr_sheet_name(book, i),
                    wbr_error_message());
        wbr_sheet_close(sheet);
    }
    wbr_close(book);
    return 0;
}
