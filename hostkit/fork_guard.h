// Locks that a fork must not copy while another thread holds them: the
// child of a fork has only the forking thread, so a lock held elsewhere
// at that moment would stay locked in the child for ever, and what it
// guards half changed. fork() waits for each lock given here and holds it
// while the process is copied. POSIX only, as the C API and the Python
// extension that use it: Windows has no fork.
#ifndef HOSTKIT_FORK_GUARD_H
#define HOSTKIT_FORK_GUARD_H

#include <mutex>

namespace hostkit {

// From now on fork() takes `lock` before copying the process and frees it
// in parent and child after. The lock must live as long as the library that
// holds this code is loaded; the thread that forks must not hold it. At most
// four locks a library; later ones are ignored.
void holdAcrossFork(std::mutex &lock);

}  // namespace hostkit

#endif
