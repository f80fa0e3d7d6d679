/*
 * Joins the in-process table export and the core's cell-value reader into one ReaderModule.
 */
#include "hostkit/reader_core.h"

namespace hostkit {

std::unique_ptr<ReaderModule> linkedReaderCore() {
    return ReaderModule::linked(&wbrGetSheetReaderInterface, &wbr::readCellValue);
}

}  // namespace hostkit
