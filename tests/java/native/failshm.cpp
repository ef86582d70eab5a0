// Preloaded by the MIT-SHM fallback tests: System V shared memory fails as it does when the
// system has no room for a segment (VANTREL_FAIL_SHM=shmget, for the JVM that makes the
// canvas) or when a process may not attach one (VANTREL_FAIL_SHM=shmat, for an X server that
// then cannot attach the canvas's segments). No privilege is needed for either.
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
bool failing(const char* call) {
    const char* v = std::getenv("VANTREL_FAIL_SHM");
    return v && std::strcmp(v, call) == 0;
}
}  // namespace

extern "C" int shmget(key_t key, size_t size, int flags) {
    typedef int (*real_t)(key_t, size_t, int);
    static real_t real = (real_t)dlsym(RTLD_NEXT, "shmget");
    if (failing("shmget")) {
        errno = ENOSPC;
        return -1;
    }
    return real(key, size, flags);
}

extern "C" void* shmat(int id, const void* address, int flags) {
    typedef void* (*real_t)(int, const void*, int);
    static real_t real = (real_t)dlsym(RTLD_NEXT, "shmat");
    if (failing("shmat")) {
        errno = EACCES;
        return reinterpret_cast<void*>(-1);
    }
    return real(id, address, flags);
}
