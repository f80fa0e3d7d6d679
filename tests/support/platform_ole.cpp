/*
 * Loads the helper through the host's services, lets its entry fill the function table, and frees
 * it on destruction, so the host must outlive the object.
 */
#include "support/platform_ole.h"

#include "support/paths.h"

namespace testsupport {

OleLibrary::OleLibrary(hostkit::HostEnvironment &host) : host_(host) {
    host.setOleLibraryPath(cfstorePath());
    HostServices *services = host.services();
    if (!services->loadLibrary(services, WBR_OLE_LIBRARY_NAME, &library_)) return;
    void *entry = services->getEntryPoint(services, library_, WBR_OLE_ENTRY_NAME);
    if (entry) reinterpret_cast<OleGetInterfaceFn>(entry)(&api_);
}

OleLibrary::~OleLibrary() {
    if (library_) host_.services()->freeLibrary(host_.services(), library_);
}

std::vector<uint8_t> readAll(ByteStream *stream, uint32_t piece) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(piece);
    for (;;) {
        uint32_t got = stream->read(stream, buffer.data(), piece);
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        // A short read ends the loop, so piece must be above 0. With 4096, a stream of 8192 bytes
        // takes a third read that returns 0.
        if (got < piece) return out;
    }
}

}  // namespace testsupport
