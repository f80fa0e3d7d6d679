// The workbook's version and print settings, handed to the host in the
// sheet-info element, and the page header and footer texts.
#ifndef WBR_RECORDS_PAGE_SETUP_H
#define WBR_RECORDS_PAGE_SETUP_H

#include <cstdint>

namespace wbr {

// Values at open.
constexpr uint16_t kOpenFileVersion = 0x1002;
constexpr uint32_t kOpenPageValues[5] = {576, 576, 480, 480, 0};

struct PageSetup {
    uint16_t fileVersion;      // from the beginning-of-file record
    uint32_t inPrintSettings;  // 1 between the print-settings bracket records
    uint32_t printFlag1;       // 1 when the last print-flag-1 record in a bracket held 0
    uint32_t printFlag2;       // the same for print-flag-2 records
    // Page layout values handed to the host in the sheet-info element, in
    // the file's unit; no record changes them.
    uint32_t pageValues[5];
    char *headerText;  // owned; null until a header record in a bracket
    char *footerText;  // owned
};

// Sets the values a page setup has at open, over a zero-filled one.
inline void setOpenValues(PageSetup &page) {
    page.fileVersion = kOpenFileVersion;
    for (int i = 0; i < 5; ++i) page.pageValues[i] = kOpenPageValues[i];
}

}  // namespace wbr

#endif
