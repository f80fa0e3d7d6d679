/* wbreader/workbook.h: reading Quattro Pro workbooks from C.
 *
 * Opens a workbook (.wb1 and .wb2 record streams, .wb3 compound files) from a
 * file or from bytes in memory, lists its sheets and reads each sheet as a
 * sequence of plain element records: the sheet's settings, column widths,
 * row heights, page header and footer, and every cell with its display text
 * (the number as the spreadsheet showed it) and its style. Texts are UTF-8,
 * converted from the workbook's Windows-1252.
 *
 *     wbr_workbook *book;
 *     if (wbr_open_file("book.wb3", &book) != WBR_OK) {
 *         fprintf(stderr, "book.wb3: %s\n", wbr_error_message());
 *         return 1;
 *     }
 *     for (size_t i = 0; i < wbr_sheet_count(book); ++i) {
 *         wbr_sheet *sheet;
 *         wbr_element e;
 *         if (wbr_sheet_open(book, i, &sheet) != WBR_OK) continue;
 *         while (wbr_sheet_next(sheet, &e) == WBR_OK)
 *             if (e.kind == WBR_ELEMENT_CELL && e.cell.text)
 *                 printf("%s!%u,%u: %s\n", wbr_sheet_name(book, i), e.cell.column,
 *                        e.cell.row, e.cell.text);
 *         wbr_sheet_close(sheet);
 *     }
 *     wbr_close(book);
 *
 * Link with `pkg-config --cflags --libs wbreader` or the CMake target
 * wbreader::workbook of find_package(wbreader).
 *
 * Results. Every function that can fail returns a wbr_status: WBR_OK (0) on
 * success, WBR_DONE from wbr_sheet_next at the end of a sheet, else an error
 * code. After an error, wbr_error_message() gives the calling thread a
 * one-line reason in UTF-8, without the file name. The codes, their names
 * (wbr_status_name) and the Python package's exceptions come from one table,
 * so the same input fails with the same code everywhere. A FIFO or a device
 * given as a file is refused at once (WBR_ERROR_CANNOT_OPEN), as is a file
 * that shrinks while it is read.
 *
 * Memory. The library owns every handle and text it hands out. A workbook
 * lives from wbr_open_* to wbr_close; its sheet names live as long as it
 * does. A sheet handle lives from wbr_sheet_open to wbr_sheet_close, even
 * when its workbook is closed first: wbr_close ends the sheet's reading
 * (wbr_sheet_next then gives WBR_ERROR_ARGUMENT) but the handle must still be
 * given to wbr_sheet_close, which frees it. The texts an element points to
 * (cell text, header and footer, font faces) stay valid until the next
 * wbr_sheet_next or wbr_sheet_close of that sheet or wbr_close of its
 * workbook: copy what must live longer. wbr_open_memory copies the caller's
 * bytes once; the buffer may be freed as soon as it returns.
 *
 * A handle that was closed is invalid, as a pointer is after free(): a
 * workbook after wbr_close and a sheet after wbr_sheet_close must not be
 * passed to any function again, a second close included. The library cannot
 * tell such a handle from a live one (a later open may get the same
 * address), so it does not try.
 *
 * Sheets. One sheet of a workbook is open at a time (a second wbr_sheet_open
 * gives WBR_ERROR_BUSY until the first is closed); sheets can be read again
 * and in any order. Several workbooks can be open at once.
 *
 * Threads. A workbook and its sheet must be used by one thread at a time.
 * Different workbooks can be used from different threads: calls into the
 * reader are taken one at a time by a lock of the library. fork() waits for
 * the call at hand to end, so that the child of a fork made while another
 * thread reads can open and read workbooks too.
 *
 * Values. Each cell gives, beside its display text, the value its record
 * stores (type, value, serial, value_text) and its number format: a cell
 * that shows "-3.52E+005" in a narrow column holds -352334.47, one that shows
 * "02/19/14" holds the serial 41689 and the date "2014-02-19". Dates and
 * times are ISO 8601 in the workbook's calendar (serial 0 is 30 December
 * 1899, the Gregorian calendar extended both ways); their day is the serial's
 * whole part toward zero, as the date forms show it, and their time of day
 * the fraction rounded to the second. examples/cell_values.c prints them.
 *
 *     if (e.cell.type == WBR_VALUE_NUMBER) printf("%.17g\n", e.cell.value);
 *     else if (e.cell.value_text) printf("%s\n", e.cell.value_text);
 *
 * The reader. The reader core is linked into this library (the same code as
 * the reader module libwbreader.so.1, which plugin hosts load); for compound
 * files it loads the compound-file helper (libcfstore.so.1) from the folder
 * that holds this library, so an installed tree works wherever it is copied.
 * When the helper cannot be loaded, opening a compound file gives
 * WBR_ERROR_NO_READER.
 */
#ifndef WBREADER_WORKBOOK_H
#define WBREADER_WORKBOOK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(WBR_BUILDING_WORKBOOK_API)
#define WBR_API __declspec(dllexport)
#elif defined(_WIN32)
#define WBR_API __declspec(dllimport)
#else
#define WBR_API __attribute__((visibility("default")))
#endif

typedef enum wbr_status {
    WBR_OK = 0,
    WBR_DONE = 1,                         /* wbr_sheet_next: no more elements */
    WBR_ERROR_ARGUMENT = 2,               /* a null pointer, a sheet number out of range, or a
                                             sheet whose workbook is closed */
    WBR_ERROR_CANNOT_OPEN = 3,            /* the file is missing, unreadable or not a file */
    WBR_ERROR_NOT_A_WORKBOOK = 4,         /* not a Quattro Pro workbook (also an empty file) */
    WBR_ERROR_TRUNCATED = 5,              /* the records stop inside a record */
    WBR_ERROR_NO_WORKBOOK_STREAM = 6,     /* a compound file without a workbook stream */
    WBR_ERROR_NO_MEMORY = 7,              /* memory refused (a workbook may take 64 MiB) */
    WBR_ERROR_CANNOT_OPEN_SHEET = 8,      /* the reader could not open the sheet */
    WBR_ERROR_BUSY = 9,                   /* another sheet of the workbook is open */
    WBR_ERROR_NO_READER = 10,             /* the compound-file helper cannot be loaded */
    WBR_ERROR_READ_BUDGET = 11,           /* the sheets together took more reads than the file's
                                             read budget (very many records and sheets) */
    WBR_ERROR_LATER_FORMAT = 12,          /* a compound file of a later format version */
    WBR_ERROR_DAMAGED_COMPOUND_FILE = 13, /* a compound file whose tables or workbook stream
                                             cannot be read */
    WBR_ERROR_UNSUPPORTED_FORMAT = 14     /* a DOS-era Quattro Pro (.wq1, .wq2) or a Lotus
                                             1-2-3 file, which this reader does not read */
} wbr_status;

typedef struct wbr_workbook wbr_workbook;
typedef struct wbr_sheet wbr_sheet;

typedef enum wbr_element_kind {
    WBR_ELEMENT_SHEET_INFO = 10,    /* first, once: member info */
    WBR_ELEMENT_COLUMN_WIDTHS = 11, /* a run of columns of one width: member range */
    WBR_ELEMENT_ROW_HEIGHT = 12,    /* one row of its own height: member range */
    WBR_ELEMENT_HEADER = 13,        /* the page header: member text */
    WBR_ELEMENT_FOOTER = 14,        /* the page footer: member text */
    WBR_ELEMENT_CELL = 15           /* one cell, in file order: member cell */
} wbr_element_kind;

/* 0x00BBGGRR; WBR_NO_COLOR for none. */
#define WBR_NO_COLOR 0xFFFFFFFFu

typedef struct wbr_font {
    const char *face;                           /* UTF-8, never null */
    uint32_t size;                              /* points */
    uint8_t bold, italic, underline, strikeout; /* 0 or 1 */
} wbr_font;

typedef struct wbr_border {
    uint32_t style; /* 0 none, 5 thin, 6 double, 8 thick */
    uint32_t color;
} wbr_border;

typedef struct wbr_sheet_info {
    uint32_t row_count, column_count;
    uint32_t default_column_width, default_row_height; /* in the file's unit */
    uint32_t print_flags[2];
    uint32_t page_values[5];
    uint32_t fill_color; /* fill shared by all columns, or WBR_NO_COLOR */
    wbr_font default_font;
} wbr_sheet_info;

/* Columns or one row, 1-based and inclusive. */
typedef struct wbr_range {
    uint32_t first, last;
    int32_t size; /* width or height in the file's unit; 0 when hidden */
} wbr_range;

/* What a cell holds (wbr_cell.type). The type comes from the cell's record
 * and its number format: a number under a date form or a date picture is a
 * date, under a time form or a time picture a time, under a picture of both
 * a datetime; a date serial that no date form can show (one that shows "*")
 * stays a number. */
typedef enum wbr_value_type {
    WBR_VALUE_BLANK = 0,    /* a blank cell: no value */
    WBR_VALUE_NUMBER = 1,   /* value: the stored double (also infinities and NaN) */
    WBR_VALUE_DATE = 2,     /* serial: the date serial; value_text "2014-02-19" */
    WBR_VALUE_TIME = 3,     /* serial; value_text "13:45:00" */
    WBR_VALUE_DATETIME = 4, /* serial; value_text "2014-02-19T13:45:00" */
    WBR_VALUE_TEXT = 5,     /* value_text: the stored text in UTF-8 */
    WBR_VALUE_ERROR = 6     /* a formula's error result, shown as "ERR": no value */
} wbr_value_type;

/* The family of a cell's number format (wbr_number_format.kind). */
typedef enum wbr_format_kind {
    WBR_FORMAT_GENERAL = 0, /* also every code without a form of its own */
    WBR_FORMAT_FIXED = 1,
    WBR_FORMAT_SCIENTIFIC = 2,
    WBR_FORMAT_CURRENCY = 3,
    WBR_FORMAT_PERCENT = 4,
    WBR_FORMAT_COMMA = 5,
    WBR_FORMAT_BAR = 6,    /* "+" and "-" bars */
    WBR_FORMAT_HIDDEN = 7, /* shows nothing; the value is kept */
    WBR_FORMAT_DATE = 8,   /* the date forms, the numeric and the long date */
    WBR_FORMAT_TIME = 9,   /* the time forms */
    WBR_FORMAT_CUSTOM = 10 /* a custom format text: text */
} wbr_format_kind;

typedef struct wbr_number_format {
    uint32_t kind;     /* a wbr_format_kind */
    uint32_t code;     /* the format code as the cell's attribute gives it */
    uint32_t decimals; /* of the fixed, scientific, currency, percent and comma forms; else 0 */
    const char *text;  /* WBR_FORMAT_CUSTOM: the format text in UTF-8 (such as
                          "TMM/DD/YY"), else null */
} wbr_number_format;

typedef struct wbr_cell {
    uint32_t column;  /* 1-based, 1 (A) to 256 (IV) */
    uint32_t row;     /* 1-based */
    const char *text; /* the display text in UTF-8, or null when the cell shows none */
    /* Alignment: bits 0-1 vertical (1 top, 2 bottom, 3 middle); bits 2-3
     * and 6 horizontal (0x0C left, 0x04 center, 0x08 right, 0x40 centered
     * across the selection); 0x20 wrap, 0x80 no wrap. */
    uint32_t align_flags;
    uint32_t fill_color; /* or WBR_NO_COLOR */
    uint32_t text_color;
    uint32_t has_borders;  /* non-zero when borders holds the cell's borders */
    wbr_border borders[4]; /* left, top, right, bottom */
    uint32_t has_font;     /* non-zero when font holds the cell's font */
    wbr_font font;
    /* The stored value beside the shown text, exactly as the file holds it. */
    uint32_t type;          /* a wbr_value_type */
    uint32_t formula;       /* non-zero when the value is a formula's result */
    double value;           /* WBR_VALUE_NUMBER: the number; the date and time types:
                               the serial, as in serial; else 0 */
    double serial;          /* the date and time types: the date serial (days since
                               30 December 1899, the time of day in the fraction); else 0 */
    const char *value_text; /* WBR_VALUE_TEXT: the stored text in UTF-8 (also under the
                               hidden format, whose text is null); the date and time types:
                               ISO 8601; else null */
    wbr_number_format format;
} wbr_cell;

/* One element of a sheet. Only the member that kind names is filled; the
 * others are zero. */
typedef struct wbr_element {
    uint32_t kind; /* a wbr_element_kind */
    wbr_sheet_info info;
    wbr_range range;
    const char *text; /* header or footer in UTF-8, or null */
    wbr_cell cell;
} wbr_element;

/* Opens the workbook file at path (a file name in the system's encoding). */
WBR_API int wbr_open_file(const char *path, wbr_workbook **out);
/* Opens a workbook from size bytes at data, which are copied. A size of 0
 * gives WBR_ERROR_NOT_A_WORKBOOK ("the file is empty", as for a file). */
WBR_API int wbr_open_memory(const void *data, size_t size, wbr_workbook **out);
/* Closes the workbook and ends the reading of a sheet of it still open
 * (whose handle wbr_sheet_close still frees). Null is ignored. */
WBR_API void wbr_close(wbr_workbook *book);

/* What the open read past without refusing the workbook, in one line of
 * UTF-8, or null when nothing: "the workbook ends without its end-of-file
 * record; read 2 sheets" for a record stream that stops after its last whole
 * record (a record cut in the middle is WBR_ERROR_TRUNCATED). A caller that
 * wants only whole workbooks refuses one with a warning. Lives as long as the
 * workbook. */
WBR_API const char *wbr_workbook_warning(const wbr_workbook *book);

/* The sheets that hold data, numbered from 0 in the workbook's order. */
WBR_API size_t wbr_sheet_count(const wbr_workbook *book);
/* The sheet's name in UTF-8 (an unnamed sheet is listed by its letter, "A",
 * "B", ...); null for a number out of range. */
WBR_API const char *wbr_sheet_name(const wbr_workbook *book, size_t index);

/* Opens sheet index of the workbook for reading. */
WBR_API int wbr_sheet_open(wbr_workbook *book, size_t index, wbr_sheet **out);
/* Fills *element with the sheet's next element: WBR_OK, or WBR_DONE at the
 * end of the sheet (and at every call after it); WBR_ERROR_ARGUMENT once the
 * sheet's workbook is closed. When the reader could not
 * keep all a sheet needs (its memory is limited to 64 MiB per workbook, far
 * above what real workbooks take), the elements are incomplete and the end
 * comes as WBR_ERROR_NO_MEMORY instead of WBR_DONE. */
WBR_API int wbr_sheet_next(wbr_sheet *sheet, wbr_element *element);
/* Fills cells[0] to cells[*count - 1] with the sheet's next cells, at most
 * capacity of them: the cells wbr_sheet_next would give in e.cell, in the
 * same order, each field the same, at far less cost a cell than
 * wbr_sheet_next (its call, its element record and its checks come once a
 * batch); batches of 64 cells or more take nearly all the gain.
 *
 *     wbr_cell cells[1024];
 *     size_t n;
 *     while (wbr_sheet_next_cells(sheet, cells, 1024, &n) == WBR_OK)
 *         for (size_t i = 0; i < n; ++i) use(&cells[i]);
 *
 * The elements that are not cells (sheet info, column widths, row heights,
 * header and footer, which all come before the first cell) are passed over;
 * read them first with wbr_sheet_next, which may be mixed with this call on
 * one sheet. A call that gives cells returns WBR_OK with *count from 1 to
 * capacity, capacity unless the sheet's cells end first. The end comes on
 * the call after the last cells, with *count 0: WBR_DONE (at every call
 * after it too), or, for a sheet that the reader could not read whole (the
 * memory limit, the read budget, a file that could no longer be read), the
 * error wbr_sheet_next gives at its end, so every cell read before it has
 * been handed over (only memory refused to this call's own texts fails it at
 * once, as WBR_ERROR_NO_MEMORY, and its cells are lost). The texts of the cells (text, font.face,
 * value_text, format.text) stay valid until the next wbr_sheet_next_cells or wbr_sheet_next of the
 * sheet, its wbr_sheet_close or wbr_close of its workbook. A null sheet, cells or count or a
 * capacity of 0 gives WBR_ERROR_ARGUMENT, as does a sheet whose workbook is closed; *count is 0
 * after every status but WBR_OK. */
WBR_API int wbr_sheet_next_cells(wbr_sheet *sheet, wbr_cell *cells, size_t capacity, size_t *count);
/* Closes the sheet and frees its handle, also after wbr_close of its
 * workbook. Null is ignored. */
WBR_API void wbr_sheet_close(wbr_sheet *sheet);

/* The reason for the calling thread's last error, in one line of UTF-8;
 * "" when no call of this thread has failed yet. */
WBR_API const char *wbr_error_message(void);
/* A short name of a status, such as "not-a-workbook". */
WBR_API const char *wbr_status_name(int status);
/* The library's version, such as "0.1.0". */
WBR_API const char *wbr_version(void);

#ifdef __cplusplus
}
#endif

#endif
