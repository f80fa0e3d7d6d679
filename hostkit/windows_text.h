// Texts between this program's UTF-8 and Windows' UTF-16, and the system's
// words for an error code.
#ifndef HOSTKIT_WINDOWS_TEXT_H
#define HOSTKIT_WINDOWS_TEXT_H

#include <string>

namespace hostkit {

// A UTF-8 path or text as UTF-16; bytes that are not UTF-8 are taken as the
// system's ANSI code page.
std::wstring widePath(const std::string &utf8);
std::string utf8Text(const std::wstring &wide);
// The system's message for an error code, on one line; for a missing file,
// a refused access and a full disk the words POSIX systems use.
std::string systemMessage(unsigned long code);

}  // namespace hostkit

#endif
