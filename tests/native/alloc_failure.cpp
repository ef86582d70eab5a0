/*
 * Each interposed function finds the next definition of its name with dlsym on its first call,
 * then either fails in that function's own way or forwards the arguments. One global threshold
 * decides for all three.
 */
#include "alloc_failure.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdarg>

size_t fail_aligned_allocations_from = 0;

extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
    typedef int (*real_t)(void**, size_t, size_t);
    static real_t real = (real_t)dlsym(RTLD_NEXT, "posix_memalign");
    // The error code is the return value here, and out is left unwritten.
    if (fail_aligned_allocations_from && size >= fail_aligned_allocations_from) return ENOMEM;
    return real(out, alignment, size);
}

extern "C" void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    typedef void* (*real_t)(void*, size_t, int, int, int, off_t);
    static real_t real = (real_t)dlsym(RTLD_NEXT, "mmap");
    // File mappings pass whatever their length.
    if (fail_aligned_allocations_from && (flags & MAP_ANONYMOUS) && length >= fail_aligned_allocations_from) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return real(addr, length, prot, flags, fd, offset);
}

extern "C" void* mremap(void* old, size_t old_size, size_t new_size, int flags, ...) {
    typedef void* (*real_t)(void*, size_t, size_t, int, ...);
    static real_t real = (real_t)dlsym(RTLD_NEXT, "mremap");
    void* to = nullptr;
    // The fifth argument is passed only with MREMAP_FIXED; reading it without that flag would be
    // undefined.
    if (flags & MREMAP_FIXED) {
        va_list args;
        va_start(args, flags);
        to = va_arg(args, void*);
        va_end(args);
    }
    if (fail_aligned_allocations_from && new_size >= fail_aligned_allocations_from) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return (flags & MREMAP_FIXED) ? real(old, old_size, new_size, flags, to) : real(old, old_size, new_size, flags);
}
