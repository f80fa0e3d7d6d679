// Where the tests find built artefacts and the real sample workbooks.
#ifndef TESTS_SUPPORT_PATHS_H
#define TESTS_SUPPORT_PATHS_H

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

std::string cfstorePath();  // the built compound-file helper
std::string modulePath();   // the built reader module
std::string cliPath();      // the built wbr tool, empty when not built
std::string sourceDir();
// The folder of real workbooks, or empty when it is absent.
std::string samplesDir();
// The bytes of a sample workbook; empty when the folder or file is absent.
std::vector<uint8_t> readSample(const std::string &name);

}  // namespace testsupport

// Skips the current test when the samples folder is absent.
#define SKIP_WITHOUT_SAMPLES()                                         \
    do {                                                               \
        if (testsupport::samplesDir().empty())                         \
            GTEST_SKIP() << "no samples folder beside the repository"; \
    } while (0)

#endif
