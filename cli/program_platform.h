// What the start of wbr differs in between platforms.
#ifndef WBR_CLI_PROGRAM_PLATFORM_H
#define WBR_CLI_PROGRAM_PLATFORM_H

#include <string>
#include <vector>

namespace wbrcli {

// The command line as UTF-8 texts, the program's name first (on Windows from
// the system's UTF-16 command line). Readies the process too: on Windows,
// standard output and error take bytes as they are (no CR before each LF)
// and the current folder leaves the library search path.
std::vector<std::string> prepareProgram(int argc, char **argv);

// The compound-file helper that wbr uses when neither option nor environment
// names one: in the installed layout (which the build tree has too) relative
// to wbr's own folder, on Windows cfstore.dll beside wbr.exe. (The reader
// core is linked into wbr; --module names a plugin instead.)
std::string defaultOleLibraryPath();
// The same as the help text shows it: relative to wbr's folder, so that no
// path of the building machine is written into the manual page.
std::string defaultOleLibraryDescription();

}  // namespace wbrcli

#endif
