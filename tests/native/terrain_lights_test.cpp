// Point lights of a ground: terms, records, cuts along a diagonal, face marks, removal and
// intensities.
#include <cstring>
#include <new>

#include "terrain/splitground.h"
#include "terrain_fixture.h"

using namespace terrain_test;

namespace {

class PointLights : public TerrainTest {
protected:
    // Two faces over the whole of tile (x, z), their common edge on x = z.
    void covering(ground* g, int x, int z, int tex = -1) {
        Faces f;
        f.face(0, 0, 128, 0, 128, 128, 0x1234, tex).face(0, 0, 128, 128, 0, 128, 0x1234, tex);
        g->add_tile_blended(x, z, f.arrays(), 0, 0, false);
    }
    static int active(const ground* g) {
        int n = 0;
        for (const linkable* l = g->activelights.next; l != &g->activelights; l = l->next) ++n;
        return n;
    }
    const tile_pldata* record(ground* g, int x, int z) {
        genericground* t = g->tile(x, z);
        return t->pldata.handle.block ? &t->pldata[t->pldata_index] : nullptr;
    }
    std::vector<int> ones(int n, int v = 1) { return std::vector<int>((size_t)n, v); }
};

const Vector4_s Up = {0.0f, -1.0f, 0.0f, 1.0f};

TEST_F(PointLights, TermsOfTheWorkedExample) {
    struct {
        int px, pz, term;
    } cases[] = {
        {256, 256, 256},  // head-on within r / sqrt(2): t = 1.5
        {128, 256, 107},
        {128, 128, 0},  // 206.8 units away, beyond the reach of 200
    };
    for (auto& c : cases) EXPECT_EQ(pl_getlightingterm(256, -100, 256, c.px, 0, c.pz, Up, 200), c.term) << c.px;
    EXPECT_EQ(pl_getlightingterm(0, 0, 0, 10, 0, 0, Up, 0), 0);      // no reach
    EXPECT_EQ(pl_getlightingterm(5, 5, 5, 5, 5, 5, Up, 100), 256);   // at the light itself
    EXPECT_EQ(pl_getlightingterm(5, 5, 5, 5, 5, 5, Up, 0), 0);
}

TEST_F(PointLights, AddingRecordsTheCornerTermsOfEveryTileReached) {
    ground* g = make(6, 128);
    for (int x = 0; x < 6; ++x)
        for (int z = 0; z < 6; ++z) covering(g, x, z);
    // r = 264 - 64 = 200: tiles 0..3 along both axes, 16 entries.
    std::vector<int> mask = ones(16);
    g->add_pointlight(42, 256, -100, 256, 264, 0xFFFFFF, mask.data(), 16);
    EXPECT_EQ(active(g), 1);
    // Tile (1, 1): corners (1,1) (1,2) (2,2) (2,1).
    const tile_pldata* r = record(g, 1, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 1);
    EXPECT_EQ(r->term[0][0], 0);
    EXPECT_EQ(r->term[1][0], 107);
    EXPECT_EQ(r->term[2][0], 256);
    EXPECT_EQ(r->term[3][0], 107);
    EXPECT_EQ(r->mask[0], 1);
    EXPECT_EQ(r->light[0]->key, 42);
    // Tile (0, 0): all four corners out of reach or on the border (no normal) -> no record.
    EXPECT_EQ(record(g, 0, 0), nullptr);
    EXPECT_EQ(record(g, 4, 4), nullptr);  // outside the square
    // A whole-tile light neither cuts nor marks.
    EXPECT_EQ(dynamic_cast<splitground*>(g->tile(1, 1)), nullptr);
    EXPECT_EQ(tile(g, 1, 1)->facegridmask.count(), 0);
}

TEST_F(PointLights, HalfTileMasksCutAndMarkAlongTheirDiagonal) {
    struct {
        int m;
        bool cut;     // the faces cross the cut
        std::vector<u8> marks;
    } cases[] = {
        {2, false, {2, 4}},  // x = z: the two faces lie on either side
        {4, false, {2, 4}},
        {9, false, {2, 4}},  // any other value cuts along x = z
        {3, true, {3, 3, 5, 5}},
        {5, true, {3, 3, 5, 5}},
    };
    for (auto& c : cases) {
        ground* g = make(3, 128);
        covering(g, 1, 1);
        std::vector<int> mask = ones(9, c.m);
        g->add_pointlight(1, 192, -50, 192, 200, 0xFF, mask.data(), 9);
        complexground* t = tile(g, 1, 1);
        EXPECT_EQ(dynamic_cast<splitground*>(t) != nullptr, true) << c.m;
        ASSERT_EQ(t->facegridmask.count(), (s32)c.marks.size()) << c.m;
        std::vector<u8> marks(t->facegridmask.elements(), t->facegridmask.elements() + c.marks.size());
        std::sort(marks.begin(), marks.end());
        EXPECT_EQ(marks, c.marks) << c.m;
        EXPECT_EQ(record(g, 1, 1)->mask[0], (u8)c.m);
        // The x + z cut meets both faces at one shared point, (64, 64).
        EXPECT_EQ(t->vertexcount(), c.cut ? 5 : 4) << c.m;
    }
}

TEST_F(PointLights, FaceMarksUseToleranceOnlyOnTheSecondDiagonal) {
    ground* g = make(1, 128);
    complexground t(0);
    t.pc = sharedarray<Vector4_s>(&pool, 6);
    t.pc[0] = {128.0005f, 0, 0, 1};
    t.pc[1] = {60, 0, 0, 1};
    t.pc[2] = {100, 0, 0, 1};
    t.pc[3] = {0, 0, 0, 1};
    t.pc[4] = {0, 0, 100, 1};
    t.pc[5] = {0.001f, 0, 0, 1};
    t.faces = sharedarray<corners>(&pool, 2);
    t.faces[0] = {{0, 1, 2}};
    t.faces[1] = {{3, 4, 5}};
    t.facecount[4] = 2;
    t.fillfacegridmask(pool, *g, 0, 0, true);
    EXPECT_EQ(t.facegridmask[0], 3);
    t.fillfacegridmask(pool, *g, 0, 0, false);
    EXPECT_EQ(t.facegridmask[1], 1);
}

TEST_F(PointLights, MasksAreCheckedBeforeAnythingChanges) {
    ground* g = make(4, 128);
    covering(g, 1, 1);
    std::vector<int> mask = ones(16);
    ExpectThrows<NullPointerException>([&] { g->add_pointlight(1, 256, -100, 256, 264, 0, nullptr, 0); });
    ExpectThrows<ArrayIndexOutOfBoundsException>(
        [&] { g->add_pointlight(1, 256, -100, 256, 264, 0, mask.data(), 15); }, 15);
    EXPECT_EQ(active(g), 0);
    // A square hanging over the grid's edge reads the entries of its tiles inside the grid
    // only: tiles -2..1 along both axes, the grid's part is 0..1, the last entry read 15.
    ExpectThrows<ArrayIndexOutOfBoundsException>([&] { g->add_pointlight(1, 0, -100, 0, 264, 0, mask.data(), 9); },
                                                 10);
    EXPECT_EQ(active(g), 0);
    // A light reaching no tile of the grid needs no mask.
    g->add_pointlight(1, -5000, 0, -5000, 100, 0, nullptr, 0);
    EXPECT_EQ(active(g), 1);
}

// Tile size 1 at the far corner of the int range: the square's entry count (about 2^64)
// does not fit 64 bits, and no product of it may wrap into a small index.
TEST_F(PointLights, ASquareBeyond64BitsOfEntriesIsCheckedAgainstTheMask) {
    ground* g = make(2, 1);
    covering(g, 0, 0);
    std::vector<int> mask = ones(16);
    const int far = -2147483647;
    ExpectThrows<ArrayIndexOutOfBoundsException>(
        [&] { g->add_pointlight(1, far, 0, far, 2147483647, 0xFFFFFF, mask.data(), 16); }, 2147483647);
    EXPECT_EQ(active(g), 0);
    // The same reach the other way round: the grid lies at the square's first entries.
    ExpectThrows<ArrayIndexOutOfBoundsException>(
        [&] { g->add_pointlight(1, 2147483647, 0, 2147483647, 2147483647, 0xFFFFFF, mask.data(), 16); },
        2147483647);
    EXPECT_EQ(active(g), 0);
}

TEST_F(PointLights, TheSlotsRunOutAt255AndAreReused) {
    ground* g = make(2, 128);
    for (int k = 0; k < 256; ++k) g->add_pointlight(k, -9999, 0, -9999, 10, 0, nullptr, 0);
    EXPECT_EQ(active(g), 255);
    g->del_pointlight(255);  // never added
    EXPECT_EQ(active(g), 255);
    g->del_pointlight(7);
    EXPECT_EQ(active(g), 254);
    g->add_pointlight(1000, -9999, 0, -9999, 10, 0, nullptr, 0);
    EXPECT_EQ(active(g), 255);
    EXPECT_EQ(reinterpret_cast<pointlight*>(g->activelights.prev)->key, 1000);
    EXPECT_EQ(reinterpret_cast<pointlight*>(g->activelights.prev), &g->lights[7]);
}

TEST_F(PointLights, RemovingALightShiftsTheLaterOnesDown) {
    ground* g = make(3, 128);
    covering(g, 1, 1);
    std::vector<int> mask = ones(9);
    const int radii[] = {200, 230, 250};
    for (int k = 0; k < 3; ++k) g->add_pointlight(10 + k, 192, -50, 192, radii[k], 0x10 + k, mask.data(), 9);
    const tile_pldata before = *record(g, 1, 1);
    ASSERT_EQ(before.count, 3);
    g->del_pointlight(11);
    const tile_pldata* r = record(g, 1, 1);
    EXPECT_EQ(r->count, 2);
    EXPECT_EQ(r->light[0]->key, 10);
    EXPECT_EQ(r->light[1]->key, 12);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(r->term[c][1], before.term[c][2]);
    g->del_pointlight(10);
    g->del_pointlight(12);
    EXPECT_EQ(record(g, 1, 1), nullptr);
    EXPECT_EQ(g->tile(1, 1)->pldata_index, 0xFFFF);
}

TEST_F(PointLights, AFifthLightIsNotRecordedOnATile) {
    ground* g = make(3, 128);
    covering(g, 1, 1);
    std::vector<int> mask = ones(9);
    for (int k = 0; k < 5; ++k) g->add_pointlight(k, 192, -50, 192, 200, 0, mask.data(), 9);
    EXPECT_EQ(record(g, 1, 1)->count, 4);
    EXPECT_EQ(active(g), 5);
}

TEST_F(PointLights, ACutTileThatLostItsLightsIsCutAgainFromItsSource) {
    ground* g = make(3, 128);
    covering(g, 1, 1);
    complexground* source = tile(g, 1, 1);
    std::vector<int> x = ones(9, 2), d = ones(9, 3);
    g->add_pointlight(1, 192, -50, 192, 200, 0, x.data(), 9);
    splitground* first = dynamic_cast<splitground*>(g->tile(1, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->source, source);
    g->del_pointlight(1);
    EXPECT_EQ(g->tile(1, 1), first);  // the cut outlives the record
    g->add_pointlight(2, 192, -50, 192, 200, 0, d.data(), 9);
    splitground* second = dynamic_cast<splitground*>(g->tile(1, 1));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->diagonal);
    EXPECT_EQ(second->source, source);
    EXPECT_EQ(second->drawnfaces(), 4);
}

// A slot never given an intensity shows no light, whatever the memory the ground was made
// in held before.
TEST_F(PointLights, SlotsStartWithoutIntensity) {
    std::vector<int> h(9, 0);
    alignas(ground) static unsigned char memory[sizeof(ground)];
    std::memset(memory, 0xA5, sizeof memory);
    ground* g = new (memory) ground(&pool, 2, 2, h.data(), h.data(), 128, 0, 0);
    for (int k = 0; k < ground::LightSlots; ++k) EXPECT_EQ(g->lights[k].intensity, 0) << k;
    g->add_pointlight(1, -9999, 0, -9999, 10, 0, nullptr, 0);
    EXPECT_EQ(reinterpret_cast<pointlight*>(g->activelights.next)->intensity, 0);
    g->~ground();
}

TEST_F(PointLights, IntensitiesAreClampedAndBoundedByTheArray) {
    ground* g = make(2, 128);
    for (int k = 0; k < 4; ++k) g->add_pointlight(k, -9999, 0, -9999, 10, 0, nullptr, 0);
    const float v[] = {0.5f, 1.0f, 2.0f, -0.5f};
    g->update_pointlights(v, 4);
    const u16 expect[] = {128, 256, 256, 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g->lights[k].intensity, expect[k]) << k;
    const float w[] = {0.25f};
    g->update_pointlights(w, 1);
    EXPECT_EQ(g->lights[0].intensity, 64);
    EXPECT_EQ(g->lights[1].intensity, 256);
    g->update_pointlights(nullptr, 0);
    EXPECT_EQ(g->lights[0].intensity, 64);
}

}  // namespace
