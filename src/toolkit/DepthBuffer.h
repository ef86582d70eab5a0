#pragma once
// A float depth array outside the pools: the depth half of an offscreen render target and
// the source or target of depth copies. Rows of width values, 64-byte aligned.
#include <jni.h>

#include "util/types.h"

class toolkit;

namespace peer {
template <class T> struct binding;
}

class DepthBuffer_c {
public:
    DepthBuffer_c();
    // A depth buffer that is any toolkit's render target stops being part of it.
    ~DepthBuffer_c();

    // Replaces the array by an uncleared one of width x height floats; a size past
    // MaxElements raises IllegalArgumentException and leaves the buffer as it was.
    void Allocate(u32 width, u32 height);

    static bool is_live(const DepthBuffer_c* p);

    // Bytes of the array must fit in s32.
    static const s64 MaxElements = 0x1FFFFFF0;

    u32 width;
    u32 height;
    float* data;  // null when no array is held

private:
    // The only way from an address that Java hands back to the object is peer::at.
    friend struct peer::binding<DepthBuffer_c>;
    // The live depth buffer at a native address from Java: 0 raises NullPointerException,
    // an address that names none raises IllegalArgumentException.
    static DepthBuffer_c* from_address(jlong address);
    DepthBuffer_c(const DepthBuffer_c&) = delete;
    DepthBuffer_c& operator=(const DepthBuffer_c&) = delete;
};
