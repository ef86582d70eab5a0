// Preloaded into the JVM of the allocation-failure tests: aligned allocations of
// VANTREL_FAIL_ALIGNED_FROM bytes or more fail as they do when memory runs out.
#include <dlfcn.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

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
