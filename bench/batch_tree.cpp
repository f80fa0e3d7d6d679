// wbr-bench-batch-tree: writes a folder tree of workbooks for timing wbr
// convert: COUNT typical data sheets of CELLS to 4 x CELLS cells, every
// fourth one a compound file, ten to a subfolder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_workbooks.h"
#include "hostkit/compound_writer.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wbr-bench-batch-tree DIR [COUNT [CELLS]]\n");
        return 2;
    }
    std::filesystem::path root = argv[1];
    // atol gives 0 for text that is not a number, so a mistyped argument is turned away by the
    // check below.
    long count = argc > 2 ? std::atol(argv[2]) : 300;
    long cells = argc > 3 ? std::atol(argv[3]) : 2000;
    if (count <= 0 || cells <= 0) {
        std::fprintf(stderr, "wbr-bench-batch-tree: COUNT and CELLS must be positive\n");
        return 2;
    }
    unsigned long long total = 0;
    for (long i = 0; i < count; ++i) {
        // Sizes cycle over seven books in steps of half of cells: with 2000 they run 2000, 3000
        // and so on up to 8000, then start again at i = 7.
        std::size_t n = static_cast<std::size_t>(cells + (cells * 3 * (i % 7)) / 6);
        bench::BenchWorkbook book = bench::buildBenchWorkbook(bench::WorkbookMix::Typical, n);
        // Books 3, 7, 11 and so on are compound. Four and seven share no factor, so within 28
        // books each size comes in both kinds of file.
        bool compound = i % 4 == 3;
        std::vector<uint8_t> bytes =
            compound ? hostkit::writeCompoundFile({{"PerfectOffice_MAIN", book.bytes}})
                     : book.bytes;
        // Whole-number division groups the books: 0 to 9 go to part-0, 10 to 19 to part-1.
        std::filesystem::path folder = root / ("part-" + std::to_string(i / 10));
        std::filesystem::create_directories(folder);
        std::string name = "book-" + std::to_string(i) + (compound ? ".wb3" : ".wb2");
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        total += n;
    }
    std::printf("%ld workbooks, %llu cells in %s\n", count, total, root.c_str());
    return 0;
}
