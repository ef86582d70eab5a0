#pragma once
// Linked into the Mac form's test programs ahead of the C library: the system's malloc and
// realloc, except that requests of a size at or above a threshold fail (null, ENOMEM), as
// they do when memory runs out.
#include <cstddef>

extern "C" {
void failmalloc_from(size_t size);  // 0: nothing fails
int failmalloc_refused();           // requests refused since the threshold was last set
}

struct FailingMalloc {
    explicit FailingMalloc(size_t from) { failmalloc_from(from); }
    ~FailingMalloc() { failmalloc_from(0); }
};
