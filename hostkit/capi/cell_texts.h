// The UTF-8 texts of a batch of cells (wbr_sheet_next_cells): converted from
// the workbook's Windows-1252 into blocks that stay where they are until the
// next batch, so that every cell of a batch keeps its pointers, with no
// allocation per cell once the blocks have grown to a batch's size.
#ifndef HOSTKIT_CAPI_CELL_TEXTS_H
#define HOSTKIT_CAPI_CELL_TEXTS_H

#include <cstddef>
#include <memory>
#include <vector>

namespace capi {

// Blocks of bytes handed out in order and taken back all at once.
class TextBlocks {
public:
    // Takes back every piece; the blocks stay for the next batch.
    void clear() {
        block_ = 0;
        used_ = 0;
    }
    // Frees the blocks.
    void release();
    // bytes bytes that stay where they are until clear or release.
    char *allocate(std::size_t bytes) {
        if (block_ < blocks_.size() && blocks_[block_].size - used_ >= bytes) {
            char *piece = blocks_[block_].bytes.get() + used_;
            used_ += bytes;
            return piece;
        }
        return allocateInNextBlock(bytes);
    }

private:
    char *allocateInNextBlock(std::size_t bytes);

    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size;
    };
    std::vector<Block> blocks_;
    std::size_t block_ = 0;  // the block being filled
    std::size_t used_ = 0;   // its bytes handed out
};

// The texts of one batch, each NUL-terminated UTF-8. A batch's cells mostly
// share a few font faces and custom formats, so those are converted once a
// batch.
class BatchTexts {
public:
    void clear();
    void release();

    // text: NUL-terminated Windows-1252.
    const char *displayText(const char *text);
    // The same, where text's block holds blockBytes bytes (0 when not
    // known): mostly the text and its NUL, found without a scan for its end.
    const char *displayText(const char *text, std::size_t blockBytes);
    // face: a font's face field, NUL-terminated unless all kFaceBytes are
    // taken.
    static constexpr std::size_t kFaceBytes = 32;
    const char *fontFace(const char (&face)[kFaceBytes]);
    const char *storedText(const char *text, std::size_t length);
    // ISO 8601 text, ASCII.
    const char *isoText(const char *iso, std::size_t length);
    // text: NUL-terminated, and the same text while the sheet is open.
    const char *customFormat(const char *text);

private:
    const char *utf8(const char *text, std::size_t length);

    static constexpr std::size_t kFaces = 8;
    // A face field as it came, all its bytes: one that differs only past
    // its NUL takes an entry of its own, which costs a conversion, not a
    // wrong face.
    struct Face {
        char bytes[kFaceBytes];
        const char *utf8;
    };
    TextBlocks blocks_;
    Face faces_[kFaces];
    std::size_t faceCount_ = 0;
    std::size_t nextFace_ = 0;  // the entry a new face replaces once all are taken
    std::size_t lastFace_ = 0;  // the entry found last, looked at first
    const char *format_ = nullptr;
    const char *formatUtf8_ = nullptr;
};

}  // namespace capi

#endif
