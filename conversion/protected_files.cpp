// The workbooks being read, which no output may replace or write into, known
// by their file identities (conversion/file_identity.h) so that every name of a file
// leads to the same entry. The same on every platform.
#include <vector>

#include "conversion/atomic_output.h"
#include "conversion/file_identity.h"

namespace wbrconv {

namespace {

std::vector<FileIdentity> &protectedFiles() {
    static std::vector<FileIdentity> files;
    return files;
}

bool isProtected(const FileIdentity &identity) {
    for (const FileIdentity &known : protectedFiles())
        if (known == identity) return true;
    return false;
}

}  // namespace

void protectFromOutput(const std::string &path) {
    FileIdentity identity;
    if (!identifyFile(path, identity) || isProtected(identity)) return;
    protectedFiles().push_back(identity);
}

void protectStandardInput() {
    FileIdentity identity;
    if (!identifyStandardInput(identity) || isProtected(identity)) return;
    protectedFiles().push_back(identity);
}

std::string protectedTargetProblem(const std::string &target) {
    FileIdentity identity;
    if (protectedFiles().empty()) return std::string();
    if (target.empty() || target == "-") {
        // Appending to the workbook through a redirection would change it
        // while it is read.
        if (identifyStandardOutput(identity) && isProtected(identity))
            return "standard output is a workbook being read; nothing is written to it";
        return std::string();
    }
    if (identifyFile(target, identity) && isProtected(identity))
        return target + ": is a workbook being read; it is not overwritten";
    return std::string();
}

}  // namespace wbrconv
