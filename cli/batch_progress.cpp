/*
 * Builds a one-line progress text and keeps redrawing it in place on standard error. progressLine
 * holds no state: it works out the rate and the time left from the counts and the elapsed seconds,
 * then picks the fullest layout that fits the width. ProgressBar adds the clock and the throttle,
 * takes the terminal's width anew at each redraw, and erases its line on clear or destruction.
 */
#include "cli/batch_progress.h"

#include <cstdio>

#include "cli/terminal.h"

namespace wbrcli {

namespace {

constexpr std::size_t kBarWidth = 24;
constexpr std::size_t kShortestBar = 8;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Adding 0.5 before the cut rounds to the nearest second; minutes are not carried into hours, so
// 3725 gives 62:05.
std::string minutesAndSeconds(double seconds) {
    auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string progressLine(std::size_t done, std::size_t total, double elapsedSeconds,
                         std::size_t columns) {
    char text[96];
    std::snprintf(text, sizeof text, "%zu/%zu", done, total);
    const std::string counts = text;
    std::string rate, left;
    if (done > 0 && elapsedSeconds > 0) {
        const double perSecond = static_cast<double>(done) / elapsedSeconds;
        std::snprintf(text, sizeof text, "  %.1f files/s", perSecond);
        rate = text;
        left.append("  ");
        left.append(minutesAndSeconds(static_cast<double>(total - done) / perSecond));
        left.append(" left");
    }
    std::string tail = counts;
    tail.append(rate);
    tail.append(left);
    // Room up to the column before the last.
    const std::size_t room = columns ? columns - 1 : SIZE_MAX;
    auto withBar = [&](std::size_t width) {
        // A total of 0 counts as complete and fills the bar, which also avoids dividing by it.
        const std::size_t filled = total ? width * done / total : width;
        std::string line = "[";
        line.append(filled, '#');
        line.append(width - filled, '.');
        line.append("] ");
        line.append(tail);
        return line;
    };
    // The brackets and the space after them take 3 columns: a tail of 31 characters gets the full
    // bar from 59 columns and a shorter one from 43.
    if (room >= tail.size() + 3 + kBarWidth) return withBar(kBarWidth);
    if (room >= tail.size() + 3 + kShortestBar) return withBar(room - 3 - tail.size());
    if (tail.size() <= room) return tail;
    if (counts.size() + left.size() <= room) return counts + left;
    return counts.substr(0, room);
}

ProgressBar::ProgressBar(bool enabled, std::size_t total)
    : enabled_(enabled), total_(total), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::update(std::size_t done, bool force) {
    done_ = done;
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    // After clear shown_ is false, so the next update draws at once, whatever the interval.
    if (shown_ && !force && now - drawn_ < kRedrawInterval) return;
    drawn_ = now;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r\033[K%s",
                 progressLine(done_, total_, elapsed, standardErrorColumns()).c_str());
    std::fflush(stderr);
    shown_ = true;
}

void ProgressBar::clear() {
    if (!enabled_ || !shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace wbrcli
