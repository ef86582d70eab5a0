// Light sharing between two models: which vertices match (within 0.01 on each axis after the
// offset, smooth on both sides, inside the other's truncated bounds), the sums both models
// get, a second call adding again, and the function-mask refusal that changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "toolkit/threadresource.h"
#include "util/memorymanager/allocatedmemory_autopointer.h"

namespace model_test {
namespace {

// A: (0, 0, 0), (10, 0, 0), (0, 10, 0), normal (0, 0, 1). B: (0, 0, 0), (0, 10, 0),
// (0, 0, 10), normal (1, 0, 0). A's vertices 0 and 2 coincide with B's 0 and 1. Both moved
// by (ox, oy, oz).
Input sideA(int ox = 0, int oy = 0, int oz = 0, int type = FT_SMOOTH, u32 mask = FM_SHARELIGHT) {
    Input in;
    in.vertex(ox, oy, oz).vertex(ox + 10, oy, oz).vertex(ox, oy + 10, oz);
    in.face(0, 1, 2);
    in.ftype = {(signed char)type};
    in.functionmask = mask;
    return in;
}
Input sideB(int type = FT_SMOOTH, u32 mask = FM_SHARELIGHT) {
    Input in;
    in.vertex(0, 0, 0).vertex(0, 10, 0).vertex(0, 0, 10);
    in.face(0, 1, 2);
    in.ftype = {(signed char)type};
    in.functionmask = mask;
    return in;
}

struct Sum {
    float x, y, z, w;
    bool operator==(const Sum& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};
std::ostream& operator<<(std::ostream& os, const Sum& s) {
    return os << "(" << s.x << ", " << s.y << ", " << s.z << ", " << s.w << ")";
}
const Sum None = {0, 0, 0, 0};
const Sum Both = {1, 0, 1, 2};  // (0, 0, 1) + (1, 0, 0), two normals

// The sum of two normals as the first match makes it.
Sum plus(const Vector4_s& n, const Vector4_s& m) { return {n.x + m.x, n.y + m.y, n.z + m.z, n.w + m.w}; }

// The sums of the used vertices; empty when the model has none.
std::vector<Sum> sums(const model& m) {
    std::vector<Sum> out;
    if (m.vsharednormal.isnull()) return out;
    for (s32 i = 0; i < m.vused; ++i) {
        const Vector4_s& s = m.vsharednormal[i];
        out.push_back({s.x, s.y, s.z, s.w});
    }
    return out;
}

class ModelShareLight : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        tr = new threadresource(*tk, 0, 0);
    }
    void TearDown() override {
        delete tr;
        ModelTest::TearDown();
    }
    threadresource* tr = nullptr;
};

TEST_F(ModelShareLight, CoincidingSmoothVerticesAddEachOthersNormals) {
    for (bool flag : {false, true}) {
        model* a = build(sideA());
        model* b = build(sideB());
        a->sharelight(*tr, *b, 0, 0, 0, flag);
        EXPECT_EQ(sums(*a), (std::vector<Sum>{Both, None, Both})) << "flag " << flag;
        EXPECT_EQ(sums(*b), (std::vector<Sum>{Both, Both, None})) << "flag " << flag;
        // Fresh bounds and normals on both.
        EXPECT_TRUE(a->boundsvalid);
        EXPECT_TRUE(b->boundsvalid);
        EXPECT_EQ(b->maxz, 10);
        EXPECT_EQ(a->vnormal[1].z, 1.0f);
        EXPECT_EQ(b->vnormal[2].x, 1.0f);
    }
}

TEST_F(ModelShareLight, TheOffsetMovesThisModelOntoTheOther) {
    model* a = build(sideA(100, 50, -30));
    model* b = build(sideB());
    a->sharelight(*tr, *b, 100, 50, -30, false);
    EXPECT_EQ(sums(*a), (std::vector<Sum>{Both, None, Both}));
    EXPECT_EQ(sums(*b), (std::vector<Sum>{Both, Both, None}));
    // Without the offset they do not touch: nothing is made.
    model* c = build(sideA(100, 50, -30));
    model* d = build(sideB());
    c->sharelight(*tr, *d, 0, 0, 0, false);
    EXPECT_TRUE(c->vsharednormal.isnull());
    EXPECT_TRUE(d->vsharednormal.isnull());
}

// B's vertex 0 moved off A's vertex 0 by delta on one axis (B's bounds stay 0 on it, being
// truncated toward zero): less than 0.01 shares, 0.02 does not; vertex 2 of A always does.
// Moving it along x tilts B's normal, so the sums are those of the fresh normals.
TEST_F(ModelShareLight, TheToleranceIsAHundredthOnEachAxis) {
    const struct {
        int axis;
        float delta;
        bool shares;
    } cases[] = {
        {0, 0.005f, true}, {0, -0.005f, true}, {0, 0.02f, false}, {0, -0.02f, false},
        {1, 0.005f, true}, {1, -0.005f, true}, {1, 0.02f, false}, {1, -0.02f, false},
        {2, 0.005f, true}, {2, -0.005f, true}, {2, 0.02f, false}, {2, -0.02f, false},
    };
    for (const auto& c : cases) {
        model* a = build(sideA());
        model* b = build(sideB());
        float* p = &b->vpos[0].x;
        p[c.axis] += c.delta;
        a->sharelight(*tr, *b, 0, 0, 0, false);
        const std::string what = "axis " + std::to_string(c.axis) + " by " + std::to_string(c.delta);
        const std::vector<Sum> got = sums(*a);
        ASSERT_EQ(got.size(), 3u) << what;
        const Vector4_s *n = a->vnormal.elements(), *m = b->vnormal.elements();
        EXPECT_EQ(got[0], c.shares ? plus(n[0], m[0]) : None) << what;
        EXPECT_EQ(got[2], plus(n[2], m[1])) << what;
        EXPECT_EQ(sums(*b)[0], c.shares ? plus(m[0], n[0]) : None) << what;
        if (c.axis != 0) {
            EXPECT_EQ(got[2], Both) << what;
        }
    }
}

TEST_F(ModelShareLight, FlatVerticesAndVerticesOutsideTheOtherBoundsNeverShare) {
    for (bool flatA : {true, false}) {
        model* a = build(sideA(0, 0, 0, flatA ? FT_FLAT : FT_SMOOTH));
        model* b = build(sideB(flatA ? FT_SMOOTH : FT_FLAT));
        a->sharelight(*tr, *b, 0, 0, 0, false);
        EXPECT_TRUE(a->vsharednormal.isnull()) << "flat " << (flatA ? "A" : "B");
        EXPECT_TRUE(b->vsharednormal.isnull()) << "flat " << (flatA ? "A" : "B");
    }
    // A's vertex 0 at y = -0.005: within 0.01 of B's vertex 0, but below B's miny (0).
    model* a = build(sideA());
    model* b = build(sideB());
    a->vpos[0].y = -0.005f;
    a->sharelight(*tr, *b, 0, 0, 0, false);
    EXPECT_EQ(sums(*a), (std::vector<Sum>{None, None, Both}));
    EXPECT_EQ(sums(*b), (std::vector<Sum>{None, Both, None}));
}

TEST_F(ModelShareLight, ASecondCallAddsTheOtherSideAgain) {
    model* a = build(sideA());
    model* b = build(sideB());
    a->sharelight(*tr, *b, 0, 0, 0, false);
    a->sharelight(*tr, *b, 0, 0, 0, true);
    const Sum towardB = {2, 0, 1, 3}, towardA = {1, 0, 2, 3};
    EXPECT_EQ(sums(*a), (std::vector<Sum>{towardB, None, towardB}));
    EXPECT_EQ(sums(*b), (std::vector<Sum>{towardA, towardA, None}));
}

// Every vertex of a model with itself: each smooth vertex matches itself, once as this model
// and once as the other, in one array.
TEST_F(ModelShareLight, AModelWithItselfUsesOneArray) {
    model* a = build(sideA());
    a->sharelight(*tr, *a, 0, 0, 0, false);
    const Sum thrice = {0, 0, 3, 3};
    EXPECT_EQ(sums(*a), (std::vector<Sum>{thrice, thrice, thrice}));
}

TEST_F(ModelShareLight, EitherMaskWithoutTheBitIsRefusedBeforeAnythingChanges) {
    for (int which = 0; which < 2; ++which) {
        model* a = build(sideA(0, 0, 0, FT_SMOOTH, which == 0 ? FM_TINT : FM_SHARELIGHT));
        model* b = build(sideB(FT_SMOOTH, which == 1 ? FM_TINT : FM_SHARELIGHT));
        a->boundsvalid = b->boundsvalid = false;
        const Vector4_s* normalsA = a->vnormal.elements();
        const Vector4_s* normalsB = b->vnormal.elements();
        try {
            a->sharelight(*tr, *b, 0, 0, 0, false);
            ADD_FAILURE() << "nothing thrown";
        } catch (Exception* e) {
            EXPECT_NE(dynamic_cast<IllegalStateException*>(e), nullptr);
            EXPECT_STREQ(e->message(), "Can't sharelight if functionmask does not contain FM_SHARELIGHT");
            delete e;
        }
        EXPECT_FALSE(a->boundsvalid);
        EXPECT_FALSE(b->boundsvalid);
        EXPECT_EQ(a->vnormal.elements(), normalsA);
        EXPECT_EQ(b->vnormal.elements(), normalsB);
        EXPECT_TRUE(a->vsharednormal.isnull());
        EXPECT_TRUE(b->vsharednormal.isnull());
    }
}

TEST_F(ModelShareLight, AReleasedPoolIsRefused) {
    model* a = build(sideA());
    model* b = build(sideB());
    pool.release_resources();
    ExpectThrows<IllegalStateException>([&] { a->sharelight(*tr, *b, 0, 0, 0, false); });
}

// Both models in one pool, whose blocks move down when an allocation of the call (fresh
// normals, then the sums) finds the end of the pool and compacts it: a hole before the
// models, a filler after them leaving off bytes. Every room left gives the same sums, and
// some make the call compact.
TEST_F(ModelShareLight, SumsHoldWhenThePoolMovesTheArraysMeanwhile) {
    int compacted = 0;
    for (u32 off = 0; off < 1024; off += 8) {
        HookPool small(64 << 10);
        std::unique_ptr<allocatedmemory_autopointer> hole(new allocatedmemory_autopointer(small.allocate(512)));
        std::unique_ptr<model> a(model::build(small, sideA().arrays())), b(model::build(small, sideB().arrays()));
        allocatedmemory_autopointer filler = small.allocate((u32)small.get_free_space() - off);
        hole.reset();
        const int before = small.compactions;
        a->sharelight(*tr, *b, 0, 0, 0, false);
        compacted += small.compactions > before;
        ASSERT_EQ(sums(*a), (std::vector<Sum>{Both, None, Both})) << off;
        ASSERT_EQ(sums(*b), (std::vector<Sum>{Both, Both, None})) << off;
        a.reset();
        b.reset();
    }
    EXPECT_GT(compacted, 0);
}

}  // namespace
}  // namespace model_test
