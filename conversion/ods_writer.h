// ODS (OpenDocument 1.3) written as zip and XML directly: the mimetype
// entry first and stored, content.xml streamed a sheet at a time (each
// sheet read whole, then written row after row), styles.xml with the cell
// and data styles and the page header and footer, meta.xml with the cell
// count, settings.xml (LoadReadonly with readOnly), and the manifest. No
// external references. Every cell carries its stored value (office:value,
// office:date-value, office:time-value) and its shown text as its text:p.
#ifndef WBR_CONVERSION_ODS_WRITER_H
#define WBR_CONVERSION_ODS_WRITER_H

#include <vector>

#include "conversion/fallbacks.h"
#include "conversion/workbook_writers.h"

namespace wbrconv {

struct OdsOptions {
    bool readOnly = false;  // the package asks to be opened read-only
};

bool writeOds(hostkit::Workbook &workbook, const std::vector<std::size_t> &indices,
              const OdsOptions &options, Output &output, FallbackList &fallbacks,
              WriteResult &result);

}  // namespace wbrconv

#endif
