// The state of one open sheet, in parts by concern: where the records come
// from and the record at hand, the workbook's style lists, its page setup,
// the sheet's layout, the format state of the cell at hand and the element
// stream's progress. Each part is declared in its own header.
#ifndef WBR_RECORDS_SHEET_CONTEXT_H
#define WBR_RECORDS_SHEET_CONTEXT_H

#include <cstdint>

#include "records/cell_state.h"
#include "records/page_setup.h"
#include "records/record_stream.h"
#include "records/sheet_layout.h"
#include "records/style_lists.h"
#include "wbr_reader.h"

namespace wbr {

// Where the element iterator stands.
enum class ElementPhase : uint32_t {
    Opened,      // nothing yielded yet
    ColumnRuns,  // the sheet info is out; column-width runs while any are left
    RecordPass,  // the second pass over the sheet's records: row heights, header, footer
    Cells,       // the record pass among the cells: the rest is out
};

// The element iterator's phase and cursors.
struct ElementProgress {
    ElementPhase elementPhase;
    uint32_t columnRunCursor;  // 1-based column where the next width run starts, 0 none
    uint32_t formulaPending;   // the formula just read yields no element
};

}  // namespace wbr

struct SheetContext {
    // The open's arguments and the reader's host.
    uint32_t openValue;  // kept for the host, never read
    ReaderContext *reader;
    HostServices *host;
    uint32_t payloadHandle;  // first argument of every payloadAlloc call
    PayloadAllocFn payloadAlloc;

    wbr::RecordStream input;
    wbr::StyleLists styles;
    wbr::PageSetup page;
    wbr::SheetLayout layout;
    wbr::CellState cell;
    wbr::ElementProgress progress;
};

#endif
