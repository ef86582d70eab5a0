// A model's shadow: the bounding box moved along the sun in shadow cells, the mask reused
// or made anew in the model's pool, faces of one winding filled, transparent and hidden
// faces casting none.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "model_fixture.h"
#include "terrain/shadow.h"
#include "toolkit/threadresource.h"

namespace model_test {
namespace {

class ModelShadow : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        tk->set_shadow_resolution(8);  // shift 3
    }
    void sun(s32 sx, s32 sz) {
        tk->m_ShadowSkewX = sx;
        tk->m_ShadowSkewZ = sz;
    }
    // The mask's rectangle, a row a line, '1' shadowed.
    static std::string cells(const shadow& s) {
        std::string out;
        for (int z = 0; z < s.height; ++z) {
            for (int x = 0; x < s.width; ++x) out += s.mask[z * s.width + x] ? '1' : '.';
            out += '\n';
        }
        return out;
    }
    std::unique_ptr<shadow> shadow_of(model& m, shadow* reuse = nullptr) {
        return std::unique_ptr<shadow>(m.getshadow(reuse));
    }
};

// Square (x, 0, z) .. (x + 32, 0, z + 32) as two faces wound so that they cast.
void square(Input& in, int x, int z) {
    const int v = (int)in.vx.v.size();
    in.vertex(x, 0, z).vertex(x + 32, 0, z).vertex(x + 32, 0, z + 32).vertex(x, 0, z + 32);
    in.face(v, v + 1, v + 2).face(v, v + 2, v + 3);
}

template <class F>
void expect_message(F f, const char* message) {
    try {
        f();
        ADD_FAILURE() << "nothing thrown";
    } catch (Exception* e) {
        EXPECT_NE(dynamic_cast<IllegalStateException*>(e), nullptr);
        EXPECT_STREQ(e->message() ? e->message() : "", message);
        delete e;
    }
}

TEST_F(ModelShadow, BoundsAlongTheSunInCells) {
    struct Case {
        const char* what;
        s32 sx, sz;
        int x0, z0, x1, z1;
    } cases[] = {
        // Vertices span x -9..17, y 0..16, z -1..8.
        {"sun overhead: the extents shifted, -9 to cell -2, -1 to cell -1", 0, 0, -2, -1, 2, 1},
        // x0 = (-9 - (128 * 16 >> 8)) >> 3 = -17 >> 3; z1 = (8 - (-256 * 16 >> 8)) >> 3 = 24 >> 3.
        {"skews 0.5 and -1: x from the top, z from the top on the far side", 128, -256, -3, -1, 2, 3},
        // x1 = (17 - (-100 * 16 >> 8)) >> 3 = (17 + 7) >> 3: -1600 >> 8 rounds to -7.
        {"a negative product rounds toward minus infinity", -100, 100, -2, -1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sun(c.sx, c.sz);
        Input in;
        in.vertex(-9, 0, -1).vertex(17, 16, 8).vertex(0, 0, 0);
        in.face(0, 1, 2);
        in.functionmask = FM_GETSHADOW;
        model& m = *build(in);
        auto s = shadow_of(m);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->x0, c.x0);
        EXPECT_EQ(s->z0, c.z0);
        EXPECT_EQ(s->x1, c.x1);
        EXPECT_EQ(s->z1, c.z1);
        // The pitch and row count are the differences; the mask one more each way.
        EXPECT_EQ(s->width, c.x1 - c.x0);
        EXPECT_EQ(s->height, c.z1 - c.z0);
        EXPECT_EQ(s->capacity(), (c.x1 - c.x0 + 1) * (c.z1 - c.z0 + 1));
        EXPECT_TRUE(m.boundsvalid);
    }
}

TEST_F(ModelShadow, CellsOfNegativeCoordinatesRoundDown) {
    // One vertex per case at x = z = c: its cell is the bounds' origin and end.
    for (auto [c, expected] : {std::pair<int, int>{-1, -1}, {-9, -2}, {-8, -1}, {7, 0}, {8, 1}}) {
        SCOPED_TRACE(c);
        Input in;
        in.vertex(c, 0, c);
        in.face(0, 0, 0);
        in.functionmask = FM_GETSHADOW;
        auto s = shadow_of(*build(in));
        EXPECT_EQ(s->x0, expected);
        EXPECT_EQ(s->z1, expected);
    }
}

TEST_F(ModelShadow, TransparentHiddenAndTurnedFacesCastNone) {
    // Four squares side by side in cells 0..3, 4..7, 8..11, 12..15 of x, 0..3 of z.
    Input in;
    for (int k = 0; k < 4; ++k) square(in, 32 * k, 0);
    in.ftrans = std::vector<signed char>(8, 0);
    in.ftype = std::vector<signed char>(8, 0);
    in.functionmask = FM_GETSHADOW;
    model& m = *build(in);
    ASSERT_EQ(m.fcount, 8);
    m.ftrans[2] = m.ftrans[3] = 255;          // second square: fully transparent
    m.ftrans[4] = 254;                        // third: half of it nearly so, still casting
    m.ftype[6] = m.ftype[7] = FT_HIDDEN;      // fourth: hidden
    auto s = shadow_of(m);
    EXPECT_EQ(s->x0, 0);
    EXPECT_EQ(s->x1, 16);
    EXPECT_EQ(s->z1, 4);
    EXPECT_EQ(cells(*s),
              "1111....1111....\n"
              "1111....1111....\n"
              "1111....1111....\n"
              "1111....1111....\n");
    // The other winding everywhere: valid bounds, nothing filled.
    for (s32 i = 0; i < m.fcount; ++i) std::swap(m.fb[i], m.fc[i]);
    auto turned = shadow_of(m);
    EXPECT_EQ(turned->x1, 16);
    EXPECT_EQ(cells(*turned),
              "................\n"
              "................\n"
              "................\n"
              "................\n");
    for (s32 i = 0; i < turned->capacity(); ++i) EXPECT_EQ(turned->mask[i], 0) << i;
}

TEST_F(ModelShadow, ALargeEnoughShadowIsClearedAndFilledAgain) {
    Input in;
    square(in, 0, 0);
    in.functionmask = FM_GETSHADOW;
    model& m = *build(in);
    auto first = shadow_of(m);
    ASSERT_EQ(first->capacity(), 25);
    EXPECT_EQ(cells(*first), "1111\n1111\n1111\n1111\n");

    // A bigger mask full of ones: the same shadow back, its whole mask cleared first.
    std::unique_ptr<shadow> big(new shadow(&pool, 10, 10));
    big->setbounds(-3, -3, 6, 6);
    std::memset(big->mask.elements(), 1, 100);
    EXPECT_EQ(m.getshadow(big.get()), big.get());
    EXPECT_EQ(big->x0, 0);
    EXPECT_EQ(big->width, 4);
    EXPECT_EQ(cells(*big), "1111\n1111\n1111\n1111\n");
    for (s32 i = 16; i < 100; ++i) EXPECT_EQ(big->mask[i], 0) << i;

    // Too small by one byte: left as it was, a new shadow made in the model's pool.
    std::unique_ptr<shadow> small(new shadow(&pool, 4, 6));
    small->setbounds(7, 7, 9, 9);
    std::memset(small->mask.elements(), 1, 24);
    auto fresh = shadow_of(m, small.get());
    EXPECT_NE(fresh.get(), small.get());
    EXPECT_EQ(fresh->mask.pool, &pool);
    EXPECT_EQ(cells(*fresh), "1111\n1111\n1111\n1111\n");
    EXPECT_EQ(small->x0, 7);
    for (s32 i = 0; i < 24; ++i) EXPECT_EQ(small->mask[i], 1) << i;
}

TEST_F(ModelShadow, TheMaskBitComesFirstThenTheFaces) {
    const char* refusal = "Can't getshadow if functionmask does not contain FM_GETSHADOW";
    Input none;
    none.vertex(0, 0, 0);
    model& empty = *build(none);
    expect_message([&] { empty.getshadow(nullptr); }, refusal);  // no faces, no bit: refused
    Input faces;
    square(faces, 0, 0);
    faces.functionmask = FM_RECOL | FM_TINT | FM_SHARELIGHT;
    expect_message([&] { build(faces)->getshadow(nullptr); }, refusal);

    // With the bit and no faces: null, a given shadow untouched.
    none.functionmask = FM_GETSHADOW;
    model& nofaces = *build(none);
    std::unique_ptr<shadow> given(new shadow(&pool, 2, 2));
    given->setbounds(1, 2, 3, 4);
    given->mask[0] = 1;
    EXPECT_EQ(nofaces.getshadow(given.get()), nullptr);
    EXPECT_EQ(given->x0, 1);
    EXPECT_EQ(given->mask[0], 1);
}

TEST_F(ModelShadow, CountsAndCornersBeyondTheScratchAreRefusedBeforeAnythingChanges) {
    Input in;
    square(in, 0, 0);
    in.functionmask = FM_GETSHADOW;
    model& m = *build(in);
    std::unique_ptr<shadow> given(new shadow(&pool, 10, 10));
    given->mask[0] = 1;
    const s32 vused = m.vused, vcount = m.vcount;
    m.vused = m.vcount = threadresource::VertexSlots + 1;
    ExpectThrows<IllegalArgumentException>([&] { m.getshadow(given.get()); });
    ExpectThrows<IllegalArgumentException>([&] { m.generateshadow(*given); });
    m.vused = vused;
    m.vcount = vcount;
    m.fc[1] = (u16)vused;  // a corner past the used vertices
    ExpectThrows<ArrayIndexOutOfBoundsException>([&] { m.getshadow(given.get()); }, vused);
    ExpectThrows<ArrayIndexOutOfBoundsException>([&] { m.generateshadow(*given); }, vused);
    EXPECT_EQ(given->mask[0], 1);
    EXPECT_EQ(given->width, 0);
}

TEST_F(ModelShadow, BoundsThatWrapAreRefused) {
    // Skew times height wraps 32 bits: (2^31 - 1) * 2 is -2, so x0 = 0 + 1 lies past x1 = 0.
    tk->set_shadow_resolution(1);
    sun(0x7FFFFFFF, 0);
    Input in;
    in.vertex(0, 2, 0).vertex(0, -2, 0).vertex(0, 0, 0);
    in.face(0, 1, 2);
    in.functionmask = FM_GETSHADOW;
    model& m = *build(in);
    std::unique_ptr<shadow> given(new shadow(&pool, 4, 4));
    ExpectThrows<IllegalArgumentException>([&] { m.getshadow(given.get()); });
    EXPECT_EQ(given->width, 0);
}

TEST_F(ModelShadow, AReleasedPoolOrNoToolkitIsRefused) {
    Input in;
    square(in, 0, 0);
    in.functionmask = FM_GETSHADOW;
    HookPool own(1 << 16);
    model& m = *build(in, own);
    own.release_resources();
    ExpectThrows<IllegalStateException>([&] { m.getshadow(nullptr); });
    model& n = *build(in);
    toolkit::m_pInstance = nullptr;
    ExpectThrows<IllegalStateException>([&] { n.getshadow(nullptr); });
    toolkit::m_pInstance = tk;
    models.clear();  // before their pool goes
}

// The plain rule, one vertex at a time, for the eight-a-step projection.
std::string reference_cells(const model& m, s32 sx, s32 sz, s32 shift, const shadow& bounds) {
    HookPool scratch(1 << 16);
    shadow out(&scratch, bounds.width + 1, bounds.height + 1);
    out.setbounds(bounds.x0, bounds.z0, bounds.x1, bounds.z1);
    std::vector<int> cx(m.vused), cz(m.vused);
    for (s32 i = 0; i < m.vused; ++i) {
        const int X = (int)m.vpos[i].x, Y = (int)m.vpos[i].y, Z = (int)m.vpos[i].z;
        cx[i] = (s16)(((X - ((sx * Y) >> 8)) >> shift) - bounds.x0);
        cz[i] = (s16)(((Z - ((sz * Y) >> 8)) >> shift) - bounds.z0);
    }
    for (s32 k = 0; k < m.fcount; ++k) {
        const int a = m.fa[k], b = m.fb[k], c = m.fc[k];
        const int d = (cx[b] - cx[c]) * (cz[b] - cz[a]) + (cz[b] - cz[c]) * (cx[a] - cx[b]);
        if (d > 0) out.rastertriangle(cz[a], cz[b], cz[c], cx[a], cx[b], cx[c]);
    }
    std::string s;
    for (s32 i = 0; i < out.capacity(); ++i) s += out.mask[i] ? '1' : '.';
    return s;
}

TEST_F(ModelShadow, EightAStepGivesThePlainRule) {
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> coord(-300, 300), skew(-600, 600), count(1, 41);
    for (int run = 0; run < 200; ++run) {
        const s32 sx = skew(rng), sz = skew(rng), shift = 1 + run % 5;
        sun(sx, sz);
        tk->set_shadow_resolution(1 << shift);
        Input in;
        const int n = count(rng);
        for (int v = 0; v < n; ++v) in.vertex(coord(rng), coord(rng), coord(rng));
        for (int f = 0; f < n; ++f) in.face((int)(rng() % n), (int)(rng() % n), (int)(rng() % n));
        in.functionmask = FM_GETSHADOW;
        model& m = *build(in);
        auto s = shadow_of(m);
        ASSERT_NE(s, nullptr);
        std::string got;
        for (s32 i = 0; i < s->capacity(); ++i) got += s->mask[i] ? '1' : '.';
        ASSERT_EQ(got, reference_cells(m, sx, sz, shift, *s)) << "run " << run;
        models.clear();
    }
}

}  // namespace
}  // namespace model_test
