// The workbooks that the hostile sweeps and the fuzz seeds start from: built
// in code with the record builder, plus the real sample workbooks when their
// folder is present.
#ifndef TESTS_SUPPORT_HOSTILE_FIXTURES_H
#define TESTS_SUPPORT_HOSTILE_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

struct Workbook {
    std::string name;
    std::vector<uint8_t> file;    // the bytes the host hands over
    std::vector<uint8_t> stream;  // the workbook record stream (file itself when plain)
    bool compound = false;
    std::string streamName;  // the compound file's workbook stream, when compound
};

// Record streams built in code. "styled" carries fonts, named styles,
// attributes, custom formats, print settings with header and footer, column
// and row sizes, hidden rows and columns, a column attribute and cells of
// every kind; "bare" is a sheet without style records; "sheets" holds several
// sheets, named and unnamed, one with an empty extent.
std::vector<uint8_t> styledStream();
std::vector<uint8_t> bareStream();
std::vector<uint8_t> sheetsStream();

// The three streams as plain files and the first two as compound files (under
// "PerfectOffice_MAIN" and "NOVELL_MAIN").
std::vector<Workbook> builtWorkbooks();

// The sample workbooks found in `samplesDir` (none for an empty path), their
// workbook streams taken out of compound files through the helper library at
// `oleLibraryPath`.
std::vector<Workbook> sampleWorkbooks(const std::string &samplesDir,
                                      const std::string &oleLibraryPath);

// The workbook stream of a compound file read through the helper library;
// empty when it cannot be had. *streamName (when given) gets the name that
// opened.
std::vector<uint8_t> workbookStreamOf(const std::vector<uint8_t> &compoundFile,
                                      const std::string &oleLibraryPath,
                                      std::string *streamName = nullptr);

// Offsets of the record headers of a stream, by its framing, up to its end or
// to the first header whose body runs past the end.
std::vector<uint32_t> recordOffsets(const std::vector<uint8_t> &stream);

}  // namespace hostile

#endif
