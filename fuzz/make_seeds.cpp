// Writes the seed corpora of the fuzz targets into a folder, one subfolder per
// target: the workbooks built in code, the sample workbooks when their folder
// is given, and format cases. Usage: fuzz_make_seeds OUT_DIR [SAMPLES_DIR]
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "support/hostile_driver.h"
#include "support/hostile_fixtures.h"
#include "support/hostile_format.h"

namespace {

namespace fs = std::filesystem;

// Counts the files of both seed kinds; main prints it as the closing summary.
int written = 0;

// The folder is made on each call, which changes nothing once it exists. A file already there
// under the same name is replaced, so names must differ within one folder.
void write(const fs::path &dir, const std::string &name, const std::vector<uint8_t> &bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ++written;
}

// Gives one workbook to four targets in the shape each one takes: the bare stream for plain and
// compound_stream, a whole container for compound_file. A workbook that already came in a
// container keeps its own file there; a bare stream is wrapped first. main calls this for built
// and then for sample workbooks into the same folders, so a sample replaces a built workbook of
// the same name.
void workbookSeeds(const fs::path &out, const std::vector<hostile::Workbook> &workbooks) {
    for (const hostile::Workbook &workbook : workbooks) {
        if (workbook.stream.empty()) continue;
        write(out / "plain", workbook.name, workbook.stream);
        write(out / "compound_stream", workbook.name, workbook.stream);
        write(out / "compound_file", workbook.name,
              workbook.compound ? workbook.file : hostile::wrapAsCompound(workbook.stream));
        // The writers read whole files, plain and compound alike.
        write(out / "writers", workbook.name, workbook.compound ? workbook.file : workbook.stream);
    }
}

void formatSeeds(const fs::path &dir) {
    // Besides ordinary numbers these hold edge values: both zeros, the smallest subnormal double,
    // 2147483648 (one more than a signed 32-bit integer holds), a magnitude far beyond any integer
    // type, NaN and infinity.
    const double values[] = {0.0,      -0.0,         1234.5678, -1234.5,      0.125,
                             37000.75, -1.5,         474817.0,  1e300,        -1e-300,
                             4.9e-324, 2147483648.0, 123456789, std::nan(""), INFINITY};
    std::vector<hostile::FormatCase> cases;
    // Sixteen codes with fifteen values give 240 cases, case0 to case239.
    for (int code = 0; code <= 0x0F; ++code)
        for (double value : values) cases.push_back(hostile::formatCaseOf(uint8_t(code), value));
    // Steps through the high half of the code byte with the low half zero, passing 2 as the third
    // argument: seven codes, 105 more cases.
    for (int code = 0x10; code <= 0x70; code += 0x10)
        for (double value : values) cases.push_back(hostile::formatCaseOf(uint8_t(code), value, 2));
    // Mostly short pictures with sections, quotes and literals. Three are built long, at 601, 624
    // and 643 characters, to reach past lengths that ordinary pictures have.
    const std::string pictures[] = {
        "TMon",
        "TMM' 'DD' 'YY' 'HH':'MM':'SS' 'AMPM",
        "N'Positive';N'Zero';N'Negative'",
        "N9;N0;N'-'9",
        "TWEEKDAY, month D YYYY HH:MM:SS AMPM 'quoted",
        "N9,999.00;N'('9,999.00')';N'zero'",
        "N0.00E+00",
        "N0.0%",
        "N$9.99",
        "N.99",
        "N'9.0'9,99",
        "T" + std::string(300, 'D') + std::string(300, 'Y'),
        "N" + std::string(620, '9') + ".99",
        "N'" + std::string(640, 'q') + "'",
        "N9;N9;N9;N9",
    };
    for (const std::string &picture : pictures)
        for (double value : {37000.75, -1234.5, 0.0, 1e300})
            cases.push_back(hostile::formatCaseOf(0x75, value, 0, picture));
    cases.push_back(hostile::formatCaseOf(0x70, 37000.0, 0, "", true));
    cases.push_back(hostile::formatCaseOf(0x76, 37000.0, 0, "TMM/DD", true));
    // The last three cases change fields after formatCaseOf has filled the rest, each on a copy of
    // its own.
    hostile::FormatCase wide = hostile::formatCaseOf(1, 3000.0);
    wide.columnWidth = 2000000;
    cases.push_back(wide);
    hostile::FormatCase font = hostile::formatCaseOf(0, 3.14159265358979);
    font.hasFont = true;
    font.fontSize = 0;
    cases.push_back(font);
    hostile::FormatCase later = hostile::formatCaseOf(12, 0.75);
    later.fileVersion = 0x1007;
    cases.push_back(later);
    // The name is the position in the list, so a case inserted earlier renumbers all the files
    // after it.
    for (std::size_t i = 0; i < cases.size(); ++i)
        write(dir, "case" + std::to_string(i), hostile::encodeFormatCase(cases[i]));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [SAMPLES_DIR]\n", argv[0]);
        return 2;
    }
    fs::path out = argv[1];
    workbookSeeds(out, hostile::builtWorkbooks());
    if (argc > 2)
        workbookSeeds(out, hostile::sampleWorkbooks(argv[2], WBR_FUZZ_PLAIN_CFSTORE_PATH));
    formatSeeds(out / "format");
    std::printf("fuzz seeds: %d files in %s\n", written, out.c_str());
    return 0;
}
