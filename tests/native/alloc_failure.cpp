#include "alloc_failure.h"

#include <dlfcn.h>

#include <cerrno>

size_t fail_aligned_allocations_from = 0;

extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
    typedef int (*real_t)(void**, size_t, size_t);
    static real_t real = (real_t)dlsym(RTLD_NEXT, "posix_memalign");
    if (fail_aligned_allocations_from && size >= fail_aligned_allocations_from) return ENOMEM;
    return real(out, alignment, size);
}
