#pragma once
// The test binary interposes posix_memalign, and anonymous mmap and mremap (large pools map
// their buffers), so that tests can make large allocations fail, as they do when memory runs
// out.
#include <cstddef>

extern size_t fail_aligned_allocations_from;  // sizes at or above this fail; 0 = never

struct FailAlignedAllocations {
    explicit FailAlignedAllocations(size_t from) { fail_aligned_allocations_from = from; }
    ~FailAlignedAllocations() { fail_aligned_allocations_from = 0; }
};
