#include "hostkit/fork_guard.h"

#include <pthread.h>

#include <atomic>

namespace hostkit {

namespace {

constexpr int kMostLocks = 4;
// Constant-initialised, so that a lock given during static initialisation
// finds them ready.
std::mutex *heldLocks[kMostLocks] = {};
std::atomic<int> heldCount{0};

// Taken in the order given, freed in the other; the handlers go with this
// library when it is unloaded.
void beforeFork() {
    for (int i = 0; i < heldCount.load(); ++i) heldLocks[i]->lock();
}

void afterFork() {
    for (int i = heldCount.load() - 1; i >= 0; --i) heldLocks[i]->unlock();
}

}  // namespace

void holdAcrossFork(std::mutex &lock) {
    static const bool registered = pthread_atfork(&beforeFork, &afterFork, &afterFork) == 0;
    static std::mutex adding;
    std::lock_guard<std::mutex> guard(adding);
    int count = heldCount.load();
    if (!registered || count == kMostLocks) return;
    heldLocks[count] = &lock;
    heldCount.store(count + 1);
}

}  // namespace hostkit
