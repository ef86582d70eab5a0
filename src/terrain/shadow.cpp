/*
 * Holds a byte mask of shadow cells, places it on the cell grid and draws triangles into it. The
 * constructor allocates a zeroed mask; setbounds must then give the rectangle, and with it the row
 * pitch, before rastertriangle can fill cells, one triangle a call. A mask can serve again after
 * canreuse, setbounds and clear. Constructed objects are entered in a registry that is_live asks,
 * and leave it on destruction.
 */
#include "terrain/shadow.h"

#include <cstring>

#include "raster/Instances.h"
#include "raster/Rasterizer.h"
#include "util/exception.h"
#include "util/liveregistry.h"

typedef LiveRegistry_c<shadow> live_shadows;

shadow::shadow(memorymanager* m, int w, int h) : manager(m), width(0), height(0), x0(0), z0(0), x1(0), z1(0) {
    if (w < 0 || h < 0) throw new IllegalArgumentException("negative shadow size");
    const u64 bytes = (u64)w * (u64)h;
    // The limit keeps the size within the s32 that capacity() returns: 65536 x 32768 is 2^31
    // cells, one too many.
    if (bytes > (u64)INT32_MAX) throw new IllegalArgumentException("shadow too large");
    mask = sharedarray<unsigned char>(m, (u32)bytes);
    if (bytes) std::memset(mask.elements(), 0, (size_t)bytes);
    // Registered last, since a constructor that throws runs no destructor to take the address out
    // again.
    live_shadows::Add(this);
}

shadow::~shadow() { live_shadows::Remove(this); }

bool shadow::is_live(const shadow* s) { return live_shadows::Contains(s); }

void shadow::setbounds(int a0, int b0, int a1, int b1) {
    x0 = a0;
    z0 = b0;
    x1 = a1;
    z1 = b1;
    // Unsigned subtraction wraps instead of overflowing; a negative result is turned away by
    // inside_capacity.
    width = (s32)((u32)a1 - (u32)a0);
    height = (s32)((u32)b1 - (u32)b0);
}

bool shadow::canreuse(int w, int h) const { return (s64)w * h <= (s64)capacity(); }

bool shadow::inside_capacity() const {
    return width >= 0 && height >= 0 && (s64)width * height <= (s64)capacity();
}

void shadow::clear() {
    if (mask.elements()) std::memset(mask.elements(), 0, (size_t)capacity());
}

namespace {
// The rasterizer's target, borrowed for one triangle and given back however it ends.
struct borrowed_target_c {
    u32* colour = Rasterizer_n::m_pColourBuffer;
    s32 pitch = Rasterizer_n::m_ScreenPitch;
    Rasterizer_n::Viewport_s viewport = Rasterizer_n::m_Viewport;
    s32 targetWidth = Rasterizer_n::m_TargetWidth, targetHeight = Rasterizer_n::m_TargetHeight;
    ~borrowed_target_c() {
        Rasterizer_n::m_pColourBuffer = colour;
        Rasterizer_n::m_ScreenPitch = pitch;
        Rasterizer_n::m_Viewport = viewport;
        Rasterizer_n::m_TargetWidth = targetWidth;
        Rasterizer_n::m_TargetHeight = targetHeight;
    }
};
}  // namespace

void shadow::rastertriangle(int za, int zb, int zc, int xa, int xb, int xc) {
    using namespace Rasterizer_n;
    u8* cells = mask.elements();
    if (!cells) return;  // the pool has been released
    // Rows are clipped to the rectangle and columns to its width; the rectangle must lie
    // in the mask.
    if (!inside_capacity()) throw new IllegalStateException("shadow rectangle exceeds its mask");
    alignas(16) Triangle_s t;
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    t.Position[0] = {(float)xa, (float)za, 0.0f, 1.0f};
    t.Position[1] = {(float)xb, (float)zb, 0.0f, 1.0f};
    t.Position[2] = {(float)xc, (float)zc, 0.0f, 1.0f};
    // Built before the assignments below, because its initialisers read the globals it will put
    // back.
    borrowed_target_c saved;
    m_pColourBuffer = reinterpret_cast<u32*>(cells);
    m_ScreenPitch = width;
    m_Viewport.Y = 0;
    m_Viewport.Height = height;
    m_Viewport.Width = width;
    m_TargetWidth = width;
    m_TargetHeight = height;
    constexpr TriangleFn mask = Require(Variant_s(ShadeMode_ByteMask));
    mask(t);
}
