// What kind of file a workbook file is, told from its first record (the
// version word of its beginning-of-file record) or, for a compound file,
// from its streams: a Windows workbook this reader reads (.wb1, .wb2, .wb3),
// a later version's (.qpw), or a spreadsheet of the DOS era (Quattro Pro
// .wq1, .wq2; Lotus 1-2-3 .wks, .wk1, .wk3), whose records are framed alike
// but which this reader does not read.
#ifndef HOSTKIT_FILE_FORMAT_H
#define HOSTKIT_FILE_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "hostkit/host_environment.h"
#include "wbr_host.h"

namespace hostkit {

enum class FileFormat {
    Unknown,           // none of those below: empty, text, another program's file
    RecordStream,      // a Windows workbook record stream (.wb1, .wb2)
    CompoundWorkbook,  // a compound file with a workbook stream (.wb3)
    LaterFormat,       // a compound file whose workbook stream has a later version's name
    CompoundFile,      // another compound file, or one that cannot be looked into
    DosQuattro,        // Quattro Pro for DOS (.wq1, .wq2)
    Lotus,             // Lotus 1-2-3 (.wks, .wk1, .wk3)
};

struct FormatIdentity {
    FileFormat format = FileFormat::Unknown;
    bool hasVersionWord = false;
    uint16_t versionWord = 0;    // of the beginning-of-file record, when it has one
    std::string streamName;      // a compound file's workbook stream (or later one)
    const char *extension = "";  // the usual extension of the kind and version, or ""

    // The Windows workbooks that this reader reads.
    bool readable() const {
        return format == FileFormat::RecordStream || format == FileFormat::CompoundWorkbook;
    }
};

// The kind a record stream's first bytes tell (the file's own, or a compound
// file's workbook stream): RecordStream, DosQuattro, Lotus or Unknown. Six
// bytes hold the beginning-of-file record's header and version word.
FormatIdentity identifyRecordStart(const uint8_t *bytes, std::size_t count);

// The kind of the file a stream reads (closed; it is opened, read and
// closed again); compound files are looked into through the host's
// compound-file helper.
FormatIdentity identifyFormat(HostEnvironment &host, ByteStream *file);

// The same for the file at path, which is opened only when it is a regular
// file (a FIFO is never waited on); Unknown with the reason in *error (when
// given) when it cannot be read.
FormatIdentity identifyFileFormat(HostEnvironment &host, const std::string &path,
                                  std::string *error);

// One of the two workbook stream names this reader reads, in any case.
bool isWorkbookStreamName(const std::string &name);
// A compound-file stream named as later versions name their workbook
// streams ("..._MAIN", in any case, but neither of the two this reader reads).
bool isLaterWorkbookStreamName(const std::string &name);

// What a file this reader does not read is, for a message: "a DOS-era
// Quattro Pro workbook (.wq1, version word 0x5120)". Empty for the others.
std::string unsupportedFormatDescription(const FormatIdentity &identity);

}  // namespace hostkit

#endif
