// A temporary file that has no name until it is complete (Linux O_TMPFILE):
// whatever ends the process before then, even SIGKILL, leaves nothing behind.
// Where the system or the file system has no such files, openUnnamedFile
// fails and the caller writes a named temporary file instead.
#ifndef WBR_CONVERSION_UNNAMED_FILE_H
#define WBR_CONVERSION_UNNAMED_FILE_H

#include <string>

namespace wbrconv {

// A descriptor open for writing on a new file without a name in folder, or
// -1 when the system offers none there.
int openUnnamedFile(const std::string &folder);

// Gives the unnamed file its name: destination when nothing is there, else
// a fresh name beside it that is then renamed over destination. False with
// the system's reason.
bool nameUnnamedFile(int fd, const std::string &destination, std::string &reason);

}  // namespace wbrconv

#endif
