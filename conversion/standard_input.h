// A workbook given as "-": standard input read whole into memory, from a
// pipe as well as from a file, up to a limit.
#ifndef WBR_CONVERSION_STANDARD_INPUT_H
#define WBR_CONVERSION_STANDARD_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wbrconv {

// The most bytes read from standard input. A record stream's offsets are
// signed 32-bit, and real workbooks are a few megabytes, so this is far
// above any workbook and far below what would exhaust the machine.
constexpr std::size_t kStandardInputLimit = std::size_t{512} << 20;

inline bool isStandardInput(const std::string &path) { return path == "-"; }

// "standard input" for "-", else the path: the name messages give a file.
std::string inputName(const std::string &path);

// Reads fd to its end into bytes. False with a message when reading fails,
// when more than limit bytes arrive, or when there is no memory for them.
bool readAllInput(int fd, std::size_t limit, std::vector<uint8_t> &bytes, std::string &message);

// Standard input read whole, the first time it is asked for; later calls
// give the same bytes. Null with a message when it cannot be read.
const std::vector<uint8_t> *standardInputBytes(std::string &message);

}  // namespace wbrconv

#endif
