// Preloaded into the JVM of the allocation-failure tests: aligned allocations of
// VANTREL_FAIL_ALIGNED_FROM bytes or more fail as they do when memory runs out, and so do
// the library's anonymous mappings of that size (its large pools); the JVM's own mappings
// are left alone.
#include <dlfcn.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {
size_t fail_from() {
    static size_t limit = [] {
        const char* v = std::getenv("VANTREL_FAIL_ALIGNED_FROM");
        return v ? (size_t)std::strtoull(v, nullptr, 10) : (size_t)0;
    }();
    return limit;
}

bool from_the_library(void* caller) {
    Dl_info info;
    return dladdr(caller, &info) && info.dli_fname && std::strstr(info.dli_fname, "libvantrel");
}
}  // namespace

extern "C" void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    typedef void* (*real_t)(void*, size_t, int, int, int, off_t);
    static real_t real = (real_t)dlsym(RTLD_NEXT, "mmap");
    if (fail_from() && (flags & MAP_ANONYMOUS) && length >= fail_from() &&
        from_the_library(__builtin_return_address(0))) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return real(addr, length, prot, flags, fd, offset);
}

extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
    typedef int (*real_t)(void**, size_t, size_t);
    static real_t real = (real_t)dlsym(RTLD_NEXT, "posix_memalign");
    static size_t limit = [] {
        const char* v = std::getenv("VANTREL_FAIL_ALIGNED_FROM");
        return v ? (size_t)std::strtoull(v, nullptr, 10) : (size_t)0;
    }();
    if (limit && size >= limit) return ENOMEM;
    return real(out, alignment, size);
}
