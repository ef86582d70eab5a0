// The face pipeline: each kind of face reaches the triangle instance of its row of the face
// instance table with the record the pipeline rules give it (screen corners, lit colours,
// texture coordinates with the animation offsets, alpha, height-fog factors), in every fog
// mode with and without a depth buffer; the reject and back-face rules; the two passes; the
// underwater skip; point lights; the depth-only pass; and a texture request that runs Java.
#include <gtest/gtest.h>

#include <string>

#include "model/model_lighting.h"
#include "model_draw_fixture.h"
#include "util/memorymanager/memorymanager.h"

namespace model_test {
namespace {

// One face with corners a, b, c (model points, which the view shows as they are).
struct Tri {
    int ax, ay, az, bx, by, bz, cx, cy, cz;
};
const Tri Big = {2, 2, 0, 3, 29, 4, 29, 4, -4};

Input one_face(const Tri& f, int type = FT_FLAT) {
    Input in;
    in.vertex(f.ax, f.ay, f.az).vertex(f.bx, f.by, f.bz).vertex(f.cx, f.cy, f.cz).face(0, 1, 2, 0x2A5F);
    in.ftype = {(signed char)type};
    return in;
}

texturemetrics metrics(s32 alphamode, bool wrapu = false, bool wrapv = false, u8 type = 0) {
    texturemetrics m{};
    m.alphamode = alphamode;
    m.wrap_u = wrapu;
    m.wrap_v = wrapv;
    m.type = type;
    return m;
}

// The texture coordinates every textured face of these tests gets: outside 0..127, so that
// wrapping and clamping differ.
void set_uv(model& m, s32 face) {
    m.fuva.elements()[face] = {-20.5f, 5.25f};
    m.fuvb.elements()[face] = {150.0f, 40.0f};
    m.fuvc.elements()[face] = {60.0f, 200.75f};
}

// The fog settings the table runs under: every fog mode, with and without a depth buffer.
struct Setting {
    bool underwater, distance, depth;
};
const Setting Settings[] = {
    {false, false, true}, {true, false, true}, {false, true, true}, {true, true, true},
    {false, false, false}, {true, false, false}, {false, true, false}, {true, true, false},
};

class ModelFaces : public ModelDraw {
protected:
    void apply(const Setting& s) {
        target(true, s.depth);
        if (s.underwater) tk->underwatermode_enable(0, 0x00405060, 64, 0);
        else tk->underwatermode_disable();
        tk->set_fog(0x00706050, s.distance ? 100 : 0);
        // Every face here lies beyond the fog's start when there is fog.
        RecomputeDistanceFogParams(0.25f, 0x00706050);
    }

    // The height-fog factors of the record: (-y - L) F within 0..1, as the pipeline forms them.
    void fog_factors(Triangle_s& t, const model& m) const {
        const u16 v[3] = {m.fa[0], m.fb[0], m.fc[0]};
        float f[3];
        for (int k = 0; k < 3; ++k) {
            const float h = -m.vpos[v[k]].y;
            const float x = (h - tk->m_UnderwaterLevel) * tk->m_UnderwaterScale;
            f[k] = std::min(std::max(x, 0.0f), 1.0f);
        }
        t.FogFactors = {f[0], f[1], f[2], 0.0f};
        std::memcpy(&t.FogColour, m_HeightFogColour, 16);
    }

    // The record of face 0 of a one-face model as the pipeline rules make it, before texture.
    Triangle_s expected(const model& m, const Tri& f, bool lit) const {
        const argb c = m.frgb[0];
        u32 ca = c.a, cb = c.b, cc = c.c;
        if (lit) {
            const float w = 512.0f / (float)m.contrast;
            ca = sunlit(ca, m.fnormal[0], w);
            cb = sunlit(cb, m.fnormal[0], w);
            cc = sunlit(cc, m.fnormal[0], w);
        }
        Triangle_s t = record(screen(f.ax, f.ay, f.az), screen(f.bx, f.by, f.bz), screen(f.cx, f.cy, f.cz), ca, cb, cc);
        if (tk->m_Underwater) fog_factors(t, m);
        return t;
    }
};

// The rows of the face instance table, one face each.
TEST_F(ModelFaces, EveryFaceKindReachesItsInstanceWithItsRecord) {
    const u16 Id = 1, Missing = 9;
    struct Case {
        const char* name;
        int texture;  // -1 untextured
        u8 trans;
        texturemetrics m;
        bool textured;  // drawn with its texture
        bool lit;       // under the sun
        Variant_s variant;  // before fog and depth
        bool transparency;  // hastransparency after the draw
    };
    const Variant_s g(ShadeMode_Gouraud), wrap = Variant_s(ShadeMode_Textured).address(TexAddress_Wrap),
        clamp = Variant_s(ShadeMode_Textured).address(TexAddress_Clamp);
    const Case cases[] = {
        {"untextured", -1, 0, {}, false, true, g.zwrite(), false},
        {"untextured with a transparency", -1, 100, {}, false, true, g.blend(BlendMode_ConstantAlpha), true},
        {"opaque, clamped", Id, 0, metrics(0), true, true, clamp.zwrite(), false},
        {"opaque, wrapped in u", Id, 0, metrics(0, true, false), true, true, wrap.zwrite(), false},
        {"opaque, wrapped in v", Id, 0, metrics(0, false, true), true, true, wrap.zwrite(), false},
        {"keyed", Id, 0, metrics(1), true, true, clamp.key().zwrite(), false},
        {"keyed with a transparency", Id, 100, metrics(1, true, true), true, true,
         wrap.key().blend(BlendMode_ConstantAlpha).zwrite(), true},
        {"opaque with a transparency", Id, 100, metrics(0), true, true, clamp.blend(BlendMode_ConstantAlpha).zwrite(), true},
        {"translucent texels", Id, 0, metrics(2), true, true, clamp.blend(BlendMode_TexelAlpha).zwrite(), true},
        {"translucent texels with a transparency", Id, 100, metrics(2, true), true, true,
         wrap.blend(BlendMode_TexelAlpha).zwrite(), true},
        {"a texture Java does not supply: untextured, lit", Missing, 0, metrics(0), false, true, g.zwrite(), false},
        {"a texture of type 6: unlit", Id, 0, metrics(0, false, false, 6), true, false, clamp.zwrite(), false},
    };
    for (const Setting& s : Settings) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (s.underwater ? ", underwater" : "") +
                                     (s.distance ? ", distance fog" : "") + (s.depth ? "" : ", no depth buffer");
            apply(s);
            Input in = one_face(Big);
            if (c.texture >= 0) in.ftex = {(short)c.texture};
            if (c.trans) in.ftrans = {(signed char)c.trans};
            model* m = build(in);
            if (c.texture >= 0) set_uv(*m, 0);
            upload(Id, c.m, c.m.alphamode == 2 ? [](int i) { return (u32)i * 2654435761u; } : pattern);
            live.clear();
            ref.clear();
            draw(m);

            Triangle_s t = expected(*m, Big, c.lit);
            if (c.trans) t.Alpha = (255u - c.trans) * 0x10001u;
            if (c.textured) {
                for (int k = 0; k < 3; ++k) {
                    const uv q = (k == 0 ? m->fuva : k == 1 ? m->fuvb : m->fuvc)[0];
                    t.TexCoord[k] = {q.u, q.v, q.u, q.v};
                }
                t.pTexels[0] = entry(Id)->texels;
            }
            Variant_s v = c.variant.fog(FogModeOf(s.underwater, s.distance)).ztest(s.depth);
            // Translucent texels write no depth under height fog.
            if (c.variant.Blend == BlendMode_TexelAlpha) v = v.zwrite(!s.underwater);
            reference(v, t);
            expect_same(name.c_str());
            EXPECT_EQ(m->hastransparency, c.transparency) << name;
            ASSERT_FALSE(HasFailure()) << name;
        }
    }
}

// A scrolling texture's animation offsets are added to every corner's coordinates.
TEST_F(ModelFaces, AnimationOffsetsMoveTheTextureCoordinates) {
    Input in = one_face(Big);
    in.ftex = {1};
    model* m = build(in);
    set_uv(*m, 0);
    texturemetrics sc = metrics(0, true, true);
    sc.speed_u = 5;
    sc.speed_v = -3;
    upload(1, sc, pattern);
    entry(1);  // fetched, so that the clock moves it
    tk->service(1500);
    const cachedtexture* e = entry(1);
    ASSERT_NE(e->u_offset[0], 0.0f);
    ASSERT_NE(e->v_offset[0], 0.0f);
    draw(m);
    Triangle_s t = expected(*m, Big, true);
    for (int k = 0; k < 3; ++k) {
        const uv q = (k == 0 ? m->fuva : k == 1 ? m->fuvb : m->fuvc)[0];
        const float u = q.u + e->u_offset[0], v = q.v + e->v_offset[0];
        t.TexCoord[k] = {u, v, u, v};
    }
    t.pTexels[0] = e->texels;
    reference(Variant_s(ShadeMode_Textured).address(TexAddress_Wrap).zwrite().ztest(), t);
    expect_same("scrolled");
}

// Smooth faces light each corner through its vertex normal, or through a shared normal
// whose count is not 0, at 768 / contrast; flat faces through the face normal at 512 /
// contrast; a model without face normals is not lit.
TEST_F(ModelFaces, CornersAreLitThroughTheirNormals) {
    Input in = one_face(Big, FT_SMOOTH);
    in.contrast = 300;
    model* m = build(in);
    m->light(false);
    // Normals of three directions, and a shared sum of two at corner b.
    m->vnormal.elements()[0] = {0.6f, 0.0f, 0.8f, 1.0f};
    m->vnormal.elements()[1] = {0.0f, -1.0f, 0.0f, 1.0f};
    m->vnormal.elements()[2] = {-0.28f, 0.96f, 0.0f, 1.0f};
    m->vsharednormal = sharedarray<Vector4_s>(&pool, 3);
    m->vsharednormal.elements()[0] = {5.0f, 5.0f, 5.0f, 0.0f};  // no sum: the vertex normal
    m->vsharednormal.elements()[1] = {0.2f, 0.4f, -1.4f, 2.0f};
    m->vsharednormal.elements()[2] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Three corner colours of their own.
    m->frgb.elements()[0] = {0xFF808080u, 0xFF20F040u, 0xFFFFFFFFu};
    draw(m);
    const float w = 768.0f / 300.0f;
    reference(Variant_s(ShadeMode_Gouraud).zwrite().ztest(),
              record(screen(2, 2, 0), screen(3, 29, 4), screen(29, 4, -4), sunlit(0xFF808080u, m->vnormal[0], w),
                     sunlit(0xFF20F040u, m->vsharednormal[1], w), sunlit(0xFFFFFFFFu, m->vnormal[2], w)));
    expect_same("smooth");

    // Without face normals nothing is lit.
    live.clear();
    ref.clear();
    m->fnormal = sharedarray<Vector4_s>();
    draw(m);
    reference(Variant_s(ShadeMode_Gouraud).zwrite().ztest(),
              record(screen(2, 2, 0), screen(3, 29, 4), screen(29, 4, -4), 0xFF808080u, 0xFF20F040u, 0xFFFFFFFFu));
    expect_same("no face normals");
}

// Faces outside the viewport's bounds, touching the near side, turned away or of no area are
// not drawn; a face partly outside is.
TEST_F(ModelFaces, RejectAndBackFace) {
    const struct {
        const char* name;
        Tri f;
        bool drawn;
        float maxz = 1.0f;  // the viewport's depth range ends there
    } cases[] = {
        {"inside", Big, true},
        {"partly right of the viewport", {20, 2, 0, 20, 29, 0, 50, 10, 0}, true},
        {"partly above the viewport", {2, -5, 0, 3, 29, 0, 29, -9, 0}, true},
        {"all right of the right edge", {33, 2, 0, 33, 29, 0, 60, 2, 0}, false},
        {"all below the bottom edge", {2, 33, 0, 2, 60, 0, 29, 33, 0}, false},
        // Depths of 0.5 and more at MaxZ 0.5; at MaxZ 1.0 no saturated depth passes it.
        {"all beyond MaxZ", {2, 2, 70, 3, 29, 70, 29, 4, 65}, false, 0.5f},
        {"partly beyond MaxZ", {2, 2, 70, 3, 29, 0, 29, 4, 65}, true, 0.5f},
        {"all left of 0", {-30, 2, 0, -30, 29, 0, -1, 2, 0}, false},
        {"all above 0", {2, -30, 0, 2, -1, 0, 29, -30, 0}, false},
        {"one corner at MinZ", {2, 2, -64, 3, 29, 0, 29, 4, 0}, false},
        {"one corner of negative depth", {2, 2, 0, 3, 29, -70, 29, 4, 0}, false},
        {"clockwise", {2, 2, 0, 29, 4, 0, 3, 29, 0}, false},
        {"no area", {2, 2, 0, 10, 10, 0, 20, 20, 0}, false},
    };
    for (const auto& c : cases) {
        live.clear();
        tk->setviewportdepth(0.0f, c.maxz);
        model* m = build(one_face(c.f));
        draw(m);
        EXPECT_EQ(!untouched(), c.drawn) << c.name;
        EXPECT_EQ(model::modelcount.load(), 1) << c.name << ": a drawn model counts whatever its faces";
        model::modelcount = 0;
    }
}

// With transparency the opaque faces come first, then the translucent ones, each pass in face
// order; a face of transparency 255 and a hidden face are not drawn.
TEST_F(ModelFaces, TranslucentFacesFollowInTheirOwnPass) {
    Input in;
    in.vertex(2, 2, -10).vertex(3, 29, -10).vertex(29, 4, -10);   // near
    in.vertex(0, 0, 10).vertex(0, 31, 10).vertex(31, 0, 10);      // far
    in.vertex(1, 1, -30).vertex(1, 31, -30).vertex(31, 1, -30);   // nearest
    in.face(0, 1, 2, 0x2A5F).face(3, 4, 5, 0x9A40).face(6, 7, 8, 0x1111).face(6, 7, 8, 0x2222);
    in.ftype = {FT_FLAT, FT_FLAT, FT_FLAT, FT_FLAT};
    in.ftrans = {100, 0, (signed char)255, 0};
    model* m = build(in);
    ASSERT_TRUE(m->hastransparency);
    m->ftype.elements()[3] = FT_HIDDEN;
    draw(m);
    const float w = 512.0f / (float)m->contrast;
    auto lit = [&](int face) { return sunlit(m->frgb[face].a, m->fnormal[face], w); };
    Triangle_s far = record(screen(0, 0, 10), screen(0, 31, 10), screen(31, 0, 10), lit(1), lit(1), lit(1));
    Triangle_s near = record(screen(2, 2, -10), screen(3, 29, -10), screen(29, 4, -10), lit(0), lit(0), lit(0));
    near.Alpha = 155 * 0x10001u;
    reference(Variant_s(ShadeMode_Gouraud).zwrite().ztest(), far);
    reference(Variant_s(ShadeMode_Gouraud).blend(BlendMode_ConstantAlpha).ztest(), near);
    expect_same("two passes");
}

// A model whose flag was clear meets a texture with translucent texels: that draw is one
// pass in face order and sets the flag; the next draw has both passes.
TEST_F(ModelFaces, TheFirstTranslucentTextureSetsTheFlagForTheNextDraw) {
    Input in;
    in.vertex(2, 2, -10).vertex(3, 29, -10).vertex(29, 4, -10);
    in.vertex(0, 0, 10).vertex(0, 31, 10).vertex(31, 0, 10);
    in.face(0, 1, 2, 0x2A5F).face(3, 4, 5, 0x9A40);
    in.ftype = {FT_FLAT, FT_FLAT};
    in.ftex = {1, -1};
    describe(1, {.alphamode = 0});  // opaque when the model is built
    model* m = build(in);
    ASSERT_FALSE(m->hastransparency);
    set_uv(*m, 0);
    upload(1, metrics(2), [](int i) { return (u32)i * 2654435761u; });
    const float w = 512.0f / (float)m->contrast;
    auto lit = [&](int face) { return sunlit(m->frgb[face].a, m->fnormal[face], w); };
    auto records = [&](Triangle_s& near, Triangle_s& far) {
        near = record(screen(2, 2, -10), screen(3, 29, -10), screen(29, 4, -10), lit(0), lit(0), lit(0));
        for (int k = 0; k < 3; ++k) {
            const uv q = (k == 0 ? m->fuva : k == 1 ? m->fuvb : m->fuvc)[0];
            near.TexCoord[k] = {q.u, q.v, q.u, q.v};
        }
        near.pTexels[0] = entry(1)->texels;
        far = record(screen(0, 0, 10), screen(0, 31, 10), screen(31, 0, 10), lit(1), lit(1), lit(1));
    };
    const Variant_s texel = Variant_s(ShadeMode_Textured).address(TexAddress_Clamp).blend(BlendMode_TexelAlpha).zwrite().ztest();
    const Variant_s opaque = Variant_s(ShadeMode_Gouraud).zwrite().ztest();

    draw(m);
    EXPECT_TRUE(m->hastransparency);
    Triangle_s near, far;
    records(near, far);
    reference(texel, near);  // face order: the near face writes its depth first
    reference(opaque, far);
    expect_same("first draw");

    live.clear();
    ref.clear();
    draw(m);
    records(near, far);
    reference(opaque, far);
    reference(texel, near);
    expect_same("second draw");
}

// Under underwater fog a face any one of whose corners is wholly in the fog (factor exactly 1)
// is not drawn; the level, factor and colour are read as they stand when the face is drawn.
TEST_F(ModelFaces, UnderwaterFogDropsFacesWhollyInIt) {
    tk->underwatermode_enable(0, 0x00405060, 8, 0);  // factor y / 8 under the identity
    // Face 0 above y 8; faces 1 to 3 each with one corner (a, b, c in turn) at y 9.
    const Tri upper = {2, 1, 0, 3, 7, 0, 15, 1, 0};
    const Tri deep[3] = {{17, 9, -5, 30, 1, -5, 16, 1, -5}, {16, 1, -5, 17, 9, -5, 30, 1, -5},
                         {30, 1, -5, 16, 1, -5, 17, 9, -5}};
    Input in;
    for (const Tri& f : {upper, deep[0], deep[1], deep[2]}) {
        const int v = (int)in.vx.v.size();
        in.vertex(f.ax, f.ay, f.az).vertex(f.bx, f.by, f.bz).vertex(f.cx, f.cy, f.cz);
        in.face(v, v + 1, v + 2, v == 0 ? 0x2A5F : 0x9A40);
    }
    in.ftype = {FT_FLAT, FT_FLAT, FT_FLAT, FT_FLAT};
    model* m = build(in);
    draw(m);
    // The record of face i of this model.
    auto face = [&](int i, const Tri& f) {
        const u32 lit = sunlit(m->frgb[i].a, m->fnormal[i], 512.0f / (float)m->contrast);
        Triangle_s t = record(screen(f.ax, f.ay, f.az), screen(f.bx, f.by, f.bz), screen(f.cx, f.cy, f.cz), lit, lit, lit);
        float h[3] = {-(float)f.ay, -(float)f.by, -(float)f.cy}, k[3];
        for (int c = 0; c < 3; ++c)
            k[c] = std::min(std::max((h[c] - tk->m_UnderwaterLevel) * tk->m_UnderwaterScale, 0.0f), 1.0f);
        t.FogFactors = {k[0], k[1], k[2], 0.0f};
        std::memcpy(&t.FogColour, m_HeightFogColour, 16);
        return t;
    };
    const Variant_s height = Variant_s(ShadeMode_Gouraud).zwrite().ztest().fog(FogMode_Height);
    reference(height, face(0, upper));
    expect_same("the upper face alone");

    // As terrain leaves them: level 0, factor 1/2048, colour (1, 0, 0, 1); heights are -y, so
    // every factor is 0 and every face is drawn.
    tk->m_UnderwaterLevel = 0.0f;
    tk->m_UnderwaterScale = 1.0f / 2048.0f;
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(m_HeightFogColour, red, 16);
    live.clear();
    ref.clear();
    draw(m);
    reference(height, face(0, upper));
    for (int i = 0; i < 3; ++i) reference(height, face(1 + i, deep[i]));
    expect_same("terrain's values");
}

// A point-lit model's lit corners then receive the point lights, at the corner's position
// and through the normal its sun term used; a model without the flag gets the sun alone.
TEST_F(ModelFaces, PointLitCornersAfterTheSun) {
    const int lights[10] = {10, 10, -40, 64, 0x00FF8040, 30, 0, -20, 48, 0x0040FF80};
    const float intensities[2] = {0.8f, 2.0f};
    tk->set_pointlights(2, lights, intensities);
    for (u32 flags : {(u32)MF_POINTLIT, 0u}) {
        Input in = one_face(Big, FT_SMOOTH);
        in.flags = flags;
        model* m = build(in);
        live.clear();
        ref.clear();
        draw(m);
        const float w = 768.0f / (float)m->contrast;
        const u16 v[3] = {m->fa[0], m->fb[0], m->fc[0]};
        u32 c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = sunlit(m->frgb[0].a, m->vnormal[v[k]], w);
            if (flags) c[k] = m->light_getpointlitrgb(c[k], m->vpos[v[k]], m->vnormal[v[k]]);
        }
        reference(Variant_s(ShadeMode_Gouraud).zwrite().ztest(),
                  record(screen(2, 2, 0), screen(3, 29, 4), screen(29, 4, -4), c[0], c[1], c[2]));
        expect_same(flags ? "point-lit" : "sun only");
    }
}

// Without colour the faces of every pass write depth alone, whatever the lighting, fog and
// underwater settings: also faces a colour draw drops under the fog, and translucent ones;
// not those of transparency 255, nor hidden ones.
TEST_F(ModelFaces, TheDepthOnlyPassWritesTheDepthOfItsFaces) {
    Input in;
    in.vertex(2, 1, -10).vertex(3, 7, -10).vertex(29, 1, -10);   // 0: opaque
    in.vertex(2, 9, 5).vertex(3, 31, 5).vertex(29, 8, 5);        // 1: translucent, deep in the fog
    in.vertex(0, 0, -30).vertex(0, 31, -30).vertex(31, 0, -30);  // 2: transparency 255, 3: hidden
    in.face(0, 1, 2, 0x2A5F).face(3, 4, 5, 0x2A5F).face(6, 7, 8, 0x1111).face(6, 7, 8, 0x2222);
    in.ftrans = {0, 100, (signed char)255, 0};
    in.flags = MF_POINTLIT;
    model* m = build(in);
    m->light(false);
    m->ftype = sharedarray<unsigned char>(&pool, 4);
    for (int i = 0; i < 4; ++i) m->ftype.elements()[i] = i == 3 ? FT_HIDDEN : FT_SMOOTH;
    const int lights[5] = {10, 10, -40, 64, 0x00FF8040};
    const float one = 1.0f;
    tk->set_pointlights(1, lights, &one);
    Triangle_s a = record(screen(2, 1, -10), screen(3, 7, -10), screen(29, 1, -10), 0, 0, 0);
    Triangle_s b = record(screen(2, 9, 5), screen(3, 31, 5), screen(29, 8, 5), 0, 0, 0);
    for (const Setting& s : Settings) {
        target(false, true);
        tk->set_fog(0x00706050, s.distance ? 100 : 0);
        if (s.underwater) tk->underwatermode_enable(0, 0x00405060, 8, 0);
        else tk->underwatermode_disable();
        live.clear();
        ref.clear();
        draw(m);
        const Variant_s depth = Variant_s(ShadeMode_Flat).zwrite().colour(false).ztest();
        reference(depth, a);
        reference(depth, b);
        expect_same("depth only");
    }
}

// A texture request runs Java, which may call any export before it answers.
class ModelFacesRequest : public ModelFaces {
protected:
    // Four textured faces side by side, each of its own texture 1..4, none of them resident.
    model* four_faces(memorymanager& p) {
        Input in;
        for (int i = 0; i < 4; ++i) {
            const int x = 8 * i;
            in.vertex(x, 1, 0).vertex(x, 30, 0).vertex(x + 7, 1, 0);
            in.face(3 * i, 3 * i + 1, 3 * i + 2, 0x2A5F);
        }
        in.ftype = {FT_FLAT, FT_FLAT, FT_FLAT, FT_FLAT};
        in.ftex = {1, 2, 3, 4};
        model* m = build(in, p);
        for (int i = 0; i < 4; ++i) set_uv(*m, i);
        m->light(false);
        return m;
    }
    std::vector<bool> faces_drawn() const {
        std::vector<bool> drawn(4, false);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (live.at(x, y) != Background) drawn[x / 8] = true;
        return drawn;
    }
    std::vector<u32> frame() const { return std::vector<u32>(live.colour, live.colour + W * H); }
};

// Java uploads what is asked for and meanwhile lets go of a block before the model's and asks
// for one that fits only after a compaction, which moves the model's arrays down: the draw
// reads them afresh and draws what it draws with the textures resident.
TEST_F(ModelFacesRequest, BlocksMovedByJavaAreReadAfresh) {
    HookPool p(64 << 10);
    std::unique_ptr<sharedarray<u8>> filler(new sharedarray<u8>(&p, 8 << 10));
    model* m = four_faces(p);
    const unsigned short* before = m->fa.elements();
    int requests = 0;
    fakejni::rec().onRequest = [&](jshort id) {
        if (++requests == 2) {
            filler.reset();
            const u8* end = allocatedmemory::from_node(p.blocks.prev)->endadr();
            sharedarray<u8> after(&p, (u32)(p.size - (u32)(end - p.data)) + (4 << 10));
        }
        upload((u16)id, metrics(0), pattern);
        return true;
    };
    draw(m);
    EXPECT_EQ(requests, 4);
    EXPECT_EQ(p.compactions, 1);
    ASSERT_NE(m->fa.elements(), before) << "the arrays did not move";
    const std::vector<u32> first = frame();
    EXPECT_EQ(faces_drawn(), std::vector<bool>(4, true));
    live.clear();
    draw(m);
    EXPECT_EQ(requests, 4) << "all resident now";
    EXPECT_EQ(frame(), first);
}

// What Java does in the request for the second face ends the draw there: the faces before it
// stay drawn, nothing reads what is gone, and nothing draws into a target the instance was
// not chosen for.
TEST_F(ModelFacesRequest, WhatJavaChangesEndsTheDraw) {
    const struct {
        const char* name;
        std::function<void(model&, memorymanager&)> change;
        bool drawsAgain;  // a later draw draws (else it raises IllegalStateException)
    } cases[] = {
        {"the target loses its depth buffer", [this](model&, memorymanager&) { target(true, false); },
         true},
        {"the target changes", [this](model&, memorymanager&) {
             m_pColourBuffer = ref.colour;
             tk->m_pColourBuffer = ref.colour;
         }, true},
        {"the pool is released", [](model&, memorymanager& p) { p.release_resources(); }, false},
        {"the lit colours are replaced by fewer", [](model& m, memorymanager& p) {
             m.frgb = sharedarray<argb>(&p, 1);
         }, false},
        {"the face counts change", [](model& m, memorymanager&) { m.fcount = m.ftexcount = 3; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renew_toolkit(16);
        HookPool p(1 << 16);
        model* m = four_faces(p);
        live.clear();
        ref.clear();
        fakejni::rec().onRequest = [&](jshort id) {
            upload((u16)id, metrics(0), pattern);
            if (id == 2) c.change(*m, p);
            return true;
        };
        draw(m);
        EXPECT_EQ(faces_drawn(), (std::vector<bool>{true, false, false, false}));
        for (int i = 0; i < W * H; ++i) ASSERT_EQ(ref.colour[i], Background) << "drawn into the new target";
        target(true, true);
        if (c.drawsAgain) draw(m);
        else ExpectThrows<IllegalStateException>([&] { draw(m); });
        models.clear();
    }
}

}  // namespace
}  // namespace model_test
