// Where the running program and its libraries lie, so that an installed tree
// finds its parts relative to itself wherever it was copied. One form per
// platform; this is the interface every form keeps.
#ifndef HOSTKIT_SELF_LOCATION_H
#define HOSTKIT_SELF_LOCATION_H

#include <string>

namespace hostkit {

// The folder of the running program's file, symbolic links resolved; empty
// when the system cannot tell.
std::string programDirectory();

// The folder of the loaded file (a shared library or the program) that holds
// the code at address, symbolic links resolved; empty when the system cannot
// tell.
std::string libraryDirectory(const void *address);

}  // namespace hostkit

#endif
