// The progress line of wbr convert on a terminal's standard error: files
// done of the total, the rate and the time left, redrawn in place.
#ifndef WBR_CLI_BATCH_PROGRESS_H
#define WBR_CLI_BATCH_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <string>

namespace wbrcli {

// The line for done of total after elapsed seconds, such as
// "[#########...........]  45/100  12.5 files/s  0:04 left"; with columns,
// shorter than that (a shorter bar, then none, then fewer parts), so that
// it never reaches a terminal's last column, where it would wrap and the
// redraw would begin a new line.
std::string progressLine(std::size_t done, std::size_t total, double elapsedSeconds,
                         std::size_t columns = 0);

class ProgressBar {
public:
    // Shown only when enabled (standard error is a terminal and not --quiet).
    ProgressBar(bool enabled, std::size_t total);
    ~ProgressBar();
    // Redraws at most ten times a second, or now when forced.
    void update(std::size_t done, bool force = false);
    // Clears the line so that a message can be printed; the next update
    // draws it again.
    void clear();

private:
    bool enabled_;
    bool shown_ = false;
    std::size_t total_;
    std::size_t done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
};

}  // namespace wbrcli

#endif
