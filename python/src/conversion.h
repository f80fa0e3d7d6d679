// One workbook file converted the way wbr converts it, with wbr's own
// writers, so that the batch writes the same bytes: csv (one file per sheet in
// a folder, named as `wbr csv --all` names them), json (JSON Lines) or html.
#ifndef WBR_PYTHON_CONVERSION_H
#define WBR_PYTHON_CONVERSION_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "book.h"

namespace wbrpy {

struct Conversion {
    bool ok = false;
    std::size_t sheets = 0;
    std::size_t cells = 0;             // cell elements read
    std::vector<std::string> written;  // the files made, in order
    Failure failure;                   // when not ok
};

// The formats convertWorkbook knows.
bool knownFormat(const std::string &format);

// Converts input into target, a folder for csv and a file for the others.
// Outputs appear whole or not at all; a failed sheet fails the workbook.
Conversion convertWorkbook(const std::shared_ptr<Library> &library, const std::string &input,
                           const std::string &format, const std::string &target);

}  // namespace wbrpy

#endif
