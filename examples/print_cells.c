/* Prints every cell of every sheet: sheet, column, row and display text. */
#include <stdio.h>
#include <wbreader/workbook.h>

int main(int argc, char **argv) {
    wbr_workbook *book;
    /* The comma operator prints the message first and then yields the exit status: 2 for a wrong
       argument count, 1 below for a book that does not open. */
    if (argc != 2) return fprintf(stderr, "usage: print_cells BOOK\n"), 2;
    if (wbr_open_file(argv[1], &book) != WBR_OK)
        return fprintf(stderr, "%s: %s\n", argv[1], wbr_error_message()), 1;
    for (size_t i = 0; i < wbr_sheet_count(book); ++i) {
        wbr_sheet *sheet;
        wbr_element e;
        /* A sheet that does not open is passed over, and the sheets after it are still printed. */
        if (wbr_sheet_open(book, i, &sheet) != WBR_OK) continue;
        while (wbr_sheet_next(sheet, &e) == WBR_OK)
            if (e.kind == WBR_ELEMENT_CELL && e.cell.text)
                printf("%s\t%u\t%u\t%s\n", wbr_sheet_name(book, i), (unsigned)e.cell.column,
                       (unsigned)e.cell.row, e.cell.text);
        wbr_sheet_close(sheet);
    }
    wbr_close(book);
    return 0;
}
