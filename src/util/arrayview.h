#pragma once
// A read-only view of an array handed over from Java (or built like one): its elements and
// length, null data meaning the array is absent. The engine checks lengths through it; the
// glue makes one of each Java array it passes on.
#include "util/exception.h"
#include "util/types.h"

// Bad input from Java: an absent array raises NullPointerException, one with fewer than n
// elements ArrayIndexOutOfBoundsException with its length (the first index read beyond
// it). n in 64 bits: a count times a stride can pass 2^31.
inline void require_length(bool present, s32 length, s64 n) {
    if (!present) throw new NullPointerException();
    if (length < n) throw new ArrayIndexOutOfBoundsException(length, length);
}

template <class T>
struct arrayview {
    const T* data = nullptr;
    s32 length = 0;
    bool present() const { return data != nullptr; }
    const T& operator[](s32 i) const { return data[i]; }
    void require(s64 n) const { require_length(present(), length, n); }
};

// The view of a contiguous container (data(), size()); an empty one is absent.
template <class C>
arrayview<typename C::value_type> view_of(const C& c) {
    if (c.empty()) return {};
    return {c.data(), (s32)c.size()};
}
