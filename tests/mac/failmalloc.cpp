/*
 * Replaces malloc and realloc with versions that test each size against one shared atomic
 * threshold, then either refuse the request or pass it on to the C library's internal entry
 * points.
 */
#include "failmalloc.h"

#include <atomic>
#include <cerrno>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {
std::atomic<size_t> threshold{0};
std::atomic<int> refused{0};

bool refuse(size_t size) {
    size_t from = threshold.load(std::memory_order_relaxed);
    if (from == 0 || size < from) return false;
    ++refused;
    errno = ENOMEM;
    return true;
}
}  // namespace

extern "C" {

void failmalloc_from(size_t size) {
    // Cleared before the threshold changes, so refusals under the new one stay counted.
    refused = 0;
    threshold = size;
}

int failmalloc_refused() { return refused; }

void* malloc(size_t size) { return refuse(size) ? nullptr : __libc_malloc(size); }

void* realloc(void* block, size_t size) { return refuse(size) ? nullptr : __libc_realloc(block, size); }

}  // extern "C"
