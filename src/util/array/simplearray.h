#pragma once
#include <cstddef>
#include <new>

#include "util/exception.h"
#include "util/types.h"

#if defined(_WIN32)
// Aligned heap allocation from the Windows runtime: a failure returns null.
#include <malloc.h>
#else
// Aligned heap allocation. On Linux the alignment is raised to at least 8 and a failure
// throws RuntimeException with the system's text. On the Mac the blocks are the system
// allocator's, 16-byte aligned whatever alignment is asked for, and a failure returns null.
// Callers test for null, as Windows and the Mac return it.
void* _aligned_malloc(size_t size, size_t alignment);
void* _aligned_realloc(void* block, size_t size, size_t alignment);
void _aligned_free(void* block);
#endif

template <class T> struct simplearray_empty { static T value() { return T(); } };

// A plain array on the aligned heap, outside any pool, for data that must not move.
template <class T>
class simplearray {
public:
    explicit simplearray(u32 n) : count((s32)n), data(nullptr) {
        if ((s32)n < 0) throw new IllegalArgumentException("negative count");
        size_t alignment = alignof(T) < 4 ? 4 : alignof(T);
        data = (T*)_aligned_malloc((size_t)n * sizeof(T), alignment);
        if (!data) throw new OutOfMemory("native(SIA)");
        for (s32 i = 0; i < count; ++i) new (&data[i]) T(simplearray_empty<T>::value());
    }
    ~simplearray() {
        if (!data) return;
        for (s32 i = 0; i < count; ++i) data[i].~T();
        _aligned_free(data);
        data = nullptr;
    }
    T& operator[](s32 i) { return data[i]; }
    const T& operator[](s32 i) const { return data[i]; }
    // Exchanges the contents: how a table made in full replaces an empty one.
    void swap(simplearray& other) {
        s32 n = count;
        T* d = data;
        count = other.count;
        data = other.data;
        other.count = n;
        other.data = d;
    }

    s32 count;
    T* data;

private:
    simplearray(const simplearray&) = delete;
    simplearray& operator=(const simplearray&) = delete;
};
