/*
 * Drives two implementations of ByteStream, one over a file with a read buffer and one over pieces
 * of memory, through the same table of function pointers. Each test takes the table from its owner
 * with stream(), calls open, and then reads and seeks. The owner must outlive the table's use, and
 * its counters and error state show what happened behind the calls. The expected bytes come from
 * one generated pattern, so a read from a wrong place shows up as a wrong value.
 */
#include "hostkit/file_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "hostkit/memory_stream.h"

namespace {

using hostkit::FileStream;

// i * 31 alone repeats every 256 bytes, so i / 256 is added to tell one such block from the next:
// byte 0 is 0 and byte 256 is 1.
std::vector<uint8_t> pattern(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 256);
    return bytes;
}

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("hostkit-file-stream-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string &name, const std::vector<uint8_t> &bytes) {
        std::string path = (dir_ / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // file is complete on disk before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(FileStreamTest, ReadsAreShortOnlyAtTheEndWhateverThePieceSize) {
    // Beyond two buffers, so that reads cross buffer refills and large reads
    // bypass the buffer.
    const std::size_t size = 2 * FileStream::kBufferSize + 1234;
    std::vector<uint8_t> content = pattern(size);
    std::string path = write("data", content);
    // The sizes go from one byte to 1 MiB, with 65535 and 65536 on both sides of a power of two.
    for (uint32_t piece : {1u, 7u, 4096u, 65535u, 65536u, 100000u, 1u << 20}) {
        SCOPED_TRACE(piece);
        auto file = FileStream::open(path, nullptr);
        ASSERT_NE(file, nullptr);
        ByteStream *s = file->stream();
        ASSERT_EQ(s->open(s), 1);
        std::vector<uint8_t> read;
        std::vector<uint8_t> buffer(piece);
        for (;;) {
            uint32_t got = s->read(s, buffer.data(), piece);
            read.insert(read.end(), buffer.begin(), buffer.begin() + got);
            // A count below the request is the only sign of the end, so it may come only once
            // everything has been read. If the size is a multiple of the piece, the last read
            // returns 0 and ends the loop.
            if (got < piece) {
                EXPECT_EQ(read.size(), size) << "short before the end";
                break;
            }
        }
        EXPECT_EQ(read, content);
        EXPECT_EQ(s->tell(s), static_cast<int32_t>(size));
        EXPECT_EQ(s->read(s, buffer.data(), piece), 0u);
    }
}

TEST_F(FileStreamTest, SmallReadsAreServedFromTheBuffer) {
    std::string path = write("data", pattern(10000));
    auto file = FileStream::open(path, nullptr);
    ByteStream *s = file->stream();
    s->open(s);
    uint8_t header[4];
    // 2500 reads of 4 bytes take in exactly the 10000 bytes of the file. At most 3 of them may
    // turn into system reads, counting one that finds the end.
    for (int i = 0; i < 2500; ++i) ASSERT_EQ(s->read(s, header, 4), 4u);
    EXPECT_LE(file->systemReads(), 3);
}

TEST_F(FileStreamTest, SeekTellAndOpenInFileOffsets) {
    std::vector<uint8_t> content = pattern(300);
    auto file = FileStream::open(write("data", content), nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 300u);
    ByteStream *s = file->stream();
    uint8_t buffer[8];
    ASSERT_EQ(s->open(s), 1);
    EXPECT_EQ(s->seek(s, 296, 0), 1);
    // Four of the eight bytes exist, and the position moves by those four to 300. The relative
    // seek of -8 therefore lands on 292.
    EXPECT_EQ(s->read(s, buffer, 8), 4u);
    EXPECT_EQ(0, std::memcmp(buffer, content.data() + 296, 4));
    EXPECT_EQ(s->seek(s, -8, 1), 1);
    EXPECT_EQ(s->tell(s), 292);
    EXPECT_EQ(s->read(s, buffer, 4), 4u);
    EXPECT_EQ(0, std::memcmp(buffer, content.data() + 292, 4));
    // The read has moved the position to 296, so this would reach -1. A refused seek leaves the
    // position where it was, as the tell after it checks.
    EXPECT_EQ(s->seek(s, -297, 1), 0) << "before the start";
    EXPECT_EQ(s->tell(s), 296);
    EXPECT_EQ(s->seek(s, 0, 2), 0) << "only origins 0 and 1";
    EXPECT_EQ(s->seek(s, 5000, 0), 1) << "past the end, as on any file";
    EXPECT_EQ(s->read(s, buffer, 8), 0u);
    EXPECT_EQ(s->seek(s, INT32_MAX, 0), 1);
    // Would make the position 2147483648, one more than tell can return in its signed 32-bit
    // result.
    EXPECT_EQ(s->seek(s, 1, 1), 0) << "tell must stay a signed 32-bit offset";

    EXPECT_EQ(s->close(s), 1);
    EXPECT_FALSE(file->isOpen());
    // Closing the stream does not use up the FileStream: it can be opened again, and it starts at
    // offset 0 although the position was far past the end before.
    EXPECT_EQ(s->open(s), 1);
    EXPECT_EQ(s->tell(s), 0) << "open rewinds";
    EXPECT_EQ(s->read(s, buffer, 2), 2u);
    EXPECT_EQ(buffer[1], content[1]);
    EXPECT_EQ(file->opens(), 2);
    EXPECT_EQ(file->closes(), 1);
    EXPECT_GT(file->calls(), 10);
    EXPECT_FALSE(file->readFailed());
}

TEST_F(FileStreamTest, EmptyFileReadsNothing) {
    auto file = FileStream::open(write("empty", {}), nullptr);
    ASSERT_NE(file, nullptr);
    ByteStream *s = file->stream();
    uint8_t byte;
    EXPECT_EQ(s->open(s), 1);
    EXPECT_EQ(s->read(s, &byte, 1), 0u);
}

// The first three cases fail with the system's own texts. /dev/null exists and can be opened, so
// it needs the separate check for a regular file.
TEST_F(FileStreamTest, UnopenableFilesAreReportedWithTheReason) {
    struct Case {
        std::string path;
        const char *reason;
    } cases[] = {
        {(dir_ / "missing").string(), "No such file or directory"},
        {dir_.string(), "Is a directory"},
        {(dir_ / "missing" / "below").string(), "No such file or directory"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(FileStream::open(c.path, &error), nullptr);
        EXPECT_EQ(error, c.reason);
        // The error pointer is optional, and the refusal must be the same without it.
        EXPECT_EQ(FileStream::open(c.path, nullptr), nullptr);
    }
}

// The stream reads the file as it was at open: a file that shrinks ends
// early and says so; one that grows reads no further than its old size.
TEST_F(FileStreamTest, AFileThatChangesSizeReadsAsItWasAtOpen) {
    const std::size_t size = 3 * FileStream::kBufferSize;
    std::vector<uint8_t> content = pattern(size);
    std::string path = write("data", content);
    auto file = FileStream::open(path, nullptr);
    ASSERT_NE(file, nullptr);
    ByteStream *s = file->stream();
    ASSERT_EQ(s->open(s), 1);
    std::vector<uint8_t> buffer(size);
    ASSERT_EQ(s->read(s, buffer.data(), 1000), 1000u);
    std::filesystem::resize_file(path, size / 2);
    // Ten bytes before the new end, and further in than the first buffer reaches, so the read has
    // to go to the shortened file and cannot be served from memory.
    ASSERT_EQ(s->seek(s, static_cast<int32_t>(size / 2 - 10), 0), 1);
    EXPECT_EQ(s->read(s, buffer.data(), 100), 10u);
    // Stopping at size / 2 is a failure because the size noted at open promised more. A plain
    // short read would pass for the normal end of the file.
    EXPECT_TRUE(file->readFailed());
    EXPECT_EQ(file->readError(), "the file shrank while it was read (it had " +
                                     std::to_string(size) +
                                     " bytes when it was opened; its data "
                                     "ended at byte " +
                                     std::to_string(size / 2) + ")");

    std::string grown = write("grown", content);
    auto again = FileStream::open(grown, nullptr);
    ASSERT_NE(again, nullptr);
    // The file grows after FileStream::open but before the stream's own open, which shows that the
    // size is fixed by the former.
    std::ofstream(grown, std::ios::binary | std::ios::app) << std::string(5000, 'x');
    s = again->stream();
    ASSERT_EQ(s->open(s), 1);
    std::vector<uint8_t> all(size + 5000);
    // Asks for the 5000 added bytes as well and must get only the old size; unlike shrinking, this
    // is no failure.
    EXPECT_EQ(s->read(s, all.data(), static_cast<uint32_t>(all.size())), size);
    EXPECT_FALSE(again->readFailed());
    all.resize(size);
    EXPECT_EQ(all, content);
}

TEST(MemoryStream, PiecesReadAsOneStream) {
    auto pieces = std::make_shared<hostkit::BytePieces>();
    std::vector<uint8_t> whole = pattern(1000);
    pieces->resize(4);  // an empty piece and one of one byte among them
    (*pieces)[0].assign(whole.begin(), whole.begin() + 300);
    (*pieces)[2].assign(whole.begin() + 300, whole.begin() + 999);
    (*pieces)[3].assign(whole.begin() + 999, whole.end());
    hostkit::MemoryStream memory(pieces);
    EXPECT_EQ(memory.size(), 1000u);
    ByteStream *s = memory.stream();
    ASSERT_EQ(s->open(s), 1);
    // 299, 300 and 301 fall just short of, on and just past the edge of the first piece.
    for (uint32_t piece : {1u, 7u, 299u, 300u, 301u, 1000u}) {
        SCOPED_TRACE(piece);
        ASSERT_EQ(s->seek(s, 0, 0), 1);
        std::vector<uint8_t> read, buffer(piece);
        // Runs until a read gives 0, so it checks the bytes and their order but would accept a
        // short count at a piece edge. The two-byte reads below settle that point.
        for (uint32_t got; (got = s->read(s, buffer.data(), piece)) != 0;)
            read.insert(read.end(), buffer.begin(), buffer.begin() + got);
        EXPECT_EQ(read, whole);
    }
    uint8_t two[2];
    // Byte 299 ends the first piece and byte 300 begins the third. One read must give both and
    // step over the empty piece between them.
    ASSERT_EQ(s->seek(s, 299, 0), 1);
    ASSERT_EQ(s->read(s, two, 2), 2u);
    EXPECT_EQ(two[0], whole[299]);
    EXPECT_EQ(two[1], whole[300]);
    ASSERT_EQ(s->seek(s, 998, 0), 1);
    EXPECT_EQ(s->read(s, two, 2), 2u);
    EXPECT_EQ(s->read(s, two, 2), 0u);
}

TEST(MemoryStream, SeekStopsAtTheLargestSignedOffsetAndReadsPastTheEndGiveNothing) {
    hostkit::MemoryStream memory({1, 2, 3});
    ByteStream *s = memory.stream();
    uint8_t buffer[4];
    ASSERT_EQ(s->open(s), 1);
    EXPECT_EQ(s->read(s, buffer, 4), 3u);
    EXPECT_EQ(s->read(s, buffer, 4), 0u);
    EXPECT_EQ(s->seek(s, INT32_MAX, 0), 1);
    EXPECT_EQ(s->tell(s), INT32_MAX);
    // A refused step past the largest offset must neither wrap to a negative position nor move it.
    EXPECT_EQ(s->seek(s, 1, 1), 0);
    EXPECT_EQ(s->tell(s), INT32_MAX);
    EXPECT_EQ(s->seek(s, -1, 0), 0);
}

// Small reads take a path of their own inside a piece: seeded random seeks
// and reads of 0 to 40 bytes (across piece edges, past the end, into a null
// buffer, with a failed read among them) against the bytes themselves.
TEST(MemoryStream, SmallReadsAnywhereGiveTheBytesAndTheCounts) {
    auto pieces = std::make_shared<hostkit::BytePieces>();
    std::vector<uint8_t> whole = pattern(3000);
    // Each neighbouring pair bounds one piece. The repeated 1000 makes an empty piece, and pairs
    // such as 31 and 32 make pieces of one byte.
    const std::size_t edges[] = {0, 31, 32, 33, 1000, 1000, 1001, 2999, 3000};
    for (std::size_t i = 0; i + 1 < std::size(edges); ++i)
        pieces->emplace_back(whole.begin() + edges[i], whole.begin() + edges[i + 1]);
    hostkit::MemoryStream memory(pieces);
    ByteStream *s = memory.stream();
    ASSERT_EQ(s->open(s), 1);
    // A fixed seed gives the same run each time, so the index in a failure message can be reached
    // again.
    std::mt19937 random(7);
    std::size_t position = 0;
    uint64_t bytes = 0;
    memory.failRead(500);
    for (int i = 0; i < 20000; ++i) {
        if (random() % 4 == 0) {
            // Up to 3099, so some seeks land past the 3000 bytes, where a read must give 0.
            position = random() % 3100;
            ASSERT_EQ(s->seek(s, static_cast<int32_t>(position), 0), 1);
        }
        const uint32_t count = random() % 41;
        uint8_t buffer[48];
        const bool null = random() % 50 == 0;
        const uint32_t got = s->read(s, null ? nullptr : buffer, count);
        uint32_t expected =
            position < whole.size() && !null
                ? static_cast<uint32_t>(std::min<std::size_t>(count, whole.size() - position))
                : 0;
        // The counter already includes the read just made, so 500 picks out the one that was told
        // to fail. It gives nothing and leaves the position unchanged.
        if (memory.reads() == 500) expected = 0;  // the failed one
        ASSERT_EQ(got, expected) << i;
        ASSERT_TRUE(std::equal(buffer, buffer + got,
                               whole.begin() + static_cast<std::ptrdiff_t>(position)));
        position += got;
        bytes += got;
        ASSERT_EQ(s->tell(s), static_cast<int32_t>(position));
    }
    EXPECT_EQ(memory.bytes(), bytes);
    // Reads that return 0 count too, whether empty, null, failed or past the end, while bytes()
    // grows only by what was delivered.
    EXPECT_EQ(memory.reads(), 20000u);
}

}  // namespace
