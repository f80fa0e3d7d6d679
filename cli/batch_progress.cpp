#include "cli/batch_progress.h"

#include <cstdio>

namespace wbrcli {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string minutesAndSeconds(double seconds) {
    auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string progressLine(std::size_t done, std::size_t total, double elapsedSeconds) {
    std::string line = "[";
    int filled = total ? static_cast<int>(kBarWidth * done / total) : kBarWidth;
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    char counts[96];
    std::snprintf(counts, sizeof counts, "] %zu/%zu", done, total);
    line.append(counts);
    if (done > 0 && elapsedSeconds > 0) {
        double rate = static_cast<double>(done) / elapsedSeconds;
        std::snprintf(counts, sizeof counts, "  %.1f files/s  ", rate);
        line.append(counts);
        line.append(minutesAndSeconds(static_cast<double>(total - done) / rate));
        line.append(" left");
    }
    return line;
}

ProgressBar::ProgressBar(bool enabled, std::size_t total)
    : enabled_(enabled), total_(total), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::update(std::size_t done, bool force) {
    done_ = done;
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    if (shown_ && !force && now - drawn_ < kRedrawInterval) return;
    drawn_ = now;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r\033[K%s", progressLine(done_, total_, elapsed).c_str());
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
