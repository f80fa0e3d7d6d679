// Writing to a file descriptor, the platform's way; the buffered writing of
// AtomicFile and Output (atomic_output.cpp) is the same on every platform.
#ifndef WBR_CONVERSION_DESCRIPTOR_IO_H
#define WBR_CONVERSION_DESCRIPTOR_IO_H

#include <cstddef>
#include <string>
#include <string_view>

namespace wbrconv {

// Pieces smaller than this are gathered before they are written.
constexpr std::size_t kFlushBytes = 1 << 16;

// The system's words for an error number.
std::string systemReason(int error);
// Writes all of data; false with the error number in error.
bool writeAll(int fd, std::string_view data, int &error);
// Closes the descriptor: 0, or -1 with errno set.
int closeDescriptor(int fd);

}  // namespace wbrconv

#endif
