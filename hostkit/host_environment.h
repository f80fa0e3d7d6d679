// The reference host's services table: the reader's memory comes from a
// CountingPool with a limit, libraries load through the platform's loader
// (hostkit/shared_library.h), case conversion is Windows-1252
// (hostkit/text_case.h). No service throws: the reader that calls them is
// built without exceptions.
#ifndef HOSTKIT_HOST_ENVIRONMENT_H
#define HOSTKIT_HOST_ENVIRONMENT_H

#include <cstddef>
#include <string>

#include "hostkit/counting_pool.h"
#include "wbr_host.h"

namespace hostkit {

// The pool's limit unless the host sets another: 64 MiB of live blocks. The
// real workbooks at hand peak near 90 KiB and a workbook of 256 sheets near
// 220 KiB; the largest tables the reader makes (65,536 entries each) take
// 512 KiB. A hostile file that asks for more (a row-height range repeated
// makes a node per row each time) meets refusals instead of taking the
// machine's memory.
constexpr std::size_t kDefaultPoolByteLimit = std::size_t{64} << 20;

class HostEnvironment {
public:
    HostEnvironment();
    HostEnvironment(const HostEnvironment &) = delete;
    HostEnvironment &operator=(const HostEnvironment &) = delete;
    // Tells the helper to forget every file it keeps something of, when it
    // was ever loaded.
    ~HostEnvironment();

    HostServices *services() { return &services_; }
    CountingPool &pool() { return pool_; }

    // The file that the name "cfstore.dll" stands for. It is the only library
    // this host loads; with no path set every load fails.
    void setOleLibraryPath(std::string path) { oleLibraryPath_ = std::move(path); }
    const std::string &oleLibraryPath() const { return oleLibraryPath_; }

    int libraryLoads() const { return libraryLoads_; }
    int libraryFrees() const { return libraryFrees_; }
    int liveLibraries() const { return libraryLoads_ - libraryFrees_; }
    int caseConversions() const { return caseConversions_; }
    // Calls made on the helper library's stream objects while this host had
    // it loaded; 0 while it never was, or when it does not count them.
    uint64_t compoundStreamCalls() const { return calls_.total(); }
    // The bytes those calls delivered, counted alike.
    uint64_t compoundStreamBytes() const { return bytes_.total(); }

    // Keeps the helper loaded with a load of the host's own (not counted
    // among libraryLoads) while a workbook is read, so that what it keeps of
    // the workbook's compound file between the reader's opens of its sheets
    // lives on where a library's last free unloads it. Each hold ends with
    // forgetCompoundFile.
    void holdCompoundHelper();
    // Tells the helper to forget what it keeps of the file behind `file`
    // (of every file for null) and ends one hold, if any.
    void forgetCompoundFile(ByteStream *file);
    // Why the last load of the helper failed; empty after a successful one.
    const std::string &lastLoadError() const { return lastLoadError_; }

    static HostEnvironment &of(HostServices *services);

private:
    static int32_t loadLibrary(HostServices *host, const char *fileName, void **outHandle);
    static void *getEntryPoint(HostServices *host, void *library, const char *nameOrOrdinal);
    static int32_t freeLibrary(HostServices *host, void *library);
    static void *poolAlloc(HostPool *pool, uint32_t size);
    static void poolFree(HostPool *pool, void *block);
    static void *poolRealloc(HostPool *pool, void *block, uint32_t size);
    static void *poolCalloc(HostPool *pool, uint32_t count, uint32_t size);
    static const char *lowerCase(HostServices *host, const char *text);
    static const char *upperCase(HostServices *host, const char *text);
    int32_t load(const char *fileName, void **outHandle);
    const char *convertCase(const char *text, bool upper);

    // One of the helper's counts, asked only while the reader has the library
    // loaded: a platform may unmap it at its last free (and start its count
    // again at the next load).
    struct HelperCount {
        uint64_t (*now)() = nullptr;  // while the helper is loaded
        uint64_t atLoad = 0;          // its count when it was loaded
        uint64_t before = 0;          // counted during earlier loads
        void loaded(uint64_t (*count)()) {
            now = count;
            atLoad = now ? now() : 0;
        }
        void freed() {
            if (now) before += now() - atLoad;
            now = nullptr;
        }
        uint64_t total() const { return now ? before + (now() - atLoad) : before; }
    };

    static constexpr std::size_t kCaseBufferBytes = 8192;

    HostServices services_{};
    CountingPool pool_;
    std::string oleLibraryPath_;
    std::string caseBuffer_;
    std::string lastLoadError_;
    HelperCount calls_;
    HelperCount bytes_;
    void *heldLibrary_ = nullptr;  // the host's own load of the helper
    int holds_ = 0;
    int libraryLoads_ = 0;
    int libraryFrees_ = 0;
    int caseConversions_ = 0;
};

// Windows-1252 case mapping of one byte.
unsigned char lowerCase1252(unsigned char c);
unsigned char upperCase1252(unsigned char c);

}  // namespace hostkit

#endif
