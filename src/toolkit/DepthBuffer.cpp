#include "toolkit/DepthBuffer.h"

#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/exception.h"
#include "util/liveregistry.h"

typedef LiveRegistry_c<DepthBuffer_c> live_depthbuffers;

DepthBuffer_c::DepthBuffer_c() : width(0), height(0), data(nullptr) { live_depthbuffers::Add(this); }

// No toolkit and no rasterizer may keep drawing into the array once it is freed.
DepthBuffer_c::~DepthBuffer_c() {
    live_depthbuffers::Remove(this);
    toolkit::forget_target(this);
    toolkit::forget_buffers(nullptr, data);
    if (data) _aligned_free(data);
}

void DepthBuffer_c::Allocate(u32 w, u32 h) {
    u64 count = (u64)w * h;  // product in 64 bits: w*h can exceed 2^32
    if (count > (u64)MaxElements) throw new IllegalArgumentException("depth buffer too large");
    if (data) {
        toolkit::forget_buffers(nullptr, data);
        _aligned_free(data);
        data = nullptr;
    }
    width = w;
    height = h;
    // The span loop reads and writes whole aligned groups of four: the array ends on one.
    size_t bytes = ((size_t)count * sizeof(float) + 63) & ~(size_t)63;
    data = static_cast<float*>(_aligned_malloc(bytes, 64));
    if (!data && bytes) {
        // Where the allocator returns null (Windows): an empty buffer, never a size without data.
        width = height = 0;
        throw new OutOfMemory("native(SIA)");
    }
}

bool DepthBuffer_c::is_live(const DepthBuffer_c* p) { return live_depthbuffers::Contains(p); }

DepthBuffer_c* DepthBuffer_c::from_address(jlong address) {
    return live_depthbuffers::FromAddress(address, "not a depth buffer");
}
