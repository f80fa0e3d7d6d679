// Running the built wbr tool as a subprocess, and temporary folders for its
// input and output files.
#ifndef TESTS_SUPPORT_CLI_RUN_H
#define TESTS_SUPPORT_CLI_RUN_H

#include <cstdint>
#include <string>
#include <vector>

namespace clitest {

// A fresh folder under the system's temporary folder, removed with all its
// contents at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string join(const std::string &name) const { return path_ + "/" + name; }
    // Writes a file into the folder and returns its path.
    std::string file(const std::string &name, const std::string &content) const;
    std::string file(const std::string &name, const std::vector<uint8_t> &content) const;
    // The names in the folder (one level), sorted.
    std::vector<std::string> entries(const std::string &sub = "") const;

private:
    std::string path_;
};

std::string readFile(const std::string &path);

struct RunResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with the arguments (no shell), an empty stdin, and the
// environment of the test minus the WBR_ variables, plus extraEnv entries
// ("NAME=value").
RunResult runProgram(const std::string &program, const std::vector<std::string> &args,
                     const std::vector<std::string> &extraEnv = {});
// The built wbr tool.
RunResult runCli(const std::vector<std::string> &args,
                 const std::vector<std::string> &extraEnv = {});
// The built wbr with a pipe as its standard input that receives input.
RunResult runCliWithInput(const std::vector<std::string> &args, const std::string &input);
// The built wbr-make-sample tool, beside wbr.
std::string makeSamplePath();

}  // namespace clitest

#endif
