// Animation by label groups: opening and closing a sequence, the label, partial (mask bits,
// step frames), whole-model and matrix steps with their worked values, steps that find
// nothing to change, and bad input refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model_edit_fixture.h"
#include "util/colourutils.h"
#include "util/mymath.h"

namespace model_test {
namespace {

// Packs 6 bits of hue, 3 of saturation and 7 of lightness into 16, so hsl(10, 3, 100) is 10 << 10
// | 3 << 7 | 100. Nothing is masked: a saturation of 8 or a lightness of 128 would spill into the
// field above it, so arguments must stay within 63, 7 and 127.
inline unsigned short hsl(u32 h, u32 s, u32 l) { return (unsigned short)(h << 10 | s << 7 | l); }

// Values of a step frame: 15 fraction bits.
inline int fx(float v) { return (int)(v * 32768.0f); }

// An identity frame, then e and k.
std::vector<int> frame(std::vector<float> B = {1, 0, 0, 0, 1, 0, 0, 0, 1}, std::vector<float> e = {0, 0, 0},
                       std::vector<float> k = {0, 0}) {
    // The order fixes the layout the steps read: B row by row at 0 to 8, e at 9 to 11, k at 12 and
    // 13, 14 values in all. 1.0 is stored as 32768 and 0.5 as 16384.
    std::vector<int> r;
    for (float v : B) r.push_back(fx(v));
    for (float v : e) r.push_back(fx(v));
    for (float v : k) r.push_back(fx(v));
    return r;
}

// Hands over the vector's own pointer and length, so the vector must outlive the call that takes
// the view. A temporary written inside the call's argument list lasts just long enough.
template <class T>
arrayview<T> view(const std::vector<T>& v) {
    static const T none{};  // an empty array is present all the same
    return {v.empty() ? &none : v.data(), (s32)v.size()};
}

// Each test takes the input from animated(), changes the arrays it is about, and builds with
// make(). The worked values below depend on these exact positions, labels and bits, so a change to
// the input means recomputing them.
class AnimationTest : public ModelTest {
protected:
    // Five used vertices and an extra point (label 3); five faces, faces 3 and 4 on one vertex
    // each (4 and 3) as the anchors of billboards 0 and 1. Mask: every bit.
    static Input animated() {
        Input in;
        in.vertex(10, 0, 0).vertex(0, 10, 0).vertex(0, 0, 10).vertex(20, 20, 20).vertex(-4, 6, 8).vertex(1, 1, 1);
        // The sixth vertex stays outside the used count. It still has a label and mask bits, so
        // label steps move it, but it has no normal and the matrix step passes it by.
        in.vused = 5;
        // Grouped by label: 0 holds vertices 0 and 1, 1 holds 2 and 4, 2 holds 3, and 3 holds the
        // extra point 5. The label count is therefore 4.
        in.vlabel = {0, 0, 1, 2, 1, 3};
        in.vbits = {1, 1, 2, 2, 4, 4};
        in.face(0, 1, 2, hsl(10, 3, 100)).face(0, 1, 3, hsl(20, 6, 120)).face(2, 3, 4, hsl(63, 0, 5));
        in.face(4, 4, 4, hsl(1, 1, 1)).face(3, 3, 3, hsl(30, 2, 50));
        // The cast stores 250 as the signed byte -6; the tests read the array back as unsigned
        // bytes and see 250 again.
        in.ftrans = {(signed char)250, 100, 0, 40, 7};
        // Grouped by label: 0 holds faces 0, 1 and 4, 1 holds face 2, and 2 holds face 3. Face 4
        // carries billboard 1, so a step on label 0 reaches that billboard as well.
        in.flabel = {0, 0, 1, 2, 0};
        in.fbits = {1, 2, 4, 8, 16};
        in.board(3, 8, 8, -1, 0, 0, 0).board(4, 8, 8, -1, 0, 0, 0);
        in.billboards.push(1);
        in.billboards.push(0);  // billboard 0 label 1, billboard 1 label 0
        in.functionmask = 0xFFFFFFFFu;
        return in;
    }
    // Called once per case inside the loops, because the steps change the model in place and a
    // second case would otherwise start from the first one's result.
    model& make(const Input& in = animated()) { return *build(in); }
    // Passed as the frame argument by partial steps that work without a step frame; an empty
    // view() would count as a frame that is too short.
    const model_array<int> none;
};

// The 3.0 planted in the origin shows which path ran: with vertex labels the call returns 1 and
// zeroes it, without them it returns 0 and leaves it alone.
TEST_F(AnimationTest, OpeningResetsTheOriginOnlyWithVertexLabels) {
    model& m = make();
    m.animorigin[0] = 3.0f;
    EXPECT_EQ(m.animate_start(), 1);
    EXPECT_EQ(m.animorigin[0], 0.0f);
    Input plain = animated();
    plain.vlabel = Arr<int>();
    model& p = make(plain);
    p.animorigin[0] = 3.0f;
    EXPECT_EQ(p.animate_start(), 0);
    EXPECT_EQ(p.animorigin[0], 3.0f);
}

// Label 0 averages (10, 0, 0) and (0, 10, 0) to (5, 5, 0), and the offset (1, 2, 3) makes it (6,
// 7, 3). Labels 0 and 1 together sum to (6, 16, 18) over four vertices. With no members there is
// no division: the origin is the offset itself.
TEST_F(AnimationTest, TheOriginIsTheMeanOfTheMembersPlusTheOffset) {
    struct Case {
        std::vector<int> labels;
        P3 origin;
    } cases[] = {
        {{0}, {5 + 1, 5 + 2, 0 + 3}},
        {{0, 1}, {6 / 4.0f + 1, 16 / 4.0f + 2, 18 / 4.0f + 3}},
        {{0, 0}, {5 + 1, 5 + 2, 3}},  // twice: the same mean
        {{}, {1, 2, 3}},
        {{4, 300, -1}, {1, 2, 3}},  // none below the label count
        {{3}, {1 + 1, 1 + 2, 1 + 3}},
    };
    for (const Case& c : cases) {
        model& m = make();
        m.animate_transform(model::AT_ORIGIN, view(c.labels), 1, 2, 3, 0, false);
        EXPECT_EQ((P3{m.animorigin[0], m.animorigin[1], m.animorigin[2]}), c.origin);
    }
}

TEST_F(AnimationTest, TranslateAndScaleMoveTheMembersOnly) {
    model& m = make();
    const std::vector<int> one = {1};
    m.animate_transform(model::AT_TRANSLATE, view(one), 1, -2, 3, 0, false);
    EXPECT_EQ(positions(m)[2], (P3{1, -2, 13}));
    EXPECT_EQ(positions(m)[4], (P3{-3, 4, 11}));
    EXPECT_EQ(positions(m)[0], (P3{10, 0, 0}));
    m.animorigin[0] = 2.0f;
    m.animorigin[1] = 4.0f;
    m.animorigin[2] = 1.0f;
    // A scale of 128 means 1.0 here. Vertex 2 stands at (1, -2, 13) after the move, so about (2,
    // 4, 1) it becomes 2 + (-1) * 0.5 = 1.5, 4 + (-6) * 1 = -2 and 1 + 12 * 2 = 25.
    m.animate_transform(model::AT_SCALE, view(one), 64, 128, 256, 0, false);
    EXPECT_EQ(positions(m)[2], (P3{1.5f, -2, 25}));  // about the origin
    m.animate_transform(model::AT_SCALE, view(one), 128, 128, 128, 0, false);
    EXPECT_EQ(positions(m)[2], (P3{1.5f, -2, 25}));
}

// Angles count 16384 to the turn, so 4096 is a quarter. Turning about x first carries (0, 10, 0)
// to about (0, 0, 10), which the z turn leaves there; z first carries it to about (10, 0, 0),
// which the x turn leaves there.
TEST_F(AnimationTest, TheRotationOrderFollowsBitZeroOfTheFlags) {
    const float c = mymath::cos(4096), s = mymath::sin(4096);
    // (0, 10, 0) about the origin (0, 0, 0); turn_x then turn_z, or turn_z then turn_x.
    const float x1 = 0, y1 = 10 * c - 0 * s, z1 = 10 * s + 0 * c;        // x first
    // Worked out from the table's own sine and cosine, since the cosine of a quarter turn is a
    // tiny non-zero float and the comparison is exact; rounded literals would not match.
    const P3 xFirst = {x1 * c + y1 * s, y1 * c - x1 * s, z1};
    const float x2 = 0 * c + 10 * s, y2 = 10 * c - 0 * s, z2 = 0;        // z first
    const P3 zFirst = {x2, y2 * c - z2 * s, y2 * s + z2 * c};
    ASSERT_NE(xFirst, zFirst);
    // Flags 2 and 3 show that just bit 0 counts: 2 must behave as 0 and 3 as 1.
    for (int flags : {0, 1, 2, 3}) {
        model& m = make();
        const std::vector<int> zero = {0};
        m.animate_start();
        m.animate_transform(model::AT_ROTATE, view(zero), 4096, 0, 4096, flags, false);
        EXPECT_EQ(positions(m)[1], (flags & 1) ? xFirst : zFirst) << flags;
        EXPECT_EQ(positions(m)[2], (P3{0, 0, 10}));
    }
}

TEST_F(AnimationTest, RotatingNormalsNeedsTheirBitAndComesAfterThePositions) {
    const std::vector<int> labels = {0, 3};
    Input in = animated();
    in.functionmask &= ~FM_ANIMATE_NORMALS;
    model& m = make(in);
    m.calculatenormals();
    const std::vector<P3> before = normals(m);
    m.animate_start();
    // The exception comes after the positions have turned, so a caller that catches it holds a
    // model whose vertices are half a turn ahead of its normals. The checks below pin that order.
    EXPECT_EQ(message_of<IllegalStateException>([&] { m.animate_transform(2, view(labels), 0, 8192, 0, 0, true); }),
              "Attempted to animate normals when function mask doesn't contain FM_ANIMATE_NORMALS: ");
    const float c = mymath::cos(8192), s = mymath::sin(8192);
    EXPECT_EQ(positions(m)[0], (P3{10 * c, 0, -10 * s}));  // turned
    EXPECT_EQ(normals(m), before);

    // With the bit the same turn turns the members' normals; the extra point (label 3) has
    // none, and nothing past the normals is written.
    model& n = make();
    // Sized to the five used vertices, so the extra point's index 5 lies one past the end. The
    // guard taken next from the same pool is there to show a write at that index.
    n.vnormal = sharedarray<Vector4_s>(&pool, 5);
    for (s32 i = 0; i < 5; ++i) n.vnormal[i] = {1.0f, 0.0f, 0.0f, 1.0f};
    sharedarray<Vector4_s> after(&pool, 1);
    after[0] = {7.0f, 7.0f, 7.0f, 7.0f};
    n.animate_start();
    n.animate_transform(2, view(labels), 0, 8192, 0, 0, true);
    EXPECT_EQ(normals(n)[0], (P3{c, 0, -s}));
    EXPECT_EQ(normals(n)[2], (P3{1, 0, 0}));
    EXPECT_EQ(after[0].x, 7.0f);
    EXPECT_EQ(positions(n)[5], (P3{c + s, 1, c - s}));
}

// One unit of x is 8 of transparency, clamped to 0 to 255: with x = 1, 100 becomes 108, 7 becomes
// 15 and 250 stops at 255. A billboard's alpha is 255 minus its face's value, so billboard 1 then
// has 240.
TEST_F(AnimationTest, TransparencyStepsClampAndBillboardsFollowTheirFaces) {
    struct Case {
        int x;
        std::vector<unsigned char> trans;
    } cases[] = {
        {32, {255, 255, 0, 40, 255}},
        {-40, {0, 0, 0, 40, 0}},
        {1, {255, 108, 0, 40, 15}},
    };
    for (const Case& c : cases) {
        model& m = make();
        const std::vector<int> zero = {0};
        m.animate_transform(model::AT_TRANSPARENCY, view(zero), c.x, 0, 0, 0, false);
        EXPECT_EQ(elements(m.ftrans), c.trans);
        // Billboard 1 stands on face 4; billboard 0 on face 3, unchanged but rewritten.
        EXPECT_EQ(m.bbprops[1].colour >> 24, 255u - c.trans[4]);
        EXPECT_EQ(m.bbprops[1].colour & 0xFFFFFF, colourutils::hsl_2_rgb(hsl(30, 2, 50)));
        EXPECT_EQ(m.bbprops[0].colour >> 24, 255u - 40);
        EXPECT_FALSE(m.colourschanged);
    }
}

// Hue is taken modulo 64, while saturation stops at 0 and 7 and lightness at 0 and 127. Adding 70
// to hue 10 gives 80, which wraps to 16; adding -11 gives -1, which wraps to 63.
TEST_F(AnimationTest, ColourStepsWrapTheHueAndClampTheRest) {
    struct Case {
        int x, y, z;
        unsigned short f0, f1, f4;
    } cases[] = {
        {70, 0, 0, hsl(16, 3, 100), hsl(26, 6, 120), hsl(36, 2, 50)},
        {0, 9, 50, hsl(10, 7, 127), hsl(20, 7, 127), hsl(30, 7, 100)},
        {-11, -9, -500, hsl(63, 0, 0), hsl(9, 0, 0), hsl(19, 0, 0)},
    };
    for (const Case& c : cases) {
        model& m = make();
        // Lighting first gives the model lit colours to lose, so the checks can tell that the step
        // keeps them and animate_end drops them.
        m.light(false);
        // An alpha that no face transparency produced: a colour step must replace the low 24 bits
        // and keep this byte, unlike a transparency step, which rewrites it.
        m.bbprops[1].colour = 0x40000000u;
        const std::vector<int> zero = {0};
        m.animate_transform(model::AT_COLOUR, view(zero), c.x, c.y, c.z, 0, false);
        EXPECT_EQ(m.fhsl[0], c.f0);
        EXPECT_EQ(m.fhsl[1], c.f1);
        EXPECT_EQ(m.fhsl[4], c.f4);
        EXPECT_EQ(m.fhsl[2], hsl(63, 0, 5));
        EXPECT_EQ(m.bbprops[1].colour, 0x40000000u | colourutils::hsl_2_rgb(c.f4));
        EXPECT_TRUE(m.colourschanged);
        EXPECT_FALSE(m.frgb.isnull());  // until the sequence ends
        m.calcbounding();
        m.animate_end();
        EXPECT_TRUE(m.frgb.isnull());
        EXPECT_FALSE(m.colourschanged);
        EXPECT_FALSE(m.boundsvalid);
    }
}

// Lit colours depend on the face colours and not on transparency, so ending the sequence drops
// them just when a colour step has set colourschanged. The bounds are dropped in both cases.
TEST_F(AnimationTest, EndingAfterOnlyTransparencyKeepsTheLitColours) {
    model& m = make();
    m.light(false);
    m.calcbounding();
    const std::vector<int> zero = {0}, empty = {2};
    m.animate_transform(model::AT_TRANSPARENCY, view(zero), 3, 0, 0, 0, false);
    m.animate_end();
    EXPECT_FALSE(m.frgb.isnull());
    EXPECT_FALSE(m.boundsvalid);
    // A colour step over a label that the group has marks the colours changed, empty or not.
    Input in = animated();
    // The largest label is now 5, so label 2 exists in the group with no faces in it. Label 7,
    // used further down, lies past the end of its group and marks nothing.
    in.flabel = {0, 0, 0, 5, 0};
    model& e = make(in);
    e.animate_transform(model::AT_COLOUR, view(empty), 1, 0, 0, 0, false);
    EXPECT_TRUE(e.colourschanged);
    model& n = make();
    n.animate_transform(model::AT_COLOUR, view(std::vector<int>{7}), 1, 0, 0, 0, false);
    EXPECT_FALSE(n.colourschanged);
}

// Label 1 selects billboard 0, because the fixture pushes the labels in the opposite order to the
// billboards. Scales are in 128ths: 64 gives 0.5 and 384 gives 3. Rotation 16000 + 1000 = 17000
// wraps to 616.
TEST_F(AnimationTest, BillboardStepsByLabel) {
    model& m = make();
    const std::vector<int> one = {1};
    m.bbprops[0].rotation = 16000;
    m.animate_transform(model::AT_BILLBOARD_OFFSET, view(one), 3, -4, 0, 0, false);
    m.animate_transform(model::AT_BILLBOARD_ROTATION, view(one), 1000, 0, 0, 0, false);
    m.animate_transform(model::AT_BILLBOARD_SCALE, view(one), 64, 384, 0, 0, false);
    const billboard_properties &b0 = m.bbprops[0], &b1 = m.bbprops[1];
    EXPECT_EQ(b0.offsetx, 3.0f);
    EXPECT_EQ(b0.offsety, -4.0f);
    EXPECT_EQ(b0.rotation, (16000 + 1000) & 0x3FFF);
    EXPECT_EQ(b0.scalex, 0.5f);
    EXPECT_EQ(b0.scaley, 3.0f);
    EXPECT_EQ(b1.offsetx, 0.0f);
    EXPECT_EQ(b1.rotation, 0);
    EXPECT_EQ(b1.scalex, 1.0f);
    // The whole-model rotation adds without wrapping.
    m.animate_shadowtransform(model::AT_BILLBOARD_ROTATION, 20000, 0, 0);
    EXPECT_EQ(m.bbprops[0].rotation, 616 + 20000);
    EXPECT_EQ(m.bbprops[1].rotation, 20000);
}

TEST_F(AnimationTest, MissingGroupsAndArraysMakeStepsDoNothing) {
    Input in = animated();
    in.flabel = Arr<int>();
    in.billboards = Arr<int>();
    in.ftrans = Arr<signed char>();
    model& m = make(in);
    const std::vector<int> zero = {0};
    const std::vector<unsigned short> colours = elements(m.fhsl);
    // Runs the face and billboard steps without their groups, then 4, 6, 11 and -1, which no other
    // test here uses as a step type; all must return without throwing.
    for (int type : {5, 7, 8, 9, 10, 4, 6, 11, -1}) m.animate_transform(type, view(zero), 5, 5, 5, 0, false);
    EXPECT_EQ(elements(m.fhsl), colours);
    EXPECT_FALSE(m.colourschanged);
    // A face group without transparencies: a transparency step changes nothing.
    Input t = animated();
    t.ftrans = Arr<signed char>();
    model& n = make(t);
    n.animate_transform(model::AT_TRANSPARENCY, view(zero), 5, 0, 0, 0, false);
    EXPECT_TRUE(n.ftrans.isnull());
}

// A member takes part when its own bits and the given bits share at least one. Bits 6 take vertex
// 2 (bits 2) and vertex 4 (bits 4). Vertices 3 and 5 stay put even for -1, since their labels 2
// and 3 are not in the list.
TEST_F(AnimationTest, PartialStepsTakeMembersWhoseBitsMatch) {
    const std::vector<int> labels = {0, 1};
    struct Case {
        int bits;
        std::vector<int> moved;  // vertices moved by (0, 0, 1)
    } cases[] = {{1, {0, 1}}, {2, {2}}, {6, {2, 4}}, {8, {}}, {-1, {0, 1, 2, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        model& m = make();
        const std::vector<P3> before = positions(m);
        m.animate_partialtransform(model::AT_TRANSLATE, view(labels), 0, 0, 1, false, c.bits, none);
        for (s32 i = 0; i < 6; ++i) {
            P3 want = before[i];
            for (int v : c.moved)
                if (v == i) want[2] += 1;
            EXPECT_EQ(positions(m)[i], want) << i;
        }
    }
    // No member matches: the origin is (x, y, z), and it does not come from vertices.
    model& m = make();
    m.animate_partialtransform(model::AT_ORIGIN, view(labels), 4, 5, 6, false, 8, none);
    EXPECT_EQ((P3{m.animorigin[0], m.animorigin[1], m.animorigin[2]}), (P3{4, 5, 6}));
    // The flag tells a later step with a frame whether the origin is an average of vertices that
    // still has to be brought into that frame; a bare offset is not.
    EXPECT_FALSE(m.originfromvertices);
    // Bits 2 and 4 leave vertices 2 and 4 of the two labels: (0, 0, 10) and (-4, 6, 8) average to
    // (-2, 3, 9).
    m.animate_partialtransform(model::AT_ORIGIN, view(labels), 0, 0, 0, false, 2 | 4, none);
    EXPECT_EQ((P3{m.animorigin[0], m.animorigin[1], m.animorigin[2]}), (P3{-2, 3, 9}));
    EXPECT_TRUE(m.originfromvertices);
}

TEST_F(AnimationTest, AVertexPastTheMaskBitsHasNone) {
    model& m = make();
    // Vertices 2 to 5 have no bits, though the pool's next block holds some.
    m.vbits = sharedarray<unsigned short>(&pool, 2);
    m.vbits[0] = m.vbits[1] = 1;
    // Filled with ones so that reading past the two mask entries would find matching bits and move
    // vertices 2 and 4, which the checks below would catch.
    sharedarray<unsigned short> next(&pool, 8);
    for (s32 i = 0; i < 8; ++i) next[i] = 0xFFFF;
    const std::vector<int> labels = {0, 1};
    m.animate_partialtransform(model::AT_TRANSLATE, view(labels), 0, 0, 1, false, -1, none);
    EXPECT_EQ(positions(m)[0][2], 1.0f);
    EXPECT_EQ(positions(m)[2][2], 10.0f);
    EXPECT_EQ(positions(m)[4][2], 8.0f);
    // Without any mask bits every member takes part.
    Input all = animated();
    all.vbits = Arr<short>();
    model& a = make(all);
    // Bits 0 match no member when mask bits exist, so the move seen here comes from the absent
    // array alone.
    a.animate_partialtransform(model::AT_TRANSLATE, view(labels), 0, 0, 1, false, 0, none);
    EXPECT_EQ(positions(a)[2][2], 11.0f);
}

TEST_F(AnimationTest, PartialFaceStepsTakeFacesWhoseBitsMatch) {
    model& m = make();
    const std::vector<int> labels = {0, 1};
    // Bits 2 and 4 pick faces 1 and 2 out of the two labels. Minus one unit takes 8 off: 100
    // becomes 92, and 0 stays at 0.
    m.animate_partialtransform(model::AT_TRANSPARENCY, view(labels), -1, 0, 0, false, 2 | 4, none);
    EXPECT_EQ(elements(m.ftrans), (std::vector<unsigned char>{250, 92, 0, 40, 7}));
}

TEST_F(AnimationTest, StepFramesTranslateRotateAndScaleInTheirFrame) {
    const std::vector<int> zero = {0};
    // Translation through a basis turning x onto y.
    {
        model& m = make();
        // Read as rows, this basis sends (2, 0, 0) to (0, 2, 0), so vertex 0 goes from (10, 0, 0)
        // to (10, 2, 0).
        const std::vector<int> f = frame({0, -1, 0, 1, 0, 0, 0, 0, 1});
        m.animate_partialtransform(model::AT_TRANSLATE, view(zero), 2, 0, 0, false, -1, view(f));
        EXPECT_EQ(positions(m)[0], (P3{10, 2, 0}));
    }
    // A quarter turn about z turns the other way from the label step.
    {
        model& m = make();
        m.animate_start();
        const std::vector<int> f = frame();
        m.animate_partialtransform(model::AT_ROTATE, view(zero), 0, 0, 4096, false, -1, view(f));
        const float c = mymath::cos(4096);
        EXPECT_EQ(positions(m)[0], (P3{10 * c, 10, 0}));
        model& l = make();
        l.animate_start();
        l.animate_transform(model::AT_ROTATE, view(zero), 0, 0, 4096, 0, false);
        EXPECT_EQ(positions(l)[0], (P3{10 * c, -10, 0}));
    }
    // A scale of 128 in a frame multiplies the offsets from the origin by 128; e moves after.
    {
        model& m = make();
        m.animorigin[0] = 10.0f;
        const std::vector<int> f = frame({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5f, 0, 0});
        // Unlike the label step, where 128 leaves sizes alone, a framed scale uses the number as
        // it is. Vertex 0 sits on the origin and just takes e's 0.5; vertex 1 is -10 away in x,
        // giving -1280 + 10 + 0.5.
        m.animate_partialtransform(model::AT_SCALE, view(zero), 128, 128, 128, true, -1, view(f));
        EXPECT_EQ(positions(m)[0], (P3{10.5f, 0, 0}));
        EXPECT_EQ(positions(m)[1], (P3{-1280 + 10 + 0.5f, 1280, 0}));
    }
    // An origin averaged from vertices goes into the frame (Bt o + k) before a turn.
    {
        model& m = make();
        m.animate_partialtransform(model::AT_ORIGIN, view(zero), 0, 0, 0, false, -1, none);
        ASSERT_TRUE(m.originfromvertices);
        const std::vector<int> f = frame({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {2, 3});
        // A scale of 1 changes no size, so whatever moves comes from the frame. The averaged
        // origin (5, 5, 0) plus k = (2, 3) becomes (7, 8, 0), and clearing the flag records that
        // it is now in the frame.
        m.animate_partialtransform(model::AT_SCALE, view(zero), 1, 1, 1, false, -1, view(f));
        EXPECT_FALSE(m.originfromvertices);
        EXPECT_EQ((P3{m.animorigin[0], m.animorigin[1], m.animorigin[2]}), (P3{7, 8, 0}));
        // p -> (p + k - o) + o: k moved every member.
        EXPECT_EQ(positions(m)[0], (P3{12, 3, 0}));
    }
    // Normals are not turned in a frame, and their bit is not asked for.
    {
        Input in = animated();
        in.functionmask &= ~FM_ANIMATE_NORMALS;
        model& m = make(in);
        m.calculatenormals();
        const std::vector<P3> before = normals(m);
        const std::vector<int> f = frame();
        m.animate_partialtransform(model::AT_ROTATE, view(zero), 100, 0, 0, true, -1, view(f));
        EXPECT_EQ(normals(m), before);
    }
}

TEST_F(AnimationTest, AShortStepFrameIsRefusedBeforeAnythingMoves) {
    const std::vector<int> zero = {0};
    // Translation needs the nine values of B, while rotation and scale also need e and k, 14 in
    // all. Other types still refuse a frame shorter than nine, even the origin and colour steps.
    // The exception carries the frame's length, the first index past its end.
    struct Case {
        int type;
        size_t length;
        bool refused;
    } cases[] = {{1, 8, true}, {1, 9, false}, {2, 13, true}, {2, 14, false}, {3, 9, true}, {0, 0, true},
                 {5, 9, false}, {7, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.length));
        model& m = make();
        std::vector<int> f = frame();
        f.resize(c.length);
        const std::vector<P3> before = positions(m);
        const std::vector<unsigned char> trans = elements(m.ftrans);
        if (c.refused) {
            ExpectThrows<ArrayIndexOutOfBoundsException>(
                [&] { m.animate_partialtransform(c.type, view(zero), 1, 1, 1, false, -1, view(f)); },
                (int)c.length);
            EXPECT_EQ(positions(m), before);
            EXPECT_EQ(elements(m.ftrans), trans);
        } else {
            m.animate_partialtransform(c.type, view(zero), 1, 1, 1, false, -1, view(f));
        }
    }
}

// The extra point counts here: the origin divides by all six vertices, (27, 37, 39) / 6, before
// the offset is added. In the colour step, face 2's hue of 63 plus 1 wraps to 0.
TEST_F(AnimationTest, WholeModelStepsTakeEveryVertexFaceAndBillboard) {
    model& m = make();
    m.animate_shadowtransform(model::AT_ORIGIN, 0, 0, 1);
    EXPECT_EQ((P3{m.animorigin[0], m.animorigin[1], m.animorigin[2]}), (P3{27 / 6.0f, 37 / 6.0f, 39 / 6.0f + 1}));
    m.animate_shadowtransform(model::AT_TRANSLATE, 1, 1, 1);
    EXPECT_EQ(positions(m)[5], (P3{2, 2, 2}));
    m.animate_shadowtransform(model::AT_TRANSPARENCY, 1, 0, 0);
    EXPECT_EQ(elements(m.ftrans), (std::vector<unsigned char>{255, 108, 8, 48, 15}));
    EXPECT_EQ(m.bbprops[0].colour >> 24, 255u - 48);
    m.animate_shadowtransform(model::AT_COLOUR, 1, 0, 0);
    EXPECT_EQ(m.fhsl[2], hsl(0, 0, 5));
    EXPECT_TRUE(m.colourschanged);
    m.animate_shadowtransform(model::AT_BILLBOARD_OFFSET, 2, 3, 0);
    EXPECT_EQ(m.bbprops[1].offsety, 3.0f);
    // Even without faces a colour step marks the colours changed.
    Input in;
    in.vertex(0, 0, 0);
    model& bare = make(in);
    bare.animate_shadowtransform(model::AT_COLOUR, 1, 0, 0);
    EXPECT_TRUE(bare.colourschanged);
    bare.animate_shadowtransform(model::AT_ORIGIN, 1, 2, 3);
    EXPECT_EQ(bare.animorigin[2], 3.0f);
}

TEST_F(AnimationTest, TheMatrixStepMovesMaskedUsedVerticesAndBack) {
    // A quarter turn about y and a move, exact in floats.
    Matrix_c turn;
    const float rows[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {5, 6, 7, 1}};
    std::memcpy(turn.m, rows, sizeof rows);
    model& m = make();
    const std::vector<P3> before = positions(m);
    // Row vectors: each coordinate multiplies its row and the last row is added. Vertex 4 at (-4,
    // 6, 8) turns to (8, 6, 4) and moves to (13, 12, 11). The extra point has matching bits 4 but
    // is not a used vertex, so it stays.
    m.matrix_partialtransform(turn, 1 | 4, false);
    EXPECT_EQ(positions(m)[0], (P3{5, 6, -3}));  // (10, 0, 0): x R0 + R3
    EXPECT_EQ(m.vpos[0].w, 1.0f);
    EXPECT_EQ(positions(m)[4], (P3{13, 12, 11}));
    EXPECT_EQ(positions(m)[2], before[2]);  // bits 2
    EXPECT_EQ(positions(m)[5], before[5]);  // not used
    // The way back subtracts the move and dots the rest with each row, which undoes the turn
    // because the rows are perpendicular and of unit length: (0, 0, -10) dotted with (0, 0, -1)
    // gives 10 again. The w it leaves is not 1.
    m.matrix_partialtransform(turn, 1 | 4, true);
    EXPECT_EQ(positions(m), before);
    EXPECT_EQ(m.vpos[0].w, -70.0f);  // R3's x, y, z dotted with p - R3: (5, 6, 7) . (0, 0, -10)
    // Without vertex mask bits nothing moves.
    Input in = animated();
    in.vbits = Arr<short>();
    model& n = make(in);
    n.matrix_partialtransform(turn, -1, false);
    EXPECT_EQ(positions(n), before);
}

TEST_F(AnimationTest, StepsAllocateNothing) {
    model& m = make();
    m.light(false);
    // Counted after lighting, so the lit colours are already part of the number. The loop never
    // ends the sequence, which would drop them.
    const int n = blocks(pool);
    const std::vector<int> labels = {0, 1, 2, 3};
    const std::vector<int> f = frame();
    for (int type : {0, 1, 2, 3, 5, 7, 8, 9, 10}) {
        m.animate_transform(type, view(labels), 100, 200, 300, 1, true);
        m.animate_partialtransform(type, view(labels), 100, 200, 300, true, -1, view(f));
        m.animate_shadowtransform(type, 100, 200, 300);
    }
    m.matrix_partialtransform(Matrix_c(), -1, true);
    EXPECT_EQ(blocks(pool), n);
}

TEST_F(AnimationTest, AModelWhosePoolIsReleasedRefusesSteps) {
    model& m = make();
    pool.release_resources();
    const std::vector<int> zero = {0};
    // One type for each kind of target: vertices, faces and billboards. Steps throw once the pool
    // is gone, whereas animate_start just returns 0, as it does for a model without vertex labels.
    for (int type : {0, 5, 8}) {
        EXPECT_EQ(message_of<IllegalStateException>([&] { m.animate_transform(type, view(zero), 1, 1, 1, 0, false); }),
                  "the model's pool has been released");
        EXPECT_EQ(message_of<IllegalStateException>([&] { m.animate_shadowtransform(type, 1, 1, 1); }),
                  "the model's pool has been released");
    }
    EXPECT_EQ(m.animate_start(), 0);
}

}  // namespace
}  // namespace model_test
