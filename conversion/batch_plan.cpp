#include "conversion/batch_plan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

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

struct Found {
    fs::path input;
    fs::path folder;  // the target's folder
};

// The workbooks below folder, the folders of their targets below outFolder.
// Symbolic links to folders are not followed, so that no walk loops.
void walkFolder(const fs::path &folder, const fs::path &outFolder, std::vector<Found> &found,
                std::vector<std::string> &failures) {
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (error) {
        failures.push_back(utf8String(folder) + ": cannot read the folder: " + error.message());
        return;
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry &entry : entries) {
        std::error_code ignored;
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            walkFolder(entry.path(), outFolder / entry.path().filename(), found, failures);
        else if (isWorkbookName(entry.path()) && entry.is_regular_file(ignored))
            found.push_back({entry.path(), outFolder});
    }
}

}  // namespace

std::vector<BatchJob> collectBatchJobs(const std::vector<std::string> &inputs,
                                       const std::string &outputFolder, OutputFormat format,
                                       std::vector<std::string> &failures) {
    std::vector<Found> found;
    for (const std::string &input : inputs) {
        std::error_code error;
        fs::file_status status = fs::status(utf8Path(input), error);
        if (!fs::exists(status)) {
            failures.push_back(input + ": cannot open the file: " +
                               (error ? error.message() : "No such file or directory"));
        } else if (fs::is_directory(status)) {
            walkFolder(utf8Path(input), utf8Path(outputFolder), found, failures);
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
    std::map<std::string, std::size_t> uses;  // lower-cased target: how many workbooks
    for (const Found &f : found) ++uses[lowerAscii(targetOf(f, false))];
    std::vector<BatchJob> jobs;
    for (const Found &f : found) {
        bool clash = uses[lowerAscii(targetOf(f, false))] > 1;
        jobs.push_back({utf8String(f.input), targetOf(f, clash)});
    }
    std::sort(jobs.begin(), jobs.end(), [](const BatchJob &a, const BatchJob &b) {
        return a.target != b.target ? a.target < b.target : a.input < b.input;
    });
    // The same target from two workbooks even so (names that differ only in
    // case): the first one is converted, the others reported.
    std::vector<BatchJob> unique;
    for (BatchJob &job : jobs) {
        if (!unique.empty() && lowerAscii(unique.back().target) == lowerAscii(job.target)) {
            failures.push_back(job.input + ": its output " + job.target + " is that of " +
                               unique.back().input);
            continue;
        }
        unique.push_back(std::move(job));
    }
    return unique;
}

}  // namespace wbrconv
