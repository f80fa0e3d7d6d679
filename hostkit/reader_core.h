// The reader core linked into the program: the same table that the plugin
// exports (wbrGetSheetReaderInterface, called in-process) together with the
// core's cell values (wbr::readCellValue), which only this face gives. The
// conversion library, the C API and Python read through it unless a plugin
// is named by path.
#ifndef HOSTKIT_READER_CORE_H
#define HOSTKIT_READER_CORE_H

#include <memory>

#include "hostkit/reader_module.h"

namespace hostkit {

std::unique_ptr<ReaderModule> linkedReaderCore();

}  // namespace hostkit

#endif
