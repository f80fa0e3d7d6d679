// What kind of file a workbook file is: Windows workbooks by their version
// words and streams, the DOS-era spreadsheets by theirs.
#include "hostkit/file_format.h"

#include <gtest/gtest.h>

#include "hostkit/compound_writer.h"
#include "hostkit/memory_stream.h"
#include "hostkit/record_builder.h"
#include "support/paths.h"

namespace {

using hostkit::FileFormat;
using hostkit::RecordBuilder;

// Builds the shortest complete stream, a begin record carrying the version word and an end record.
// Its first six bytes are the record type, the body length and the word, two bytes each.
std::vector<uint8_t> begun(uint16_t version) {
    return RecordBuilder().beginFile(version).endFile().bytes();
}

TEST(FileFormat, TheFirstRecordTellsTheKindAndVersion) {
    // Neighbouring words can belong to different kinds: 0x1000 is Lotus while 0x1001 is a record
    // stream. A first record of type 0 is enough for RecordStream even when its word is absent or
    // cut short, but then no version is reported. A first record of type 1, or input too short for
    // a record header, is Unknown.
    const struct Case {
        std::vector<uint8_t> bytes;
        FileFormat format;
        int version;  // -1: none
        const char *extension;
    } cases[] = {
        {begun(0x1001), FileFormat::RecordStream, 0x1001, ".wb1"},
        {begun(0x1002), FileFormat::RecordStream, 0x1002, ".wb2"},
        {begun(0x1007), FileFormat::RecordStream, 0x1007, ""},
        {begun(0x5120), FileFormat::DosQuattro, 0x5120, ".wq1"},
        {begun(0x5121), FileFormat::DosQuattro, 0x5121, ".wq2"},
        {begun(0x0404), FileFormat::Lotus, 0x0404, ".wk1"},
        {begun(0x0405), FileFormat::Lotus, 0x0405, ".wk1"},
        {begun(0x0406), FileFormat::Lotus, 0x0406, ".wk1"},
        {begun(0x1000), FileFormat::Lotus, 0x1000, ".wk3"},
        {RecordBuilder().record(0x00).endFile().bytes(), FileFormat::RecordStream, -1, ""},
        {{0x00, 0x00, 0x02, 0x00, 0x20}, FileFormat::RecordStream, -1, ""},  // cut in the word
        {RecordBuilder().record(0x01).bytes(), FileFormat::Unknown, -1, ""},
        {{'t', 'e', 'x', 't', '!', '\n'}, FileFormat::Unknown, -1, ""},
        {{0x00, 0x00}, FileFormat::Unknown, -1, ""},
        {{}, FileFormat::Unknown, -1, ""},
    };
    hostkit::HostEnvironment host;
    for (const Case &c : cases) {
        // The rows have no names, so the bytes themselves label a failure.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        hostkit::FormatIdentity identity =
            hostkit::identifyRecordStart(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(identity.format, c.format);
        EXPECT_EQ(identity.hasVersionWord, c.version >= 0);
        if (c.version >= 0) {
            EXPECT_EQ(identity.versionWord, c.version);
        }
        EXPECT_STREQ(identity.extension, c.extension);
        // The whole-file look gives the same for a record stream.
        hostkit::MemoryStream file(c.bytes);
        EXPECT_EQ(hostkit::identifyFormat(host, file.stream()).format, c.format);
        // The look must leave the stream closed for every row, the unrecognised and empty ones
        // included, so that the caller can open it afresh.
        EXPECT_FALSE(file.isOpen());
    }
    // Six bytes reach just past the version word. The temporary vector lives until the end of the
    // full expression, so the pointer into it is good for the nested call.
    EXPECT_EQ(hostkit::unsupportedFormatDescription(
                  hostkit::identifyRecordStart(begun(0x5120).data(), 6)),
              "a DOS-era Quattro Pro workbook (.wq1, version word 0x5120)");
    EXPECT_EQ(hostkit::unsupportedFormatDescription(
                  hostkit::identifyRecordStart(begun(0x0406).data(), 6)),
              "a Lotus 1-2-3 worksheet (.wk1, version word 0x0406)");
    // A record stream of this version is not an unsupported format, so its description is empty.
    EXPECT_EQ(hostkit::unsupportedFormatDescription(
                  hostkit::identifyRecordStart(begun(0x1002).data(), 6)),
              "");
}

TEST(FileFormat, CompoundFilesAreToldByTheirStreams) {
    hostkit::HostEnvironment host;
    // Set before the first compound file is looked at. The liveLibraries() check in the loop makes
    // sure that no library stays loaded after a look.
    host.setOleLibraryPath(testsupport::cfstorePath());
    std::vector<uint8_t> damaged = hostkit::writeCompoundFile({{"NOVELL_MAIN", begun(0x1007)}});
    // Keeps the 512-byte header with its signature and 88 bytes more. The file is still told as a
    // compound file, but no stream in it can be named.
    damaged.resize(600);
    // The stream's name decides, not its content. "Contents" holds a valid begin record with
    // 0x1002 and still gives only CompoundFile, and the word 0x1008 inside NativeContent_MAIN is
    // not reported as a version.
    const struct Case {
        std::vector<uint8_t> bytes;
        FileFormat format;
        int version;
        const char *stream;
        const char *extension;
    } cases[] = {
        {hostkit::writeCompoundFile({{"PerfectOffice_MAIN", begun(0x1007)}}),
         FileFormat::CompoundWorkbook, 0x1007, "PerfectOffice_MAIN", ".wb3"},
        {hostkit::writeCompoundFile({{"NOVELL_MAIN", begun(0x1006)}}), FileFormat::CompoundWorkbook,
         0x1006, "NOVELL_MAIN", ".wb3"},
        {hostkit::writeCompoundFile({{"NativeContent_MAIN", begun(0x1008)}}),
         FileFormat::LaterFormat, -1, "NativeContent_MAIN", ".qpw"},
        {hostkit::writeCompoundFile({{"Contents", begun(0x1002)}}), FileFormat::CompoundFile, -1,
         "", ""},
        {damaged, FileFormat::CompoundFile, -1, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stream);
        hostkit::MemoryStream file(c.bytes);
        hostkit::FormatIdentity identity = hostkit::identifyFormat(host, file.stream());
        EXPECT_EQ(identity.format, c.format);
        EXPECT_EQ(identity.hasVersionWord, c.version >= 0);
        if (c.version >= 0) {
            EXPECT_EQ(identity.versionWord, c.version);
        }
        EXPECT_EQ(identity.streamName, c.stream);
        EXPECT_STREQ(identity.extension, c.extension);
        // Of these kinds only CompoundWorkbook can be read; LaterFormat is recognised by name and
        // extension but not readable.
        EXPECT_EQ(identity.readable(), c.format == FileFormat::CompoundWorkbook);
        EXPECT_EQ(host.liveLibraries(), 0);
    }
    EXPECT_FALSE(hostkit::isLaterWorkbookStreamName("novell_main"));
    // Differs from the name in the table above only by case, which the comparison ignores.
    EXPECT_TRUE(hostkit::isLaterWorkbookStreamName("NativeContent_main"));
    EXPECT_TRUE(hostkit::isWorkbookStreamName("perfectoffice_MAIN"));
}

TEST(FileFormat, AFileIsLookedAtOnlyWhenItIsARegularFile) {
    hostkit::HostEnvironment host;
    std::string error;
    // A regular file that is no workbook: Unknown with an empty error. The error text is what
    // separates a file that was looked at from one that could not be opened.
    hostkit::FormatIdentity identity =
        hostkit::identifyFileFormat(host, testsupport::modulePath(), &error);
    EXPECT_EQ(identity.format, FileFormat::Unknown);
    EXPECT_EQ(error, "");
    // A device, a directory and a missing path, each of which must fail with the same opening
    // words.
    for (const char *path : {"/dev/null", "/", "/no/such/file"}) {
        SCOPED_TRACE(path);
        error.clear();
        EXPECT_EQ(hostkit::identifyFileFormat(host, path, &error).format, FileFormat::Unknown);
        // rfind with position 0 matches only at the start, so this tests a prefix and leaves the
        // system's reason after it free.
        EXPECT_EQ(error.rfind("cannot open the file: ", 0), 0u) << error;
    }
}

TEST(FileFormat, TheRealWorkbooksAreWhatTheirSourcesSay) {
    SKIP_WITHOUT_SAMPLES();
    hostkit::HostEnvironment host;
    // Needed for gantt.wb3, the one sample here that is a compound file.
    host.setOleLibraryPath(testsupport::cfstorePath());
    const struct {
        const char *name;
        FileFormat format;
        uint16_t version;
    } samples[] = {
        {"testQuattro.wb1", FileFormat::RecordStream, 0x1001},
        {"testQuattro.wb2", FileFormat::RecordStream, 0x1002},
        {"crlfq9.wb2", FileFormat::RecordStream, 0x1002},
        {"gantt.wb3", FileFormat::CompoundWorkbook, 0x1007},
    };
    for (const auto &sample : samples) {
        SCOPED_TRACE(sample.name);
        std::string error;
        hostkit::FormatIdentity identity = hostkit::identifyFileFormat(
            host, testsupport::samplesDir() + "/" + sample.name, &error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(identity.format, sample.format);
        EXPECT_EQ(identity.versionWord, sample.version);
        EXPECT_TRUE(identity.readable());
    }
}

}  // namespace
