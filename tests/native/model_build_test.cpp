// Building a model from the plain view of its Java arrays: which faces enter the model and in
// what order, billboards, label groups, flags, particle points; bad input refused before
// anything is allocated; a pool that moves its blocks, asks for space, or cannot grow.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "alloc_failure.h"
#include "model_fixture.h"
#include "util/colourutils.h"

namespace model_test {
namespace {

// Builds models from small hand-made inputs and reads the finished arrays back. An Input is filled
// by chained calls or assignment, the fixture's build turns it into a model in a pool, and helpers
// reduce the result to plain vectors that compare in one step. Texture behaviour comes from the
// toolkit, so textures and describe must run before the build that depends on them. The refusal
// tests spoil one thing in a good input and compare allocation counters; the pool tests build that
// same input under memory pressure. The closing test needs no model and covers billboard copying
// alone.
typedef sharedarray2d<unsigned short>::Map Map;

// Flattens the label map to (start, count) pairs, label by label. A start is an index into the
// group's items, so {2, 2} means that the label's members are items 2 and 3.
std::vector<std::pair<int, int>> maps(const sharedarray2d<unsigned short>& g) {
    std::vector<std::pair<int, int>> r;
    for (const Map& m : elements(g.map)) r.push_back({m.start, m.count});
    return r;
}

// A row of n vertices (i, 0, 0), and one face per Java face number i of corners (i, i, i)
// whose colour 100 + i tells it in the model.
Input faces(int n) {
    Input in;
    for (int i = 0; i < n; ++i) in.vertex(i, 0, 0).face(i, i, i, 100 + i);
    return in;
}

// The Java face numbers of the model's faces, in model order.
std::vector<int> order(const model& m) {
    std::vector<int> r;
    // Undoes the 100 + i of faces(), so this reads correctly only for models whose colours were
    // given that way.
    for (unsigned short c : elements(m.fhsl)) r.push_back(c - 100);
    return r;
}

TEST_F(ModelTest, TheEmptyModelHasNoPoolArraysOrFaces) {
    model m;
    EXPECT_EQ(m.pool, nullptr);
    EXPECT_EQ(m.vcount, 0);
    EXPECT_EQ(m.vused, 0);
    EXPECT_EQ(m.fcount, 0);
    EXPECT_EQ(m.ftexcount, 0);
    EXPECT_EQ(m.functionmask, 0u);
    EXPECT_EQ(m.flags, 0u);
    EXPECT_EQ(m.ambient, 0u);
    EXPECT_EQ(m.contrast, 0);
    EXPECT_EQ(m.fextradefault, 0xFF);
    EXPECT_FALSE(m.boundsvalid || m.hastransparency || m.uvanimated || m.colourschanged || m.originfromvertices);
    for (bool absent : {m.vpos.isnull(), m.vnormal.isnull(), m.vsharednormal.isnull(), m.vbits.isnull(),
                        m.fa.isnull(), m.fb.isnull(), m.fc.isnull(), m.frgb.isnull(), m.ftex.isnull(),
                        m.fuva.isnull(), m.fuvb.isnull(), m.fuvc.isnull(), m.ftype.isnull(), m.fextra.isnull(),
                        m.ftrans.isnull(), m.fhsl.isnull(), m.fbits.isnull(), m.fnormal.isnull(),
                        m.psvertices.isnull(), m.billboards.isnull(), m.bbprops.isnull(), m.plist.map.isnull(),
                        m.flist.map.isnull(), m.bblist.map.isnull()})
        EXPECT_TRUE(absent);
    // Liveness does not depend on having a pool or arrays: a model that was only default
    // constructed counts as live.
    EXPECT_TRUE(model::is_live(&m));
}

TEST_F(ModelTest, WithoutTextureIdsEveryFaceButHiddenOnesEntersInJavaOrder) {
    Input in = faces(4);
    in.vertex(-7, 8, 32767);  // an extra point
    in.vused = 4;
    // Type 2 hides Java face 1, and with no billboard holding it the face is dropped. The per-face
    // arrays below must all lose their second entry together, or the later faces would take a
    // neighbour's values.
    in.ftype = {0, 2, 1, 0};
    in.fextra = {1, 2, 3, -4};
    // Java bytes are signed, so 200 is stored as -56 here and must read as 200 again from the
    // model's unsigned array.
    in.ftrans = {0, 5, 6, (signed char)200};
    in.fbits = {10, 11, 12, 13};
    // Two entries for five vertices: this array is neither filled up nor cut to the vertex count.
    in.vbits = {1, 2};
    in.fextradefault = 7;
    in.functionmask = 0x12345;
    in.flags = 0x51;
    in.ambient = 99;
    in.contrast = -3;
    const model& m = *build(in);
    EXPECT_EQ(m.pool, &pool);
    EXPECT_EQ(m.vcount, 5);
    EXPECT_EQ(m.vused, 4);
    const Vector4_s& extra = m.vpos[4];
    EXPECT_EQ(extra.x, -7.0f);
    EXPECT_EQ(extra.y, 8.0f);
    EXPECT_EQ(extra.z, 32767.0f);
    EXPECT_EQ(m.fcount, 3);
    EXPECT_EQ(m.ftexcount, 0);
    EXPECT_EQ(order(m), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(elements(m.fa), (std::vector<unsigned short>{0, 2, 3}));
    EXPECT_EQ(elements(m.ftype), (std::vector<unsigned char>{0, 1, 0}));
    EXPECT_EQ(elements(m.fextra), (std::vector<signed char>{1, 3, -4}));
    EXPECT_EQ(elements(m.ftrans), (std::vector<unsigned char>{0, 6, 200}));
    EXPECT_EQ(elements(m.fbits), (std::vector<unsigned short>{10, 12, 13}));
    EXPECT_EQ(elements(m.vbits), (std::vector<unsigned short>{1, 2}));
    EXPECT_TRUE(m.ftex.isnull() && m.fuva.isnull() && m.fuvb.isnull() && m.fuvc.isnull());
    EXPECT_TRUE(m.frgb.isnull() && m.vnormal.isnull());
    EXPECT_EQ(m.fextradefault, 7);
    EXPECT_EQ(m.functionmask, 0x12345u);
    EXPECT_EQ(m.flags, 0x51u);
    EXPECT_EQ(m.ambient, 99u);
    EXPECT_EQ(m.contrast, -3);
    EXPECT_FALSE(m.boundsvalid);
    EXPECT_TRUE(m.hastransparency);  // a transparency array, whatever its values
    EXPECT_FALSE(m.uvanimated);
    // The arrays not given stay absent.
    EXPECT_TRUE(m.psvertices.isnull() && m.billboards.isnull() && m.plist.map.isnull());
}

TEST_F(ModelTest, TexturedFacesComeFirstAndDroppedOnesStayOut) {
    textures(20);
    // Texture 5 is only omitted, 6 is omitted and drops faces, 9 only drops them. The three
    // together show which rule wins with flag 0x40 and without it.
    describe(5, {.omit = true});
    describe(6, {.omit = true, .dropfaces = true});
    describe(9, {.dropfaces = true});
    // Worked case {6, 9, 7} with 0x40: texture 6 is omitted first, so face 0 turns untextured and
    // escapes its dropping rule; 9 is not omitted, so face 1 is dropped; face 2 keeps texture 7.
    // Textured faces lead, which gives the order 2, 0 with one textured face.
    struct Case {
        const char* what;
        std::vector<short> ids;
        std::vector<signed char> types;  // empty: none given
        u32 flags;
        std::vector<int> order;  // Java faces in model order
        int textured;
    } cases[] = {
        {"ids -1, 7, 9 with 9 dropping faces", {-1, 7, 9}, {}, 0, {1, 0}, 1},
        {"each group in Java order", {7, -1, 8, -1, 7}, {}, 0, {0, 2, 4, 1, 3}, 3},
        {"hidden faces are dropped first", {7, -1, 8}, {2, 2, 0}, 0, {2}, 1},
        {"omitted textures count without flag 0x40", {5, -1}, {}, 0, {0, 1}, 1},
        {"with 0x40 their faces become untextured", {5, 7}, {}, 0x40, {1, 0}, 1},
        {"omitting comes before dropping", {6, 9, 7}, {}, 0x40, {2, 0}, 1},
        {"without 0x40 a dropping omitted texture drops", {6, 7}, {}, 0, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in = faces((int)c.ids.size());
        in.ftex = c.ids;
        if (!c.types.empty()) in.ftype = c.types;
        in.flags = c.flags;
        const model& m = *build(in);
        EXPECT_EQ(order(m), c.order);
        EXPECT_EQ(m.ftexcount, c.textured);
        std::vector<unsigned short> ids;
        // The model keeps ids for its textured faces alone, and these stand first, so the leading
        // entries of the expected order name the Java faces whose ids must appear.
        for (int k = 0; k < c.textured; ++k) ids.push_back((unsigned short)c.ids[c.order[k]]);
        EXPECT_EQ(elements(m.ftex), ids);
    }
}

TEST_F(ModelTest, BillboardsKeepTheirFacesAndCollapseThemOntoTheirCentre) {
    Input in;
    in.vertex(0, 0, 0).vertex(3, 0, 0).vertex(0, 3, 0).vertex(9, 9, 9).vertex(3, 3, 3).vertex(6, 0, 0);
    in.face(0, 1, 2, 0x1111).face(3, 4, 5, 0x2A40).face(0, 1, 5, 0x3333);
    // Java face 1 is hidden, yet the first billboard below refers to it, which is what keeps it in
    // the model.
    in.ftype = {0, 2, 0};
    in.ftrans = {0, 55, 0};
    // Two records, an ignored int, then the two labels.
    in.board(1, 10, 20, 7, 3, 2, 1).board(0, 1, 2, -1, 0, 1, 0);
    // Two records of seven ints fill indices 0 to 13 and the labels are the last two of the 17
    // ints, so this one at index 14 belongs to neither. Were it taken for a label, billboard 0
    // would bear 99.
    in.billboards.push(99);
    in.billboards.push(4);
    in.billboards.push(-1);
    in.functionmask = FM_ANIMATE_BILLBOARDS;
    const model& m = *build(in);

    // The hidden face stays, after all others, hidden.
    EXPECT_EQ(m.fcount, 3);
    EXPECT_EQ(elements(m.fhsl), (std::vector<unsigned short>{0x1111, 0x3333, 0x2A40}));
    EXPECT_EQ(elements(m.ftype), (std::vector<unsigned char>{0, 0, 2}));
    ASSERT_EQ(m.billboards.count(), 2);
    const billboard &b0 = m.billboards[0], &b1 = m.billboards[1];
    // The record named Java face 1, but the billboard holds the model's number: faces 0 and 2 take
    // places 0 and 1, and the kept hidden face comes last as 2.
    EXPECT_EQ(b0.face, 2);
    EXPECT_EQ(b0.width, 10);
    EXPECT_EQ(b0.height, 20);
    EXPECT_EQ(b0.texture, 7);
    EXPECT_EQ(b0.colourop, 3);
    EXPECT_EQ(b0.blendmode, 2);
    EXPECT_TRUE(b0.flag);
    EXPECT_EQ(b1.face, 0);
    EXPECT_EQ(b1.texture, -1);
    EXPECT_EQ(b1.colourop, 0);
    EXPECT_EQ(b1.blendmode, 1);
    EXPECT_FALSE(b1.flag);
    ASSERT_EQ(m.bbprops.count(), 2);
    // The alpha is 255 minus the face's transparency: 255 - 55 = 200 for the hidden face, and 255
    // for face 0, whose transparency is 0.
    EXPECT_EQ(m.bbprops[0].colour, colourutils::hsl_2_rgb(0x2A40) | 200u << 24);
    EXPECT_EQ(m.bbprops[1].colour, colourutils::hsl_2_rgb(0x1111) | 255u << 24);
    for (const billboard_properties& p : elements(m.bbprops)) {
        EXPECT_EQ(p.scalex, 1.0f);
        EXPECT_EQ(p.scaley, 1.0f);
        EXPECT_EQ(p.offsetx, 0.0f);
        EXPECT_EQ(p.offsety, 0.0f);
        EXPECT_EQ(p.rotation, 0);
    }
    // Labels 0..4, billboard 0 bearing 4.
    EXPECT_EQ(maps(m.bblist), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}}));
    EXPECT_EQ(elements(m.bblist.items), (std::vector<unsigned short>{0}));

    // Face 2 onto (9+3+6, 9+3+0, 9+3+0) / 3, then face 0 onto (3, 3, 0) / 3; face 1 shares
    // vertices with both and moves with them.
    struct { int v; float x, y, z; } moved[] = {{0, 1, 1, 0}, {1, 1, 1, 0}, {2, 1, 1, 0},
                                                {3, 6, 4, 4}, {4, 6, 4, 4}, {5, 6, 4, 4}};
    for (auto& e : moved) {
        EXPECT_EQ(m.vpos[e.v].x, e.x) << e.v;
        EXPECT_EQ(m.vpos[e.v].y, e.y) << e.v;
        EXPECT_EQ(m.vpos[e.v].z, e.z) << e.v;
    }
    // A collapsed face also has its three corners renamed to its third vertex: (0, 1, 2) becomes
    // (2, 2, 2) and (3, 4, 5) becomes (5, 5, 5). The face between them belongs to no billboard and
    // keeps 0, 1, 5.
    EXPECT_EQ(elements(m.fa), (std::vector<unsigned short>{2, 0, 5}));
    EXPECT_EQ(elements(m.fb), (std::vector<unsigned short>{2, 1, 5}));
    EXPECT_EQ(elements(m.fc), (std::vector<unsigned short>{2, 5, 5}));
}

TEST_F(ModelTest, ABillboardArrayShorterThanARecordMakesNoBillboards) {
    Input in = faces(1);
    // Five ints cannot hold the seven of a record, so they are ignored rather than refused.
    in.billboards = {0, 1, 2, 3, 4};
    in.functionmask = FM_ANIMATE_BILLBOARDS;
    const model& m = *build(in);
    // The array is present but has no elements, unlike a model given no billboards at all. The
    // label map likewise still gets its single empty label 0.
    EXPECT_FALSE(m.billboards.isnull());
    EXPECT_EQ(m.billboards.count(), 0);
    EXPECT_EQ(maps(m.bblist), (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(ModelTest, LabelGroupsListMembersInTheOrderOfTheirPass) {
    textures(10);
    Input in = faces(5);
    in.vlabel = {2, -1, 0, 2, 1};
    // Java face 0 untextured, 1 textured (model faces 1 and 0), both label 2.
    in.ftex = {-1, 7, 7, 7, 7};
    // Four labels for five faces: Java face 4 simply has none, and the negative label of face 2
    // puts it in no group.
    in.flabel = {2, 2, -5, 0};
    in.functionmask = FM_ANIMATE_VERTICES | FM_ANIMATE_COLOURS;
    const model& m = *build(in);
    // Labels 0, 1 and 2 hold one, one and two vertices, so they start at items 0, 1 and 2. Vertex
    // 1 with label -1 is listed nowhere.
    EXPECT_EQ(maps(m.plist), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 2}}));
    EXPECT_EQ(elements(m.plist.items), (std::vector<unsigned short>{2, 4, 0, 3}));
    // Java faces 0 and 1 bear label 2 (model faces 4 and 0), Java face 3 label 0.
    EXPECT_EQ(maps(m.flist), (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {1, 2}}));
    // Members are the model's face numbers but stand in Java order. Java faces 1 to 4 are textured
    // and become 0 to 3, Java face 0 becomes 4; label 2 therefore lists 4 before 0, though 0 is
    // the smaller number.
    EXPECT_EQ(elements(m.flist.items), (std::vector<unsigned short>{2, 4, 0}));

    struct Case {
        const char* what;
        u32 mask;
        bool vertices, faces;
    } cases[] = {
        {"no groups without their bits", FM_ANIMATE_NORMALS | FM_ANIMATE_BILLBOARDS, false, false},
        {"transparency builds face groups", FM_ANIMATE_TRANSPARENCY, false, true},
        {"vertex bit only", FM_ANIMATE_VERTICES, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same labels are used for these builds, so only the mask decides which groups come
        // into being.
        in.functionmask = c.mask;
        const model& g = *build(in);
        EXPECT_EQ(!g.plist.map.isnull(), c.vertices);
        EXPECT_EQ(!g.flist.map.isnull(), c.faces);
    }
}

TEST_F(ModelTest, LabelsThatAreAllNegativeGiveOneEmptyLabel) {
    Input in = faces(2);
    // No label reaches 0, yet the map still has the one entry for label 0. The item array exists
    // with length zero, so code that walks the groups needs no null check in this case.
    in.vlabel = {-1, -2};
    in.flabel = {};  // empty: no group at all
    in.functionmask = FM_ANIMATE_VERTICES | FM_ANIMATE_COLOURS;
    const model& m = *build(in);
    EXPECT_EQ(maps(m.plist), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_FALSE(m.plist.items.isnull());
    EXPECT_EQ(m.plist.items.count(), 0);
    EXPECT_TRUE(m.flist.map.isnull());
}

TEST_F(ModelTest, TranslucentAndScrollingTexturesSetTheFlags) {
    textures(10);
    // Of the two alpha modes described here, 2 makes the model translucent and 1 does not.
    describe(1, {.alphamode = 2});
    describe(2, {.alphamode = 1});
    describe(3, {.speed_u = 1});
    // Scrolls by v alone and backwards, so a test for speeds above zero, or for u only, would miss
    // it.
    describe(4, {.speed_v = -2, .omit = true});
    describe(5, {.alphamode = 2, .dropfaces = true});
    struct Case {
        std::vector<short> ids;
        u32 flags;
        bool translucent, scrolling;
    } cases[] = {
        {{-1, 2}, 0, false, false},
        {{1, -1}, 0, true, false},
        {{3}, 0, false, true},
        {{4}, 0x40, false, true},   // untextured by omission, still scrolling
        {{5, 2}, 0, false, false},  // a dropped face sets nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first id " << c.ids[0]);
        Input in = faces((int)c.ids.size());
        in.ftex = c.ids;
        in.flags = c.flags;
        const model& m = *build(in);
        EXPECT_EQ(m.hastransparency, c.translucent);
        EXPECT_EQ(m.uvanimated, c.scrolling);
    }
}

TEST_F(ModelTest, ParticlePointsAreKeptAsGiven) {
    Input in = faces(3);
    // An emitter reads three entries and an effector one, so one of each uses the first four. The
    // fifth stays in the array even though 7777 is no vertex of this model.
    in.psvertices = {0, 1, 2, 1, 7777};  // the last one is never read
    in.emitters = 1;
    in.effectors = 1;
    const model& m = *build(in);
    EXPECT_EQ(elements(m.psvertices), (std::vector<unsigned int>{0, 1, 2, 1, 7777}));
    EXPECT_EQ(m.emittercount, 1);
    EXPECT_EQ(m.effectorcount, 1);
}

// ---- Bad input -----------------------------------------------------------------------

// A small textured, mapped, labelled model with billboards and particles that every bad case
// changes in one place.
Input good() {
    Input in = faces(4);
    in.vertex(0, 1, 0).vertex(0, 0, 1);
    // Six vertices, of which faces may use the first four. Mapping points and particle vertices
    // may go up to 5, so the bad cases can tell the two limits apart.
    in.vused = 4;
    in.ftex = {3, 3, -1, 3};
    // 255 stands for no mapping, on the face that has no texture; the other three faces use one
    // mapping of each type.
    in.fmap = {0, 1, (signed char)255, 2};
    // The first mapping is planar and its points are vertices, with 4 lying past the used ones.
    // The cylinder and the cube carry 32767 in the same arrays, which are no vertex numbers there
    // and so are not held against the six vertices.
    in.mapping(0, 0, 1, 4, 0, 0, 0).mapping(1, 0, 32767, 0, 1024, 64, 1024).mapping(2, 0, 32767, 0, 64, 64, 64);
    in.vlabel = {0, 1, 2, 3, 4, 5};
    in.flabel = {0, 1, 2, 3};
    in.psvertices = {0, 1, 2, 5};
    in.emitters = 1;
    in.effectors = 1;
    // Seven ints for the record, then the label at index 7. The spoiled inputs reach them by
    // position: index 0 is the face, index 7 the label.
    in.board(2, 1, 1, 0, 0, 0, 0);
    in.billboards.push(0);
    in.functionmask = FM_ANIMATE_VERTICES | FM_ANIMATE_COLOURS | FM_ANIMATE_BILLBOARDS;
    return in;
}

// The exception a bad case expects. The index is compared for AIOOBE alone; in the other rows it
// is 0 and plays no part.
enum Kind { IAE, AIOOBE, NPE, ISE };

TEST_F(ModelTest, BadInputIsRefusedBeforeAnythingIsAllocated) {
    textures(10);
    build(good());  // the fixture itself is good
    // The index reported follows two patterns. A short array reports its first missing element,
    // which is its length: six vertices and five x values give 5. A bad value reports itself, but
    // 16-bit corners and mapping points are read unsigned, so -1 appears as 65535 and -2 as 65534,
    // while the int particle vertex -3 stays -3.
    struct Case {
        const char* what;
        std::function<void(Input&)> spoil;
        Kind kind;
        int index;  // AIOOBE: the index reported
    } cases[] = {
        {"vertex count above 65535", [](Input& in) { in.vcount = 65536; }, IAE, 0},
        {"negative vertex count", [](Input& in) { in.vcount = -1; }, IAE, 0},
        {"used vertices above the count", [](Input& in) { in.vused = 7; }, IAE, 0},
        {"negative used vertices", [](Input& in) { in.vused = -1; }, IAE, 0},
        {"face count above 16768", [](Input& in) { in.facecount = 16769; }, IAE, 0},
        {"negative face count", [](Input& in) { in.facecount = -2; }, IAE, 0},
        {"negative mapping count", [](Input& in) { in.mapcount = -1; }, IAE, 0},
        {"negative emitters", [](Input& in) { in.emitters = -1; }, IAE, 0},
        {"negative effectors", [](Input& in) { in.effectors = -1; }, IAE, 0},
        {"x shorter than the vertices", [](Input& in) { in.vx.v.pop_back(); }, AIOOBE, 5},
        {"no z", [](Input& in) { in.vz = Arr<int>(); }, NPE, 0},
        {"corner b shorter than the faces", [](Input& in) { in.fb.v.resize(2); }, AIOOBE, 2},
        {"no corner c", [](Input& in) { in.fc = Arr<short>(); }, NPE, 0},
        {"no colours", [](Input& in) { in.fhsl = Arr<short>(); }, NPE, 0},
        {"render types short", [](Input& in) { in.ftype = {0, 0}; }, AIOOBE, 2},
        {"face bytes short", [](Input& in) { in.fextra = {0}; }, AIOOBE, 1},
        {"transparencies short", [](Input& in) { in.ftrans = {}; }, AIOOBE, 0},
        {"mapping numbers short", [](Input& in) { in.fmap.v.pop_back(); }, AIOOBE, 3},
        {"texture ids short", [](Input& in) { in.ftex.v.pop_back(); }, AIOOBE, 3},
        {"face bits short", [](Input& in) { in.fbits = {1, 2, 3}; }, AIOOBE, 3},
        {"a corner of a kept face past the used vertices", [](Input& in) { in.fb.v[1] = 4; }, AIOOBE, 4},
        {"a negative corner", [](Input& in) { in.fa.v[3] = -1; }, AIOOBE, 65535},
        {"a vertex label above 255", [](Input& in) { in.vlabel.v[2] = 256; }, AIOOBE, 256},
        {"vertex labels short", [](Input& in) { in.vlabel.v.pop_back(); }, AIOOBE, 5},
        {"a face label above 255", [](Input& in) { in.flabel.v[1] = 1000; }, AIOOBE, 1000},
        {"particle vertices short", [](Input& in) { in.effectors = 2; }, AIOOBE, 4},
        {"no particle vertices", [](Input& in) { in.psvertices = Arr<int>(); }, NPE, 0},
        {"a particle vertex past the vertices", [](Input& in) { in.psvertices.v[1] = 6; }, AIOOBE, 6},
        {"a negative particle vertex", [](Input& in) { in.psvertices.v[3] = -3; }, AIOOBE, -3},
        {"a billboard's face past the faces", [](Input& in) { in.billboards.v[0] = 4; }, AIOOBE, 4},
        {"a billboard label above 255", [](Input& in) { in.billboards.v[7] = 256; }, AIOOBE, 256},
        {"a texture id past the descriptions", [](Input& in) { in.ftex.v[1] = 10; }, AIOOBE, 10},
        {"a mapping number past the mappings", [](Input& in) { in.mapcount = 2; }, AIOOBE, 2},
        {"mapping types short", [](Input& in) {
             // The count is stated as three while one type is taken away, so type 2 is the first
             // one missing.
             in.mapcount = 3;
             in.maptype.v.pop_back();
         }, AIOOBE, 2},
        {"more mappings than types", [](Input& in) { in.mapcount = 100000; }, AIOOBE, 3},
        {"a planar point past the vertices", [](Input& in) { in.mapn.v[0] = 6; }, AIOOBE, 6},
        {"a negative planar point", [](Input& in) { in.mapm.v[0] = -2; }, AIOOBE, 65534},
        {"a cube without its second offsets", [](Input& in) { in.offset2 = Arr<int>(); }, NPE, 0},
        {"axis turns short", [](Input& in) { in.axisturn = {0, 0}; }, AIOOBE, 2},
        {"a cylinder without uv turns", [](Input& in) { in.uvturn = Arr<signed char>(); }, NPE, 0},
        {"a dropped face naming a mapping, with a corner past the vertices",
         [](Input& in) {
             in.ftype = {0, 0, 2, 0};
             // Without this the billboard would keep hidden face 2 and its corner would be held
             // against the used vertices. Dropped, the face is still read because it now names
             // mapping 0, and 6 is the first index past the six vertices.
             in.billboards = Arr<int>();
             in.fmap.v[2] = 0;
             in.fa.v[2] = 6;
         },
         AIOOBE, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in = good();
        c.spoil(in);
        // Taken after the input has been spoiled and before the build, so the comparison covers
        // the build alone. Compactions and pool size are watched too, since a pool that had been
        // shuffled or enlarged for a refused model would show there.
        const u32 bytes = allocatedmemory::allocated_size;
        const s32 compactions = pool.compactions;
        const s32 size = (s32)pool.size;
        auto call = [&] { build(in); };
        switch (c.kind) {
            case IAE: ExpectThrows<IllegalArgumentException>(call); break;
            case AIOOBE: ExpectThrows<ArrayIndexOutOfBoundsException>(call, c.index); break;
            case NPE: ExpectThrows<NullPointerException>(call); break;
            case ISE: ExpectThrows<IllegalStateException>(call); break;
        }
        EXPECT_EQ(allocatedmemory::allocated_size, bytes);
        EXPECT_EQ(pool.compactions, compactions);
        EXPECT_EQ((s32)pool.size, size);
    }
}

// A billboard keeps 16 bits of its face number and texture id, in which face 65536 would be
// face 0, texture 65537 texture 1 and 65535 no texture: both are checked whole, the id also
// against the descriptions when there are any (10 here). A refusal allocates nothing.
TEST_F(ModelTest, BillboardFacesAndTextureIdsAreCheckedWholeBeforeTheyAreCut) {
    // Cut to 16 bits, 65537 and -2147483647 both give 1 and 65535 gives -1, each a value that
    // would pass if the check came after the cut. The highest id without descriptions, 65534, is
    // accepted and kept as -2 in the signed field.
    const struct {
        const char* what;
        bool descriptions;
        int face, texture;
        std::optional<int> refused;  // the index reported
        s16 kept;
    } cases[] = {
        {"face 0 in 16 bits", true, 65536, 0, 65536, 0},
        {"texture 1 in 16 bits", true, 1, 65537, 65537, 0},
        {"no texture in 16 bits", true, 1, 65535, 65535, 0},
        {"texture 1 in 16 bits, negative", true, 1, -2147483647, -2147483647, 0},
        {"past the descriptions", true, 1, 10, 10, 0},
        {"no texture", true, 1, -1, std::nullopt, -1},
        {"the last description", true, 1, 9, std::nullopt, 9},
        {"without descriptions, texture 1 in 16 bits", false, 1, 65537, 65537, 0},
        {"without descriptions, no texture in 16 bits", false, 1, 65535, 65535, 0},
        {"without descriptions, the highest id", false, 1, 65534, std::nullopt, (s16)65534},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.descriptions) {
            textures(10);
        } else {
            // Replaces the toolkit by one with no descriptions. The static instance pointer must
            // follow, because it would otherwise still point at the deleted one.
            delete tk;
            tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0);
            toolkit::m_pInstance = tk;
        }
        Input in = faces(2);
        // The trailing -1 is the billboard's label, which puts it in no group; without that int
        // the array would be one short of a record with its label.
        in.board(c.face, 1, 1, c.texture, 0, 0, 0).billboards.push(-1);
        const u32 bytes = allocatedmemory::allocated_size;
        // An optional rather than a marker number, because negative ids are themselves among the
        // indices reported.
        if (c.refused) {
            ExpectThrows<ArrayIndexOutOfBoundsException>([&] { build(in); }, *c.refused);
            EXPECT_EQ(allocatedmemory::allocated_size, bytes);
        } else {
            const model& m = *build(in);
            ASSERT_EQ(m.billboards.count(), 1);
            EXPECT_EQ(m.billboards[0].face, 1);
            EXPECT_EQ(m.billboards[0].texture, c.kept);
        }
    }
}

// The counterpart of the refusals: each change would be an error if the value were read, and the
// build has to succeed because it is not.
TEST_F(ModelTest, InputThatIsNeverReadIsNotChecked) {
    textures(10);
    struct Case {
        const char* what;
        std::function<void(Input&)> change;
    } cases[] = {
        {"a hidden face's corner past the used vertices", [](Input& in) {
             in.ftype = {0, 0, 2, 0};
             // A face held by a billboard is kept although hidden, and its corners are then
             // checked. With the billboards gone, face 2 is dropped, and having no mapping it is
             // not read for texture coordinates either.
             in.billboards = Arr<int>();
             in.fa.v[2] = 5;
         }},
        {"labels past 255 without their bits", [](Input& in) {
             // Clears the vertex, face and billboard bits at once, so 300 may stand in all three
             // label arrays.
             in.functionmask = 0;
             in.vlabel.v[0] = 300;
             in.flabel.v[0] = 300;
             in.billboards.v[7] = 300;
         }},
        {"vertex labels of any length without their bit", [](Input& in) {
             in.functionmask = FM_ANIMATE_COLOURS;
             in.vlabel = {1};
         }},
        {"face labels of any length", [](Input& in) { in.flabel = {0, 1, 2, 3, 4, 5, 6, 7}; }},
        {"a label of a dropped face", [](Input& in) {
             in.ftype = {0, 0, 2, 0};
             in.billboards = Arr<int>();
             in.flabel.v[2] = 999;
         }},
        {"mappings without textured faces", [](Input& in) {
             in.ftex = {-1, -1, -1, -1};
             // The faces still name mappings 0, 1 and 2 and none exists now; the numbers do not
             // matter because no face is textured.
             in.mapcount = 0;
         }},
        {"particle vertices past the points read", [](Input& in) { in.psvertices.push(-9); }},
        {"a hidden face's texture id past the descriptions", [](Input& in) {
             // Hiding comes before the texture lookup, so id 1000 is not held against the ten
             // descriptions.
             in.ftype = {0, 0, 0, 2};
             in.ftex.v[3] = 1000;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in = good();
        c.change(in);
        EXPECT_NE(build(in), nullptr);
    }
}

TEST_F(ModelTest, TextureIdsNeedAToolkit) {
    delete tk;
    tk = nullptr;
    // The static pointer is cleared together with the fixture's own, so the build finds no toolkit
    // rather than a deleted one.
    toolkit::m_pInstance = nullptr;
    Input in = faces(2);
    EXPECT_NE(build(in), nullptr);  // no texture ids: no toolkit needed
    in.ftex = {-1, -1};
    EXPECT_NE(build(in), nullptr);
    // One real id is enough to need the toolkit; the array of -1 alone above was not.
    in.ftex = {-1, 4};
    ExpectThrows<IllegalStateException>([&] { build(in); });
    // Without a texture cache every id is textured and read as undescribed.
    tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0);
    toolkit::m_pInstance = tk;
    // The input still holds {-1, 4}. Java face 1 counts as textured and so moves ahead of face 0.
    const model& m = *build(in);
    EXPECT_EQ(order(m), (std::vector<int>{1, 0}));
}

// ---- The pool --------------------------------------------------------------------------

// Every array of two models, compared element by element (positions without w).
void expect_same(const model& a, const model& b) {
    EXPECT_EQ(a.vcount, b.vcount);
    EXPECT_EQ(a.fcount, b.fcount);
    EXPECT_EQ(a.ftexcount, b.ftexcount);
    // The counts are asserted, not just expected, because the loop indexes both models by the
    // first one's count. A failed assertion leaves this helper, not the test that called it.
    ASSERT_EQ(a.vpos.count(), b.vpos.count());
    for (s32 i = 0; i < a.vpos.count(); ++i) {
        EXPECT_EQ(a.vpos[i].x, b.vpos[i].x);
        EXPECT_EQ(a.vpos[i].y, b.vpos[i].y);
        EXPECT_EQ(a.vpos[i].z, b.vpos[i].z);
    }
    EXPECT_EQ(elements(a.fa), elements(b.fa));
    EXPECT_EQ(elements(a.fb), elements(b.fb));
    EXPECT_EQ(elements(a.fc), elements(b.fc));
    EXPECT_EQ(elements(a.fhsl), elements(b.fhsl));
    EXPECT_EQ(elements(a.ftex), elements(b.ftex));
    ASSERT_EQ(a.fuva.count(), b.fuva.count());
    for (s32 i = 0; i < a.fuva.count(); ++i)
        for (const sharedarray<uv> model::*uvs : {&model::fuva, &model::fuvb, &model::fuvc}) {
            EXPECT_EQ((a.*uvs)[i].u, (b.*uvs)[i].u);
            EXPECT_EQ((a.*uvs)[i].v, (b.*uvs)[i].v);
        }
    EXPECT_EQ(maps(a.plist), maps(b.plist));
    EXPECT_EQ(elements(a.plist.items), elements(b.plist.items));
    EXPECT_EQ(maps(a.flist), maps(b.flist));
    EXPECT_EQ(elements(a.flist.items), elements(b.flist.items));
    EXPECT_EQ(maps(a.bblist), maps(b.bblist));
    EXPECT_EQ(elements(a.psvertices), elements(b.psvertices));
    ASSERT_EQ(a.billboards.count(), b.billboards.count());
    for (s32 i = 0; i < a.billboards.count(); ++i) EXPECT_EQ(a.billboards[i].face, b.billboards[i].face);
}

TEST_F(ModelTest, APoolThatMovesItsBlocksMeanwhileBuildsTheSameModel) {
    textures(10);
    // Built in the fixture's ordinary pool from an equal input. Any difference must then come from
    // addresses that went stale when the small pool moved its blocks in the middle of the build.
    const model& reference = *build(good());
    HookPool tiny(64);
    const model& m = *build(good(), tiny);
    EXPECT_GT(tiny.compactions, 0);
    // Grown: each growth copies every block into a newly allocated buffer before it frees
    // the old one. (After two growths the heap may hand out the first buffer's address
    // again, so the address at creation proves nothing.)
    EXPECT_GT(tiny.size, 64u);
    expect_same(m, reference);
}

TEST_F(ModelTest, ThePoolsCallForSpaceMakesRoomWithoutGrowing) {
    textures(10);
    const model& reference = *build(good());
    // Past 300 KB free after the collection, the pool does not grow.
    HookPool p(400 * 1024);
    // Leaves 64 bytes free, so the build has to ask for space. It is declared after the pool and
    // therefore destroyed before it, while the pool it gives its block back to still exists.
    sharedarray<u8> held(&p, 400 * 1024 - 64);
    // Plays the part of a collection that frees something: assigning an empty array drops the one
    // reference the test holds to the big block.
    p.on_collect = [&] { held = sharedarray<u8>(); };
    const model& m = *build(good(), p);
    EXPECT_EQ(p.collections, 1);
    // An unchanged size shows that the freed block was enough. Growing would also have produced a
    // correct model, so comparing the models alone would not tell.
    EXPECT_EQ(p.size, 400u * 1024);
    expect_same(m, reference);
}

TEST_F(ModelTest, APoolThatCannotGrowLeavesNothingBehind) {
    textures(10);
    HookPool tiny(64);
    // Measured with the pool's first buffer already allocated, so the later comparison concerns
    // only what the failed build took.
    const u32 bytes = allocatedmemory::allocated_size;
    {
        // Every growth asks for more than the 200 KB of slack.
        FailAlignedAllocations fail(200 * 1024);
        ExpectThrows<OutOfMemory>([&] { build(good(), tiny); });
    }
    EXPECT_EQ(allocatedmemory::allocated_size, bytes);
    // The blocks form a ring through a head inside the pool; a head whose next is itself means
    // that no block is left, not even one from an array built before the failure.
    EXPECT_EQ(tiny.blocks.next, &tiny.blocks);
}

TEST_F(ModelTest, DestroyingAModelGivesBackEveryByte) {
    textures(10);
    const u32 bytes = allocatedmemory::allocated_size;
    // Called directly because the test deletes the model itself. The temporary Input lives until
    // the end of this statement, so the view from arrays() holds for the build and no longer.
    model* m = model::build(pool, good().arrays());
    EXPECT_GT(allocatedmemory::allocated_size, bytes);
    EXPECT_TRUE(model::is_live(m));
    delete m;
    EXPECT_FALSE(model::is_live(m));
    EXPECT_EQ(allocatedmemory::allocated_size, bytes);
    EXPECT_EQ(pool.blocks.next, &pool.blocks);
}

TEST_F(ModelTest, AModelWhosePoolIsReleasedRefusesWhatNeedsItsArrays) {
    Input in = faces(3);
    model& m = *build(in);
    // The model object stays while its arrays' memory goes. Bounding, lighting and normals must
    // each notice this and throw instead of reading the released positions.
    pool.release_resources();
    ExpectThrows<IllegalStateException>([&] { m.calcbounding(); });
    ExpectThrows<IllegalStateException>([&] { m.light(false); });
    ExpectThrows<IllegalStateException>([&] { m.calculatenormals(); });
}

}  // namespace
}  // namespace model_test

namespace model_test {
namespace {

TEST(ModelBillboards, CopiesTakeTheFieldsTheyShould) {
    // The target starts with zeros and a false flag, so a field that was not copied would show.
    // The source's face 3 must give way to the 9 passed beside it.
    billboard b(3, 40, 50, -2, 4, 1, true), c(0, 0, 0, 0, 0, 0, false);
    c.copy(b, 9);  // every field, then the face
    EXPECT_EQ(c.face, 9);
    EXPECT_EQ(c.width, 40);
    EXPECT_EQ(c.height, 50);
    EXPECT_EQ(c.texture, -2);
    EXPECT_EQ(c.colourop, 4);
    EXPECT_EQ(c.blendmode, 1);
    EXPECT_TRUE(c.flag);

    // Given a colour alone, the properties start unscaled, without offset or rotation; this is
    // checked before the copy overwrites them.
    billboard_properties p(0x11223344, 2.0f, 3.0f, 4.0f, 5.0f, 600), q(0x55667788);
    EXPECT_EQ(q.scalex, 1.0f);
    EXPECT_EQ(q.scaley, 1.0f);
    EXPECT_EQ(q.offsetx, 0.0f);
    EXPECT_EQ(q.offsety, 0.0f);
    EXPECT_EQ(q.rotation, 0);
    // These five get values that differ from their neighbours, so a copy that reached too far, or
    // mixed two of them up, would be seen below.
    q.screenx = 7;
    q.screeny = 8;
    q.pixelwidth = 9;
    q.pixelheight = 10;
    q.depth = 0.5f;
    q.copy(p);  // the animated values; the per-draw ones stay
    EXPECT_EQ(q.colour, 0x11223344u);
    EXPECT_EQ(q.scalex, 2.0f);
    EXPECT_EQ(q.scaley, 3.0f);
    EXPECT_EQ(q.offsetx, 4.0f);
    EXPECT_EQ(q.offsety, 5.0f);
    EXPECT_EQ(q.rotation, 600);
    EXPECT_EQ(q.screenx, 7);
    EXPECT_EQ(q.screeny, 8);
    EXPECT_EQ(q.pixelwidth, 9);
    EXPECT_EQ(q.pixelheight, 10);
    EXPECT_EQ(q.depth, 0.5f);
}

}  // namespace
}  // namespace model_test
