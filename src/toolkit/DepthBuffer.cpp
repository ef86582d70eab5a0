#include "toolkit/DepthBuffer.h"

#include <algorithm>
#include <vector>

#include "core/objconvert.h"
#include "raster/Rasterizer.h"
#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/exception.h"

// Depth buffers created and not yet destroyed: Java hands them back as bare addresses.
static std::vector<const DepthBuffer_c*> live_depthbuffers;

DepthBuffer_c::DepthBuffer_c() : width(0), height(0), data(nullptr) { live_depthbuffers.push_back(this); }

DepthBuffer_c::~DepthBuffer_c() {
    if (data) _aligned_free(data);
    auto it = std::find(live_depthbuffers.begin(), live_depthbuffers.end(), this);
    if (it != live_depthbuffers.end()) live_depthbuffers.erase(it);
}

void DepthBuffer_c::Allocate(u32 w, u32 h) {
    u64 count = (u64)w * h;  // product in 64 bits: w*h can exceed 2^32
    if (count > (u64)MaxElements) throw new IllegalArgumentException("depth buffer too large");
    if (data) {
        _aligned_free(data);
        data = nullptr;
    }
    width = w;
    height = h;
    // The span loop reads and writes whole aligned groups of four: the array ends on one.
    size_t bytes = ((size_t)count * sizeof(float) + 63) & ~(size_t)63;
    data = static_cast<float*>(_aligned_malloc(bytes, 64));
}

bool DepthBuffer_c::is_live(const DepthBuffer_c* p) {
    return p && std::find(live_depthbuffers.begin(), live_depthbuffers.end(), p) != live_depthbuffers.end();
}

DepthBuffer_c* DepthBuffer_c::from_address(jlong address) {
    DepthBuffer_c* p = objconvert::from_jlong<DepthBuffer_c>(address);
    if (!p) throw new NullPointerException();
    if (!is_live(p)) throw new IllegalArgumentException("not a depth buffer");
    return p;
}

void DepthBuffer_c::leave_render_target(toolkit& tk) {
    if (tk.m_pOffscreenDepth != this) return;
    tk.m_pOffscreenDepth = nullptr;
    if (tk.m_pDepthBuffer == data) tk.m_pDepthBuffer = nullptr;
    if (Rasterizer_n::m_pDepthBuffer == data) Rasterizer_n::m_pDepthBuffer = nullptr;
}
