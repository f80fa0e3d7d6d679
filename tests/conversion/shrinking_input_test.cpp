// A workbook file that shrinks after its sheets were listed: no writer
// commits what the rest of it gives as if it were whole, whether its records
// are the file's own or a compound file's workbook stream.
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/atomic_output.h"
#include "conversion/workbook_access.h"
#include "conversion/workbook_writers.h"
#include "hostkit/compound_writer.h"
#include "hostkit/file_stream.h"
#include "hostkit/record_builder.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace wbrconv {
namespace {

namespace fs = std::filesystem;

// Larger than the file stream's buffer four times over, so that a sheet's
// reads go to the file again after the listing.
std::vector<uint8_t> largeWorkbook() {
    hostkit::RecordBuilder b;
    b.beginFile(0x1002).beginSheet(0).sheetName("Large").extent(19, 4999);
    for (uint16_t row = 0; row < 5000; ++row)
        for (uint8_t column = 0; column < 20; ++column) b.integer(column, row, row);
    b.endSheet().endFile();
    return b.bytes();
}

using Writer = bool (*)(hostkit::Workbook &, Output &, WriteResult &);

bool csv(hostkit::Workbook &workbook, Output &output, WriteResult &result) {
    return writeCsvSheet(workbook, 0, CsvForm(), output, result);
}
bool json(hostkit::Workbook &workbook, Output &output, WriteResult &result) {
    return writeJsonLines(workbook, {0}, false, output, result);
}
bool html(hostkit::Workbook &workbook, Output &output, WriteResult &result) {
    return writeHtmlPage(workbook, {0}, "title", output, result);
}
bool markdown(hostkit::Workbook &workbook, Output &output, WriteResult &result) {
    return writeMarkdown(workbook, {0}, true, output, result);
}

TEST(ShrinkingInput, NoWriterCommitsACutSheet) {
    WorkbookAccess access;
    std::string error;
    ASSERT_TRUE(access.load(testsupport::modulePath(), testsupport::cfstorePath(), error)) << error;
    std::vector<uint8_t> stream = largeWorkbook();
    ASSERT_GT(stream.size(), 4 * hostkit::FileStream::kBufferSize);
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
    } books[] = {
        {"book.wb2", stream},
        {"book.wb3", hostkit::writeCompoundFile({{"PerfectOffice_MAIN", stream}})},
    };
    const struct {
        const char *name;
        Writer write;
    } writers[] = {{"csv", csv}, {"json", json}, {"html", html}, {"md", markdown}};
    for (const auto &book : books) {
        for (const auto &writer : writers) {
            SCOPED_TRACE(std::string(book.name) + " " + writer.name);
            clitest::TempDir dir;
            std::string path = dir.file(book.name, book.bytes);
            std::string message;
            auto workbook = access.open(path, message);
            ASSERT_NE(workbook, nullptr) << message;
            fs::resize_file(path, book.bytes.size() / 2);
            Output output;
            WriteResult result;
            ASSERT_TRUE(output.open(dir.join("out"), message)) << message;
            EXPECT_FALSE(writer.write(*workbook, output, result));
            output.discard();
            EXPECT_TRUE(result.readFailed);
            EXPECT_EQ(result.error, hostkit::WorkbookError::CannotOpen);
            EXPECT_NE(result.message.find("the file shrank while it was read"), std::string::npos)
                << result.message;
            EXPECT_FALSE(fs::exists(dir.join("out"))) << "nothing committed";
        }
    }
}

}  // namespace
}  // namespace wbrconv
