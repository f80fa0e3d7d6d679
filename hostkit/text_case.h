// Windows-1252 text in upper or lower case, the platform's way: on Windows
// the system's own mapping of those characters, elsewhere the table of
// lowerCase1252 and upperCase1252 (hostkit/host_environment.h).
#ifndef HOSTKIT_TEXT_CASE_H
#define HOSTKIT_TEXT_CASE_H

#include <string>

namespace hostkit {

void convertCase1252(std::string &text, bool upper);

}  // namespace hostkit

#endif
