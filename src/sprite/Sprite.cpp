#include "sprite/Sprite.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/exception.h"
#include "util/liveregistry.h"

typedef LiveRegistry_c<Sprite_c> live_sprites;

Sprite_c::Sprite_c()
    : m_OffsetX(0), m_OffsetY(0), m_PadRight(0), m_PadBottom(0), m_Width(0), m_Height(0), m_Stride(0),
      m_pPixels(nullptr) {
    live_sprites::Add(this);
}

Sprite_c::Sprite_c(u32* pixels, s32 width, s32 height, s32 stride)
    : m_OffsetX(0), m_OffsetY(0), m_PadRight(0), m_PadBottom(0), m_Width(width), m_Height(height),
      m_Stride(stride), m_pPixels(pixels) {}

// No toolkit and no rasterizer may keep drawing into the pixels once they are freed.
Sprite_c::~Sprite_c() {
    live_sprites::Remove(this);
    toolkit::forget_target(this);
    toolkit::forget_buffers(m_pPixels, nullptr);
    _aligned_free(m_pPixels);
    m_pPixels = nullptr;
}

bool Sprite_c::is_live(const Sprite_c* p) { return live_sprites::Contains(p); }

Sprite_c* Sprite_c::from_address(s64 address) { return live_sprites::FromAddress(address, "not a sprite"); }

void Sprite_c::Allocate(unsigned width, unsigned height) {
    // Product in 64 bits: width x height can exceed 2^32.
    u64 pixels = (u64)width * height;
    if (width > INT32_MAX || height > INT32_MAX || pixels > (u64)MaxPixels)
        throw new IllegalArgumentException("sprite too large");
    toolkit::forget_buffers(m_pPixels, nullptr);
    _aligned_free(m_pPixels);
    m_pPixels = nullptr;
    // Whole 16-byte blocks: as a render target the triangle spans read and write back the
    // aligned block that holds the last pixel.
    size_t bytes = ((size_t)pixels * 4 + 15) & ~(size_t)15;
    m_pPixels = static_cast<u32*>(_aligned_malloc(bytes, 16));
    if (!m_pPixels && bytes) {
        // Where the allocator returns null (Windows): an empty sprite, never a size without pixels.
        m_Width = m_Height = m_Stride = 0;
        throw new OutOfMemory("native(SIA)");
    }
    m_Width = (s32)width;
    m_Height = (s32)height;
    m_Stride = (s32)width;
}

void Sprite_c::CopyRect(int x, int y, unsigned w, unsigned h, const u32* src, unsigned srcStride,
                        bool alphaFromNonZero) {
    if (w == 0 || h == 0) return;
    u32* dst = m_pPixels + (ptrdiff_t)y * m_Stride + x;
    for (unsigned r = 0; r < h; ++r, dst += m_Stride, src += srcStride) {
        if (!alphaFromNonZero) {
            std::memmove(dst, src, (size_t)w * 4);
            continue;
        }
        for (unsigned c = 0; c < w; ++c) dst[c] = src[c] ? src[c] | 0xFF000000u : 0u;
    }
}

void Sprite_c::Copy(const u32* src, unsigned srcStride, bool alphaFromNonZero) {
    CopyRect(0, 0, (unsigned)m_Width, (unsigned)m_Height, src, srcStride, alphaFromNonZero);
}

namespace {

inline u32 alpha_of(u32 s, unsigned channel) {
    if (channel == 3) return s ? 0xFF000000u : 0u;
    return (s << (8 * channel + 8)) & 0xFF000000u;
}

// Four pixels at once: the shift count sits in a register, channel 3 is a zero test.
inline __m128i alpha_of(__m128i s, unsigned channel) {
    const __m128i top = _mm_set1_epi32((int)0xFF000000u);
    if (channel == 3) return _mm_andnot_si128(_mm_cmpeq_epi32(s, _mm_setzero_si128()), top);
    return _mm_and_si128(_mm_sll_epi32(s, _mm_cvtsi32_si128((int)(8 * channel + 8))), top);
}

}  // namespace

void Sprite_c::CopyRectAlpha(int x, int y, unsigned w, unsigned h, const u32* src, unsigned srcStride,
                             unsigned channel) {
    if (channel > 3 || w == 0 || h == 0) return;
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    u32* dst = m_pPixels + (ptrdiff_t)y * m_Stride + x;
    for (unsigned r = 0; r < h; ++r, dst += m_Stride, src += srcStride) {
        unsigned c = 0;
        // Groups need an aligned destination row and rows more than one group apart. The
        // distance is taken between unsigned addresses: a signed difference overflows when
        // the rows lie on either side of the middle of a 32-bit address space.
        const uintptr_t to = (uintptr_t)dst, from = (uintptr_t)src;
        if (w > 4 && (to & 15) == 0 && (to > from ? to - from : from - to) > 16) {
            for (; c + 4 <= w; c += 4) {
                __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c));
                __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(dst + c));
                _mm_store_si128(reinterpret_cast<__m128i*>(dst + c),
                                _mm_or_si128(_mm_and_si128(d, colour), alpha_of(s, channel)));
            }
        }
        for (; c < w; ++c) dst[c] = (dst[c] & 0x00FFFFFFu) | alpha_of(src[c], channel);
    }
}

void Sprite_c::CopyAlpha(const u32* src, unsigned srcStride, unsigned channel) {
    CopyRectAlpha(0, 0, (unsigned)m_Width, (unsigned)m_Height, src, srcStride, channel);
}

void Sprite_c::CopyFrom8Bit(const unsigned char* indices, const u32* palette, const unsigned char* alpha,
                            unsigned stride) {
    for (s32 r = 0; r < m_Height; ++r) {
        const unsigned char* in = indices + (size_t)r * stride;
        u32* out = m_pPixels + (ptrdiff_t)r * m_Stride;
        if (alpha) {
            const unsigned char* a = alpha + (size_t)r * stride;
            for (s32 c = 0; c < m_Width; ++c) out[c] = (palette[in[c]] & 0x00FFFFFFu) | ((u32)a[c] << 24);
        } else {
            for (s32 c = 0; c < m_Width; ++c) out[c] = in[c] ? palette[in[c]] | 0xFF000000u : 0u;
        }
    }
}

Sprite_c::Target_s Sprite_c::Target_s::of(const toolkit& tk) {
    Target_s t;
    t.pColour = tk.m_pColourBuffer;
    t.pDepth = tk.m_pDepthBuffer;
    t.Pitch = tk.m_Width;
    t.ClipLeft = tk.m_ClipLeft > 0 ? tk.m_ClipLeft : 0;
    t.ClipTop = tk.m_ClipTop > 0 ? tk.m_ClipTop : 0;
    t.ClipRight = tk.m_ClipRight < tk.m_Width ? tk.m_ClipRight : tk.m_Width;
    t.ClipBottom = tk.m_ClipBottom < tk.m_Height ? tk.m_ClipBottom : tk.m_Height;
    return t;
}

namespace {
// A negative start moves both starts on and shortens the run by as much.
void cut(s64& start, s64& other, s64& length) {
    if (start >= 0) return;
    length += start;
    other -= start;
    start = 0;
}
}  // namespace

bool Sprite_c::Transfer_s::Clip(s64 srcWidth, s64 srcHeight, s64 dstWidth, s64 dstHeight) {
    cut(SrcX, DstX, Width);
    cut(DstX, SrcX, Width);
    cut(SrcY, DstY, Height);
    cut(DstY, SrcY, Height);
    if (Width > srcWidth - SrcX) Width = srcWidth - SrcX;
    if (Width > dstWidth - DstX) Width = dstWidth - DstX;
    if (Height > srcHeight - SrcY) Height = srcHeight - SrcY;
    if (Height > dstHeight - DstY) Height = dstHeight - DstY;
    return Width > 0 && Height > 0;
}
