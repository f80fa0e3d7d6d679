// A sheet context and a cell element set up for the value formatter alone:
// zeroed, with a reference host (Windows-1252 case conversion), a payload
// arena and the file version an open starts with.
#ifndef TESTS_SUPPORT_FORMAT_CONTEXT_H
#define TESTS_SUPPORT_FORMAT_CONTEXT_H

#include <cstdint>
#include <memory>
#include <string>

#include "hostkit/host_environment.h"
#include "hostkit/payload_arena.h"
#include "records/sheet_context.h"

namespace formattest {

// What a call gave when it gave no text.
inline constexpr const char *kNoText = "<no text>";

class FormatFixture {
public:
    FormatFixture();
    // Checks that the pool holds nothing.
    ~FormatFixture();
    FormatFixture(const FormatFixture &) = delete;
    FormatFixture &operator=(const FormatFixture &) = delete;

    SheetContext *ctx() { return ctx_.get(); }
    SheetElement *element() { return &element_; }
    hostkit::HostEnvironment &host() { return host_; }
    hostkit::PayloadArena &arena() { return arena_; }

    // The cell's font size in points; 0 takes the font away.
    void setFontSize(uint32_t points);
    // The custom format text of the cell, as attribute resolution leaves it;
    // the fixture keeps the text.
    void setCustomFormat(const char *text);
    void setStyleName(const char *name);

    // formatValue's text, or kNoText.
    std::string show(uint8_t code, double value, uint8_t decimals = 0,
                     int32_t columnWidth = wbr::kOpenColumnWidth);
    // A custom picture (code 0x71) applied to the value.
    std::string showPicture(const char *picture, double value,
                            int32_t columnWidth = wbr::kOpenColumnWidth);

private:
    hostkit::HostEnvironment host_;
    hostkit::PayloadArena arena_;
    std::unique_ptr<SheetContext> ctx_;
    SheetElement element_;
    std::string customFormat_;
};

}  // namespace formattest

#endif
