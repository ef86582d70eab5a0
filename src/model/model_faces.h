#pragma once
// The face pipeline of a model with colour: the vertices onto the screen into the thread
// resource, then per face the pass, the trivial reject and back face, the underwater fog,
// the corner colours lit by the sun (and the point lights), the texture from the cache, and
// one of twelve triangle instances; the billboards last. One instance per combination of
// point lights, distance fog, underwater fog and depth buffer; the instance files
// (model_faces_*.cpp) compile them.
#include "model/model_draw.h"
#include "model/model_lighting.h"
#include "raster/Instances.h"

namespace modeldraw_n {

using namespace Rasterizer_n;

// The triangle instances of a face pipeline member: untextured faces opaque or with a face
// transparency; textured ones wrapped or clamped, in five kinds.
enum texturedkind_e { Opaque, Keyed, ConstantAlpha, KeyedConstantAlpha, TexelAlpha, TexturedKinds };

struct FaceInstances_s {
    TriangleFn Gouraud[2];                  // [face transparency]
    TriangleFn Textured[2][TexturedKinds];  // [0 wrapped, 1 clamped][kind]
};

constexpr FaceInstances_s FaceInstancesFor(FogMode_e fog, bool ztest) {
    FaceInstances_s f{};
    const Variant_s g = Variant_s(ShadeMode_Gouraud).ztest(ztest).fog(fog);
    f.Gouraud[0] = Require(g.zwrite());
    f.Gouraud[1] = Require(g.blend(BlendMode_ConstantAlpha));
    const TexAddressMode_e addresses[2] = {TexAddress_Wrap, TexAddress_Clamp};
    for (int a = 0; a < 2; ++a) {
        const Variant_s t = Variant_s(ShadeMode_Textured).address(addresses[a]).ztest(ztest).fog(fog).zwrite();
        f.Textured[a][Opaque] = Require(t);
        f.Textured[a][Keyed] = Require(t.key());
        f.Textured[a][ConstantAlpha] = Require(t.blend(BlendMode_ConstantAlpha));
        f.Textured[a][KeyedConstantAlpha] = Require(t.blend(BlendMode_ConstantAlpha).key());
        // Translucent texels write no depth under height fog.
        f.Textured[a][TexelAlpha] = Require(t.blend(BlendMode_TexelAlpha).zwrite((fog & FogMode_Height) == 0));
    }
    return f;
}

template <bool PointLit, bool Fog, bool Underwater, bool DepthWrite>
class facepipeline_c {
public:
    static constexpr FogMode_e FogMode = FogModeOf(Underwater, Fog);
    static constexpr FaceInstances_s Instances = FaceInstancesFor(FogMode, DepthWrite);

    facepipeline_c(model& m, threadresource& tr)
        : m_Model(m),
          m_Tr(tr),
          m_Tk(toolkit::instance()),
          m_Textures(m_Tk.m_pTextureCache),
          m_Bounds(culler_bounds()),
          m_Channels(m_Tk) {}

    void run(const Matrix_c& world) {
        m_Faces.require(m_Model, true);
        transform_vertices(m_Tr, m_Faces, world * m_Tk.m_CameraProjection);
        if constexpr (Underwater) transform_heights(m_Tr, m_Faces, world);
        sun();
        // Faces first appearing with transparency during this draw set the flag for the next.
        if (!m_Model.hastransparency) {
            if (!faces<SinglePass>()) return;
        } else {
            if (!faces<OpaquePass>() || !faces<TranslucentPass>()) return;
        }
        place_billboards<DepthWrite>(m_Model, m_Faces, true, world, m_Watch);
    }

private:
    // The sun's terms as the toolkit and the model hold them now: the weights, and the level
    // at every vertex for the smooth corners. contrast is read on every draw; a contrast of 0
    // makes the weights infinite, and every lit channel 4.
    void sun() {
        const float contrast = (float)m_Model.contrast;
        m_SmoothWeight = 768.0f / contrast;
        m_FlatWeight = 512.0f / contrast;
        m_Channels = modellight_n::sunchannels_c(m_Tk);
        if (m_Faces.fnormal)
            modellight_n::vertex_levels(m_Tr.vertexlevels, m_Faces.vnormal, m_Faces.vsharednormal, m_Faces.vused, m_Tk,
                                        m_SmoothWeight);
    }

    // After Java was asked for a texture: the pointers and the sun's terms again, and whether
    // to go on.
    bool after_request() {
        if (m_Watch.stop() || !m_Faces.retake(m_Model, true)) return false;
        sun();
        return true;
    }

    template <pass_e Pass>
    bool faces() {
        for (s32 i = 0; i < m_Faces.fcount; ++i) {
            const faces_s& f = m_Faces;
            if (f.ftype && f.ftype[i] == FT_HIDDEN) continue;
            const verdict_e v = in_pass<Pass>(f, i, [this](s32 j) {
                bool asked = false;
                const cachedtexture* e = m_Textures.get(m_Faces.ftex[j], asked);
                if (asked && !after_request()) return Stop;
                return e && e->metrics.alphamode == TEXALPHA_BLENDED ? Draw : Skip;
            });
            if (v == Skip) continue;
            if (v == Stop) return false;
            if (!face(i)) return false;
        }
        return true;
    }

    // Face i through the reject, fog, lighting, texture and its triangle instance. False when
    // a texture request changed the render target or the model, so that the draw stops.
    VANTREL_INLINE bool face(s32 i) {
        const u16 ia = m_Faces.fa[i], ib = m_Faces.fb[i], ic = m_Faces.fc[i];
        require_corners(ia, ib, ic, m_Faces.vused);
        const Vector4_s &pa = m_Tr.vertices[ia], &pb = m_Tr.vertices[ib], &pc = m_Tr.vertices[ic];
        if (!face_visible(pa, pb, pc, m_Bounds)) return true;

        Triangle_s t;
        if constexpr (Underwater) {
            // Read as they stand: terrain drawn in underwater mode rewrites all three.
            const float L = m_Tk.m_UnderwaterLevel, F = m_Tk.m_UnderwaterScale;
            auto factor = [&](float h) {
                const float v = (h - L) * F;
                const float low = v > 0.0f ? v : 0.0f;  // NaN gives 0
                return low < 1.0f ? low : 1.0f;
            };
            const float fa = factor(m_Tr.vertexvalues[ia]), fb = factor(m_Tr.vertexvalues[ib]),
                        fc = factor(m_Tr.vertexvalues[ic]);
            // A corner wholly in the fog hides the face.
            if (fa == 1.0f || fb == 1.0f || fc == 1.0f) return true;
            t.FogFactors = {fa, fb, fc, 0.0f};
            t.FogColour = *reinterpret_cast<const Vector4_s*>(m_HeightFogColour);
        }

        const cachedtexture* e = nullptr;
        if (i < m_Faces.ftexcount) {
            bool asked = false;
            e = m_Textures.get(m_Faces.ftex[i], asked);
            if (asked && !after_request()) return false;
        }
        const faces_s& f = m_Faces;

        // Corner colours: the lit colours, under the sun (and the point lights) unless the
        // model has no normals or the texture is drawn unlit.
        const argb& lit = f.frgb[i];
        u32 c[3] = {lit.a, lit.b, lit.c};
        if (f.fnormal && !(e && e->metrics.type == TEXTYPE_UNLIT)) {
            const u8 type = f.ftype ? f.ftype[i] : (u8)FT_SMOOTH;
            const u16 v[3] = {ia, ib, ic};
            if (type == FT_SMOOTH) {
                m_Channels.apply(c, m_Tr.vertexlevels[ia], m_Tr.vertexlevels[ib], m_Tr.vertexlevels[ic]);
                if constexpr (PointLit)
                    for (int k = 0; k < 3; ++k) {
                        const Vector4_s* shared = f.vsharednormal ? &f.vsharednormal[v[k]] : nullptr;
                        const Vector4_s& n = shared && shared->w != 0.0f ? *shared : f.vnormal[v[k]];
                        c[k] = m_Model.light_getpointlitrgb(c[k], f.vpos[v[k]], n);
                    }
            } else if (type == FT_FLAT) {
                const Vector4_s& n = f.fnormal[i];
                const s32 level = modellight_n::sun_level(m_Tk, n, m_FlatWeight);
                m_Channels.apply(c, level, level, level);
                if constexpr (PointLit)
                    for (int k = 0; k < 3; ++k) c[k] = m_Model.light_getpointlitrgb(c[k], f.vpos[v[k]], n);
            }
        }
        t.Position[0] = pa;
        t.Position[1] = pb;
        t.Position[2] = pc;
        for (int k = 0; k < 3; ++k) t.Colour[k] = ColourToLanes(c[k]);
        const u8 trans = f.ftrans ? f.ftrans[i] : 0;
        if (trans != 0) t.Alpha = (u32)(255 - trans) * 0x10001u;

        if (!e || !e->texels) {
            Instances.Gouraud[trans != 0](t);
            return true;
        }
        // (u + du, v + dv) twice in each corner's four lanes.
        const __m128 offset = _mm_unpacklo_ps(_mm_load_ps(e->u_offset), _mm_load_ps(e->v_offset));
        auto coords = [&](const uv& q) {
            const __m128 c = _mm_add_ps(_mm_castpd_ps(_mm_load1_pd(reinterpret_cast<const double*>(&q))), offset);
            return c;
        };
        _mm_store_ps(&t.TexCoord[0].x, coords(f.fuva[i]));
        _mm_store_ps(&t.TexCoord[1].x, coords(f.fuvb[i]));
        _mm_store_ps(&t.TexCoord[2].x, coords(f.fuvc[i]));
        t.pTexels[0] = e->texels;
        texturedkind_e kind;
        if (e->metrics.alphamode == TEXALPHA_BLENDED) kind = TexelAlpha;
        else if (e->metrics.alphamode == TEXALPHA_KEYED) kind = trans ? KeyedConstantAlpha : Keyed;
        else kind = trans ? ConstantAlpha : Opaque;
        if (kind != Opaque && kind != Keyed) m_Model.hastransparency = true;
        Instances.Textured[e->metrics.wrap_u || e->metrics.wrap_v ? 0 : 1][kind](t);
        return true;
    }

    model& m_Model;
    threadresource& m_Tr;
    toolkit& m_Tk;
    texturefetch_c m_Textures;
    const drawwatch_c m_Watch;  // the target this member was chosen for, and the arrays
    const __m128i m_Bounds;
    faces_s m_Faces;
    float m_SmoothWeight = 0.0f, m_FlatWeight = 0.0f;
    modellight_n::sunchannels_c m_Channels;
};

}  // namespace modeldraw_n

template <bool PointLit, bool Fog, bool Underwater, bool ColourWrite, bool DepthWrite>
void model::render2(threadresource& tr, const Matrix_c& world) {
    if constexpr (!ColourWrite) {
        static_assert(DepthWrite, "a member draws into at least one buffer");
        render_depthonly(tr, world);
    } else {
        modeldraw_n::facepipeline_c<PointLit, Fog, Underwater, DepthWrite>(*this, tr).run(world);
    }
}

// The members of one setting of point lights, in the instance files.
#define VANTREL_MODEL_FACE_MEMBERS(PointLit)                                                      \
    template void model::render2<PointLit, false, false, true, true>(threadresource&, const Matrix_c&); \
    template void model::render2<PointLit, false, true, true, true>(threadresource&, const Matrix_c&);  \
    template void model::render2<PointLit, true, false, true, true>(threadresource&, const Matrix_c&);  \
    template void model::render2<PointLit, true, true, true, true>(threadresource&, const Matrix_c&);   \
    template void model::render2<PointLit, false, false, true, false>(threadresource&, const Matrix_c&); \
    template void model::render2<PointLit, false, true, true, false>(threadresource&, const Matrix_c&); \
    template void model::render2<PointLit, true, false, true, false>(threadresource&, const Matrix_c&); \
    template void model::render2<PointLit, true, true, true, false>(threadresource&, const Matrix_c&)
