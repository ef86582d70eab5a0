// The depth-only pass of a model: a render target with a depth buffer and no colour. The
// faces of the face pipeline's passes go into the depth buffer alone, without colours, fog
// or texture coordinates; textures are looked up only to sort faces into the two passes.
// The billboards are placed as in the face pipeline; sprites never write depth.
#include "model/model_draw.h"
#include "raster/Instances.h"

namespace {
using namespace modeldraw_n;
using namespace Rasterizer_n;

template <pass_e Pass>
bool depth_faces(model& m, threadresource& tr, faces_s& f, texturecache* cache, const drawwatch_c& watch) {
    texturefetch_c textures(cache);
    constexpr TriangleFn depth = Require(Variant_s(ShadeMode_Flat).zwrite().colour(false).ztest());
    const __m128i bounds = culler_bounds();
    Triangle_s t;
    for (s32 i = 0; i < f.fcount; ++i) {
        if (f.ftype && f.ftype[i] == FT_HIDDEN) continue;
        const verdict_e v = in_pass<Pass>(f, i, [&](s32 j) {
            bool asked = false;
            const cachedtexture* e = textures.get(f.ftex[j], asked);
            if (asked && (watch.stop() || !f.retake(m, false))) return Stop;
            return e && e->metrics.alphamode == TEXALPHA_BLENDED ? Draw : Skip;
        });
        if (v == Skip) continue;
        if (v == Stop) return false;
        const u16 ia = f.fa[i], ib = f.fb[i], ic = f.fc[i];
        require_corners(ia, ib, ic, f.vused);
        const Vector4_s &pa = tr.vertices[ia], &pb = tr.vertices[ib], &pc = tr.vertices[ic];
        if (!face_visible(pa, pb, pc, bounds)) continue;
        t.Position[0] = pa;
        t.Position[1] = pb;
        t.Position[2] = pc;
        depth(t);
    }
    return true;
}
}  // namespace

void model::render_depthonly(threadresource& tr, const Matrix_c& world) {
    const toolkit& tk = toolkit::instance();
    faces_s f;
    f.require(*this, false);
    transform_vertices(tr, f, world * tk.m_CameraProjection);
    const drawwatch_c watch;
    texturecache* cache = tk.m_pTextureCache;
    if (!hastransparency) {
        if (!depth_faces<SinglePass>(*this, tr, f, cache, watch)) return;
    } else {
        if (!depth_faces<OpaquePass>(*this, tr, f, cache, watch) || !depth_faces<TranslucentPass>(*this, tr, f, cache, watch))
            return;
    }
    place_billboards<true>(*this, f, false, world, watch);
}
