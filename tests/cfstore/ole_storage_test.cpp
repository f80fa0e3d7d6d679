/*
 * Drives the compound-file helper through its function table, on files that are mostly built in
 * memory and served as a host stream. The usual path is to open a storage over that stream, open a
 * workbook stream by name, take its stream object, read, and close the storage. The helper keeps a
 * file's tables from one storage to the next over the same host stream, so the fixture tells it
 * when the bytes change, and several tests measure what the kept tables save. Others damage the
 * files, or load the helper through the host's library services.
 */
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "hostkit/compound_writer.h"
#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "support/crafted_compound.h"
#include "support/hostile_fixtures.h"
#include "support/paths.h"
#include "support/platform_ole.h"

namespace {

using hostkit::writeCompoundFile;

// Multiplying by 7 alone would repeat after 256 bytes and so look the same in each sector; the i /
// 251 term shifts it. Byte 0 is 0 but byte 512 is 3584 + 2, which is 2 modulo 256, so sectors
// delivered in the wrong order show up in a comparison.
std::vector<uint8_t> pattern(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Gives each test a fresh host, a loaded helper and one host stream, whose content open()
// replaces. Storages are not tracked here: a test closes what it opens.
class OleStorageTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test calls through
    // the table of a library that did not load.
    void SetUp() override { ASSERT_TRUE(ole.loaded()); }

    // Opens a storage over bytes through a host stream, as the reader does;
    // other bytes make another file, which the helper is told.
    OleStorage *open(std::vector<uint8_t> bytes) {
        // The comparison and the copy into fileBytes must come before the move, which leaves bytes
        // without its content. With equal bytes the helper is not told, so that tables it kept may
        // serve the next storage.
        if (bytes != fileBytes) api().forgetFile(file.stream());
        fileBytes = bytes;
        file.setData(std::move(bytes));
        // The result is null for a file that is refused; otherwise the caller owns the storage and
        // ends it with closeStorage.
        return api().openStorage(file.stream(), &host.services()->pool);
    }
    const OleStorageApi &api() const { return ole.api(); }

    // Declared before ole, which is built on it: members are destroyed in reverse order, so the
    // library goes while its host still lives.
    hostkit::HostEnvironment host;
    testsupport::OleLibrary ole{host};
    hostkit::MemoryStream file;
    std::vector<uint8_t> fileBytes;  // what file holds
};

TEST_F(OleStorageTest, TableFillsTheSixSlotsTheReaderCallsTheFiveForHostsAndNoOther) {
    const OleStorageApi &t = api();
    EXPECT_NE(t.entryName, nullptr);
    EXPECT_NE(t.forgetFile, nullptr);
    EXPECT_NE(t.streamBytes, nullptr);
    EXPECT_NE(t.streamCalls, nullptr);
    EXPECT_NE(t.openStream, nullptr);
    EXPECT_NE(t.closeStorage, nullptr);
    EXPECT_NE(t.closeStream, nullptr);
    EXPECT_NE(t.streamObject, nullptr);
    EXPECT_NE(t.releaseStreamObject, nullptr);
    // A slot without a function must read as null, so putting one there changes the table and
    // fails here.
    for (void *slot : t.slot4) EXPECT_EQ(slot, nullptr);
    EXPECT_NE(t.streamBroken, nullptr);
}

TEST_F(OleStorageTest, OpensEitherWorkbookStreamAndDeliversItsBytes) {
    // 100 bytes live in small blocks, 10000 in big ones.
    for (std::size_t size : {std::size_t{100}, std::size_t{10000}}) {
        for (const char *name : {"PerfectOffice_MAIN", "NOVELL_MAIN"}) {
            SCOPED_TRACE(std::string(name) + " of " + std::to_string(size) + " bytes");
            std::vector<uint8_t> content = pattern(size);
            // All rounds share one host stream and its counters run on, so the checks compare
            // against the values from before this open.
            int opens = file.opens(), closes = file.closes();
            OleStorage *storage =
                open(writeCompoundFile({{"Other", pattern(30)}, {name, content}}));
            ASSERT_NE(storage, nullptr);
            EXPECT_EQ(file.opens(), opens + 1) << "the storage opens the file stream itself";
            EXPECT_TRUE(file.isOpen()) << "and reads it while it lives";
            ASSERT_EQ(api().openStream(storage, name), 1);
            ByteStream *stream = api().streamObject(storage);
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(testsupport::readAll(stream, 333), content);
            // Null is the normal answer of a release, as it hands back what is left of the object;
            // success shows in the two closes that follow, which return 1.
            EXPECT_EQ(api().releaseStreamObject(storage), nullptr);
            EXPECT_EQ(api().closeStream(storage, name), 1);
            EXPECT_EQ(api().closeStorage(storage), 1);
            EXPECT_EQ(file.closes(), closes + 1);
            EXPECT_FALSE(file.isOpen());
        }
    }
}

// Storages opened one after another over the same host stream, the helper
// told of each new file: whatever the bytes are now is what is read, whether
// the tables of the last storage serve again or not.
TEST_F(OleStorageTest, ReopeningTheSameStreamReadsWhatItHoldsNow) {
    // Inverting keeps the length but changes each byte, so the new file needs the same sectors and
    // has the same tables, and any data left from the last file would differ at once.
    auto flipped = [](std::vector<uint8_t> bytes) {
        for (uint8_t &byte : bytes) byte = static_cast<uint8_t>(~byte);
        return bytes;
    };
    // The order matters, as each step is a change from the file before it: first nothing, then the
    // data, the name, the size class, and the small-block data. Tables or blocks wrongly carried
    // over would surface in the step that made them stale.
    struct Step {
        const char *what;
        const char *name;
        std::vector<uint8_t> content;
    } steps[] = {
        {"first", "PerfectOffice_MAIN", pattern(10000)},
        {"the same again", "PerfectOffice_MAIN", pattern(10000)},
        {"other big-block data, same tables", "PerfectOffice_MAIN", flipped(pattern(10000))},
        {"another stream name", "NOVELL_MAIN", pattern(10000)},
        {"small-block data", "NOVELL_MAIN", pattern(1000)},
        {"other small-block data", "NOVELL_MAIN", flipped(pattern(1000))},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        OleStorage *storage = open(writeCompoundFile({{step.name, step.content}}));
        ASSERT_NE(storage, nullptr);
        // The name that this file lacks is asked for first. In the step that renames the stream it
        // is the name of the previous file, which an outdated directory would still find.
        EXPECT_EQ(
            api().openStream(storage, step.name == std::string("NOVELL_MAIN") ? "PerfectOffice_MAIN"
                                                                              : "NOVELL_MAIN"),
            0);
        ASSERT_EQ(api().openStream(storage, step.name), 1);
        EXPECT_EQ(testsupport::readAll(api().streamObject(storage)), step.content);
        api().closeStorage(storage);
    }
}

// Opening every sheet of a compound workbook costs each open about the same,
// in calls and in bytes of the host stream, whatever the size of the file:
// the tables are read at the first open, and the next ones read the header,
// the first directory sector and the sheet, not the tables again. (A file of
// 3.2 MB has tables of 26 KB; reading them at every open cost 100,000 sheets
// of it a quadratic 2.6 GB.)
TEST_F(OleStorageTest, ReopeningCostsTheSameForEveryOpen) {
    struct Cost {
        double calls, bytes;
    };
    // Measures the average cost of an open once the tables are known. The first open goes through
    // the fixture, which makes the helper forget the old file, and is left out of the count; the
    // later ones call the table directly over unchanged bytes.
    auto costPerOpen = [&](std::size_t streamBytes, int opens) {
        OleStorage *first = open(writeCompoundFile({{"PerfectOffice_MAIN", pattern(streamBytes)}}));
        // EXPECT with a return by hand, because the ASSERT macros return without a value and
        // cannot be used in a lambda that returns a Cost.
        EXPECT_NE(first, nullptr);
        if (!first) return Cost{0, 0};
        api().closeStorage(first);
        const uint64_t calls = file.calls(), bytes = file.bytes();
        for (int i = 0; i < opens; ++i) {
            OleStorage *storage = api().openStorage(file.stream(), &host.services()->pool);
            EXPECT_NE(storage, nullptr);
            if (!storage) return Cost{0, 0};
            EXPECT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 1);
            ByteStream *s = api().streamObject(storage);
            uint8_t head[16];
            EXPECT_EQ(s->read(s, head, sizeof head), sizeof head);
            // Jumps to the middle, byte 1600000 in the large file, so that finding a far sector is
            // part of the cost; walking the chain through the file would make it grow with the
            // size.
            s->seek(s, static_cast<int32_t>(streamBytes / 2), 0);
            EXPECT_EQ(s->read(s, head, sizeof head), sizeof head);
            api().closeStorage(storage);
        }
        return Cost{static_cast<double>(file.calls() - calls) / opens,
                    static_cast<double>(file.bytes() - bytes) / opens};
    };
    const Cost small = costPerOpen(200000, 50);
    // Sixteen times the stream of the small file. At 512 bytes a sector it takes 6250 sectors,
    // whose table entries of 4 bytes come to 25000 bytes, so one reading of the table per open
    // would by itself break the limit of 12288 bytes below.
    const Cost large = costPerOpen(3200000, 50);
    EXPECT_LT(large.calls / small.calls, 1.5) << small.calls << " and " << large.calls;
    EXPECT_LT(large.bytes / small.bytes, 1.1) << small.bytes << " and " << large.bytes;
    // The header, a directory sector and two windows of the stream.
    EXPECT_LT(large.bytes, 12 * 1024.0);
}

// The kept tables serve the next storage over the same stream object while
// the file has the same size, header and first directory sector; a file of
// another identity, or one the host has forgotten, is read anew.
TEST_F(OleStorageTest, KeptTablesServeWhileTheFileKeepsItsIdentity) {
    const std::vector<uint8_t> content = pattern(300000);
    const std::vector<uint8_t> bytes = writeCompoundFile({{"PerfectOffice_MAIN", content}});
    // Returns what an open costs beyond the content: header, directory and tables. The content is
    // read in full each time and its size subtracted, so two results can be compared directly.
    auto bytesOfAnOpen = [&] {
        const uint64_t before = file.bytes();
        OleStorage *storage = api().openStorage(file.stream(), &host.services()->pool);
        EXPECT_NE(storage, nullptr);
        if (!storage) return uint64_t{0};
        EXPECT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 1);
        EXPECT_EQ(testsupport::readAll(api().streamObject(storage)), content);
        api().closeStorage(storage);
        return file.bytes() - before - content.size();
    };
    // Sets the data without open(), so the helper is told nothing and has to judge by the file
    // itself whether its tables still fit.
    file.setData(bytes);
    const uint64_t tables = bytesOfAnOpen();
    const uint64_t kept = bytesOfAnOpen();
    // The margin fits the file: 300000 bytes take 586 sectors, whose entries fill five table
    // sectors, or 2560 bytes. Leaving those out saves more than the 2048 asked for.
    EXPECT_LT(kept + 2048, tables) << "the second open reads no tables";
    api().forgetFile(file.stream());
    EXPECT_EQ(bytesOfAnOpen(), tables) << "a forgotten file is read anew";

    // The same size, another header: the tables are read again.
    std::vector<uint8_t> other = bytes;
    // One flipped bit leaves the size and every sector number alone, so the header is the one
    // thing that tells the files apart.
    other[0x18] ^= 1;  // the minor version
    file.setData(other);
    EXPECT_EQ(bytesOfAnOpen(), tables);
    // Another stream object over the same bytes.
    hostkit::MemoryStream copy(other);
    OleStorage *storage = api().openStorage(copy.stream(), &host.services()->pool);
    ASSERT_NE(storage, nullptr);
    // This open reads neither the workbook stream nor its content, so the bound allows 1024 bytes
    // less than the full measure, yet still far more than an open with kept tables would need.
    EXPECT_GT(copy.bytes(), tables - 1024);
    api().closeStorage(storage);
    // The kept tables belong to this stream object, a local that is about to go out of scope, so
    // the helper must drop them first.
    api().forgetFile(copy.stream());
}

// Two storages over one file at once: the second has tables of its own.
TEST_F(OleStorageTest, StoragesOpenAtOnceReadAlike) {
    const std::vector<uint8_t> content = pattern(20000);
    OleStorage *first = open(writeCompoundFile({{"PerfectOffice_MAIN", content}}));
    ASSERT_NE(first, nullptr);
    // Opened past the fixture while the first storage lives, over the same host stream. Reading
    // one moves the position of that stream, so each storage has to find its own place again.
    OleStorage *second = api().openStorage(file.stream(), &host.services()->pool);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(api().openStream(first, "PerfectOffice_MAIN"), 1);
    ASSERT_EQ(api().openStream(second, "PerfectOffice_MAIN"), 1);
    ByteStream *a = api().streamObject(first);
    ByteStream *b = api().streamObject(second);
    EXPECT_EQ(testsupport::readAll(a), content);
    EXPECT_EQ(testsupport::readAll(b), content);
    api().closeStorage(second);
    api().closeStorage(first);
}

// A sector chain that leads back to an earlier sector ends the stream there,
// like a cut file, and the storage says that the stream broke off.
TEST_F(OleStorageTest, AChainThatBreaksOffEndsTheStreamAndIsReported) {
    std::vector<uint8_t> bytes = writeCompoundFile({{"PerfectOffice_MAIN", pattern(10000)}});
    // Reads a little-endian 32-bit number. The top byte is widened to unsigned first, as shifting
    // it by 24 in an int could reach the sign bit.
    auto word = [&](std::size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
    };
    // The header names the first directory sector at 0x30 and the first sector of the allocation
    // table at 0x4C. Sector 0 starts after the header's 512 bytes, hence the + 1: sector 3 lies at
    // byte 2048.
    const std::size_t directory = (word(0x30) + 1) * 512, table = (word(0x4C) + 1) * 512;
    const std::size_t entry = directory + 128;  // after the root entry
    // Guards the surgery below: if the writer placed its entries otherwise, the test stops here
    // instead of damaging some other field.
    ASSERT_EQ(bytes[entry], 'P');
    const uint32_t first = word(entry + 0x74);
    // The table holds, at the index of each sector, the number of the next one. Making the second
    // sector point back to the first turns the chain into first, second, first, while the
    // directory still promises 10000 bytes.
    const uint32_t second = word(table + 4 * first);
    for (int i = 0; i < 4; ++i)
        bytes[table + 4 * second + i] = static_cast<uint8_t>(first >> (8 * i));

    OleStorage *storage = open(bytes);
    ASSERT_NE(storage, nullptr);
    ASSERT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 1);
    EXPECT_EQ(api().streamBroken(storage), 0) << "not known before the reading gets there";
    std::vector<uint8_t> got = testsupport::readAll(api().streamObject(storage));
    EXPECT_LT(got.size(), 10000u);
    const std::vector<uint8_t> whole = pattern(10000);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin())) << "the bytes before the break";
    EXPECT_EQ(api().streamBroken(storage), 1);
    api().closeStorage(storage);

    // The counterpart: a whole file read to its end must not be reported as broken, so the flag
    // may not carry over from the last storage.
    storage = open(writeCompoundFile({{"PerfectOffice_MAIN", pattern(10000)}}));
    ASSERT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 1);
    EXPECT_EQ(testsupport::readAll(api().streamObject(storage)).size(), 10000u);
    EXPECT_EQ(api().streamBroken(storage), 0);
    api().closeStorage(storage);
}

TEST_F(OleStorageTest, EntryNamesListTheRootStorage) {
    OleStorage *storage = open(writeCompoundFile({{"Alpha", pattern(8)}, {"Beta", pattern(9)}}));
    ASSERT_NE(storage, nullptr);
    std::vector<std::string> names;
    // The list ends at the first null. Names are copied into strings at once and sorted
    // afterwards, so the test does not depend on the order of the directory. The root entry itself
    // is not among them.
    for (int32_t i = 0; const char *name = api().entryName(storage, i); ++i) names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(api().entryName(storage, -1), nullptr);
    EXPECT_EQ(api().entryName(nullptr, 0), nullptr);
    api().closeStorage(storage);
}

TEST_F(OleStorageTest, CompoundFileWithoutWorkbookStreamOpensNeither) {
    OleStorage *storage = open(writeCompoundFile({{"Contents", pattern(64)}}));
    // A compound file without a workbook is still a valid storage; that it is no workbook shows
    // when neither name opens.
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 0);
    EXPECT_EQ(api().openStream(storage, "NOVELL_MAIN"), 0);
    EXPECT_EQ(api().streamObject(storage), nullptr);
    EXPECT_EQ(api().closeStorage(storage), 1);
}

TEST_F(OleStorageTest, StreamNamesCompareWithoutCase) {
    OleStorage *storage = open(writeCompoundFile({{"PerfectOffice_MAIN", pattern(8)}}));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(api().openStream(storage, "PERFECTOFFICE_main"), 1);
    api().closeStorage(storage);
}

TEST_F(OleStorageTest, StorageOfTheWorkbookNameIsNoStream) {
    gsf_init();
    GsfOutput *sink = gsf_output_memory_new();
    GsfOutfile *root = gsf_outfile_msole_new(sink);
    // TRUE makes the child a storage rather than a stream. The library is used directly here
    // because the other files are built from names paired with stream bytes, which leaves no place
    // for a storage.
    GsfOutput *dir = gsf_outfile_new_child(root, "PerfectOffice_MAIN", TRUE);
    GsfOutput *inner = gsf_outfile_new_child(GSF_OUTFILE(dir), "inner", FALSE);
    gsf_output_write(inner, 4, reinterpret_cast<const guint8 *>("abcd"));
    // Closed from the inside out, since the directory can be completed only when the children are;
    // closing the root finishes the file in the sink.
    gsf_output_close(inner);
    gsf_output_close(dir);
    gsf_output_close(GSF_OUTPUT(root));
    const guint8 *data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    // Copied while the sink is alive, because the bytes belong to it and go with the last
    // reference.
    std::vector<uint8_t> bytes(data, data + gsf_output_size(sink));
    g_object_unref(inner);
    g_object_unref(dir);
    g_object_unref(root);
    g_object_unref(sink);

    OleStorage *storage = open(bytes);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 0);
    api().closeStorage(storage);
}

TEST_F(OleStorageTest, DamagedInputGivesNoStorageAndPrintsNothing) {
    std::vector<uint8_t> good = writeCompoundFile({{"PerfectOffice_MAIN", pattern(10000)}});
    // Makes sure that the cuts at 8 and 512 bytes below lie within the file.
    ASSERT_GT(good.size(), 4096u);
    std::vector<uint8_t> garbage = pattern(4096);
    std::memcpy(garbage.data(), good.data(), 8);  // the signature, then nonsense
    std::vector<uint8_t> badSectors = good;
    std::memset(badSectors.data() + 0x30, 0xFF, 4);  // first directory sector: none
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 512)},
        {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"garbage after the signature", garbage},
        {"no directory sector", badSectors},
        {"a plain workbook", {0, 0, 2, 0, 2, 0x10, 1, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Captured around the open alone and ended in each round before anything is checked, so a
        // message is put down to the case that caused it.
        testing::internal::CaptureStderr();
        OleStorage *storage = open(c.bytes);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(storage, nullptr);
        EXPECT_EQ(printed, "");
        if (storage) api().closeStorage(storage);
    }
}

// The damaged files on which the two platforms' libraries would answer
// otherwise, answered alike by checks on the header and the file's size
// (scripts/win32-check.sh compares the Windows helper's answers on the same
// files): what opens, and how much of the workbook stream reads.
TEST_F(OleStorageTest, CraftedDamagedFilesGetTheAnswerBothHelpersGive) {
    const std::vector<uint8_t> stream = hostile::styledStream();
    for (const crafted::File &c : crafted::damagedFiles(stream)) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        OleStorage *storage = open(c.bytes);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // A refused file must give no storage at all. The other two answers both open, and differ
        // in how much reads and whether the stream is reported as broken.
        if (c.answer == crafted::Answer::Refused) {
            EXPECT_EQ(storage, nullptr);
            if (storage) api().closeStorage(storage);
            continue;
        }
        ASSERT_NE(storage, nullptr);
        ASSERT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 1);
        std::vector<uint8_t> got = testsupport::readAll(api().streamObject(storage));
        if (c.answer == crafted::Answer::Whole) {
            EXPECT_EQ(got, stream);
            EXPECT_EQ(api().streamBroken(storage), 0);
        } else {
            // The stream breaks off at a length known for each file, so a helper that stops a
            // sector early or late fails, too.
            EXPECT_EQ(got.size(), c.streamBytes);
            EXPECT_EQ(api().streamBroken(storage), 1);
        }
        api().closeStorage(storage);
    }
}

// A well-formed file whose allocation table is nearly all of it (a writer
// that reserves room for growth) reads as any other.
TEST_F(OleStorageTest, AFileOfALargeAllocationTableReads) {
    const std::vector<uint8_t> stream = hostile::styledStream();
    const std::vector<uint8_t> bytes = crafted::withLargeTable(stream, 400);
    // Shows that the file has the shape this test needs: 400 table sectors of 512 bytes are 204800
    // bytes, apart from the stream.
    ASSERT_GT(bytes.size(), 400u * 512);
    OleStorage *storage = open(bytes);
    ASSERT_NE(storage, nullptr);
    ASSERT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 1);
    EXPECT_EQ(testsupport::readAll(api().streamObject(storage)), stream);
    api().closeStorage(storage);
}

TEST_F(OleStorageTest, FileStreamThatCannotOpenGivesNoStorage) {
    file.setOpenFails(true);
    EXPECT_EQ(open(writeCompoundFile({{"PerfectOffice_MAIN", pattern(8)}})), nullptr);
    EXPECT_EQ(api().openStorage(nullptr, &host.services()->pool), nullptr);
}

TEST_F(OleStorageTest, StreamObjectReadSeekTellAtTheBoundaries) {
    std::vector<uint8_t> content = pattern(5000);
    OleStorage *storage = open(writeCompoundFile({{"PerfectOffice_MAIN", content}}));
    ASSERT_NE(storage, nullptr);
    ASSERT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 1);
    ByteStream *s = api().streamObject(storage);
    ASSERT_NE(s, nullptr);
    uint8_t buffer[16];

    EXPECT_EQ(s->tell(s), 0);
    EXPECT_EQ(s->seek(s, 4990, 0), 1);
    // 5000 - 4990 leaves 10 of the 16 bytes asked for.
    EXPECT_EQ(s->read(s, buffer, 16), 10u) << "a read past the end delivers what is left";
    EXPECT_EQ(0, std::memcmp(buffer, content.data() + 4990, 10));
    EXPECT_EQ(s->tell(s), 5000);
    EXPECT_EQ(s->read(s, buffer, 16), 0u);

    // Origin 1 counts from the current position: 5000 - 8 is 4992, and from there -4993 would land
    // on -1, which is refused.
    EXPECT_EQ(s->seek(s, -8, 1), 1);
    EXPECT_EQ(s->tell(s), 4992);
    EXPECT_EQ(s->seek(s, -4993, 1), 0) << "before the start";
    EXPECT_EQ(s->seek(s, -1, 0), 0);
    EXPECT_EQ(s->tell(s), 4992) << "a failed seek leaves the position";
    EXPECT_EQ(s->seek(s, 0, 2), 0) << "only origins 0 and 1";

    EXPECT_EQ(s->seek(s, 6000, 0), 1) << "past the end is allowed";
    EXPECT_EQ(s->tell(s), 6000);
    EXPECT_EQ(s->read(s, buffer, 4), 0u);
    EXPECT_EQ(s->seek(s, INT32_MAX, 0), 1);
    // One past INT32_MAX does not fit the signed offset that tell returns, so the seek fails
    // instead of wrapping to a negative position.
    EXPECT_EQ(s->seek(s, 1, 1), 0) << "tell must stay a signed 32-bit offset";

    EXPECT_EQ(s->open(s), 1);
    EXPECT_EQ(s->tell(s), 0) << "open rewinds";
    EXPECT_EQ(s->read(s, buffer, 4), 4u);
    EXPECT_EQ(0, std::memcmp(buffer, content.data(), 4));
    EXPECT_EQ(s->close(s), 1);
    api().closeStorage(storage);
}

TEST_F(OleStorageTest, CallsInAnyOrderOnAValidStorageAreSafe) {
    std::vector<uint8_t> main = pattern(300);
    std::vector<uint8_t> novell = pattern(700);
    OleStorage *storage =
        open(writeCompoundFile({{"PerfectOffice_MAIN", main}, {"NOVELL_MAIN", novell}}));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(api().closeStream(storage, "PerfectOffice_MAIN"), 0) << "nothing open yet";
    EXPECT_EQ(api().releaseStreamObject(storage), nullptr);

    ASSERT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 1);
    ByteStream *s = api().streamObject(storage);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(api().closeStream(storage, "NOVELL_MAIN"), 0) << "another name closes nothing";
    EXPECT_EQ(testsupport::readAll(s), main);

    // A failed open keeps the open stream; a successful one replaces it.
    EXPECT_EQ(api().openStream(storage, "Missing"), 0);
    // The object stands at the end after the last read, so it is opened again to rewind before the
    // content can be compared a second time.
    EXPECT_EQ(s->open(s), 1);
    EXPECT_EQ(testsupport::readAll(s), main);
    ASSERT_EQ(api().openStream(storage, "NOVELL_MAIN"), 1);
    // The object stays the same when another stream replaces the old one, and it starts at the
    // beginning of the new content without a call to open.
    EXPECT_EQ(api().streamObject(storage), s);
    EXPECT_EQ(testsupport::readAll(s), novell);

    // Closing the stream under a stream object leaves an object that reads nothing.
    EXPECT_EQ(api().closeStream(storage, "NOVELL_MAIN"), 1);
    uint8_t byte;
    // The pointer held by the caller remains usable after the stream is closed under it: opening
    // still succeeds and reads give 0 bytes, though the storage no longer hands the object out.
    EXPECT_EQ(s->open(s), 1);
    EXPECT_EQ(s->read(s, &byte, 1), 0u);
    EXPECT_EQ(api().streamObject(storage), nullptr);
    EXPECT_EQ(api().releaseStreamObject(storage), nullptr);

    // Closing the storage with a stream and its object still held frees both.
    ASSERT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 1);
    ASSERT_NE(api().streamObject(storage), nullptr);
    // From here on the object obtained above is gone with its storage and must not be touched.
    EXPECT_EQ(api().closeStorage(storage), 1);
    EXPECT_EQ(api().closeStorage(nullptr), 0);
    EXPECT_EQ(api().openStream(nullptr, "PerfectOffice_MAIN"), 0);
    EXPECT_EQ(api().streamObject(nullptr), nullptr);
}

TEST_F(OleStorageTest, EmptyWorkbookStreamOpensAndReadsNothing) {
    OleStorage *storage = open(writeCompoundFile({{"NOVELL_MAIN", {}}}));
    ASSERT_NE(storage, nullptr);
    // An empty stream is found and gives an object, unlike a missing one, for which openStream
    // returns 0.
    ASSERT_EQ(api().openStream(storage, "NOVELL_MAIN"), 1);
    ByteStream *s = api().streamObject(storage);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(testsupport::readAll(s).empty());
    api().closeStorage(storage);
}

TEST_F(OleStorageTest, GanttSampleHoldsTheWorkbookStream) {
    SKIP_WITHOUT_SAMPLES();
    OleStorage *storage = open(testsupport::readSample("gantt.wb3"));
    ASSERT_NE(storage, nullptr);
    ASSERT_EQ(api().openStream(storage, "PerfectOffice_MAIN"), 1);
    ByteStream *s = api().streamObject(storage);
    std::vector<uint8_t> workbook = testsupport::readAll(s);
    // Covers the indexes used below: the four bytes of type and length that begin the record at
    // 6784 end at 6788.
    ASSERT_GT(workbook.size(), 6788u);
    // A beginning-of-file record with version 0x1007, and the sheet's
    // beginning-of-sheet record where the workbook places it.
    EXPECT_EQ(workbook[0], 0x00);
    EXPECT_EQ(workbook[1], 0x00);
    EXPECT_EQ(workbook[4] | workbook[5] << 8, 0x1007);
    EXPECT_EQ(workbook[6784] | workbook[6785] << 8, 0xCA);
    api().closeStorage(storage);
}

// The helper as the reader reaches it: through the host's library services.
TEST(OleLibraryLoading, OnlyTheHelperNameLoadsAndBothLookupsGiveOneEntry) {
    hostkit::HostEnvironment host;
    HostServices *s = host.services();
    void *library = nullptr;
    // Without a path the right name fails as well; the loop after it shows the reverse, that with
    // a path the wrong names fail. Neither adds to the count of loads.
    EXPECT_EQ(s->loadLibrary(s, WBR_OLE_LIBRARY_NAME, &library), 0) << "no path configured";
    host.setOleLibraryPath(testsupport::cfstorePath());
    for (const char *name : {"cfstore.so", "libcfstore.so", "other.dll", "cfstore.dll.bak", ""})
        EXPECT_EQ(s->loadLibrary(s, name, &library), 0) << name;
    EXPECT_EQ(host.libraryLoads(), 0);

    ASSERT_EQ(s->loadLibrary(s, "CFStore.DLL", &library), 1);
    void *byName = s->getEntryPoint(s, library, WBR_OLE_ENTRY_NAME);
    // A small number in place of the name pointer asks for an entry by its ordinal, as on Windows.
    // 26 must give the same function as the name, and its neighbour 25 nothing.
    void *byOrdinal = s->getEntryPoint(s, library, reinterpret_cast<const char *>(uintptr_t{26}));
    EXPECT_NE(byName, nullptr);
    EXPECT_EQ(byName, byOrdinal);
    EXPECT_EQ(s->getEntryPoint(s, library, reinterpret_cast<const char *>(uintptr_t{25})), nullptr);
    EXPECT_EQ(s->getEntryPoint(s, library, "openStorage"), nullptr) << "one export only";

    void *second = nullptr;
    // Loading the library again counts as a second load with a handle of its own, and each handle
    // needs its own free before the live count returns to 0.
    ASSERT_EQ(s->loadLibrary(s, "cfstore.dll", &second), 1);
    EXPECT_EQ(host.libraryLoads(), 2);
    EXPECT_EQ(host.liveLibraries(), 2);
    s->freeLibrary(s, second);
    s->freeLibrary(s, library);
    EXPECT_EQ(host.libraryFrees(), 2);
    EXPECT_EQ(host.liveLibraries(), 0);
}

TEST(OleLibraryLoading, AMissingLibraryFileFailsTheLoad) {
    hostkit::HostEnvironment host;
    // The name is accepted and a path is set, but no file is there, so the failure comes from the
    // loading itself and is not counted as a load.
    host.setOleLibraryPath(testsupport::sourceDir() + "/no-such-library.so");
    void *library = nullptr;
    EXPECT_EQ(host.services()->loadLibrary(host.services(), "cfstore.dll", &library), 0);
    EXPECT_EQ(host.libraryLoads(), 0);
}

}  // namespace

namespace {

// Flipped bytes anywhere in a small compound file: every open either gives a
// storage whose streams read within their bounds, or none; nothing is printed.
TEST_F(OleStorageTest, MutatedCompoundFilesNeverCrashOrPrint) {
    std::vector<uint8_t> good = writeCompoundFile(
        {{"PerfectOffice_MAIN", pattern(5000)}, {"NOVELL_MAIN", pattern(90)}, {"x", pattern(7)}});
    // A fixed seed and a generator written out here give the same damaged files on every run and
    // platform, so a failing round can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, and the % below would use
        // just those, so they are shifted away.
        return seed >> 8;
    };
    testing::internal::CaptureStderr();
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        // One to four bytes are overwritten. Two times out of three the place is in the first 1024
        // bytes, otherwise anywhere in the file.
        for (int flips = 1 + next() % 4; flips > 0; --flips) {
            // Mostly the header and directory, where the structure lives.
            std::size_t at = next() % 3 ? next() % 1024 : next() % bytes.size();
            bytes[at] = static_cast<uint8_t>(next());
        }
        OleStorage *storage = open(bytes);
        // Both outcomes are accepted; what counts is that the process survives and the reading
        // stays in bounds.
        if (!storage) continue;
        for (const char *name : {"PerfectOffice_MAIN", "NOVELL_MAIN"}) {
            if (!api().openStream(storage, name)) continue;
            ByteStream *s = api().streamObject(storage);
            std::vector<uint8_t> content = testsupport::readAll(s);
            // A stream cannot hold more than the file around it. A chain running in a circle, or a
            // false size in the directory, would exceed this if the helper followed it.
            EXPECT_LE(content.size(), bytes.size());
            api().releaseStreamObject(storage);
            api().closeStream(storage, name);
        }
        api().closeStorage(storage);
    }
    // The capture spans all rounds, so one message from any of the 3000 files fails the test here.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
