// A workbook given as "-": standard input read whole into memory, from a
// pipe as well as from a file, up to a limit, in pieces that are never
// copied into one block: the workbook reads them where they are.
#ifndef WBR_CONVERSION_STANDARD_INPUT_H
#define WBR_CONVERSION_STANDARD_INPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "hostkit/memory_stream.h"

namespace wbrconv {

// The most bytes read from standard input. A record stream's offsets are
// signed 32-bit, and real workbooks are a few megabytes, so this is far
// above any workbook and far below what would exhaust the machine.
constexpr std::size_t kStandardInputLimit = std::size_t{512} << 20;

// The size of the pieces read (all but the last are full).
constexpr std::size_t kStandardInputPiece = std::size_t{1} << 20;

inline bool isStandardInput(const std::string &path) { return path == "-"; }

// "standard input" for "-", else the path: the name messages give a file.
std::string inputName(const std::string &path);

// Reads fd to its end into pieces of `piece` bytes. False with a message
// when reading fails, when more than limit bytes arrive, or when there is no
// memory for them.
bool readAllInput(int fd, std::size_t limit, std::size_t piece, hostkit::BytePieces &pieces,
                  std::string &message);

// Standard input read whole, the first time it is asked for; later calls
// give the same bytes. Null with a message when it cannot be read.
std::shared_ptr<const hostkit::BytePieces> standardInputBytes(std::string &message);

}  // namespace wbrconv

#endif
