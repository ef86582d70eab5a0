// Model-texture triangles: every member against the scalar reference, wrapped and clamped
// addressing at the texture's edges, the colour key, constant and texel alpha with their
// depth writes, the worked values of the three fog set-ups, the order of fog, alpha and key
// in the span, and wild input.
#include <limits>

#include "model_texture_reference.h"

using namespace model_texture_test;

namespace {

using ModelTexture = RasterizerTest;

using Draw = void (*)(const Triangle_s&);

template <TexAddressMode_e A, FogMode_e F, BlendMode_e B, bool K, bool ZW, bool ZT>
void Model(const Triangle_s& t) {
    constexpr TriangleFn draw =
        Require(Variant_s(ShadeMode_Textured).address(A).fog(F).blend(B).key(K).zwrite(ZW).ztest(ZT));
    draw(t);
}

// FE: the span adds a fog term, as under every fog.
template <TexAddressMode_e A, bool FE, BlendMode_e B, bool K, bool ZW = true, bool ZT = true>
void ModelHalf(HalfTriangle_s& h) {
    constexpr HalfFn half = RequireHalf(Variant_s(ShadeMode_Textured).address(A).blend(B).key(K).zwrite(ZW).ztest(ZT).fog(
        FE ? FogMode_Distance : FogMode_None));
    half(h);
}

struct Member {
    ModelMode mode;
    Draw draw;
};

// One face kind under the four fogs. Texel alpha writes no depth under height fog.
template <TexAddressMode_e A, bool ZT, BlendMode_e B, bool K>
void AddKind(std::vector<Member>& v) {
    constexpr bool HW = B != BlendMode_TexelAlpha;
    v.push_back({{A, FogMode_None, B, K, true, ZT}, Model<A, FogMode_None, B, K, true, ZT>});
    v.push_back({{A, FogMode_Height, B, K, HW, ZT}, Model<A, FogMode_Height, B, K, HW, ZT>});
    v.push_back({{A, FogMode_Distance, B, K, true, ZT}, Model<A, FogMode_Distance, B, K, true, ZT>});
    v.push_back({{A, FogMode_HeightAndDistance, B, K, HW, ZT}, Model<A, FogMode_HeightAndDistance, B, K, HW, ZT>});
}
template <TexAddressMode_e A, bool ZT>
void AddFamily(std::vector<Member>& v) {
    AddKind<A, ZT, BlendMode_Opaque, false>(v);
    AddKind<A, ZT, BlendMode_Opaque, true>(v);
    AddKind<A, ZT, BlendMode_TexelAlpha, false>(v);
    AddKind<A, ZT, BlendMode_ConstantAlpha, false>(v);
    AddKind<A, ZT, BlendMode_ConstantAlpha, true>(v);
}
const std::vector<Member>& Members() {
    static const std::vector<Member> members = [] {
        std::vector<Member> v;
        AddFamily<TexAddress_Wrap, true>(v);
        AddFamily<TexAddress_Wrap, false>(v);
        AddFamily<TexAddress_Clamp, true>(v);
        AddFamily<TexAddress_Clamp, false>(v);
        return v;
    }();
    return members;
}

std::string Describe(const ModelMode& m) {
    static const char* fogs[] = {"none", "height", "distance", "both"};
    std::string s = m.address == TexAddress_Wrap ? "wrap" : "clamp";
    s += std::string(" fog ") + fogs[m.fog];
    s += m.blend == BlendMode_Opaque ? " opaque" : m.blend == BlendMode_TexelAlpha ? " texel-alpha" : " const-alpha";
    if (m.key) s += " keyed";
    s += m.ztest ? (m.zwrite ? " ztest+zwrite" : " ztest") : " no-z";
    return s;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Hashed texels with every alpha, one in seven 0 (the key's value), some of alpha 0.
std::vector<u32> NoiseTexture() {
    std::vector<u32> tex(256 * 128);
    for (u32 i = 0; i < tex.size(); ++i) {
        u32 h = i * 2654435761u;
        h ^= h >> 15;
        tex[i] = h % 7 == 0 ? 0u : h % 11 == 0 ? (h & 0x00FFFFFFu) : h;
    }
    return tex;
}

// A background of hashed colours, and depths of which some lie in front of the triangles.
void FillBackground(Target& t) {
    for (s32 i = 0; i < t.pitch * t.rows; ++i) {
        const u32 h = (u32)i * 40503u;
        t.colour[i] = h ^ 0x5A5A5A5Au;
        t.depth[i] = h % 5 == 0 ? 0.05f : kFar;
    }
}

struct Shape {
    const char* what;
    float xy[6];
    float z[3];
    float uv[6];
    float h[3];
};

// Wrapped coordinates run past the texture; clamped ones stop at its edges.
const Shape kShapes[] = {
    {"large", {3.3f, 2.2f, 57.1f, 9.9f, 12.4f, 44.8f}, {0.3f, 0.6f, 0.9f}, {-20, 7, 150, 90, 40, -60}, {0, 0.5f, 1}},
    {"clipped top and left",
     {-9.5f, -6.0f, 40.0f, 3.0f, 20.0f, 30.0f},
     {0.7f, 0.2f, 1.2f},
     {0, 0, 127, 0, 0, 127},
     {0.25f, 0.75f, 0.1f}},
    {"clipped right and bottom",
     {30.0f, 20.0f, 90.0f, 40.0f, 50.0f, 80.0f},
     {0.4f, 0.4f, 0.4f},
     {300, -5, 10, 400, -200, 60},
     {1, 1, 1}},
    {"flat top", {5.0f, 10.0f, 60.0f, 10.0f, 30.0f, 40.0f}, {0.5f, 0.55f, 0.95f}, {1, 1, 126, 1, 64, 126}, {0, 0, 0}},
    {"flat bottom", {30.5f, 4.0f, 2.0f, 36.7f, 61.0f, 36.2f}, {0.9f, 0.3f, 0.6f}, {64, -1, -3, 131, 131, 131}, {0.5f, 0, 0}},
    {"thin", {10.0f, 3.0f, 11.5f, 45.0f, 12.0f, 44.0f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 127.5f, 127.5f, 3, 9}, {0.3f, 0.6f, 0.9f}},
    // The lower half restarts the side that is not the long edge's: on the left, after an
    // upper half above the viewport, and after an upper half that ends on the last row.
    {"middle vertex on the left",
     {40.0f, 3.0f, 5.0f, 25.0f, 55.0f, 45.0f},
     {0.8f, 0.3f, 0.5f},
     {10, 120, -30, 5, 140, 70},
     {0.2f, 0.9f, 0.4f}},
    {"middle vertex above the viewport",
     {20.0f, -10.0f, 55.0f, -0.5f, 5.0f, 40.0f},
     {0.6f, 0.35f, 0.8f},
     {0, 0, 127, 30, 60, 127},
     {0.7f, 0.1f, 0.5f}},
    {"middle vertex on the last row",
     {25.0f, 20.0f, 4.0f, 48.5f, 60.0f, 70.0f},
     {0.3f, 0.9f, 0.6f},
     {5, 5, 100, 20, 60, 110},
     {0, 1, 0.5f}},
};

Triangle_s ShapeTriangle(const Shape& s, const u32* texels) {
    Triangle_s t = MakeTriangle(s.xy, {0xFFFFFFFFu, 0xC08040FFu, 0x80FF20C0u}, s.z);
    for (int i = 0; i < 3; ++i) t.TexCoord[i] = {s.uv[2 * i], s.uv[2 * i + 1], 0.0f, 0.0f};
    t.FogFactors = {s.h[0], s.h[1], s.h[2], 0.0f};
    ColourToFogLanes(0x40C89664u, &t.FogColour.x);
    t.Alpha = 0x009B009Bu;
    t.pTexels[0] = texels;
    return t;
}

// Bit for bit, colour and depth, over the whole target around the viewport.
TEST_F(ModelTexture, EveryMemberMatchesTheReference) {
    ASSERT_EQ(Members().size(), 80u);
    const std::vector<u32> tex = NoiseTexture();
    for (const Member& m : Members())
        for (const Shape& s : kShapes) {
            Target t(68, 52);
            FillBackground(t);
            Bind(t, {2, 1, 62, 48, 0.0f, 1.0f});
            RecomputeDistanceFogParams(0.45f, 0x20304050u);
            const Triangle_s tri = ShapeTriangle(s, tex.data());
            Snapshot want(t);
            ModelReference(m.mode, tri, want);
            m.draw(tri);
            ASSERT_TRUE(SameAs(t, want)) << Describe(m.mode) << ", " << s.what;
        }
}

// ---- Addressing ----------------------------------------------------------------------------

// Texel (column, row) = 0xFF000000 | row << 8 | column, read back under colour lanes 0xFFFF
// as 0xFE000000 | (row - 1) << 8 | (column - 1) for nonzero bytes: the blue and green bytes
// are taken one greater.
std::vector<u32> CoordinateTexture() {
    std::vector<u32> tex(256 * 128);
    for (u32 r = 0; r < 128; ++r)
        for (u32 c = 0; c < 256; ++c) tex[r * 256 + c] = 0xFF000000u | (r + 1) << 8 | (c + 1);
    return tex;
}

// The span steps its quotients by differences, so an infinite coordinate at both ends
// becomes NaN there; the wild-input test below covers infinities.
TEST_F(ModelTexture, AddressingAtTheEdgesAndBeyond) {
    struct Case {
        TexAddressMode_e mode;
        float u;
        u32 index;
    } cases[] = {
        {TexAddress_Wrap, 0.5f, 0},      {TexAddress_Wrap, 127.9f, 127},  {TexAddress_Wrap, 128.0f, 0},
        {TexAddress_Wrap, -0.7f, 0},     {TexAddress_Wrap, -1.0f, 127},   {TexAddress_Wrap, -1.2f, 127},
        {TexAddress_Wrap, 300.5f, 44},   {TexAddress_Wrap, kNaN, 0},      {TexAddress_Wrap, 1e30f, 0},
        {TexAddress_Wrap, -1e30f, 0},    {TexAddress_Wrap, 3e9f, 0},      {TexAddress_Clamp, 0.5f, 0},
        {TexAddress_Clamp, -5.0f, 0},    {TexAddress_Clamp, 200.0f, 127}, {TexAddress_Clamp, 127.99f, 127},
        {TexAddress_Clamp, 126.9f, 126}, {TexAddress_Clamp, -0.7f, 0},    {TexAddress_Clamp, kNaN, 0},
        {TexAddress_Clamp, 1e30f, 127},  {TexAddress_Clamp, -1e30f, 0},   {TexAddress_Clamp, 3e9f, 127},
        {TexAddress_Clamp, -3e9f, 0},
    };
    const std::vector<u32> tex = CoordinateTexture();
    for (const Case& c : cases)
        for (int axis = 0; axis < 2; ++axis) {
            Target t(8, 1);
            Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
            HalfTriangle_s h = UniformSpan(axis ? 5.5f : c.u, axis ? c.u : 5.5f, 0xFFFF, tex.data());
            if (c.mode == TexAddress_Wrap)
                ModelHalf<TexAddress_Wrap, false, BlendMode_Opaque, false>(h);
            else
                ModelHalf<TexAddress_Clamp, false, BlendMode_Opaque, false>(h);
            const u32 column = axis ? 5 : c.index, row = axis ? c.index : 5;
            for (s32 x = 0; x < 8; ++x)
                EXPECT_EQ(t.c(x, 0), 0xFE000000u | row << 8 | column)
                    << (c.mode == TexAddress_Wrap ? "wrap " : "clamp ") << c.u << (axis ? " in v" : " in u");
        }
}

// ---- Colour key ------------------------------------------------------------------------------

// Whole quads with keyed lanes, in members that test depth: keyed pixels keep colour and
// depth, and the others of the same quad write both. Opaque black is drawn.
TEST_F(ModelTexture, KeyedTexelsLeavePixelAndDepth) {
    // Columns 0..15 of the texture: 0 at every third column, opaque black or grey elsewhere.
    std::vector<u32> tex(256 * 128);
    for (u32 i = 0; i < tex.size(); ++i) tex[i] = i % 3 == 0 ? 0u : i % 3 == 1 ? 0xFF000000u : 0xFF808080u;
    for (int kind = 0; kind < 2; ++kind) {
        Target t(16, 1);
        Bind(t, {0, 0, 16, 1, 0.0f, 1.0f});
        HalfTriangle_s h;
        std::memset(static_cast<void*>(&h), 0, sizeof h);
        h.RowCount = 1;
        h.Edges = _mm_setr_ps(0.0f, 0.5f, 16.0f, 0.5f);
        h.Colours = _mm_set1_epi16((short)0xFF00);
        h.TexCoordEdges = _mm_setr_ps(0.5f, 0.5f, 32.5f, 0.5f);  // u/z: one column per pixel at z 0.5
        h.pTexels[0] = tex.data();
        h.Alpha = 0x00800080u;
        if (kind == 0)
            ModelHalf<TexAddress_Clamp, false, BlendMode_Opaque, true>(h);
        else
            ModelHalf<TexAddress_Clamp, false, BlendMode_ConstantAlpha, true>(h);
        for (s32 x = 0; x < 16; ++x) {
            if (x % 3 == 0) {
                EXPECT_EQ(t.c(x, 0), kSentinel) << x;
                EXPECT_EQ(t.z(x, 0), kFar) << x;
                continue;
            }
            EXPECT_EQ(t.z(x, 0), 0.5f) << x;
            // Half of 254 or 127 over half of the sentinel 0xDEADBEEF under a = 128.
            const u32 black = kind == 0 ? 0xFE000000u : 0xEE565F77u, grey = kind == 0 ? 0xFE7F7F7Fu : 0xEE959EB6u;
            EXPECT_EQ(t.c(x, 0), x % 3 == 1 ? black : grey) << x;
        }
    }
}

// ---- Blending -------------------------------------------------------------------------------

// One channel of one pixel: source s = (texel byte x 0xFFFF) >> 16 = byte - 1, or under the
// lane 0xFF00 byte x 255 >> 8; the destination byte below it.
TEST_F(ModelTexture, BlendWorkedValues) {
    struct Case {
        const char* what;
        BlendMode_e blend;
        u32 alpha;  // constant a
        u32 texel;
        u16 lane;
        u32 dst;
        int channel;
        u32 want;
    } cases[] = {
        {"a 128: 200 over 100", BlendMode_ConstantAlpha, 128, 201, 0xFFFF, 100, 0, 150},
        {"a 128: 1 over 1, each term floored", BlendMode_ConstantAlpha, 128, 2, 0xFFFF, 1, 0, 0},
        {"A 128: 1 over 1, floored once", BlendMode_TexelAlpha, 0, 0x81000002u, 0xFFFF, 1, 0, 1},
        {"a 255: 254 over anything", BlendMode_ConstantAlpha, 255, 255, 0xFFFF, 77, 0, 253},
        {"a 255: 0 over 255", BlendMode_ConstantAlpha, 255, 0x01000000u, 0xFFFF, 255, 0, 0},
        {"a 0: the buffer stays", BlendMode_ConstantAlpha, 0, 0xFFFFFFFFu, 0xFFFF, 0x12345678u, -1, 0x12345678u},
        {"A 254: 254 over 0", BlendMode_TexelAlpha, 0, 0xFF0000FFu, 0xFF00, 0, 0, 252},
        {"A 254: 0 over 255", BlendMode_TexelAlpha, 0, 0xFF000000u, 0xFF00, 255, 0, 1},
        {"A 128 over alpha 255", BlendMode_TexelAlpha, 0, 0x81000000u, 0xFFFF, 255, 3, 191},
        {"a 128 over alpha 255", BlendMode_ConstantAlpha, 128, 0x81000000u, 0xFFFF, 255, 3, 191},
    };
    for (const Case& c : cases) {
        const std::vector<u32> tex(256 * 128, c.texel);
        Target t(8, 1, c.channel < 0 ? c.dst : c.dst << (8 * c.channel), 0.75f);
        Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
        HalfTriangle_s h = UniformSpan(3.5f, 3.5f, c.lane, tex.data());
        h.Edges = _mm_setr_ps(0.0f, 0.5f, 8.0f, 0.5f);
        h.TexCoordEdges = _mm_setr_ps(7.0f, 7.0f, 7.0f, 7.0f);
        h.Alpha = c.alpha * 0x10001u;
        if (c.blend == BlendMode_ConstantAlpha)
            ModelHalf<TexAddress_Wrap, false, BlendMode_ConstantAlpha, false>(h);
        else
            ModelHalf<TexAddress_Wrap, false, BlendMode_TexelAlpha, false>(h);
        for (s32 x = 0; x < 8; ++x) {
            const u32 got = c.channel < 0 ? t.c(x, 0) : (t.c(x, 0) >> (8 * c.channel)) & 0xFF;
            EXPECT_EQ(got, c.want) << c.what << " x " << x;
            EXPECT_EQ(t.z(x, 0), 0.5f) << c.what << ": depth written where drawn";
        }
    }
}

// Texel alpha writes depth without height fog and with distance fog alone; under height fog
// it only tests depth. Alpha-0 texels keep colour and depth while their quad's others write.
TEST_F(ModelTexture, TexelAlphaDepthWrites) {
    std::vector<u32> tex(256 * 128);
    for (u32 i = 0; i < tex.size(); ++i) tex[i] = i & 1 ? 0x00FFFFFFu : 0xC8204060u;
    struct Case {
        FogMode_e fog;
        Draw draw;
        bool writes;
    } cases[] = {
        {FogMode_None, Model<TexAddress_Wrap, FogMode_None, BlendMode_TexelAlpha, false, true, true>, true},
        {FogMode_Height, Model<TexAddress_Wrap, FogMode_Height, BlendMode_TexelAlpha, false, false, true>, false},
        {FogMode_Distance, Model<TexAddress_Wrap, FogMode_Distance, BlendMode_TexelAlpha, false, true, true>, true},
        {FogMode_HeightAndDistance,
         Model<TexAddress_Wrap, FogMode_HeightAndDistance, BlendMode_TexelAlpha, false, false, true>, false},
    };
    std::vector<u32> colourOfNone;
    for (const Case& c : cases) {
        Target t(40, 24, 0xFF102030u, 0.9f);
        Bind(t, {0, 0, 40, 24, 0.0f, 1.0f});
        Triangle_s tri = MakeTriangle({2.0f, 1.0f, 38.0f, 3.0f, 10.0f, 22.0f}, 0xFFFFFFFFu, 0.5f);
        tri.TexCoord[0] = {0.5f, 0.5f, 0, 0};  // one column per pixel along x, at row 0
        tri.TexCoord[1] = {36.5f, 0.5f, 0, 0};
        tri.TexCoord[2] = {8.5f, 0.5f, 0, 0};
        tri.pTexels[0] = tex.data();
        m_DistanceFogStart = 1.0f;  // the fog as before it is first set: every distance factor 0
        m_InvDistanceFogRange = 0.0f;
        c.draw(tri);  // every height factor 0 as well
        const std::vector<ModelPixel> px = ModelPixels(FogMode_None, tri, t.pitch);
        ASSERT_GT(px.size(), 200u);
        int drawn = 0, kept = 0;
        for (const ModelPixel& p : px) {
            const bool clear = (TexelIndex(TexAddress_Wrap, p.u) & 1) != 0;
            if (clear) {
                EXPECT_EQ(t.c(p.x, p.y), 0xFF102030u);
                EXPECT_EQ(t.z(p.x, p.y), 0.9f);
                ++kept;
            } else {
                EXPECT_NE(t.c(p.x, p.y), 0xFF102030u);
                EXPECT_EQ(t.z(p.x, p.y), c.writes ? 0.5f : 0.9f) << "fog " << c.fog;
                ++drawn;
            }
        }
        EXPECT_GT(drawn, 50);
        EXPECT_GT(kept, 50);
        if (c.fog == FogMode_None)
            colourOfNone.assign(t.colour, t.colour + 40 * 24);
        else
            EXPECT_TRUE(std::equal(colourOfNone.begin(), colourOfNone.end(), t.colour)) << "fog " << c.fog;
    }
}

// ---- Fog set-ups -----------------------------------------------------------------------------

// Start forms of one vertex, shown by a triangle whose vertices are alike: every pixel then
// takes them. Texel 0 shows the fog add alone (F >> 8), a white texel adds 255 x C' >> 16.
TEST_F(ModelTexture, FogSetUpWorkedValues) {
    struct Case {
        const char* what;
        FogMode_e fog;
        float z, f;
        float scaled[4], add[4];  // 8.8 values, lanes B, G, R, A
    } cases[] = {
        {"height f 0", FogMode_Height, 0.5f, 0.0f, {128, 64, 32, 255}, {0, 0, 0, 0}},
        {"height f 0.25", FogMode_Height, 0.5f, 0.25f, {96, 48, 24, 191.25f}, {25, 37.5f, 50, 0}},
        {"height f 1", FogMode_Height, 0.5f, 1.0f, {0, 0, 0, 0}, {100, 150, 200, 0}},
        {"distance 0.25", FogMode_Distance, 0.25f, 0, {128, 64, 32, 255}, {0, 0, 0, 0}},
        {"distance 0.75", FogMode_Distance, 0.75f, 0, {64, 32, 16, 127.5f}, {5, 10, 15, 0}},
        {"distance 1.5", FogMode_Distance, 1.5f, 0, {0, 0, 0, 0}, {10, 20, 30, 0}},
        {"distance 0.6", FogMode_Distance, 0.6f, 0, {102.3984375f, 51.19921875f, 25.59765625f, 203.99609375f}, {2, 4, 6, 0}},
        {"both, depth 0.25", FogMode_HeightAndDistance, 0.25f, 0.25f, {96, 48, 24, 191.25f}, {25, 37.5f, 50, 0}},
        {"both, depth 0.75", FogMode_HeightAndDistance, 0.75f, 0.25f, {48, 24, 12, 95.625f}, {17.5f, 28.75f, 40, 0}},
        {"both, depth 1.5", FogMode_HeightAndDistance, 1.5f, 0.25f, {0, 0, 0, 0}, {10, 20, 30, 0}},
    };
    const std::vector<u32> black(256 * 128, 0u), white(256 * 128, 0xFFFFFFFFu);
    for (const Case& c : cases)
        for (int texture = 0; texture < 2; ++texture) {
            Target t(48, 32);
            Bind(t, {0, 0, 48, 32, 0.0f, 1.0f});
            RecomputeDistanceFogParams(0.5f, 0x001E140Au);  // inverse range 2.0
            Triangle_s tri = MakeTriangle({4.0f, 2.0f, 44.0f, 6.0f, 12.0f, 30.0f}, 0xFF204080u, c.z);
            tri.FogFactors = {c.f, c.f, c.f, 0.5f};  // the fourth lane is not read
            ColourToFogLanes(0x00C89664u, &tri.FogColour.x);
            tri.pTexels[0] = texture ? white.data() : black.data();
            switch (c.fog) {
                case FogMode_Height: Model<TexAddress_Wrap, FogMode_Height, BlendMode_Opaque, false, true, false>(tri); break;
                case FogMode_Distance: Model<TexAddress_Wrap, FogMode_Distance, BlendMode_Opaque, false, true, false>(tri); break;
                default: Model<TexAddress_Wrap, FogMode_HeightAndDistance, BlendMode_Opaque, false, true, false>(tri); break;
            }
            u32 want = 0;
            for (int k = 0; k < 4; ++k) {
                const u32 C = (u32)(c.scaled[k] * 256.0f), F = (u32)(c.add[k] * 256.0f);
                want |= std::min<u32>(255, (texture ? (255 * C) >> 16 : 0) + (F >> 8)) << (8 * k);
            }
            const std::vector<ModelPixel> px = ModelPixels(c.fog, tri, t.pitch);
            ASSERT_GT(px.size(), 300u);
            for (const ModelPixel& p : px) ASSERT_EQ(t.c(p.x, p.y), want) << c.what << (texture ? " white" : " black");
        }
}

// The reference's set-up holds the worked start forms exactly (the arithmetic that the
// member comparison above then checks bit for bit).
TEST_F(ModelTexture, VertexFogStartForms) {
    struct Case {
        FogMode_e fog;
        float z, f;
        u32 scaled[4], add[4];  // 16-bit start forms
    } cases[] = {
        {FogMode_Height, 0.5f, 0.25f, {24576, 12288, 6144, 48960}, {6400, 9600, 12800, 0}},
        {FogMode_Distance, 0.6f, 0.0f, {26214, 13107, 6553, 52223}, {512, 1024, 1536, 0}},
        {FogMode_HeightAndDistance, 0.75f, 0.25f, {12288, 6144, 3072, 24480}, {4480, 7360, 10240, 0}},
        {FogMode_HeightAndDistance, 1.5f, 0.25f, {0, 0, 0, 0}, {2560, 5120, 7680, 0}},
    };
    for (const Case& c : cases) {
        RecomputeDistanceFogParams(0.5f, 0x001E140Au);
        Triangle_s tri = MakeTriangle({4.0f, 2.0f, 44.0f, 6.0f, 12.0f, 30.0f}, 0xFF204080u, c.z);
        tri.FogFactors = {c.f, c.f, c.f, 0.0f};
        ColourToFogLanes(0x00C89664u, &tri.FogColour.x);
        float C[4], F[4];
        VertexFog(c.fog, tri, 0, C, F);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ((u32)ClampU16(C[k]), c.scaled[k]) << c.fog << " lane " << k;
            EXPECT_EQ((u32)ClampU16(F[k]), c.add[k]) << c.fog << " lane " << k;
        }
    }
}

// Start 1.0 with an infinite inverse range: below 1.0 no fog, at 1.0 none (NaN), above all.
TEST_F(ModelTexture, DistanceFogWithStartOne) {
    struct Case {
        float z;
        u32 want;
    } cases[] = {{0.5f, 0xFE7F3F1Fu}, {1.0f, 0xFE7F3F1Fu}, {1.5f, 0x001E140Au}};
    const std::vector<u32> white(256 * 128, 0xFFFFFFFFu);
    for (const Case& c : cases) {
        Target t(48, 32);
        Bind(t, {0, 0, 48, 32, 0.0f, 1.0f});
        RecomputeDistanceFogParams(1.0f, 0x001E140Au);
        Triangle_s tri = MakeTriangle({4.0f, 2.0f, 44.0f, 6.0f, 12.0f, 30.0f}, 0xFF804020u, c.z);
        tri.pTexels[0] = white.data();
        Model<TexAddress_Clamp, FogMode_Distance, BlendMode_Opaque, false, true, false>(tri);
        EXPECT_EQ(t.c(12, 10), c.want) << c.z;
    }
}

// ---- Order of fog, alpha and key in the span ---------------------------------------------

// The key looks at the raw texel, before the fog term: under full fog a keyed member leaves
// holes, a member without key draws the fog colour there.
TEST_F(ModelTexture, KeyComesBeforeFog) {
    struct Case {
        u32 texel;
        bool keyed;
        u32 want;
    } cases[] = {{0u, true, kSentinel}, {0u, false, 0x64646464u}, {1u, true, 0x64646464u}, {1u, false, 0x64646464u}};
    for (const Case& c : cases) {
        const std::vector<u32> tex(256 * 128, c.texel);
        Target t(8, 1);
        Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
        HalfTriangle_s h = UniformSpan(3.5f, 3.5f, 0, tex.data());
        h.FogAdd = _mm_set1_epi16(100 * 256);
        if (c.keyed)
            ModelHalf<TexAddress_Wrap, true, BlendMode_Opaque, true>(h);
        else
            ModelHalf<TexAddress_Wrap, true, BlendMode_Opaque, false>(h);
        for (s32 x = 0; x < 8; ++x) EXPECT_EQ(t.c(x, 0), c.want) << c.texel << (c.keyed ? " keyed" : "");
        EXPECT_EQ(t.z(4, 0), c.want == kSentinel ? kFar : 1.0f);
    }
}

// The fog term comes before the blend: texel alpha decides by the fogged alpha, and the
// blends take the fogged source unclamped (up to 509).
TEST_F(ModelTexture, FogComesBeforeAlpha) {
    struct Case {
        const char* what;
        BlendMode_e blend;
        u32 texel;
        u16 colour, fog;  // lanes, all four alike
        u32 alpha;        // constant a
        u32 dst, want;
        bool drawn;
    } cases[] = {
        {"fogged alpha 0: not drawn", BlendMode_TexelAlpha, 0xFFFFFFFFu, 0, 0, 0, 0x11223344u, 0x11223344u, false},
        {"texel alpha 0, fog alpha 64", BlendMode_TexelAlpha, 0x00000000u, 0, 64 * 256, 0, 0u, 0x10101010u, true},
        {"const alpha of 509", BlendMode_ConstantAlpha, 0xFFFFFFFFu, 0xFFFF, 0xFFFF, 128, 0u, 0xFEFEFEFEu, true},
    };
    for (const Case& c : cases) {
        const std::vector<u32> tex(256 * 128, c.texel);
        Target t(8, 1, c.dst, 0.75f);
        Bind(t, {0, 0, 8, 1, 0.0f, 1.0f});
        HalfTriangle_s h = UniformSpan(3.5f, 3.5f, c.colour, tex.data());
        h.Edges = _mm_setr_ps(0.0f, 0.5f, 8.0f, 0.5f);
        h.TexCoordEdges = _mm_setr_ps(7.0f, 7.0f, 7.0f, 7.0f);
        h.FogAdd = _mm_set1_epi16((short)c.fog);
        h.Alpha = c.alpha * 0x10001u;
        if (c.blend == BlendMode_TexelAlpha)
            ModelHalf<TexAddress_Wrap, true, BlendMode_TexelAlpha, false, true>(h);
        else
            ModelHalf<TexAddress_Wrap, true, BlendMode_ConstantAlpha, false>(h);
        for (s32 x = 0; x < 8; ++x) {
            EXPECT_EQ(t.c(x, 0), c.want) << c.what << " x " << x;
            EXPECT_EQ(t.z(x, 0), c.drawn ? 0.5f : 0.75f) << c.what << " x " << x;
        }
    }
}

// ---- Bad input --------------------------------------------------------------------------------

// Wild positions and texture coordinates draw nothing outside the viewport and read nothing
// outside the texture, whose end abuts an inaccessible page.
TEST_F(ModelTexture, WildCoordinatesStayInsideViewportAndTexture) {
    GuardedBytes texels(256 * 128 * 4);
    std::memset(texels.data, 0x7F, 256 * 128 * 4);
    const float big = 2147483520.0f;
    const float wild[] = {kNaN, kInf, -kInf, big, -big, 3e9f, 1e30f, -1e30f, 0.0f};
    const Viewport_s vp = {5, 4, 22, 14, 0.0f, 1.0f};
    const Shape shape = {"", {8.0f, 5.0f, 25.0f, 9.0f, 12.0f, 17.0f}, {0.3f, 0.5f, 0.7f}, {0, 0, 127, 0, 0, 127}, {0.2f, 0.4f, 0.6f}};
    for (const Member& m : Members())
        for (float w : wild)
            for (int vertex = 0; vertex < 3; ++vertex)
                for (int field = 0; field < 5; ++field) {  // x, y, z, u, v
                    Triangle_s tri = ShapeTriangle(shape, reinterpret_cast<const u32*>(texels.data));
                    if (field < 3)
                        (&tri.Position[vertex].x)[field] = w;
                    else
                        (&tri.TexCoord[vertex].x)[field - 3] = w;
                    Target t(32, 20);
                    Bind(t, vp);
                    RecomputeDistanceFogParams(0.25f, 0xFF808080u);
                    m.draw(tri);
                    for (s32 y = 0; y < t.rows; ++y)
                        for (s32 x = 0; x < t.pitch; ++x) {
                            if (x >= vp.X && x < vp.X + vp.Width && y >= vp.Y && y < vp.Y + vp.Height) continue;
                            ASSERT_EQ(t.c(x, y), kSentinel) << Describe(m.mode) << " " << w << " " << x << "," << y;
                            ASSERT_EQ(t.z(x, y), kFar) << Describe(m.mode) << " " << w << " " << x << "," << y;
                        }
                }
}

}  // namespace
