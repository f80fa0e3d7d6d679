// Small workbooks for the tests that run wbr on files.
#ifndef TESTS_SUPPORT_CLI_FIXTURES_H
#define TESTS_SUPPORT_CLI_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

namespace clitest {

struct FixtureLabel {
    uint8_t column;  // 0-based, as in the file
    uint16_t row;    // 0-based
    std::string text;
};

struct FixtureSheet {
    std::string name;  // no name record when empty
    std::vector<FixtureLabel> labels;
};

// A plain record stream with one sheet per entry, labels only, no
// attributes. offsets, when given, receives each sheet's offset.
std::vector<uint8_t> labelWorkbook(const std::vector<FixtureSheet> &sheets,
                                   std::vector<uint32_t> *offsets = nullptr);

// One line of stderr that names the file: ends in a newline and holds no other.
bool isOneLineNaming(const std::string &err, const std::string &file);

}  // namespace clitest

#endif
