/*
 * The constructor works through library, function table, storage and stream in that order and
 * returns at the first step that fails, with status_ telling which. The members record how far it
 * got, so the one destructor serves every early return by undoing just what was reached, in
 * reverse order.
 */
#include "hostkit/compound_stream.h"

#include "records/record_types.h"

namespace hostkit {

CompoundStream::CompoundStream(HostEnvironment &host, ByteStream *file)
    : services_(host.services()) {
    if (!services_->loadLibrary(services_, WBR_OLE_LIBRARY_NAME, &library_) || !library_) {
        // Cleared so that the destructor frees no library; status_ keeps its initial NoHelper.
        library_ = nullptr;
        loadError_ = host.lastLoadError();
        return;
    }
    auto entry = reinterpret_cast<OleGetInterfaceFn>(
        services_->getEntryPoint(services_, library_, WBR_OLE_ENTRY_NAME));
    if (entry) entry(&api_);
    if (!api_.openStorage || !api_.openStream || !api_.closeStream || !api_.closeStorage ||
        !api_.streamObject || !api_.releaseStreamObject) {
        status_ = Status::NoUsableEntry;
        return;
    }
    storage_ = api_.openStorage(file, &services_->pool);
    if (!storage_) {
        status_ = Status::Damaged;
        return;
    }
    for (const char *name : wbr::kWorkbookStreamNames) {
        if (!api_.openStream(storage_, name)) continue;
        streamName_ = name;
        stream_ = api_.streamObject(storage_);
        break;
    }
    status_ = stream_ ? Status::Open : Status::NoWorkbookStream;
}

CompoundStream::~CompoundStream() {
    if (stream_) api_.releaseStreamObject(storage_);
    // Tests the name, not stream_: a stream that opened but gave no object still has to be closed.
    if (!streamName_.empty()) api_.closeStream(storage_, streamName_.c_str());
    if (storage_) api_.closeStorage(storage_);
    if (library_) services_->freeLibrary(services_, library_);
}

}  // namespace hostkit
