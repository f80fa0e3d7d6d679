#include "conversion/batch_plan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "conversion/file_names.h"
#include "conversion/utf8_path.h"

namespace wbrconv {

namespace fs = std::filesystem;

namespace {

std::string lowerAscii(std::string text) {
    for (char &ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

bool isWorkbookName(const fs::path &path) {
    std::string extension = lowerAscii(utf8String(path.extension()));
    return extension == ".wb1" || extension == ".wb2" || extension == ".wb3";
}

// Why a Quattro Pro file of another generation is passed by; empty for any
// other name.
std::string otherGeneration(const fs::path &path) {
    std::string extension = lowerAscii(utf8String(path.extension()));
    const char *kind = extension == ".wq1" || extension == ".wq2" ? "a DOS-era workbook"
                       : extension == ".qpw"                      ? "a later-format workbook"
                                                                  : nullptr;
    if (!kind) return {};
    return std::string("skipped: ") + kind + " (" + extension +
           "), which this reader does not read; it reads .wb1, .wb2 and .wb3";
}

struct Found {
    fs::path input;
    fs::path folder;  // the target's folder
};

// An entry of a folder: its name, and whether it is a folder itself (not a
// link to one), as the folder's listing tells.
struct Entry {
    fs::path name;
    bool folder;
    bool operator<(const Entry &other) const { return name < other.name; }
};

// The entries of a folder, sorted; false with a message when it cannot be
// read.
bool namesIn(const fs::path &folder, std::vector<Entry> &names,
             std::vector<std::string> &failures) {
    std::error_code error;
    names.clear();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        names.push_back(
            {it->path().filename(), it->is_directory(ignored) && !it->is_symlink(ignored)});
    }
    if (error) {
        failures.push_back(abbreviatedPath(utf8String(folder)) +
                           ": cannot read the folder: " + error.message());
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
}

// The workbooks below root, the folders of their targets below outRoot, in
// name order, depth first. Symbolic links to folders are not followed, so
// that no walk loops. Each folder on the way down keeps the names of its
// entries alone, and the walk one path that grows and shrinks, so that
// memory follows the number of entries, not the square of the depth.
void walkFolder(const fs::path &root, const fs::path &outRoot, std::vector<Found> &found,
                std::vector<std::string> &failures, std::vector<std::string> *skipped) {
    struct Level {
        std::vector<Entry> names;
        std::size_t next = 0;
    };
    std::vector<Level> levels(1);
    if (!namesIn(root, levels.back().names, failures)) return;
    fs::path folder = root, outFolder = outRoot;
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next == level.names.size()) {
            levels.pop_back();
            if (!levels.empty()) {
                folder = folder.parent_path();
                outFolder = outFolder.parent_path();
            }
            continue;
        }
        const Entry entry = level.names[level.next++];
        const fs::path &name = entry.name;
        fs::path path = folder / name;
        std::error_code ignored;
        if (entry.folder) {
            Level inner;
            if (!namesIn(path, inner.names, failures)) continue;
            levels.push_back(std::move(inner));
            folder = std::move(path);
            outFolder /= name;
        } else if (isWorkbookName(name)) {
            if (fs::is_regular_file(fs::status(path, ignored)))
                found.push_back({std::move(path), outFolder});
        } else if (skipped) {
            std::string reason = otherGeneration(name);
            if (!reason.empty() && fs::is_regular_file(fs::status(path, ignored)))
                skipped->push_back(utf8String(path) + ": " + reason);
        }
    }
}

}  // namespace

std::vector<BatchJob> collectBatchJobs(const std::vector<std::string> &inputs,
                                       const std::string &outputFolder, OutputFormat format,
                                       std::vector<std::string> &failures,
                                       std::vector<std::string> *skipped) {
    std::vector<Found> found;
    for (const std::string &input : inputs) {
        std::error_code error;
        fs::file_status status = fs::status(utf8Path(input), error);
        if (!fs::exists(status)) {
            failures.push_back(input + ": cannot open the file: " +
                               (error ? error.message() : "No such file or directory"));
        } else if (fs::is_directory(status)) {
            walkFolder(utf8Path(input), utf8Path(outputFolder), found, failures, skipped);
        } else {
            found.push_back({utf8Path(input), utf8Path(outputFolder)});
        }
    }
    // A workbook met twice for one folder (given and also found) is one job.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.folder != b.folder ? a.folder < b.folder : a.input < b.input;
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Found &a, const Found &b) {
                                std::error_code ignored;
                                return a.folder == b.folder &&
                                       fs::weakly_canonical(a.input, ignored) ==
                                           fs::weakly_canonical(b.input, ignored);
                            }),
                found.end());
    const std::string extension = batchExtension(format);
    auto targetOf = [&](const Found &f, bool keepExtension) {
        fs::path name = keepExtension ? f.input.filename() : f.input.stem();
        return utf8String(f.folder / name) + extension;
    };
    // Names are compared as file systems that ignore case compare them.
    std::map<std::string, std::size_t> uses;  // case-folded target: how many workbooks
    for (const Found &f : found) ++uses[foldedCase(targetOf(f, false))];
    std::vector<BatchJob> jobs;
    for (const Found &f : found) {
        bool clash = uses[foldedCase(targetOf(f, false))] > 1;
        jobs.push_back({utf8String(f.input), targetOf(f, clash)});
    }
    // The same target from two workbooks even so (names that differ only in
    // case): the first one is converted, the others reported.
    std::vector<std::pair<std::string, BatchJob>> keyed;
    for (BatchJob &job : jobs) keyed.emplace_back(foldedCase(job.target), std::move(job));
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second.input < b.second.input;
    });
    std::vector<BatchJob> unique;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        BatchJob &job = keyed[i].second;
        if (i > 0 && keyed[i - 1].first == keyed[i].first) {
            failures.push_back(job.input + ": its output " + job.target + " is that of " +
                               unique.back().input);
            continue;
        }
        unique.push_back(std::move(job));
    }
    std::sort(unique.begin(), unique.end(), [](const BatchJob &a, const BatchJob &b) {
        return a.target != b.target ? a.target < b.target : a.input < b.input;
    });
    return unique;
}

}  // namespace wbrconv
