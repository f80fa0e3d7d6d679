/*
 * Renders a CLI11 command tree as a roff manual page, built up in one string. manualPage writes
 * the program's own sections, then walks the subcommands, and both levels share the helpers for
 * options and footers. Those helpers escape text before they put font changes around it, because
 * escaping afterwards would turn the markup's own backslashes into printed ones.
 */
#include "cli/manual_page.h"

#include <sstream>

namespace wbrcli {

namespace {

bool shown(const CLI::Option *option) { return !option->get_group().empty(); }

std::string upper(std::string text) {
    for (char &ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

// "-o,--output OUT" in bold and italics.
std::string optionTerm(const CLI::Option *option) {
    // The second argument asks for all names joined by commas, such as "-o,--output", so that each
    // can be set in bold on its own.
    std::string names = option->get_name(false, true);
    std::string term;
    std::stringstream parts(names);
    std::string name;
    while (std::getline(parts, name, ',')) {
        if (!term.empty()) term += ", ";
        term += "\\fB" + roffText(name) + "\\fR";
    }
    // The type without what a check adds to it (":INT in [1 - 4096]").
    std::string type = option->get_type_name();
    // Without a colon, find gives npos and the whole type stays; ":INT in [1 - 4096]" leaves
    // nothing, so no type is printed.
    type = type.substr(0, type.find(':'));
    if (!type.empty() && option->get_expected_max() != 0) term += " \\fI" + roffText(type) + "\\fR";
    return term;
}

// The options of app; the help flag only once, among the program's own.
void appendOptions(std::string &out, const CLI::App &app) {
    for (const CLI::Option *option : app.get_options(shown)) {
        if (option->get_positional()) continue;
        // CLI11 hands the help flag down to subcommands. The top-level app has no parent, so its
        // own entry stays.
        if (app.get_parent() && option == app.get_help_ptr()) continue;
        out += ".TP\n" + optionTerm(option) + "\n" + roffText(option->get_description());
        if (!option->get_envname().empty())
            out += " (environment: \\fB" + roffText(option->get_envname()) + "\\fR)";
        out += "\n";
    }
}

std::string synopsis(const CLI::App &app) {
    std::string line = "\\fBwbr " + roffText(app.get_name()) + "\\fR [\\fIOPTIONS\\fR]";
    for (const CLI::Option *option : app.get_options(shown)) {
        if (!option->get_positional()) continue;
        // A positional is shown by its type name, or by its own name when the type is empty.
        std::string type = option->get_type_name();
        line += " \\fI" + roffText(type.empty() ? option->get_name() : type) + "\\fR";
    }
    return line;
}

// A footer as it is shown: kept line for line.
void appendPreformatted(std::string &out, const std::string &text) {
    // Filling is switched off so that line breaks survive, and must be switched on again or the
    // rest of the page would stay unfilled.
    out += ".nf\n";
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) out += (line.empty() ? std::string() : roffText(line)) + "\n";
    out += ".fi\n";
}

}  // namespace

std::string roffText(const std::string &text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\\')
            out += "\\e";
        else if (ch == '-')
            out += "\\-";
        else
            out += ch;
    }
    // Roff takes a line that starts with either character as a request and would not print it. The
    // zero-width \& prevents that: ".nf" becomes "\&.nf". Only the start of the text is guarded,
    // so appendPreformatted passes one line at a time.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string manualPage(const CLI::App &app, const std::string &version) {
    std::string out;
    out += ".TH " + upper(app.get_name()) + " 1 \"\" \"" +
           roffText(app.get_name() + " " + version) + "\" \"User Commands\"\n";
    out +=
        ".SH NAME\n" + roffText(app.get_name()) + " \\- " + roffText(app.get_description()) + "\n";
    out += ".SH SYNOPSIS\n\\fB" + roffText(app.get_name()) +
           "\\fR [\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n";
    out += ".SH OPTIONS\n";
    appendOptions(out, app);
    out += ".SH COMMANDS\n";
    // The empty filter selects all defined subcommands; the overload without arguments gives only
    // those parsed from a command line.
    for (const CLI::App *sub : app.get_subcommands({})) {
        if (sub->get_group().empty()) continue;
        out += ".SS \"" + sub->get_name() + "\"\n" + synopsis(*sub) + "\n.PP\n" +
               roffText(sub->get_description()) + ".\n";
        appendOptions(out, *sub);
        if (!sub->get_footer().empty()) {
            out += ".PP\n";
            appendPreformatted(out, sub->get_footer());
        }
    }
    out += ".SH DETAILS\n";
    appendPreformatted(out, app.get_footer());
    return out;
}

}  // namespace wbrcli
