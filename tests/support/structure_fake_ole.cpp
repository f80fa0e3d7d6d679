/*
 * Stands in for the helper library and records the calls made to it, so a test can compare their
 * order through log(). The constructor replaces the three library calls in a services table; the
 * fake entry point then fills the storage table with the functions here. Host calls and stream
 * closes find their FakeOle through hostSlot0[1], storage calls through the storage pointer
 * itself, and the rest through current.
 */
#include "support/structure_fake_ole.h"

#include <cstring>

namespace structuretest {

namespace {

// openStorage and fillTable get no pointer that leads to a FakeOle, so they use the one
// constructed last. It must be alive when they run.
FakeOle *current = nullptr;
// Only its address matters: it serves as the library handle, and freeLibrary logs "free:foreign"
// for a different one.
int libraryToken = 0;

FakeOle &fakeOf(HostServices *host) { return *static_cast<FakeOle *>(host->hostSlot0[1]); }
FakeOle &fakeOf(OleStorage *storage) { return *reinterpret_cast<FakeOle *>(storage); }

int32_t loadLibrary(HostServices *host, const char *fileName, void **outHandle) {
    FakeOle &fake = fakeOf(host);
    fake.calls.push_back(std::string("load:") + fileName);
    // A failed load is logged but not counted in loads, so loads and frees can be compared.
    if (fake.loadFails) return 0;
    ++fake.loads;
    *outHandle = &libraryToken;
    return 1;
}

void fillTable(OleStorageApi *table);

void *getEntryPoint(HostServices *host, void *, const char *nameOrOrdinal) {
    FakeOle &fake = fakeOf(host);
    uintptr_t value = reinterpret_cast<uintptr_t>(nameOrOrdinal);
    // Following the Windows convention, a value below 0x10000 is an ordinal and must not be read
    // as a string: 2 is logged as "entry:#2".
    fake.calls.push_back(value < 0x10000 ? "entry:#" + std::to_string(value)
                                         : std::string("entry:") + nameOrOrdinal);
    if (fake.noEntryPoint) return nullptr;
    return reinterpret_cast<void *>(&fillTable);
}

int32_t freeLibrary(HostServices *host, void *library) {
    FakeOle &fake = fakeOf(host);
    fake.calls.push_back(library == &libraryToken ? "free" : "free:foreign");
    ++fake.frees;
    return 1;
}

OleStorage *openStorage(ByteStream *file, HostPool *) {
    FakeOle &fake = *current;
    fake.calls.push_back("openStorage");
    if (fake.storageFails) return nullptr;
    // As the real helper: it reopens the file and keeps it until closeStorage.
    file->open(file);
    fake.fileStream = file;
    return reinterpret_cast<OleStorage *>(&fake);
}

int32_t openStream(OleStorage *storage, const char *name) {
    FakeOle &fake = fakeOf(storage);
    fake.calls.push_back(std::string("openStream:") + name);
    auto found = fake.streams.find(name);
    if (found == fake.streams.end()) return 0;
    fake.openStream = std::make_unique<hostkit::MemoryStream>(found->second);
    return 1;
}

int32_t streamClose(ByteStream *stream) {
    FakeOle &fake = *static_cast<FakeOle *>(stream->hostSlot0[1]);
    fake.calls.push_back("close");
    return fake.memoryClose(stream);
}

ByteStream *streamObject(OleStorage *storage) {
    FakeOle &fake = fakeOf(storage);
    fake.calls.push_back("streamObject");
    if (fake.noStreamObject || !fake.openStream) return nullptr;
    ByteStream *stream = fake.openStream->stream();
    stream->open(stream);
    stream->hostSlot0[1] = &fake;
    // On a second request for the same stream, close is already streamClose; saving that would
    // make streamClose call itself without end.
    if (stream->close != &streamClose) fake.memoryClose = stream->close;
    stream->close = &streamClose;
    return stream;
}

ByteStream *releaseStreamObject(OleStorage *storage) {
    fakeOf(storage).calls.push_back("release");
    return nullptr;
}

int32_t closeStream(OleStorage *storage, const char *name) {
    fakeOf(storage).calls.push_back(std::string("closeStream:") + name);
    return 1;
}

int32_t closeStorage(OleStorage *storage) {
    FakeOle &fake = fakeOf(storage);
    fake.calls.push_back("closeStorage");
    if (fake.fileStream) fake.fileStream->close(fake.fileStream);
    fake.fileStream = nullptr;
    return 1;
}

void fillTable(OleStorageApi *table) {
    FakeOle &fake = *current;
    fake.calls.push_back("fill");
    void **slots = reinterpret_cast<void **>(table);
    // Gives all 15 slots a non-null value first, so that the only null one is the slot a test
    // picks. The six real functions then overwrite theirs, and nullSlot is applied last or they
    // would undo it.
    for (int i = 0; i < 15; ++i) slots[i] = reinterpret_cast<void *>(&fillTable);
    table->openStorage = &openStorage;
    table->openStream = &openStream;
    table->closeStorage = &closeStorage;
    table->closeStream = &closeStream;
    table->streamObject = &streamObject;
    table->releaseStreamObject = &releaseStreamObject;
    if (fake.nullSlot >= 0 && fake.nullSlot < 15) slots[fake.nullSlot] = nullptr;
}

}  // namespace

FakeOle::FakeOle(hostkit::HostEnvironment &env) : table(*env.services()) {
    table.hostSlot0[1] = this;
    table.loadLibrary = &loadLibrary;
    table.getEntryPoint = &getEntryPoint;
    table.freeLibrary = &freeLibrary;
    current = this;
}

FakeOle::~FakeOle() {
    // Leaves current alone when a newer FakeOle has already taken it over.
    if (current == this) current = nullptr;
}

std::string FakeOle::log() const {
    std::string out;
    for (const std::string &call : calls) out += (out.empty() ? "" : " ") + call;
    return out;
}

}  // namespace structuretest
