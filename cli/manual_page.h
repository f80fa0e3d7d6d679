// wbr.1, the manual page, made from the same texts as --help: the
// descriptions of the program, its subcommands and their options, and the
// footers.
#ifndef WBR_CLI_MANUAL_PAGE_H
#define WBR_CLI_MANUAL_PAGE_H

#include <CLI/CLI.hpp>
#include <string>

namespace wbrcli {

// The page in roff (man macros). Subcommands and options in the group ""
// (hidden from --help) are left out.
std::string manualPage(const CLI::App &app, const std::string &version);

// Text escaped for roff: backslashes, hyphens, and a leading "." or "'".
std::string roffText(const std::string &text);

}  // namespace wbrcli

#endif
