// wbr-make-sample: writes the project's sample workbook.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "cli/make_sample/sample_workbook.h"
#include "conversion/atomic_output.h"

int main(int argc, char **argv) {
    CLI::App app(
        "Writes the project's sample Quattro Pro workbook: a .wb2 record stream, or "
        "with --compound a .wb3 compound file.",
        "wbr-make-sample");
    app.set_version_flag("--version", WBR_VERSION);
    std::string target;
    bool compound = false;
    app.add_flag("--compound", compound, "write a .wb3 compound file instead of a .wb2 stream");
    app.add_option("OUT", target, "the workbook file to write (replaced only when complete)")
        ->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // CLI11 reports --help and --version by throwing too. exit prints the text and gives 0 for
        // those; every other parse error becomes 2, which keeps 1 for a failed build or write.
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    std::vector<uint8_t> bytes =
        compound ? wbrcli::sampleCompoundFile() : wbrcli::sampleRecordStream();
    // An empty result means the compound writer failed. Stopping here, before the write, leaves a
    // file already at OUT as it was.
    if (bytes.empty()) {
        std::fprintf(stderr, "wbr-make-sample: %s: cannot build the compound file\n",
                     target.c_str());
        return 1;
    }
    std::string error;
    // The view only borrows bytes, and its explicit length keeps the NUL bytes of the binary data.
    if (!wbrconv::writeWholeOutput(
            target, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()),
            error)) {
        std::fprintf(stderr, "wbr-make-sample: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
