// The build without libxlsxwriter (the Windows cross build, which has no
// package of it): XLSX is refused with a message.
#include "conversion/xlsx_writer.h"

namespace wbrconv {

bool canWriteXlsx() { return false; }

bool writeXlsx(hostkit::Workbook &, const std::vector<std::size_t> &, Output &, FallbackList &,
               WriteResult &result) {
    result.message = kNoXlsxMessage;
    return false;
}

}  // namespace wbrconv
