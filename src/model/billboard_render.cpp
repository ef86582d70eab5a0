// Drawing one billboard of a model: its texture from the cache as a sprite stretched to the
// billboard's projected extent about its anchor, its colour faded toward the distance fog,
// depth-tested or not but never writing depth.
#include "core/SSEMath.h"
#include "model/model.h"
#include "raster/Rasterizer.h"
#include "sprite/Sprite.h"
#include "toolkit/aftercallback.h"
#include "toolkit/texturecache.h"
#include "toolkit/toolkit.h"

template <bool ZTest>
void model::render_billboard(const billboard* b, const billboard_properties* p) {
    // Both records live in the pool, which a texture request may move or release: every
    // value is read before the request.
    const float depth = p->depth;
    const u16 texture = (u16)b->texture;
    const s32 colourop = b->colourop, blendmode = b->blendmode;
    const s32 pixelwidth = p->pixelwidth, pixelheight = p->pixelheight;
    const s32 screenx = p->screenx, screeny = p->screeny;
    const float scalex = p->scalex, scaley = p->scaley;
    u32 colour = p->colour;

    if (depth > 1.0f) return;
    toolkit& tk = toolkit::instance();
    texturecache* cache = tk.m_pTextureCache;
    // A request that binds another target ends the draw there: this billboard is not drawn
    // into it either.
    const aftercallback_c after(tk.m_pColourBuffer, tk.m_pDepthBuffer);
    const cachedtexture* e = cache ? cache->gettex(texture) : nullptr;
    if (!e || after.target_changed()) return;

    // Twice the projected half extent; the halves by division truncating toward zero.
    Sprite_c::RenderParams_s params{};
    params.Width = SSEMath::truncate_to_int(((float)pixelwidth * scalex) * 2.0f);
    params.Height = SSEMath::truncate_to_int(((float)pixelheight * scaley) * 2.0f);
    params.X = screenx - params.Width / 2;
    params.Y = screeny - params.Height / 2;
    params.Z = depth;
    const float s = Rasterizer_n::m_DistanceFogStart;
    if (tk.m_FogDistance > 0.0f && depth > s) {
        // m in 0..255 since s < depth <= 1; no channel carries into the next.
        const u32 m = (u32)SSEMath::truncate_to_int(((depth - s) * 255.0f) / (1.0f - s)) & 0xFF;
        u32 faded = colour & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) {
            const u32 c = (colour >> sh) & 0xFF, g = (tk.m_FogColour >> sh) & 0xFF;
            faded |= (((c * (255 - m)) >> 8) + ((g * m) >> 8)) << sh;
        }
        colour = faded;
    }
    params.Colour = colour;

    // With no colour buffer only the depth-tested instance runs, and draws nothing.
    const bool colourWrite = tk.m_pColourBuffer != nullptr;
    const Sprite_c::Renderer_t draw =
        colourWrite || ZTest ? Sprite_c::ScaledRenderer(colourop, blendmode, colourWrite, ZTest) : nullptr;
    if (draw && e->texels) {
        // A view of the cache's texels: it owns nothing, so its pixels are let go before its
        // destructor could free them.
        struct view_s {
            Sprite_c sprite;
            explicit view_s(u32* texels)
                : sprite(texels, texturecache::TextureSize, texturecache::TextureSize, texturecache::PagePitch) {}
            ~view_s() { sprite.m_pPixels = nullptr; }
        } view(e->texels);
        (view.sprite.*draw)(params, Sprite_c::Target_s::of(tk));
    }
    if (e->metrics.alphamode == TEXALPHA_BLENDED) hastransparency = true;
}

template void model::render_billboard<true>(const billboard*, const billboard_properties*);
template void model::render_billboard<false>(const billboard*, const billboard_properties*);
