#pragma once
#include "util/exception.h"
#include "util/memorymanager/memorymanager.h"

// Alignment that each element type asks its pool for (the pool raises it to at least 8).
template <class T> struct sharedarray_alignment { static const u32 value = alignof(T) > 16 ? 16 : alignof(T); };

// A typed array in a pool block held through a handle. Copies share the block. The element
// pointer must be taken from the handle again after anything that may allocate in the pool.
template <class T>
class sharedarray {
public:
    sharedarray() : pool(nullptr) {}
    sharedarray(memorymanager* p, u32 n) : pool(p) {
        u64 bytes = (u64)n * sizeof(T);
        if (bytes > (u64)INT32_MAX) throw new IllegalArgumentException("array too large");
        handle = p->allocate((u32)bytes, sharedarray_alignment<T>::value);
    }

    T* elements() const { return reinterpret_cast<T*>(handle.address); }
    // Absent: the handle holds no block.
    bool isnull() const { return !handle.block; }
    s32 count() const { return handle.block ? handle.block->length / (s32)sizeof(T) : 0; }
    T& operator[](s32 i) const { return elements()[i]; }

    // Checked access: empty array -> NullPointerException, index past the end -> AIOOBE.
    T& at(s32 i) const {
        if (!handle.address) throw new NullPointerException();
        s32 n = count();
        if (i >= n || i < 0) throw new ArrayIndexOutOfBoundsException(i, n);
        return elements()[i];
    }

    allocatedmemory_autopointer handle;
    memorymanager* pool;
};
