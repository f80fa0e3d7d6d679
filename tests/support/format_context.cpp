/*
 * Keeps one zeroed sheet context and one cell element, lets a test change a few of their fields,
 * and passes both to wbr::numericDisplayText. What a setter leaves there stays in force for later
 * show calls on the same fixture.
 */
#include "support/format_context.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cells/display_text.h"

namespace formattest {

FormatFixture::FormatFixture() : ctx_(std::make_unique<SheetContext>()) {
    SheetContext *ctx = ctx_.get();
    // Must come before the assignments below, which it would otherwise wipe.
    std::memset(ctx, 0, sizeof *ctx);
    ctx->host = host_.services();
    ctx->payloadAlloc = hostkit::PayloadArena::allocator();
    ctx->payloadHandle = arena_.handle();
    ctx->page.fileVersion = wbr::kOpenFileVersion;
    std::memset(&element_, 0, sizeof element_);
}

FormatFixture::~FormatFixture() {
    EXPECT_EQ(host_.pool().liveBlocks(), 0u) << host_.pool().report();
}

void FormatFixture::setFontSize(uint32_t points) {
    element_.cell.hasFont = points != 0;
    element_.cell.font.size = points;
}

void FormatFixture::setCustomFormat(const char *text) {
    // The context only points into customFormat_, so string and pointer are replaced together.
    // Null clears the format; an empty text still gives a non-null pointer.
    customFormat_ = text ? text : "";
    ctx_->cell.customFormat = text ? customFormat_.c_str() : nullptr;
}

void FormatFixture::setStyleName(const char *name) {
    std::memset(ctx_->cell.styleName, 0, sizeof ctx_->cell.styleName);
    // Stops one byte short, so the zero fill above keeps a long name terminated.
    std::strncpy(ctx_->cell.styleName, name, sizeof ctx_->cell.styleName - 1);
}

std::string FormatFixture::show(uint8_t code, double value, uint8_t decimals, int32_t columnWidth) {
    const char *text =
        wbr::numericDisplayText(ctx(), element(), code, value, decimals, columnWidth);
    return text ? std::string(text) : std::string(kNoText);
}

std::string FormatFixture::showPicture(const char *picture, double value, int32_t columnWidth) {
    setCustomFormat(picture);
    return show(0x71, value, 0, columnWidth);
}

}  // namespace formattest
