/*
 * Tells what kind of spreadsheet a file is from its first few bytes and, for a compound file, from
 * its stream names. The path-based entry checks and opens the file, then hands its stream to
 * identifyFormat, which either judges the bytes as a bare record stream or looks inside the
 * compound file. Both routes read the version word through identifyRecordStart. An identity left
 * at its defaults means that nothing was recognised.
 */
#include "hostkit/file_format.h"

#include <cstdio>
#include <cstring>

#include "hostkit/compound_stream.h"
#include "hostkit/file_stream.h"
#include "hostkit/system_file.h"
#include "records/record_types.h"

namespace hostkit {

namespace {

// The version words of the beginning-of-file records of the DOS-era
// spreadsheets, as their published file formats give them.
struct DosVersion {
    // Compared with a value assembled low byte first, so 0x5120 stands in the file as the bytes 20
    // 51.
    uint16_t word;
    FileFormat format;
    const char *extension;
};
// Words are matched exactly, not by range: 0x1000 is a Lotus file, while its neighbour 0x1001 is
// kWb1Version.
constexpr DosVersion kDosVersions[] = {
    {0x5120, FileFormat::DosQuattro, ".wq1"}, {0x5121, FileFormat::DosQuattro, ".wq2"},
    {0x0404, FileFormat::Lotus, ".wk1"},      {0x0405, FileFormat::Lotus, ".wk1"},
    {0x0406, FileFormat::Lotus, ".wk1"},      {0x1000, FileFormat::Lotus, ".wk3"},
};

constexpr uint16_t kWb1Version = 0x1001;
constexpr uint16_t kWb2Version = 0x1002;

// Both arguments must hold at least `length` bytes, as no terminator is looked for. The casts keep
// bytes above 0x7F from reaching lowerCase1252 as negative values.
bool equalIgnoringCase(const char *a, const char *b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (lowerCase1252(static_cast<unsigned char>(a[i])) !=
            lowerCase1252(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

FormatIdentity identifyRecordStart(const uint8_t *bytes, std::size_t count) {
    FormatIdentity identity;
    if (count < wbr::kRecordHeaderSize) return identity;
    const uint32_t type = bytes[0] | (bytes[1] << 8);
    const uint32_t length = bytes[2] | (bytes[3] << 8);
    if (type != wbr::record::kBeginningOfFile) return identity;
    identity.format = FileFormat::RecordStream;
    // A record too short for a version word, or one cut off before it, still counts as a record
    // stream, but hasVersionWord stays unset.
    if (length < 2 || count < wbr::kRecordHeaderSize + 2) return identity;
    identity.hasVersionWord = true;
    identity.versionWord = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
    if (identity.versionWord == kWb1Version) identity.extension = ".wb1";
    if (identity.versionWord == kWb2Version) identity.extension = ".wb2";
    // A DOS-era word replaces the RecordStream format set above. An unlisted word such as 0x1003
    // keeps that format and is reported without an extension.
    for (const DosVersion &dos : kDosVersions) {
        if (dos.word != identity.versionWord) continue;
        identity.format = dos.format;
        identity.extension = dos.extension;
    }
    return identity;
}

bool isWorkbookStreamName(const std::string &name) {
    // Comparing the lengths first rules out mere prefixes and keeps the comparison inside both
    // strings.
    for (const char *known : wbr::kWorkbookStreamNames)
        if (name.size() == std::strlen(known) && equalIgnoringCase(name.data(), known, name.size()))
            return true;
    return false;
}

bool isLaterWorkbookStreamName(const std::string &name) {
    constexpr char kSuffix[] = "_MAIN";
    constexpr std::size_t kLength = sizeof kSuffix - 1;
    // The length test must come first, or the subtraction would wrap for names under five
    // characters. The known names end in "_MAIN" as well, so they are excluded last.
    return name.size() >= kLength &&
           equalIgnoringCase(name.data() + name.size() - kLength, kSuffix, kLength) &&
           !isWorkbookStreamName(name);
}

FormatIdentity identifyFormat(HostEnvironment &host, ByteStream *file) {
    uint8_t head[wbr::kRecordHeaderSize + 2] = {};
    uint32_t got = 0;
    if (file->open(file)) {
        got = file->read(file, head, sizeof head);
        // Closed before CompoundStream is built on it, because the helper reopens the file itself.
        file->close(file);
    }
    if (got < sizeof wbr::kCompoundFileSignature ||
        std::memcmp(head, wbr::kCompoundFileSignature, sizeof wbr::kCompoundFileSignature) != 0)
        return identifyRecordStart(head, got);

    FormatIdentity identity;
    identity.format = FileFormat::CompoundFile;
    const CompoundStream compound(host, file);
    if (compound.status() == CompoundStream::Status::Open) {
        ByteStream *stream = compound.stream();
        uint8_t start[sizeof head] = {};
        uint32_t read = stream->read(stream, start, sizeof start);
        FormatIdentity inner = identifyRecordStart(start, read);
        identity.format = FileFormat::CompoundWorkbook;
        // Only the version word is taken from the inner record. The format and ".wb3" follow from
        // the stream's name having opened, even if its first record is not recognised.
        identity.hasVersionWord = inner.hasVersionWord;
        identity.versionWord = inner.versionWord;
        identity.streamName = compound.streamName();
        identity.extension = ".wb3";
        return identity;
    }
    for (int32_t i = 0;; ++i) {
        const char *name = compound.entryName(i);
        if (!name) break;
        if (isLaterWorkbookStreamName(name)) {
            identity.format = FileFormat::LaterFormat;
            identity.streamName = name;
            identity.extension = ".qpw";
            break;
        }
    }
    return identity;
}

FormatIdentity identifyFileFormat(HostEnvironment &host, const std::string &path,
                                  std::string *error) {
    std::string reason;
    FileKind kind = fileKindAt(path, nullptr, &reason);
    if (kind == FileKind::Directory) reason = "it is a directory";
    if (kind == FileKind::Other) reason = "not a regular file";
    std::unique_ptr<FileStream> file;
    if (kind == FileKind::Regular) file = FileStream::open(path, &reason);
    // Reached with no file either when the path is not a regular file or when opening failed;
    // `reason` holds the matching explanation in both cases.
    if (!file) {
        if (error) *error = "cannot open the file: " + reason;
        return {};
    }
    FormatIdentity identity = identifyFormat(host, file->stream());
    // Asked only after identifyFormat, which does the reading. The identity is returned even then,
    // so a caller has to look at `error` as well.
    if (file->readFailed() && error) *error = "cannot read the file: " + file->readError();
    return identity;
}

std::string unsupportedFormatDescription(const FormatIdentity &identity) {
    const char *what = identity.format == FileFormat::DosQuattro ? "a DOS-era Quattro Pro workbook"
                       : identity.format == FileFormat::Lotus    ? "a Lotus 1-2-3 worksheet"
                                                                 : nullptr;
    if (!what) return std::string();
    // "0x" with four hex digits and the terminator takes seven bytes. Version word 0x5120 ends up
    // as "a DOS-era Quattro Pro workbook (.wq1, version word 0x5120)".
    char version[8];
    std::snprintf(version, sizeof version, "0x%04X", identity.versionWord);
    return std::string(what) + " (" + identity.extension + ", version word " + version + ")";
}

}  // namespace hostkit
