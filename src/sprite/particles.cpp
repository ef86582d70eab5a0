// Particles: batches of world points projected with the toolkit's camera and projection and
// drawn as filled circles or as texture-cache entries stretched to their projected size.
#include <emmintrin.h>

#include "core/SSEMath.h"
#include "raster/Rasterizer.h"
#include "sprite/Sprite.h"
#include "toolkit/aftercallback.h"
#include "toolkit/texturecache.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace {

// What a batch reads of the toolkit and the rasterizer, once, before its first particle.
struct Projection_s {
    __m128 Rows[4];      // the view-projection product
    __m128 CameraX;      // world direction of the camera's x axis: first column of the view
    __m128 Mul, Add;     // normalised device coordinates to screen pixels and depth
    __m128i Bounds;      // viewport X + W, Y + H, MaxZ * 32767, MinZ * 32767, as s16 lanes
    __m128 ZSign;

    explicit Projection_s(const toolkit& tk) {
        for (int r = 0; r < 4; ++r) Rows[r] = tk.m_CameraProjection.row(r);
        CameraX = _mm_setr_ps(tk.m_Camera.m[0][0], tk.m_Camera.m[1][0], tk.m_Camera.m[2][0], 0.0f);
        Mul = _mm_load_ps(Rasterizer_n::m_ViewportMul);
        Add = _mm_load_ps(Rasterizer_n::m_ViewportAdd);
        Bounds = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Rasterizer_n::m_TriangleCuller));
        ZSign = _mm_load_ps(reinterpret_cast<const float*>(Matrix_c::ZSignMask));
    }

    // The point (x, y, z, 1) on the screen: x and y in pixels, z the depth. The sign of the
    // clip-space z goes onto the divided z, so that a point behind the eye stays negative.
    __m128 screen(__m128 p) const {
        using SSEMath::broadcast_lane;
        __m128 c = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(broadcast_lane<0>(p), Rows[0]),
                                                    _mm_mul_ps(broadcast_lane<1>(p), Rows[1])),
                                         _mm_mul_ps(broadcast_lane<2>(p), Rows[2])),
                              Rows[3]);
        __m128 n = _mm_div_ps(c, broadcast_lane<3>(c));
        n = _mm_or_ps(n, _mm_and_ps(c, ZSign));
        return _mm_add_ps(_mm_mul_ps(n, Mul), Add);
    }

    // 0 <= x <= X + W, 0 <= y <= Y + H, 0 <= z * 32767 <= MaxZ * 32767 and
    // z * 32767 > MinZ * 32767, each rounded to nearest and saturated to s16 (NaN and values
    // past 32 bits become -32768). One compare of a = (qx, qy, qz, qz, 0, 0, 0, qw) with
    // b = (L0, L1, L2, L3, qx, qy, qz, qw) sets exactly lane 3 for an accepted point.
    bool accepted(__m128 s) const {
        const __m128i q32 = _mm_cvtps_epi32(_mm_mul_ps(s, _mm_setr_ps(1.0f, 1.0f, 32767.0f, 1.0f)));
        const __m128i q = _mm_packs_epi32(q32, q32);
        const __m128i keep = _mm_setr_epi16(-1, -1, -1, -1, 0, 0, 0, -1);
        const __m128i a = _mm_and_si128(_mm_shufflelo_epi16(q, _MM_SHUFFLE(2, 2, 1, 0)), keep);
        const __m128i b = _mm_unpacklo_epi64(Bounds, q);
        return _mm_movemask_epi8(_mm_cmpgt_epi16(a, b)) == 0x00C0;
    }
};

// The particle's texture as a sprite for one draw: the view owns nothing, so its pixels are
// let go before the sprite's destructor could free them, whichever way the batch ends. It is
// no live sprite: Java, asked for a texture in the middle of the batch, cannot name it.
struct TextureView_s {
    Sprite_c sprite;
    TextureView_s() : sprite(nullptr, texturecache::TextureSize, texturecache::TextureSize, texturecache::PagePitch) {}
    ~TextureView_s() { sprite.m_pPixels = nullptr; }
};

}  // namespace

template <bool ColourWrite, bool ZTest>
s32 threadresource::render_particles(const s32* positions, const s32* colours, const s32* sizes,
                                     const s16* textures, s32 count) {
    toolkit* tk = live_toolkit();
    if (!tk) throw new IllegalStateException("no toolkit");
    const Projection_s proj(*tk);
    const aftercallback_c after(tk->m_pColourBuffer, tk->m_pDepthBuffer);
    texturecache* cache = tk->m_pTextureCache;
    TextureView_s view;
    Sprite_c::RenderParams_s params{};
    for (s32 i = 0; i < count; ++i) {
        // Only the integer part of the 20.12 position: >> 12 rounds toward minus infinity.
        const s32* xyz = positions + 3 * (s64)i;
        const __m128 p = _mm_cvtepi32_ps(_mm_setr_epi32(xyz[0] >> 12, xyz[1] >> 12, xyz[2] >> 12, 1));
        const __m128 s = proj.screen(p);
        if (!proj.accepted(s)) continue;

        // The diameter (size / 2048 world units) along the camera's x axis, on the screen.
        const float f = (float)sizes[i] * (1.0f / 2048.0f);
        const __m128 edge = proj.screen(_mm_add_ps(p, _mm_mul_ps(_mm_set1_ps(f), proj.CameraX)));
        const s32 d = SSEMath::round_to_int(_mm_cvtss_f32(_mm_sub_ss(edge, s)));
        // No size at all, or one past 32 bits (an edge at infinity or NaN): nothing to draw.
        if (d == 0 || d == INT32_MIN) continue;
        const s32 w = d < 0 ? -d : d;
        const s32 cx = SSEMath::truncate_to_int(_mm_cvtss_f32(s));
        const s32 cy = SSEMath::truncate_to_int(SSEMath::lane<1>(s));
        const float z = SSEMath::lane<2>(s);
        const s32 r = w >> 1;

        if (textures[i] == -1) {
            if constexpr (ColourWrite) tk->circle_fill(cx, cy, z, r, (u32)colours[i], 1);
            continue;
        }
        const cachedtexture* tex = cache ? cache->gettex((u16)textures[i]) : nullptr;
        // The rest of the batch, this particle first, is for the new target.
        if (after.target_changed()) return i;
        if (!tex) continue;
        view.sprite.m_pPixels = tex->texels;
        params.X = cx - r;
        params.Y = cy - r;
        params.Z = z;
        params.Colour = (u32)colours[i];
        params.Width = params.Height = w == INT32_MAX ? INT32_MAX : w + 1;
        view.sprite.Render<Sprite_c::ColourOp_Modulate, Sprite_c::BlendMode_Alpha, true, false, ColourWrite, ZTest>(
            params, Sprite_c::Target_s::of(*tk));
    }
    return count;
}

template s32 threadresource::render_particles<true, true>(const s32*, const s32*, const s32*, const s16*, s32);
template s32 threadresource::render_particles<true, false>(const s32*, const s32*, const s32*, const s16*, s32);
template s32 threadresource::render_particles<false, true>(const s32*, const s32*, const s32*, const s16*, s32);

void threadresource::render_particles(const s32* positions, const s32* colours, const s32* sizes,
                                      const s16* textures, s32 count) {
    toolkit* tk = live_toolkit();
    if (!tk) throw new IllegalStateException("no toolkit");
    if (count <= 0) return;
    if (!tk->m_pTextureCache)
        for (s32 i = 0; i < count; ++i)
            if (textures[i] != -1) throw new IllegalStateException("no texture cache");
    s32 done = 0;
    bool again = false;  // the last round stopped at the particle it began with
    while (done < count) {
        const s32 n = count - done;
        const s32* p = positions + 3 * (s64)done;
        s32 handled;
        if (tk->m_pColourBuffer && tk->m_pDepthBuffer)
            handled = render_particles<true, true>(p, colours + done, sizes + done, textures + done, n);
        else if (tk->m_pColourBuffer)
            handled = render_particles<true, false>(p, colours + done, sizes + done, textures + done, n);
        else if (tk->m_pDepthBuffer)
            handled = render_particles<false, true>(p, colours + done, sizes + done, textures + done, n);
        else
            return;
        // A particle whose request changes the target twice running is skipped, so that the
        // batch always ends.
        if (handled == 0 && again) handled = 1;
        again = handled == 0;
        done += handled;
        if (!live_toolkit()) return;
    }
}
