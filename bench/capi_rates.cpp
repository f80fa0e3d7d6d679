// wbr-bench-capi FILE [--runs N]: reading every cell of a workbook in-process
// through the C API, by wbr_sheet_next and by wbr_sheet_next_cells, against
// the benchmark's floor on the same bytes in memory. Prints one JSON object:
// {"cells", "floor_s", "per_cell_s", "batch_s"}, the best of N runs each, a
// read timed from wbr_open_memory to wbr_close.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/floor_walk.h"
#include "wbreader/workbook.h"

namespace {

// What a reader does with a cell: takes its type, value and shown text, so
// that neither road can leave them unread.
struct Tally {
    std::size_t cells = 0;
    uint64_t mix = 0;

    void take(const wbr_cell &cell) {
        ++cells;
        uint64_t bits;
        std::memcpy(&bits, &cell.value, sizeof bits);
        mix += bits ^ cell.type ^ (cell.text ? static_cast<unsigned char>(cell.text[0]) : 0u) ^
               (cell.value_text ? static_cast<unsigned char>(cell.value_text[0]) : 0u);
    }
};

// Every sheet's cells, each through one call or in batches; false on a
// failure, with a message on standard error.
bool readCells(const std::vector<uint8_t> &bytes, bool batched, Tally &tally) {
    wbr_workbook *book = nullptr;
    if (wbr_open_memory(bytes.data(), bytes.size(), &book) != WBR_OK) {
        std::fprintf(stderr, "wbr-bench-capi: %s\n", wbr_error_message());
        return false;
    }
    static wbr_cell cells[1024];
    bool ok = true;
    for (std::size_t index = 0; ok && index < wbr_sheet_count(book); ++index) {
        wbr_sheet *sheet = nullptr;
        int status = wbr_sheet_open(book, index, &sheet);
        if (status == WBR_OK && batched) {
            std::size_t count = 0;
            while ((status = wbr_sheet_next_cells(sheet, cells, std::size(cells), &count)) ==
                   WBR_OK)
                for (std::size_t i = 0; i < count; ++i) tally.take(cells[i]);
        } else if (status == WBR_OK) {
            wbr_element element;
            while ((status = wbr_sheet_next(sheet, &element)) == WBR_OK)
                if (element.kind == WBR_ELEMENT_CELL) tally.take(element.cell);
        }
        wbr_sheet_close(sheet);
        if (status != WBR_DONE) {
            std::fprintf(stderr, "wbr-bench-capi: sheet %zu: %s\n", index, wbr_error_message());
            ok = false;
        }
    }
    wbr_close(book);
    return ok;
}

template <typename Run>
double seconds(Run run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(stop - start).count();
}

int usage() {
    std::fprintf(stderr, "usage: wbr-bench-capi FILE [--runs N]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    const char *path = nullptr;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1) return usage();
        } else if (!path && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (!path) return usage();
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
        std::fprintf(stderr, "wbr-bench-capi: cannot read %s\n", path);
        return 1;
    }

    // The three in turn in every round, so that a busy spell of the machine
    // falls on all of them alike.
    std::size_t written = 0;
    Tally perCell, batch;
    bool ok = true;
    double floor = 1e300, perCellSeconds = 1e300, batchSeconds = 1e300;
    for (int run = 0; run < runs; ++run) {
        floor =
            std::min(floor, seconds([&] {
                         bench::floorWalk(bytes.data(), bytes.size(),
                                          [&](std::string_view piece) { written += piece.size(); });
                     }));
        perCellSeconds = std::min(perCellSeconds, seconds([&] {
                                      perCell = Tally();
                                      ok = readCells(bytes, false, perCell) && ok;
                                  }));
        batchSeconds = std::min(batchSeconds, seconds([&] {
                                    batch = Tally();
                                    ok = readCells(bytes, true, batch) && ok;
                                }));
    }
    if (!ok) return 1;
    if (perCell.cells != batch.cells || perCell.mix != batch.mix) {
        std::fprintf(stderr, "wbr-bench-capi: the two roads read different cells\n");
        return 1;
    }
    if (written == 0) std::fprintf(stderr, "wbr-bench-capi: the floor wrote nothing\n");
    std::printf("{\"cells\": %zu, \"floor_s\": %.6f, \"per_cell_s\": %.6f, \"batch_s\": %.6f}\n",
                batch.cells, floor, perCellSeconds, batchSeconds);
    return 0;
}
