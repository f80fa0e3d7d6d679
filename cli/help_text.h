// The texts of wbr's help that are not option descriptions: what each
// subcommand writes, shown under its own --help and in the manual page.
#ifndef WBR_CLI_HELP_TEXT_H
#define WBR_CLI_HELP_TEXT_H

#include <string>

namespace wbrcli {

// The text under a subcommand's --help; empty for a name without one.
std::string subcommandFooter(const std::string &name);

}  // namespace wbrcli

#endif
