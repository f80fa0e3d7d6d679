// A stand-in for the compound-file helper library, living in the test
// program: a host table whose library functions hand out an OleStorageApi
// over named in-memory streams, logging every call in order, with ways to
// make each step fail.
#ifndef TESTS_SUPPORT_STRUCTURE_FAKE_OLE_H
#define TESTS_SUPPORT_STRUCTURE_FAKE_OLE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/host_environment.h"
#include "hostkit/memory_stream.h"
#include "wbr_ole.h"

namespace structuretest {

struct FakeOle {
    // The table shares env's pool and case functions; only one FakeOle may be
    // in use at a time (the entry point cannot tell them apart).
    explicit FakeOle(hostkit::HostEnvironment &env);
    ~FakeOle();
    FakeOle(const FakeOle &) = delete;
    FakeOle &operator=(const FakeOle &) = delete;

    HostServices *services() { return &table; }
    int liveLibraries() const { return loads - frees; }
    // The calls so far, joined by spaces.
    std::string log() const;

    // What the storage holds.
    std::map<std::string, std::vector<uint8_t>> streams;

    // Failure switches.
    bool loadFails = false;
    bool noEntryPoint = false;
    int nullSlot = -1;  // this table slot stays null
    bool storageFails = false;
    bool noStreamObject = false;

    HostServices table{};
    std::vector<std::string> calls;
    int loads = 0;
    int frees = 0;
    std::unique_ptr<hostkit::MemoryStream> openStream;  // the stream object's data
    ByteStream *fileStream = nullptr;
    int32_t (*memoryClose)(ByteStream *) = nullptr;
};

}  // namespace structuretest

#endif
