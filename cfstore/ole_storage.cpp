// Placeholder until the compound-file reader lands.
#include <cstring>

#include "wbr_ole.h"

extern "C" __attribute__((visibility("default"))) void GetOLEInterface(OleStorageApi *table) {
    std::memset(table, 0, sizeof *table);
}
