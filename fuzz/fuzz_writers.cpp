// Any bytes as a workbook, read as wbr reads it, through the host's own
// limits (its pool's default limit, the read budget of the input's size),
// and written by every writer (csv, json lean and full, html, md) into
// memory within the output budget and the grid limit. A run must not crash,
// write past its budget, or leave pool blocks or grid bytes behind.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "conversion/workbook_writers.h"
#include "hostkit/host_environment.h"
#include "hostkit/reader_module.h"
#include "hostkit/record_stream_check.h"
#include "hostkit/workbook.h"
#include "wbr_reader.h"

namespace {

void requireThat(bool holds, const char *what) {
    if (holds) return;
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

// Runs one writer into memory with the workbook's budget.
template <typename Write>
void writeInto(std::size_t inputBytes, const Write &write) {
    wbrconv::OutputBudget budget = wbrconv::outputBudgetFor(inputBytes);
    std::string written;
    {
        wbrconv::Output output;
        output.openMemory(written);
        output.setBudget(&budget);
        wbrconv::WriteResult result;
        write(output, result);
    }
    requireThat(budget.limit() == 0 || written.size() <= budget.limit(),
                "an output passed its budget");
    requireThat(wbrconv::gridmemory::held.load() == 0, "a writer's grid kept bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Keep the helper loaded, so that each run's load and free only count.
    dlopen(WBR_FUZZ_CFSTORE_PATH, RTLD_NOW | RTLD_LOCAL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    static const std::unique_ptr<hostkit::ReaderModule> module =
        hostkit::ReaderModule::linked(&wbrGetSheetReaderInterface);
    hostkit::HostEnvironment host;
    host.setOleLibraryPath(WBR_FUZZ_CFSTORE_PATH);
    std::vector<uint8_t> bytes(data, data + size);
    {
        hostkit::WorkbookError error = hostkit::WorkbookError::None;
        std::string message;
        std::unique_ptr<hostkit::Workbook> workbook =
            hostkit::Workbook::openBytes(*module, host, std::move(bytes), &error, &message);
        if (workbook) {  // opened as wbr opens bytes, the records checked whole
            std::vector<std::size_t> indices;
            std::string ignored;
            if (wbrconv::chooseSheets(*workbook, {}, indices, ignored)) {
                using wbrconv::Output;
                using wbrconv::WriteResult;
                writeInto(size, [&](Output &output, WriteResult &result) {
                    for (std::size_t i : indices)
                        if (!wbrconv::writeCsvSheet(*workbook, i, wbrconv::CsvForm(), output,
                                                    result))
                            break;
                });
                for (bool full : {false, true})
                    writeInto(size, [&](Output &output, WriteResult &result) {
                        wbrconv::writeJsonLines(*workbook, indices, full, output, result);
                    });
                writeInto(size, [&](Output &output, WriteResult &result) {
                    wbrconv::writeHtmlPage(*workbook, indices, "fuzz", output, result);
                });
                for (bool regions : {true, false})
                    writeInto(size, [&](Output &output, WriteResult &result) {
                        wbrconv::writeMarkdown(*workbook, indices, regions, output, result);
                    });
            }
        }
    }
    requireThat(host.pool().liveBlocks() == 0, "the host pool kept blocks");
    return 0;
}
