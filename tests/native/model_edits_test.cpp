// Colour, texture and geometric edits of a built model: the worked values of each, what they
// do to lit colours, normals and bounds, and the edits refused while the model is in use or
// its pool released.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model_edit_fixture.h"
#include "util/colourutils.h"
#include "util/mymath.h"

namespace model_test {
namespace {

// Models come from the fixture's build with textures(10) set up first, so an id such as 7 is
// accepted while 10 is out of range, which the refusal in retex relies on.
class EditTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        textures(10);
    }
    // Vertices at the given points, one face over the first three; mask: every bit.
    model& points(std::initializer_list<P3> ps) {
        // At least three points are needed, since the face names vertices 0 to 2. Coordinates are
        // cut to int, so callers pass whole numbers. With each mask bit set, no edit of such a
        // model is refused for want of permission.
        Input in;
        for (const P3& p : ps) in.vertex((int)p[0], (int)p[1], (int)p[2]);
        in.face(0, 1, 2, 0x1234);
        in.functionmask = 0xFFFFFFFFu;
        return *build(in);
    }
};

// ---- Colours and textures ----

TEST_F(EditTest, RecolReplacesOneColourAndAlwaysDropsTheLitColours) {
    // The second row recolours nothing and still expects the lit colours gone: recol drops them
    // without looking at whether a face matched.
    struct Case {
        u16 from, to;
        std::vector<unsigned short> after;
    } cases[] = {
        {0x2222, 0x0505, {0x1111, 0x0505, 0x3333, 0x4444, 0x5555}},
        {0x7777, 0x0505, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555}},  // no face has it
    };
    for (const Case& c : cases) {
        model& m = *build(rich());
        m.light(false);
        // The billboard's colour is taken before the edit, because recol works on the faces'
        // colours and leaves billboards alone, unlike tint.
        const u32 board = m.bbprops[0].colour;
        m.recol(c.from, c.to);
        EXPECT_EQ(elements(m.fhsl), c.after);
        EXPECT_TRUE(m.frgb.isnull());
        EXPECT_EQ(m.bbprops[0].colour, board);
    }
}

// Lit colours depend on how a texture colours a face, so they may stay when old and new texture
// agree in that. Textures 1 and 2 agree, 3 differs in brighten, 4 differs from 1 in its scroll
// speed alone, and 5 and 7 keep the fixture's defaults.
TEST_F(EditTest, RetexDropsLitColoursOnlyWhenTheTexturesColourFacesDifferently) {
    describe(1, {.greymix = 10});
    describe(2, {.greymix = 10});
    describe(3, {.greymix = 10, .brighten = 5});
    describe(4, {.greymix = 10, .speed_v = -1});
    describe(6, {.speed_u = 2});
    // An id of -1 means untextured and is stored as 0xFFFF. The lit colours go by the pair of
    // textures and the scroll flag by the new one, so 9 -> 6 sets uvanimated although no id
    // changes.
    struct Case {
        s16 from, to;
        std::vector<unsigned short> ids;
        bool dropped, scrolls;
    } cases[] = {
        {1, 2, {2, 7, 2}, false, false},
        {1, 3, {3, 7, 3}, true, false},
        {1, -1, {0xFFFF, 7, 0xFFFF}, true, false},
        {7, 1, {1, 1, 1}, true, false},   // 7 colours plainly, 1 greys
        {1, 4, {4, 7, 4}, false, true},
        {9, 6, {1, 7, 1}, false, true},   // no face has 9: still scrolls
        {-1, 5, {1, 7, 1}, false, false}, // plain to plain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Input in = row_of_faces(4);
        // Face 3 is untextured and lies past the end of the built id array, hence three ids in
        // each expectation. Replacing -1 by 5 therefore gives that face no texture.
        in.ftex = {1, 7, 1, -1};
        in.functionmask = FM_RETEX;
        model& m = *build(in);
        m.light(false);
        m.retex(c.from, c.to);
        EXPECT_EQ(elements(m.ftex), c.ids);
        EXPECT_EQ(m.frgb.isnull(), c.dropped);
        EXPECT_EQ(m.uvanimated, c.scrolls);
    }
}

TEST_F(EditTest, RetexChecksBothTexturesBeforeAnythingChanges) {
    Input in = row_of_faces(2);
    in.ftex = {1, 1};
    in.functionmask = FM_RETEX;
    model& m = *build(in);
    // Texture 1 is valid and sits on both faces, so an id written before 10 was checked would show
    // in the comparison below.
    ExpectThrows<ArrayIndexOutOfBoundsException>([&] { m.retex(1, 10); }, 10);
    EXPECT_EQ(elements(m.ftex), (std::vector<unsigned short>{1, 1}));
    // Without texture ids only the mask is checked.
    Input plain = row_of_faces(2);
    plain.functionmask = FM_RETEX;
    model& p = *build(plain);
    p.retex(1, 10);
    EXPECT_TRUE(p.ftex.isnull());
}

TEST_F(EditTest, TintPullsEachComponentTowardItsTarget) {
    // Packs a colour as 6 bits of hue, 3 of saturation and 7 of lightness: hsl(9, 3, 40) is 9216 +
    // 384 + 40 = 9640.
    auto hsl = [](u32 h, u32 s, u32 l) { return (unsigned short)(h << 10 | s << 7 | l); };
    // A target of -1 leaves its component alone, and amount counts in 128ths of the way to the
    // target. The step is floored, so going down it rounds away from the start: from hue 9 toward
    // 0 at 64 the step is -4.5, taken as -5, giving 4.
    struct Case {
        int hue, saturation, lightness, amount;
        unsigned short from, to;
    } cases[] = {
        {0, -1, -1, 64, hsl(9, 3, 40), hsl(4, 3, 40)},    // 9 + floor(-9 * 64 / 128)
        {0, -1, -1, 128, hsl(9, 3, 40), hsl(0, 3, 40)},
        {-1, -1, 127, 128, hsl(9, 3, 0), hsl(9, 3, 127)},
        {-1, 7, -1, 64, hsl(9, 2, 40), hsl(9, 4, 40)},   // 2 + floor(5 * 64 / 128)
        {20, 0, 100, 0, hsl(9, 2, 40), hsl(9, 2, 40)},
        {63, 7, 0, 32, hsl(3, 1, 99), hsl(18, 2, 74)},   // 3 + 15, 1 + 1, 99 + floor(-99 / 4)
        {-1, -1, -1, 100, hsl(9, 2, 40), hsl(9, 2, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Input in = row_of_faces(1);
        in.fhsl = {(short)c.from};
        in.functionmask = FM_TINT;
        model& m = *build(in);
        m.tint(c.hue, c.saturation, c.lightness, c.amount);
        EXPECT_EQ(m.fhsl[0], c.to);
        // Lit at once from the new colour.
        ASSERT_FALSE(m.frgb.isnull());
        // 0xFFFF stands for no texture, so the expected value is the plain unlit colour with full
        // alpha.
        EXPECT_EQ(m.frgb[0].a, 0xFF000000u | m.light_getunlitrgb(c.to, 0xFFFF));
    }
}

TEST_F(EditTest, TintRewritesEveryBillboardAndTheWholeColourArray) {
    model& m = *build(rich());
    // An alpha and a colour unrelated to the anchor face, so that the kept alpha and the replaced
    // colour can be told apart.
    m.bbprops[0].colour = 0x7F123456u;
    // A copy's colour array may be longer than its faces: every entry is tinted.
    sharedarray<unsigned short> longer(&pool, 7);
    // Entries 5 and 6 belong to no face. They get hue 9 with no saturation or lightness, which a
    // full tint to hue 0 must bring to 0.
    for (s32 i = 0; i < 7; ++i) longer[i] = i < 5 ? m.fhsl[i] : (unsigned short)(9 << 10);
    m.fhsl = longer;
    // All three targets are -1, so no face colour changes, yet the billboard is still rewritten
    // from face 4's colour 0x5555, keeping its alpha byte.
    m.tint(-1, -1, -1, 64);
    EXPECT_EQ(m.bbprops[0].colour, 0x7F000000u | colourutils::hsl_2_rgb(0x5555));
    EXPECT_EQ(m.fhsl[4], 0x5555);
    // At 128 the hue becomes exactly 0 and the low ten bits, saturation and lightness, stay:
    // 0x1111 becomes 0x0111.
    m.tint(0, -1, -1, 128);
    EXPECT_EQ(m.fhsl[6], 0);
    EXPECT_EQ(m.fhsl[0], 0x1111 & 0x3FF);
}

// ---- Scale and move ----

TEST_F(EditTest, ResizeFloorsEveryScaledCoordinate) {
    // Factors count in 128ths, so 128 keeps an axis, 0 flattens it and a negative factor mirrors
    // it. Flooring goes toward minus infinity: 3 * 64 / 128 = 1.5 gives 1, but -1.5 gives -2.
    struct Case {
        int x, y, z;
        P3 from, to;
    } cases[] = {
        {64, 128, 128, {3, 5, 7}, {1, 5, 7}},
        {64, 128, 128, {-3, 5, 7}, {-2, 5, 7}},
        {128, 256, 1, {3, -5, 200}, {3, -10, 1}},
        {128, 128, 0, {3, 5, -7}, {3, 5, 0}},
        {-128, 128, 100, {3, 5, -7}, {-3, 5, -6}},  // -7 * 0.78125 = -5.47
    };
    for (const Case& c : cases) {
        model& m = points({c.from, {0, 0, 0}, {1, 1, 1}});
        // Bounds are made valid first; otherwise the flag being clear afterwards would say nothing
        // about resize.
        m.calcbounding();
        m.resize(c.x, c.y, c.z);
        EXPECT_EQ(positions(m)[0], c.to);
        EXPECT_FALSE(m.boundsvalid);
    }
}

TEST_F(EditTest, MovesAndScalesNeedTheBitsOfTheAxesTheyChange) {
    // An axis counts as changed when its move is not 0 or its factor is not 128. An edit that
    // changes no axis therefore needs no bit, even with a mask of 0.
    struct Case {
        u32 mask;
        std::function<void(model&)> edit;
        bool refused;
    } cases[] = {
        {0, [](model& m) { m.translate(0, 0, 0); }, false},
        {0, [](model& m) { m.resize(128, 128, 128); }, false},
        {FM_MODIFY_Y, [](model& m) { m.translate(0, 4, 0); }, false},
        {FM_MODIFY_Y, [](model& m) { m.translate(0, 4, 1); }, true},
        {FM_MODIFY_X | FM_MODIFY_Z, [](model& m) { m.translate(1, 0, 1); }, false},
        {FM_MODIFY_Z, [](model& m) { m.resize(128, 128, 3); }, false},
        {FM_MODIFY_Z, [](model& m) { m.resize(127, 128, 3); }, true},
    };
    for (const Case& c : cases) {
        Input in = row_of_faces(3);
        in.functionmask = c.mask;
        model& m = *build(in);
        m.calcbounding();
        const std::vector<P3> before = positions(m);
        EXPECT_EQ(message_of<IllegalStateException>([&] { c.edit(m); }), c.refused ? "" : "<none>");
        if (c.refused) {
            // The mask is checked for all axes before the first write: a move of (0, 4, 1) with
            // the Y bit alone must not leave y shifted.
            EXPECT_EQ(positions(m), before);
            EXPECT_TRUE(m.boundsvalid);
        } else {
            // Holds for the moves by nothing too: an accepted edit clears the bounds whatever its
            // amounts.
            EXPECT_FALSE(m.boundsvalid);
        }
    }
    model& m = points({{1, 2, 3}, {0, 0, 0}, {1, 1, 1}});
    // A move changes no direction, so normals and lit colours stay valid. The array is set by hand
    // so that there is something to keep.
    m.vnormal = sharedarray<Vector4_s>(&pool, 3);
    m.light(false);
    m.translate(-1, 10, 100);
    EXPECT_EQ(positions(m)[0], (P3{0, 12, 103}));
    EXPECT_FALSE(m.vnormal.isnull());
    EXPECT_FALSE(m.frgb.isnull());
}

// ---- Turns ----

TEST_F(EditTest, TurnsFollowTheirFormulasAndQuarterTurnsAboutYAreExact) {
    // A full turn is 16384 units, so 4096 is a quarter. 20480 is a turn and a quarter: the same
    // direction as 4096, but not one of the angles yaxis_rotate handles exactly.
    const float c = mymath::cos(1000), s = mymath::sin(1000);
    const float c4 = mymath::cos(20480), s4 = mymath::sin(20480);
    // About y, x becomes x c + z s and z becomes z c - x s. With c = 0 and s = 1 the point (3, 5,
    // 7) goes to (7, 5, -3), as the 4096 row has it.
    struct Case {
        const char* what;
        std::function<void(model&)> turn;
        P3 to;
    } cases[] = {
        {"x", [](model& m) { m.xaxis_rotate(1000); }, {3, 5 * c - 7 * s, 5 * s + 7 * c}},
        {"y", [](model& m) { m.yaxis_rotate(1000); }, {3 * c + 7 * s, 5, 7 * c - 3 * s}},
        {"z", [](model& m) { m.zaxis_rotate(1000); }, {3 * c + 5 * s, 5 * c - 3 * s, 7}},
        {"y 4096", [](model& m) { m.yaxis_rotate(4096); }, {7, 5, -3}},
        {"y 8192", [](model& m) { m.yaxis_rotate(8192); }, {-3, 5, -7}},
        {"y 12288", [](model& m) { m.yaxis_rotate(12288); }, {-7, 5, 3}},
        {"y 20480 by the tables", [](model& m) { m.yaxis_rotate(20480); }, {3 * c4 + 7 * s4, 5, 7 * c4 - 3 * s4}},
        {"x 0", [](model& m) { m.xaxis_rotate(0); }, {3, 5, 7}},
        {"y with normals 4096", [](model& m) { m.yaxis_rotate_withnormals(4096); }, {7, 5, -3}},
        {"z with normals", [](model& m) { m.zaxis_rotate_withnormals(1000); }, {3 * c + 5 * s, 5 * c - 3 * s, 7}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        model& m = points({{3, 5, 7}, {0, 0, 0}, {1, 1, 1}});
        k.turn(m);
        // Compared without tolerance, so the expected values must use the same table entries and
        // float arithmetic as the turn.
        EXPECT_EQ(positions(m)[0], k.to);
    }
    // At a quarter turn the table's cosine is not 0.
    model& m = points({{100, 0, 0}, {0, 0, 0}, {1, 1, 1}});
    // x becomes 100 times the table's cosine, a small remainder instead of 0, while the sine gives
    // exactly -100 for z. This is what the exact quarter turns avoid.
    m.yaxis_rotate(20480);
    EXPECT_NE(m.vpos[0].x, 0.0f);
    EXPECT_EQ(m.vpos[0].z, -100.0f);
}

TEST_F(EditTest, PlainTurnsDropTheNormalsAndKeepTheLitColours) {
    for (u32 flags : {0u, (u32)MF_POINTLIT}) {
        SCOPED_TRACE(flags);
        Input in = rich();
        in.flags = flags;
        model& m = *build(in);
        m.light(false);
        // Supplied by hand so that its removal can be seen; nine entries, one for each vertex in
        // use.
        m.vsharednormal = sharedarray<Vector4_s>(&pool, 9);
        m.calcbounding();
        m.xaxis_rotate(0);  // even by nothing
        EXPECT_FALSE(m.frgb.isnull());
        EXPECT_FALSE(m.boundsvalid);
        EXPECT_TRUE(m.vsharednormal.isnull());
        // A point-lit model has them again at once, from the turned positions.
        EXPECT_EQ(m.vnormal.isnull(), flags == 0);
        EXPECT_EQ(m.fnormal.isnull(), flags == 0);
    }
}

TEST_F(EditTest, TurnsWithNormalsTurnThemOrTurnPlainlyWithout) {
    model& m = points({{3, 5, 7}, {0, 0, 0}, {1, 1, 1}});
    m.calculatenormals();
    // A unit normal along y: the turn about z sends (0, 1, 0) to (s, c, 0), by the same formula as
    // the positions.
    m.vnormal[0] = {0.0f, 1.0f, 0.0f, 1.0f};
    m.vsharednormal = sharedarray<Vector4_s>(&pool, 3);
    m.vsharednormal[0] = {0.0f, 2.0f, 0.0f, 2.0f};
    m.light(false);
    m.calcbounding();
    m.zaxis_rotate_withnormals(4096);
    // Only the turns about y take quarter turns exactly, so the expected normal uses the tables
    // even at 4096.
    const float c = mymath::cos(4096), s = mymath::sin(4096);
    EXPECT_EQ(normals(m)[0], (P3{s, c, 0.0f}));
    EXPECT_EQ(m.vsharednormal[0].y, 2.0f);  // left as it was
    // Turned normals face the light differently, so here the lit colours go, whereas a plain turn
    // keeps them.
    EXPECT_TRUE(m.frgb.isnull());
    EXPECT_FALSE(m.boundsvalid);

    model& bare = points({{3, 5, 7}, {0, 0, 0}, {1, 1, 1}});
    bare.light(false);
    // The normals are removed after lighting, so that the model has lit colours but no normals
    // when it turns.
    bare.vnormal = sharedarray<Vector4_s>();
    bare.fnormal = sharedarray<Vector4_s>();
    bare.xaxis_rotate_withnormals(1000);  // as the plain turn: lit colours stay
    EXPECT_FALSE(bare.frgb.isnull());
    EXPECT_TRUE(bare.vnormal.isnull());

    // The normals' bit is needed even without normals.
    Input in = row_of_faces(3);
    in.functionmask = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;
    model& unnormal = *build(in);
    for (auto turn : {&model::xaxis_rotate_withnormals, &model::yaxis_rotate_withnormals,
                      &model::zaxis_rotate_withnormals})
        EXPECT_EQ(message_of<IllegalStateException>([&] { (unnormal.*turn)(100); }), "");
    // None of the three refused turns may have moved a vertex; vertex 1 of the row still stands at
    // (1, 0, 0).
    EXPECT_EQ(positions(unnormal)[1], (P3{1, 0, 0}));
}

TEST_F(EditTest, TurnsNeedTheBitsOfTheTwoAxesTheyChange) {
    // Bits 1, 2 and 4 allow changes of x, y and z, and 8 those of normals. A turn about x changes
    // y and z, hence 2 | 4 = 0x6, and 0xe with normals.
    struct Case {
        void (model::*turn)(int);
        u32 bits;
    } cases[] = {{&model::xaxis_rotate, 0x6}, {&model::yaxis_rotate, 0x5}, {&model::zaxis_rotate, 0x3},
                 {&model::xaxis_rotate_withnormals, 0xe}, {&model::yaxis_rotate_withnormals, 0xd},
                 {&model::zaxis_rotate_withnormals, 0xb}};
    for (const Case& c : cases) {
        for (u32 missing = 1; missing <= 8; missing <<= 1) {
            // Taking away a bit the turn does not need would leave it permitted, so such bits are
            // skipped.
            if (!(c.bits & missing)) continue;
            Input in = row_of_faces(3);
            in.functionmask = c.bits & ~missing;
            model& m = *build(in);
            EXPECT_EQ(message_of<IllegalStateException>([&] { (m.*c.turn)(4096); }), "") << c.bits << " " << missing;
        }
        Input in = row_of_faces(3);
        // Exactly the needed bits must be enough: an exception from this turn would fail the test.
        in.functionmask = c.bits;
        model& m = *build(in);
        (m.*c.turn)(4096);
    }
}

TEST_F(EditTest, MirroringTwiceGivesTheModelBack) {
    Input in = rich();
    model& m = *build(in);
    m.light(false);
    m.vsharednormal = sharedarray<Vector4_s>(&pool, 9);
    m.vsharednormal[0] = {1.0f, 2.0f, 3.0f, 1.0f};
    const std::vector<P3> where = positions(m), turned = normals(m);
    // Blocks are compared, not contents, because mirror_z exchanges the handles of the corner
    // arrays and of their texture coordinates instead of rewriting them. Swapping corners b and c
    // restores the winding that negating z reverses.
    const allocatedmemory *b = m.fb.handle.block, *c = m.fc.handle.block;
    const allocatedmemory *ub = m.fuvb.handle.block, *uc = m.fuvc.handle.block;
    m.calcbounding();
    m.mirror_z();
    EXPECT_EQ(positions(m)[3], (P3{0, 0, -100}));
    EXPECT_EQ(m.vsharednormal[0].z, -3.0f);
    EXPECT_EQ(m.fb.handle.block, c);
    EXPECT_EQ(m.fc.handle.block, b);
    EXPECT_EQ(m.fuvb.handle.block, uc);
    EXPECT_TRUE(m.frgb.isnull());
    EXPECT_FALSE(m.boundsvalid);
    // The second mirror swaps the same blocks back and negates z again. Negation loses no
    // precision, and a 0 turned to -0 still compares equal, so exact comparison works.
    m.mirror_z();
    EXPECT_EQ(positions(m), where);
    EXPECT_EQ(normals(m), turned);
    EXPECT_EQ(m.vsharednormal[0].z, 3.0f);
    EXPECT_EQ(m.fb.handle.block, b);
    EXPECT_EQ(m.fuvb.handle.block, ub);
}

TEST_F(EditTest, MirroringACopyLeavesTheCornersOfItsSource) {
    model& src = *build(rich());
    model *dst = new model(), *cache = new model();
    models.emplace_back(dst);
    models.emplace_back(cache);
    // FM_MIRROR_Z asks for a copy that may be mirrored without its writes reaching the source.
    src.copy(*dst, *cache, FM_MIRROR_Z, false, false);
    dst->mirror_z();
    // The copy's b corners become the source's c corners. On face 4, the billboard's anchor, both
    // are 6 in the built model, so the swap does not show there.
    EXPECT_EQ(elements(src.fb), (std::vector<unsigned short>{1, 2, 3, 8, 6}));
    EXPECT_EQ(elements(dst->fb), (std::vector<unsigned short>{2, 3, 1, 1, 6}));
    EXPECT_EQ(src.vpos[3].z, 100.0f);
}

// ---- Refusals ----

TEST_F(EditTest, EditsThatReplaceArraysWaitUntilTheModelIsFree) {
    // Refusal does not depend on there being work to do: recol(1, 2) matches no face and retex(5,
    // 5) replaces an id by itself, yet both must wait.
    const std::vector<std::pair<std::string, std::function<void(model&)>>> edits = {
        {"recol", [](model& m) { m.recol(1, 2); }},
        {"retex", [](model& m) { m.retex(5, 5); }},
        {"tint", [](model& m) { m.tint(1, 1, 1, 1); }},
        {"mirror_z", [](model& m) { m.mirror_z(); }},
        {"xaxis_rotate", [](model& m) { m.xaxis_rotate(1); }},
        {"yaxis_rotate 4096", [](model& m) { m.yaxis_rotate(4096); }},
        {"zaxis_rotate_withnormals", [](model& m) { m.zaxis_rotate_withnormals(1); }},
    };
    // h.KA refuses such a model at its export, which holds the model for the whole call.
    for (const auto& e : edits) {
        model& m = *build(rich());
        m.light(false);
        const std::vector<P3> before = positions(m);
        m.in_use.enter();
        EXPECT_EQ(message_of<IllegalStateException>([&] { e.second(m); }), "the model is in use") << e.first;
        m.in_use.leave();
        EXPECT_EQ(positions(m), before) << e.first;
        EXPECT_FALSE(m.frgb.isnull()) << e.first;
        // The same edit must pass once the hold is released, which shows that the hold alone
        // caused the refusal.
        e.second(m);
    }
    // Moves only write into the arrays.
    model& m = *build(rich());
    // No array is replaced by a move or a scale, so a holder's arrays stay where they are and
    // neither is refused.
    m.in_use.enter();
    m.translate(1, 2, 3);
    m.resize(64, 64, 64);
    m.in_use.leave();
}

TEST_F(EditTest, AModelWhosePoolIsReleasedRefusesEveryEdit) {
    model& m = *build(rich());
    pool.release_resources();
    // Unlike a hold, a released pool also stops resize and translate, since the arrays they would
    // write into are gone. The mask of rich() has each bit, so the refusal cannot come from a
    // missing permission.
    const std::vector<std::function<void()>> edits = {
        [&] { m.recol(1, 2); },        [&] { m.retex(5, 5); },         [&] { m.tint(1, 1, 1, 1); },
        [&] { m.resize(64, 64, 64); }, [&] { m.translate(1, 1, 1); },  [&] { m.mirror_z(); },
        [&] { m.xaxis_rotate(1); },    [&] { m.yaxis_rotate(4096); },  [&] { m.zaxis_rotate_withnormals(1); },
    };
    for (const auto& e : edits) EXPECT_EQ(message_of<IllegalStateException>(e), "the model's pool has been released");
}

}  // namespace
}  // namespace model_test
