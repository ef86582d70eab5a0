// Merging models: textured faces of all sources first, used vertices before extra points,
// billboards renumbered, per-face bytes from the sources' defaults, normals of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "model_fixture.h"

namespace model_test {
namespace {

class ModelMerge : public ModelTest {
protected:
    model* merge(std::initializer_list<model*> sources) {
        sharedarray<model*> list(&pool, (u32)sources.size());
        s32 i = 0;
        for (model* m : sources) list[i++] = m;
        models.emplace_back(new model(&pool, list));
        return models.back().get();
    }
};

// Three vertices at x0 .. x0 + 2 and the given faces over them (Java order), colour 0x1000 + k.
Input triangles(int x0, std::initializer_list<std::vector<int>> faces) {
    Input in;
    in.vertex(x0, 0, 0).vertex(x0 + 10, 0, 0).vertex(x0, 0, 10);
    int k = 0;
    for (const std::vector<int>& f : faces) in.face(f[0], f[1], f[2], 0x1000 + k++);
    return in;
}

std::vector<int> corners(const model& m) {
    std::vector<int> out;
    for (s32 i = 0; i < m.fcount; ++i) out.insert(out.end(), {m.fa[i], m.fb[i], m.fc[i]});
    return out;
}

std::vector<int> board_faces(const model& m) {
    std::vector<int> out;
    for (s32 i = 0; i < m.billboards.count(); ++i) out.push_back(m.billboards[i].face);
    return out;
}

TEST_F(ModelMerge, TexturedFacesFirstInListOrderAndBillboardsRenumbered) {
    textures(8);
    describe(6, Texture{2, 0, 0, 0, 1, 0});  // translucent texels, scrolling
    // A: Java face 0 untextured, 1 textured (texture 5): in the model textured first.
    Input a = triangles(0, {{0, 1, 2}, {0, 2, 1}});
    a.ftex = {-1, 5};
    a.board(0, 4, 4, 1, 0, 0, 0).billboards.push(-1);  // no label
    // B: untextured, a billboard on face 1.
    Input b = triangles(100, {{0, 1, 2}, {1, 2, 0}});
    b.board(1, 4, 4, 1, 0, 0, 0).billboards.push(-1);  // no label
    // C: face 0 textured (texture 6) with a billboard, face 1 untextured.
    Input c = triangles(200, {{2, 1, 0}, {1, 0, 2}});
    c.ftex = {6, -1};
    c.board(0, 4, 4, 1, 0, 0, 0).billboards.push(-1);  // no label
    model &A = *build(a), &B = *build(b), &C = *build(c);
    ASSERT_EQ(A.ftexcount, 1);
    ASSERT_EQ(board_faces(A), std::vector<int>{1});
    ASSERT_EQ(board_faces(B), std::vector<int>{1});
    ASSERT_EQ(board_faces(C), std::vector<int>{0});
    ASSERT_TRUE(A.frgb.isnull());

    model& plain = *merge({&A, &B});
    EXPECT_FALSE(plain.hastransparency);
    EXPECT_FALSE(plain.uvanimated);

    model& m = *merge({&A, nullptr, &B, &C});
    EXPECT_EQ(m.fcount, 6);
    EXPECT_EQ(m.ftexcount, 2);
    EXPECT_EQ(m.vcount, 9);
    EXPECT_EQ(m.vused, 9);
    // Slots: A's textured, C's textured, A's untextured, B's two, C's untextured; corners
    // moved by the vertices before (a billboard's face was collapsed onto one vertex).
    EXPECT_EQ(corners(A), (std::vector<int>{0, 2, 1, 2, 2, 2}));
    EXPECT_EQ(corners(m), (std::vector<int>{0, 2, 1, 6, 6, 6, 2, 2, 2, 3, 4, 5, 3, 3, 3, 7, 6, 8}));
    EXPECT_EQ(elements(m.ftex), (std::vector<unsigned short>{5, 6}));
    EXPECT_EQ(m.fuvb[0].u, A.fuvb[0].u);
    EXPECT_EQ(m.fuvc[1].v, C.fuvc[0].v);
    // A's face 1 (untextured, 1 - 1 + 2), B's face 1 (1 - 0 + 3), C's face 0 (0 + 1).
    EXPECT_EQ(board_faces(m), (std::vector<int>{2, 4, 1}));
    EXPECT_EQ(m.bbprops.count(), 3);
    // The sources were lit; their colours moved with their faces.
    ASSERT_FALSE(A.frgb.isnull());
    EXPECT_EQ(m.frgb[2].a, A.frgb[1].a);
    EXPECT_EQ(m.frgb[5].b, C.frgb[1].b);
    EXPECT_TRUE(m.hastransparency);  // texture 6 has translucent texels
    EXPECT_TRUE(m.uvanimated);
    // Nothing of the record's other state comes along.
    EXPECT_EQ(m.functionmask, 0u);
    EXPECT_EQ(m.flags, 0u);
    EXPECT_EQ(m.ambient, 0u);
    EXPECT_EQ(m.contrast, 0);
    EXPECT_EQ(m.plist.map.count(), 0);
    EXPECT_FALSE(m.boundsvalid);
}

TEST_F(ModelMerge, UsedVerticesOfAllFirstThenTheExtraPoints) {
    Input a;
    a.vertex(1, 0, 0).vertex(2, 0, 0).vertex(3, 0, 0).vertex(4, 0, 0);  // the last an extra point
    a.vused = 3;
    a.face(0, 1, 2);
    Input b;
    b.vertex(11, 0, 0).vertex(12, 0, 0).vertex(13, 0, 0);
    b.vused = 2;
    b.face(1, 0, 1);
    model& m = *merge({build(a), build(b)});
    EXPECT_EQ(m.vused, 5);
    EXPECT_EQ(m.vcount, 7);
    std::vector<float> xs;
    for (s32 i = 0; i < m.vcount; ++i) xs.push_back(m.vpos[i].x);
    EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 11, 12, 4, 13}));
    EXPECT_EQ(corners(m), (std::vector<int>{0, 1, 2, 4, 3, 4}));
}

TEST_F(ModelMerge, FaceBytesFromTheSourcesDefaults) {
    struct Case {
        const char* what;
        int first, second;             // fextradefault (0xFF none) of sources without fextra
        std::vector<signed char> given;  // the first source's fextra instead, when not empty
        std::vector<signed char> expected;  // empty: no fextra
        int fextradefault;
    } cases[] = {
        {"3 and 5", 3, 5, {}, {3, 3, 5, 5}, 3},
        {"none and 5: no array", 0xFF, 5, {}, {}, 5},
        {"5 and none: none is written as 10", 5, 0xFF, {}, {5, 5, 10, 10}, 5},
        {"equal defaults: no array", 7, 7, {}, {}, 7},
        {"an array and a default", 0xFF, 4, {1, 2}, {1, 2, 4, 4}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input a = triangles(0, {{0, 1, 2}, {0, 2, 1}}), b = triangles(0, {{0, 1, 2}, {0, 2, 1}});
        a.fextradefault = (s8)c.first;
        b.fextradefault = (s8)c.second;
        if (!c.given.empty()) a.fextra = c.given;
        model& m = *merge({build(a), build(b)});
        EXPECT_EQ(elements(m.fextra), c.expected);
        EXPECT_EQ(m.fextra.isnull(), c.expected.empty());
        EXPECT_EQ(m.fextradefault, c.fextradefault);
    }
}

TEST_F(ModelMerge, OptionalArraysFromTheSourcesThatHaveThem) {
    Input a = triangles(0, {{0, 1, 2}, {0, 2, 1}});
    a.ftrans = {0, 100};
    a.ftype = {1, 0};
    a.functionmask = FM_RECOL;  // keeps its HSL colours when lit
    Input b = triangles(0, {{0, 1, 2}});
    model& m = *merge({build(a), build(b)});
    EXPECT_EQ(elements(m.ftrans), (std::vector<unsigned char>{0, 100, 0}));
    EXPECT_EQ(elements(m.ftype), (std::vector<unsigned char>{1, 0, 0}));
    // B gave up its HSL colours when lit: its face has none to give.
    EXPECT_EQ(elements(m.fhsl), (std::vector<unsigned short>{0x1000, 0x1001, 0}));
    EXPECT_TRUE(m.hastransparency);
    EXPECT_TRUE(m.ftex.isnull());

    // Neither keeps HSL colours: the merged model has none.
    Input c = triangles(0, {{0, 1, 2}});
    model& n = *merge({build(c), build(b)});
    EXPECT_TRUE(n.fhsl.isnull());
    EXPECT_TRUE(n.ftrans.isnull());
    EXPECT_FALSE(n.hastransparency);
}

TEST_F(ModelMerge, TheMergedModelHasNormalsOfItsOwn) {
    Input a = triangles(0, {{0, 1, 2}, {0, 2, 1}});
    a.ftype = {0, 1};  // face 1 flat
    Input b;
    b.vertex(0, 0, 0).vertex(0, 10, 0).vertex(0, 0, 10).vertex(9, 9, 9);
    b.vused = 3;
    b.face(0, 1, 2);
    model &A = *build(a), &B = *build(b);
    model& m = *merge({&A, &B});
    ASSERT_EQ(m.vnormal.count(), 6);
    ASSERT_EQ(m.fnormal.count(), 3);
    // The sources' normals, now that the merge lit them, for the same vertices and faces.
    for (s32 v = 0; v < 3; ++v) {
        EXPECT_EQ(m.vnormal[v].y, A.vnormal[v].y) << v;
        EXPECT_EQ(m.vnormal[3 + v].x, B.vnormal[v].x) << v;
        EXPECT_EQ(m.vnormal[3 + v].w, B.vnormal[v].w) << v;
    }
    EXPECT_EQ(m.vnormal[0].y, -1.0f);   // face 0 of A in y = 0, wound downward
    EXPECT_EQ(m.vnormal[3].x, 1.0f);    // B's face in x = 0
    EXPECT_EQ(m.fnormal[1].y, 1.0f);    // A's flat face wound the other way
    EXPECT_EQ(m.fnormal[1].w, 1.0f);
}

TEST_F(ModelMerge, SumsBeyondTheRecordsLimitsAreRefused) {
    const s32 half = model::MaxVertices / 2 + 1;
    Input many;
    for (s32 i = 0; i < half; ++i) many.vertex(i, 0, 0);
    model& v = *build(many);
    ExpectThrows<IllegalArgumentException>([&] { merge({&v, &v}); });
    Input faces;
    faces.vertex(0, 0, 0);
    for (s32 i = 0; i < model::MaxFaces / 2 + 1; ++i) faces.face(0, 0, 0);
    model& f = *build(faces);
    ExpectThrows<IllegalArgumentException>([&] { merge({&f, &f}); });
    // Exactly at the limit: merged.
    Input rest;
    for (s32 i = 0; i < model::MaxVertices - half; ++i) rest.vertex(i, 1, 0);
    model& both = *merge({&v, build(rest)});
    EXPECT_EQ(both.vcount, (s32)model::MaxVertices);
}

// More vertices than a draw projects: the second source's faces name merged vertices past
// 16,768, and normals and bounds cover them.
TEST_F(ModelMerge, VerticesPastTheDrawingScratchAreMergedAndRenumbered) {
    Input a, b;
    for (s32 i = 0; i < 10000; ++i) {
        a.vertex(i % 100, 0, i / 100);
        b.vertex(i % 100, 0, 100 + i / 100);
    }
    a.face(0, 1, 100, 0x1000);
    b.face(9899, 9999, 9998, 0x1000);
    model& m = *merge({build(a), build(b)});
    EXPECT_EQ(m.vcount, 20000);
    EXPECT_EQ(m.vused, 20000);
    EXPECT_EQ(corners(m), (std::vector<int>{0, 1, 100, 19899, 19999, 19998}));
    EXPECT_EQ(m.vpos[19999].x, 99.0f);
    EXPECT_EQ(m.vpos[19999].z, 199.0f);
    ASSERT_EQ(m.vnormal.count(), 20000);
    EXPECT_EQ(std::fabs(m.vnormal[19999].y), 1.0f);
    EXPECT_EQ(m.vnormal[19999].w, 1.0f);
    EXPECT_EQ(m.get_maxz(), 199);
    EXPECT_EQ(m.getradius_cylinder(), 223);  // sqrt(99^2 + 199^2) = 222.26
}

TEST_F(ModelMerge, ASourceWhoseArraysDoNotFitItsCountsIsRefused) {
    model& bad = *build(triangles(0, {{0, 1, 2}}));
    model& good = *build(triangles(0, {{0, 1, 2}}));
    bad.fb[0] = 3;  // past its used vertices
    ExpectThrows<ArrayIndexOutOfBoundsException>([&] { merge({&good, &bad}); }, 3);
    bad.fb[0] = 1;
    bad.fcount = 2;  // more faces than its arrays hold
    ExpectThrows<IllegalStateException>([&] { merge({&good, &bad}); });
    bad.fcount = 1;
}

TEST_F(ModelMerge, NoSourcesGiveAnEmptyModelInThePool) {
    model& m = *merge({nullptr, nullptr});
    EXPECT_EQ(m.pool, &pool);
    EXPECT_EQ(m.fcount, 0);
    EXPECT_EQ(m.vcount, 0);
    EXPECT_EQ(m.fextradefault, 0xFF);
    EXPECT_TRUE(m.billboards.isnull());
    m.check_pool();  // holds its (empty) positions' block
}

TEST_F(ModelMerge, ASourceWithAReleasedPoolIsRefused) {
    HookPool own(1 << 16);
    model& gone = *build(triangles(0, {{0, 1, 2}}), own);
    own.release_resources();
    ExpectThrows<IllegalStateException>([&] { merge({build(triangles(0, {{0, 1, 2}})), &gone}); });
    models.clear();  // before their pool goes
}

}  // namespace
}  // namespace model_test
