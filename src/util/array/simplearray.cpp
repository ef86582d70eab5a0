#include "util/array/simplearray.h"

#if defined(VANTREL_MAC)
#include <cstdlib>

// The system allocator's blocks are 16-byte aligned, the most that any record read by SSE
// needs; the larger alignments asked for (64, 128) are not had. A failure returns null.
void* _aligned_malloc(size_t size, size_t) { return std::malloc(size); }

// null on failure, the block unchanged.
void* _aligned_realloc(void* block, size_t size, size_t) { return std::realloc(block, size); }

void _aligned_free(void* block) { std::free(block); }

#elif !defined(_WIN32)
// Windows: the runtime supplies the aligned allocation functions.
#include <malloc.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

static size_t effective_alignment(size_t alignment) {
    size_t a = 8;
    while (a < alignment) a <<= 1;
    return a;
}

void* _aligned_malloc(size_t size, size_t alignment) {
    void* block = nullptr;
    int err = posix_memalign(&block, effective_alignment(alignment), size ? size : 1);
    if (err != 0) throw new RuntimeException(std::strerror(err));
    return block;
}

void* _aligned_realloc(void* block, size_t size, size_t alignment) {
    void* moved = nullptr;
    if (posix_memalign(&moved, effective_alignment(alignment), size ? size : 1) != 0) return nullptr;
    if (block) {
        size_t old = malloc_usable_size(block);
        std::memcpy(moved, block, old < size ? old : size);
        std::free(block);
    }
    return moved;
}

void _aligned_free(void* block) { std::free(block); }

#endif
