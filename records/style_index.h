// Lookups in the workbook's style lists through their index (StyleIndex):
// each gives the first node from its list's head with the id, as a walk from
// the head would, and (re)builds the list's table when the head has changed.
#ifndef WBR_RECORDS_STYLE_INDEX_H
#define WBR_RECORDS_STYLE_INDEX_H

#include <cstdint>

#include "records/style_lists.h"
#include "wbr_host.h"

namespace wbr {

// The attribute table for ids above 8192 is a pool block from `host`.
const AttributeNode *findAttribute(StyleLists &styles, HostServices *host, uint16_t id);
const NamedStyleNode *findNamedStyle(StyleLists &styles, uint8_t id);
const FormatNode *findFormat(StyleLists &styles, uint8_t code);
const FontNode *findFont(StyleLists &styles, uint8_t id);
// Gives the index's pool block back and empties the index; the close of the
// sheet calls it.
void releaseStyleIndex(StyleLists &styles, HostServices *host);

}  // namespace wbr

#endif
