// The compound-file helper as a test drives it: loaded through the reference
// host's services under the name the reader uses, its table filled, freed
// again at the end.
#ifndef TESTS_SUPPORT_PLATFORM_OLE_H
#define TESTS_SUPPORT_PLATFORM_OLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "hostkit/host_environment.h"
#include "wbr_ole.h"

namespace testsupport {

class OleLibrary {
public:
    // Points host at the built helper and loads it as "cfstore.dll"; the entry
    // is looked up by name.
    explicit OleLibrary(hostkit::HostEnvironment &host);
    ~OleLibrary();
    OleLibrary(const OleLibrary &) = delete;
    OleLibrary &operator=(const OleLibrary &) = delete;

    bool loaded() const { return api_.openStorage != nullptr; }
    const OleStorageApi &api() const { return api_; }

private:
    hostkit::HostEnvironment &host_;
    void *library_ = nullptr;
    OleStorageApi api_{};
};

// The bytes the stream object delivers from its current position to the end,
// read in pieces of `piece` bytes.
std::vector<uint8_t> readAll(ByteStream *stream, uint32_t piece = 4096);

}  // namespace testsupport

#endif
