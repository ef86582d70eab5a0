// The function mask (only ever losing bits) and copies: which arrays a copy shares and which
// it owns through its cache model, reuse of the cache's blocks, the lit colours and normals
// a copy gets, and copies refused or failing without touching the copy.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "alloc_failure.h"
#include "model_edit_fixture.h"
#include "terrain/ground.h"
#include "toolkit/threadresource.h"

namespace model_test {
namespace {

// The block that a field of a model holds (null when absent).
struct Field {
    // The member path as the macro spells it, such as "vpos" or "plist.map". Tests compare this
    // text with literals, so renaming a member without changing those strings makes a check pass
    // over that array.
    std::string name;
    std::function<const allocatedmemory*(const model&)> block;
};
// The # operator turns the argument into the name, so one spelling gives both the text and the
// member access: plist.map yields "plist.map" and m.plist.map.handle.block. The lambda captures
// nothing and returns the raw block pointer, which lets tests compare arrays by identity and not
// by content.
#define VANTREL_FIELD(f) Field{#f, [](const model& m) -> const allocatedmemory* { return m.f.handle.block; }}
// Built on the first call and then shared by the tests. A test that walks this list sees an array
// only if it stands here, so a new array member of the model needs an entry as well.
const std::vector<Field>& fields() {
    static const std::vector<Field> all = {
        VANTREL_FIELD(vpos),       VANTREL_FIELD(vnormal),    VANTREL_FIELD(vsharednormal),
        VANTREL_FIELD(vbits),      VANTREL_FIELD(fa),         VANTREL_FIELD(fb),
        VANTREL_FIELD(fc),         VANTREL_FIELD(frgb),       VANTREL_FIELD(ftex),
        VANTREL_FIELD(fuva),       VANTREL_FIELD(fuvb),       VANTREL_FIELD(fuvc),
        VANTREL_FIELD(ftype),      VANTREL_FIELD(fextra),     VANTREL_FIELD(ftrans),
        VANTREL_FIELD(fhsl),       VANTREL_FIELD(fbits),      VANTREL_FIELD(fnormal),
        VANTREL_FIELD(psvertices), VANTREL_FIELD(billboards), VANTREL_FIELD(bbprops),
        VANTREL_FIELD(plist.map),  VANTREL_FIELD(plist.items), VANTREL_FIELD(flist.map),
        VANTREL_FIELD(flist.items), VANTREL_FIELD(bblist.map), VANTREL_FIELD(bblist.items),
    };
    return all;
}
#undef VANTREL_FIELD

class CopyTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        textures(10);
    }
    // The rich model, lit, with shared normals of its own.
    model& source() {
        // Lighting comes first and leaves the model with lit colours, vertex normals and face
        // normals, which lets later tests tell a shared array from an absent one. The shared
        // normals are then put in by hand, one for each used vertex: 9 for this model, although it
        // has 10 vertices.
        model& m = *build(rich());
        m.light(false);
        m.vsharednormal = sharedarray<Vector4_s>(&pool, (u32)m.vused);
        return m;
    }
    // A bare model with no pool until a copy gives it one. The fixture's list owns it through a
    // pointer, so the returned reference stays good when later calls add more models.
    model& empty() {
        models.emplace_back(new model());
        return *models.back();
    }
};

// A new mask is allowed when it has no bit that the current one lacks. From 0x8F, 0x0F only drops
// 0x80 and passes, while 0x10 is not among the bits of 0x8F and is refused. The last case has the
// top bit alone, so it is refused although it shares nothing with the current mask.
TEST_F(CopyTest, TheMaskOnlyLosesBits) {
    struct Case {
        u32 current, mask;
        bool refused;
    } cases[] = {
        {0x8F, 0x8F, false}, {0x8F, 0x0F, false}, {0x8F, 0, false},
        {0x8F, 0x10, true},  {0, 1, true},        {0x7FFFFFFFu, 0x80000000u, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        Input in = row_of_faces(2);
        in.functionmask = c.current;
        model& m = *build(in);
        const std::string message = message_of<IllegalArgumentException>([&] { m.updatefunctionmask(c.mask); });
        EXPECT_EQ(message, c.refused ? "Can't re-enable previously disabled functions" : "<none>");
        EXPECT_EQ(m.functionmask, c.refused ? c.current : c.mask);

        model &dst = empty(), &cache = empty();
        // By now the model holds either the new mask or, after a refusal, still the old one, so
        // copy has to reach the same verdict as updatefunctionmask did. A refused copy must not
        // even have set the destination's pool.
        const std::string copied = message_of<IllegalArgumentException>([&] { m.copy(dst, cache, c.mask, false, false); });
        EXPECT_EQ(copied, c.refused ? "Can't re-enable previously disabled functions" : "<none>");
        EXPECT_EQ(dst.pool, c.refused ? nullptr : &pool);
    }
}

TEST_F(CopyTest, TheSameMaskAgainChangesNothing) {
    model& m = source();
    // Losing the light sharing bit would turn this face visible again and relight the model. The
    // marker and the address of the colour block show that an equal mask takes neither step.
    m.ftype[2] = FT_HIDDEN;
    const allocatedmemory* lit = m.frgb.handle.block;
    m.updatefunctionmask(m.functionmask);
    EXPECT_EQ(m.frgb.handle.block, lit);
    EXPECT_EQ(m.ftype[2], FT_HIDDEN);
}

TEST_F(CopyTest, LosingLightSharingShowsHiddenFacesAndRelightsUnderTheOldMask) {
    Input in = row_of_faces(4);
    // Face 1 has a type of its own from the start, so the check after the mask change can tell
    // hidden faces going back to 0 from a reset of the whole array.
    in.ftype = {0, 1, 0, 0};
    in.functionmask = FM_SHARELIGHT;
    model& m = *build(in);
    m.ftype[2] = m.ftype[3] = FT_HIDDEN;
    m.light(false);
    m.frgb[2] = m.frgb[3] = {0, 0, 0};  // hidden faces get no colour
    // Dropping FM_SHARELIGHT has to light the model before the call returns. The two colours
    // zeroed above would stay zero if it only cleared the hidden marks.
    m.updatefunctionmask(0);
    EXPECT_EQ(elements(m.ftype), (std::vector<unsigned char>{0, 1, 0, 0}));
    EXPECT_EQ(m.functionmask, 0u);
    // Lit at once, every face; the HSL colours stay although the new mask would drop them.
    for (int f : {2, 3}) EXPECT_EQ(m.frgb[f].a, 0xFF000000u | m.light_getunlitrgb(m.fhsl[f], 0xFFFF)) << f;
    EXPECT_FALSE(m.fhsl.isnull());
}

TEST_F(CopyTest, WithAMaskOfNothingEveryEditIsRefused) {
    ground g(&pool, 2, 2, std::vector<int>(9, 0).data(), std::vector<int>(9, 0).data(), 128, 0, 0);
    model& m = source();
    m.updatefunctionmask(0);
    const model_array<int> none;
    // Each entry is called with arguments that ask for a real change, since a call that changes
    // nothing can be allowed even under mask 0, as the end of the test shows.
    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"recol", [&] { m.recol(1, 2); }},
        {"retex", [&] { m.retex(5, -1); }},
        {"resize", [&] { m.resize(64, 128, 128); }},
        {"translate", [&] { m.translate(0, 0, 1); }},
        {"mirror_z", [&] { m.mirror_z(); }},
        {"xaxis_rotate", [&] { m.xaxis_rotate(1); }},
        {"yaxis_rotate", [&] { m.yaxis_rotate(4096); }},
        {"zaxis_rotate", [&] { m.zaxis_rotate(1); }},
        {"xaxis_rotate_withnormals", [&] { m.xaxis_rotate_withnormals(1); }},
        {"yaxis_rotate_withnormals", [&] { m.yaxis_rotate_withnormals(1); }},
        {"zaxis_rotate_withnormals", [&] { m.zaxis_rotate_withnormals(1); }},
        {"hillchange", [&] { m.hillchange(1, 0, g, nullptr, 100, 0, 100); }},
        {"hillchange 3", [&] { m.hillchange(3, 0, g, nullptr, 100, 0, 100); }},
    };
    const std::vector<P3> before = positions(m);
    for (const auto& e : edits) EXPECT_EQ(message_of<IllegalStateException>(e.second), "") << e.first;
    EXPECT_EQ(message_of<IllegalStateException>([&] { m.tint(0, 0, 0, 1); }),
              "Can't tint if functionmask does not contain FM_TINT");
    EXPECT_EQ(message_of<IllegalStateException>([&] { m.animate_transform(2, none, 1, 0, 0, 0, true); }),
              "Attempted to animate normals when function mask doesn't contain FM_ANIMATE_NORMALS: ");
    EXPECT_EQ(positions(m), before);
    // What needs no bit still works.
    m.translate(0, 0, 0);
    // These calls stand outside message_of, so an exception from either one fails the test.
    m.resize(128, 128, 128);
}

// The arrays a copy owns under each mask bit; every other array is shared but the shared
// normals, which a copy never gets. "frgb" owned means a copy of the lit colours; a
// relighting bit leaves them empty.
TEST_F(CopyTest, ACopySharesWhatItsMaskKeepsFixedAndOwnsTheRest) {
    struct Case {
        u32 mask;
        // Names from fields() whose block must come from the cache. The lit colours appear here
        // only where the copy gets its own lit array: 0x80 alone lists "frgb", but 0x80 | 0x8 does
        // not, because the relighting bit leaves them empty.
        std::set<std::string> owned;
        bool unlit;
    } cases[] = {
        {0, {}, false},
        {0x1, {"vpos"}, false},
        {0x2, {"vpos"}, false},
        {0x4, {"vpos"}, false},
        {0x20, {"vpos"}, false},
        {0x8, {"vnormal", "fnormal"}, true},
        {0x10, {"vpos", "vnormal", "fnormal"}, true},
        {0x200, {"vnormal", "fnormal"}, true},
        {0x80, {"fhsl", "frgb", "bbprops"}, false},
        {0x100, {"ftrans", "bbprops"}, false},
        {0x400, {"bbprops"}, false},
        {0x1000, {}, true},
        {0x2000, {}, true},
        {0x4000, {"fhsl", "bbprops"}, true},
        {0x8000, {"ftex", "bbprops"}, false},
        {0x10000, {"ftype"}, true},
        {0x40000, {}, false},
        {0x80000, {"fhsl"}, true},
        {0x40 | 0x800 | 0x20000 | 0x100000, {}, false},
        {0x80 | 0x100, {"fhsl", "frgb", "ftrans", "bbprops"}, false},
        {0x80 | 0x8, {"fhsl", "vnormal", "fnormal", "bbprops"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // A fresh source for each mask, so nothing that one copy does to its source can reach the
        // next case.
        model& src = source();
        src.flags = 0x51;
        src.ambient = 77;
        src.contrast = 33;
        src.calcbounding();
        model &dst = empty(), &cache = empty();
        // Written before the copy and read back at the end, to show that copy leaves these members
        // of the destination alone.
        dst.animorigin[1] = 5.0f;
        dst.lightpos[2].x = 9.0f;
        src.copy(dst, cache, c.mask, false, false);
        // Each array must be in one of three states: absent from the copy, owned (the copy and the
        // cache hold one block and the source another), or shared (the copy and the source hold
        // one block and the cache has none).
        for (const Field& f : fields()) {
            SCOPED_TRACE(f.name);
            const allocatedmemory *d = f.block(dst), *s = f.block(src), *k = f.block(cache);
            if (f.name == "vsharednormal" || (f.name == "frgb" && c.unlit)) {
                EXPECT_EQ(d, nullptr);
            } else if (c.owned.count(f.name)) {
                EXPECT_NE(d, nullptr);
                // A separate block is what makes edits of the copy harmless to the source.
                EXPECT_NE(d, s);
                // The block belongs to copy and cache together, which is how the next copy through
                // the same cache can use it again.
                EXPECT_EQ(d, k);
                // Holds because the cache was empty and no reserve was asked for. With a reused or
                // reserved array the lengths may differ.
                EXPECT_EQ(d->length, s->length);
                // Billboard properties are copied without their per-draw fields.
                if (f.name != "bbprops") {
                    EXPECT_EQ(std::memcmp(d->address, s->address, (size_t)s->length), 0);
                }
            } else {
                EXPECT_EQ(d, s);
                EXPECT_NE(d, nullptr);
                // An array that the mask keeps fixed must not be placed in the cache, or a later
                // copy through that cache could write over the source.
                EXPECT_EQ(k, nullptr);
            }
        }
        EXPECT_EQ(dst.functionmask, c.mask);
        EXPECT_EQ(dst.pool, &pool);
        EXPECT_EQ(dst.flags, 0x51u);
        EXPECT_EQ(dst.ambient, 77u);
        EXPECT_EQ(dst.contrast, 33);
        EXPECT_EQ(dst.vcount, 10);
        EXPECT_EQ(dst.vused, 9);
        EXPECT_EQ(dst.fcount, 5);
        EXPECT_EQ(dst.ftexcount, 1);
        EXPECT_EQ(dst.emittercount, 1);
        EXPECT_EQ(dst.effectorcount, 1);
        EXPECT_EQ(dst.fextradefault, src.fextradefault);
        EXPECT_TRUE(dst.hastransparency);
        EXPECT_TRUE(dst.boundsvalid);
        EXPECT_EQ(dst.getradius_sphere(), src.getradius_sphere());
        EXPECT_EQ(dst.get_miny(), src.get_miny());
        // Animation state and light slots stay the copy's own.
        EXPECT_EQ(dst.animorigin[1], 5.0f);
        EXPECT_EQ(dst.lightpos[2].x, 9.0f);
        const billboard_properties &p = dst.bbprops[0], &q = src.bbprops[0];
        EXPECT_EQ(p.colour, q.colour);
        EXPECT_EQ(p.scalex, q.scalex);
        EXPECT_EQ(p.offsety, q.offsety);
        EXPECT_EQ(p.rotation, q.rotation);
    }
}

TEST_F(CopyTest, ACopyOfNoOwnBitsAllocatesNothing) {
    model& src = source();
    model &dst = empty(), &cache = empty();
    const int before = blocks(pool);
    const u32 bytes = allocatedmemory::allocated_size;
    // Prelight is on, yet it costs nothing here, because source() already has its colours and
    // normals.
    src.copy(dst, cache, FM_GETSHADOW, false, true);
    EXPECT_EQ(blocks(pool), before);
    EXPECT_EQ(allocatedmemory::allocated_size, bytes);
}

TEST_F(CopyTest, ACopyThatAnimatesTransparencyOfAModelWithoutGetsZeros) {
    Input in = row_of_faces(3);
    // The source must have the bit itself, since a copy cannot gain a function that its source
    // lacks.
    in.functionmask = FM_ANIMATE_TRANSPARENCY;
    model& src = *build(in);
    model &dst = empty(), &cache = empty();
    cache.ftrans = sharedarray<unsigned char>(&pool, 2);  // too small: replaced
    src.copy(dst, cache, FM_ANIMATE_TRANSPARENCY, false, false);
    // One zero for each of the three faces, so the copy has an array to animate. The source has
    // none to take values from, and the transparency flag stays false.
    EXPECT_EQ(elements(dst.ftrans), (std::vector<unsigned char>{0, 0, 0}));
    EXPECT_TRUE(shares(dst.ftrans, cache.ftrans));
    EXPECT_FALSE(dst.hastransparency);
}

TEST_F(CopyTest, CopiesThroughOneCacheShareItsBlocksAndAllocateNothingWhenWarm) {
    const u32 mask = FM_MODIFY_X | FM_ANIMATE_COLOURS;
    model& a = source();
    Input shifted = rich();
    // Only the x values change, so both sources need arrays of the same sizes and the blocks made
    // for the first one fit the second.
    for (int& x : shifted.vx.v) x += 1000;
    model& b = *build(shifted);
    // Lit before the counts are taken, so that the colours made here are not mistaken for
    // allocations of the second copy.
    b.light(false);
    model &first = empty(), &second = empty(), &cache = empty();
    a.copy(first, cache, mask, false, false);
    // The first copy fills the cache. From here on, neither the number of blocks nor the allocated
    // bytes may rise.
    const int warm = blocks(pool);
    const u32 bytes = allocatedmemory::allocated_size;
    b.copy(second, cache, mask, false, false);
    EXPECT_EQ(blocks(pool), warm);
    EXPECT_EQ(allocatedmemory::allocated_size, bytes);
    for (auto shared : {shares(first.vpos, second.vpos), shares(first.fhsl, second.fhsl),
                        shares(first.frgb, second.frgb), shares(first.bbprops, second.bbprops)})
        EXPECT_TRUE(shared);
    // The first copy sees the second source's positions now.
    EXPECT_EQ(first.vpos[1].x, 1100.0f);
    EXPECT_EQ(a.vpos[1].x, 100.0f);
}

TEST_F(CopyTest, AnEditOfACopyLeavesItsSourceAsItWas) {
    model& src = source();
    // These are copies of the values, not references to the arrays, so a write through a shared
    // block would show up in the comparisons below.
    const std::vector<P3> where = positions(src);
    const std::vector<unsigned short> colours = elements(src.fhsl);
    const std::vector<unsigned short> ids = elements(src.ftex);
    model &dst = empty(), &cache = empty();
    // The mask names the bits that the edits below need. Without the position bits, for example,
    // translate would throw.
    src.copy(dst, cache, FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z | FM_RECOL | FM_RETEX, false, false);
    dst.translate(5, 6, 7);
    dst.zaxis_rotate(1000);
    dst.recol(0x2222, 0x0101);
    dst.retex(5, 7);
    EXPECT_EQ(positions(src), where);
    EXPECT_EQ(elements(src.fhsl), colours);
    EXPECT_EQ(elements(src.ftex), ids);
    EXPECT_FALSE(src.frgb.isnull());
    EXPECT_EQ(dst.fhsl[1], 0x0101);
    EXPECT_EQ(dst.ftex[0], 7);
}

TEST_F(CopyTest, ALargerCacheArrayKeepsItsSurplusAndAReusedOneItsLength) {
    model& src = source();
    model &dst = empty(), &cache = empty();
    // Arrays that it holds as a cache, from earlier copies.
    cache.iscache = true;
    // Twelve entries against the 10 vertices of the source: the copy fills 0 to 9, and entries 10
    // and 11 keep what they held. The value put in entry 11 is how the test sees that.
    cache.vpos = sharedarray<Vector4_s>(&pool, 12);
    cache.vpos[11] = {1.0f, 2.0f, 3.0f, 4.0f};
    cache.ftype = sharedarray<unsigned char>(&pool, 7);
    cache.ftype[6] = 99;
    const allocatedmemory* block = cache.vpos.handle.block;
    src.copy(dst, cache, FM_MODIFY_X | FM_SHARELIGHT, true, false);
    // Reuse is proved by the address. An equal count alone could also come from a new array of 12.
    EXPECT_EQ(dst.vpos.handle.block, block);
    EXPECT_EQ(dst.vpos.count(), 12);
    EXPECT_EQ(dst.vpos[11].y, 2.0f);
    EXPECT_EQ(dst.vpos[9].x, 7.0f);  // the source's extra point
    EXPECT_EQ(dst.ftype.count(), 7);  // reused: no reserve
    EXPECT_EQ(dst.ftype[6], 99);
}

TEST_F(CopyTest, ReserveGivesANewRenderTypeArrayAHundredSpareEntries) {
    model& src = source();
    for (bool reserve : {false, true}) {
        model &dst = empty(), &cache = empty();
        src.copy(dst, cache, FM_SHARELIGHT, reserve, false);
        // The source has 5 faces, so a new array holds 5 + 100 = 105 entries with reserve and
        // exactly 5 without. Only the first five are compared below, because the spare ones carry
        // no face.
        EXPECT_EQ(dst.ftype.count(), reserve ? 105 : 5);
        EXPECT_EQ(std::vector<unsigned char>(dst.ftype.elements(), dst.ftype.elements() + 5), elements(src.ftype));
    }
}

TEST_F(CopyTest, LitColoursOfACopyByRelightingBitsAnimatedColoursAndPrelight) {
    struct Case {
        u32 mask;
        bool prelight;
        bool sourceLit;  // afterwards
        const char* copyHas;  // "none", "shared", "own"
    } cases[] = {
        {0, false, false, "none"},      {0, true, true, "shared"},
        {0x80, false, false, "none"},   {0x80, true, true, "own"},
        {0x80 | 0x1000, true, false, "none"},  // relighting: prelight does nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mask) + (c.prelight ? " prelight" : ""));
        Input in = rich();
        // This is 0x1000 | 0x80, which contains the mask of every case, so no copy is refused. The
        // source is left unlit on purpose: if colours exist afterwards, prelight made them.
        in.functionmask = 0x1080;
        model& src = *build(in);
        model &dst = empty(), &cache = empty();
        src.copy(dst, cache, c.mask, false, c.prelight);
        EXPECT_EQ(!src.frgb.isnull(), c.sourceLit);
        // Null is tested first, so that two absent arrays count as "none" and not as shared.
        const std::string has = dst.frgb.isnull() ? "none" : shares(dst.frgb, src.frgb) ? "shared" : "own";
        EXPECT_EQ(has, c.copyHas);
        if (has == "own") {
            EXPECT_EQ(std::memcmp(dst.frgb.elements(), src.frgb.elements(), 5 * sizeof(argb)), 0);
        }
    }
}

TEST_F(CopyTest, NormalsAreMadeForACopyThatOwnsThemAndForPrelight) {
    struct Case {
        u32 mask;
        bool prelight;
        bool made;
    } cases[] = {{0, false, false}, {0, true, true}, {FM_ANIMATE_NORMALS, false, true}, {FM_MIRROR_Z, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        Input in = rich();
        in.functionmask = 0x3FF;
        model& src = *build(in);
        model &dst = empty(), &cache = empty();
        src.copy(dst, cache, c.mask, false, c.prelight);
        // The source is expected to gain the normals along with the copy, so a call of copy can
        // add arrays to the model that it copies from.
        EXPECT_EQ(!src.vnormal.isnull(), c.made);
        EXPECT_EQ(!dst.vnormal.isnull(), c.made);
        EXPECT_EQ(!dst.fnormal.isnull(), c.made);
    }
}

TEST_F(CopyTest, TheThreeModelsMustDifferAndTheSourceNeedsALivePool) {
    model& src = source();
    model &dst = empty(), &cache = empty();
    const char* three = "a copy needs three different models";
    EXPECT_EQ(message_of<IllegalArgumentException>([&] { src.copy(src, cache, 0, false, false); }), three);
    EXPECT_EQ(message_of<IllegalArgumentException>([&] { src.copy(dst, src, 0, false, false); }), three);
    EXPECT_EQ(message_of<IllegalArgumentException>([&] { src.copy(dst, dst, 0, false, false); }), three);
    EXPECT_EQ(message_of<IllegalStateException>([&] { dst.copy(src, cache, 0, false, false); }),
              "the model has no pool");
    EXPECT_EQ(dst.pool, nullptr);
    // Done last, because every later copy from this source is refused.
    pool.release_resources();
    EXPECT_EQ(message_of<IllegalStateException>([&] { src.copy(dst, cache, 0, false, false); }),
              "the model's pool has been released");
    EXPECT_EQ(dst.pool, nullptr);
}

TEST_F(CopyTest, NoneOfTheThreeMayBeInUse) {
    model& src = source();
    model &dst = empty(), &cache = empty();
    // Each model is held in turn while the other two are free, so a refusal can only come from
    // that one.
    for (model* held : {&src, &dst, &cache}) {
        held->in_use.enter();
        EXPECT_EQ(message_of<IllegalStateException>([&] { src.copy(dst, cache, FM_MODIFY_X, false, false); }),
                  "the model is in use");
        // Needed before the next pass, which would otherwise be refused for this hold and prove
        // nothing about its own model.
        held->in_use.leave();
        EXPECT_EQ(dst.pool, nullptr);
        EXPECT_TRUE(cache.vpos.isnull());
    }
}

TEST_F(CopyTest, ACacheArrayOfAnotherPoolIsNotReused) {
    model& src = source();
    HookPool other(1 << 16);
    model &dst = empty(), &cache = empty();
    cache.iscache = true;  // the pool alone keeps its array from serving
    // A hundred entries would be ample for the 10 vertices, so size cannot be the reason for a new
    // block. The count of 10 below shows that one was made.
    cache.vpos = sharedarray<Vector4_s>(&other, 100);
    src.copy(dst, cache, FM_MODIFY_X, false, false);
    EXPECT_EQ(dst.vpos.pool, &pool);
    EXPECT_EQ(dst.vpos.count(), 10);
    EXPECT_TRUE(shares(dst.vpos, cache.vpos));
    cache.vpos = sharedarray<Vector4_s>();
    dst.vpos = sharedarray<Vector4_s>();  // before the other pool goes
}

// A pool that a test releases or destroys, and on whose record's address it may then make a
// new pool: the allocator's reuse of a freed address, made certain.
class PlacedPool {
public:
    PlacedPool() { make(); }
    ~PlacedPool() {
        // p is null after destroy(), which keeps the destructor from running twice on the same
        // record.
        if (p) p->~HookPool();
    }
    HookPool& operator*() const { return *p; }
    HookPool* operator->() const { return p; }
    void destroy() {
        p->~HookPool();
        p = nullptr;
    }
    // Placement new puts the pool at the start of storage, so each pool made here has the same
    // address. Call it again only after destroy(), or the earlier pool is overwritten without its
    // destructor having run.
    void make() { p = new (storage) HookPool(1 << 16); }

private:
    // Raw bytes with the size and alignment of a pool. Their lifetime is that of the PlacedPool,
    // so the address stays valid memory even while no pool stands there.
    alignas(HookPool) unsigned char storage[sizeof(HookPool)];
    HookPool* p = nullptr;
};

// Every call of several models, with a model whose pool has been released, destroyed, or
// destroyed with a new pool made at its address, in each place: refused before anything is
// held or written, the other models, the live pool and the new one untouched.
TEST_F(CopyTest, AModelOfAGonePoolIsRefusedInEveryPlaceOfACallOfSeveralModels) {
    threadresource tr(*tk, 0, 0);
    // Each lambda puts the model of the gone pool in a different role and fills the other roles
    // with valid models, so it is the only reason for a refusal.
    const struct {
        const char* name;
        std::function<void(model& gone, model& live, model& a, model& b)> call;
    } calls[] = {
        {"copy from it", [](model& g, model&, model& a, model& b) { g.copy(a, b, FM_MODIFY_X, false, true); }},
        {"copy into it", [](model& g, model& l, model& a, model&) { l.copy(g, a, FM_MODIFY_X, false, true); }},
        {"copy through it", [](model& g, model& l, model& a, model&) { l.copy(a, g, FM_MODIFY_X, false, true); }},
        {"share light with it", [&](model& g, model& l, model&, model&) { l.sharelight(tr, g, 0, 0, 0, false); }},
        {"share its light", [&](model& g, model& l, model&, model&) { g.sharelight(tr, l, 0, 0, 0, false); }},
    };
    enum Fate { Released, Destroyed, Replaced };
    for (const auto& c : calls) {
        for (Fate fate : {Released, Destroyed, Replaced}) {
            SCOPED_TRACE(std::string(c.name) + (fate == Released ? ", released" : fate == Destroyed ? ", destroyed" : ", replaced"));
            PlacedPool doomed;
            std::unique_ptr<model> gone(model::build(*doomed, rich().arrays()));
            model& live = source();
            model &a = empty(), &b = empty();
            const HookPool* address = &*doomed;
            if (fate == Released) doomed->release_resources();
            else doomed.destroy();
            if (fate == Replaced) {
                doomed.make();
                // With the address equal, comparing pool pointers cannot tell the new pool from
                // the one that the model was built in. The refusal has to rest on something else.
                ASSERT_EQ(&*doomed, address);
            }
            const std::vector<P3> where = positions(live);
            const allocatedmemory *normals = live.vnormal.handle.block, *sums = live.vsharednormal.handle.block;
            // Counted after the pool's fate is settled, so only what the refused call itself does
            // can change these figures.
            const int liveBlocks = blocks(pool);
            const u32 bytes = allocatedmemory::allocated_size;

            EXPECT_EQ(message_of<IllegalStateException>([&] { c.call(*gone, live, a, b); }),
                      "the model's pool has been released");
            EXPECT_EQ(gone->pool, address);
            // Still the full mask that the model was built with, although the copies ask for
            // FM_MODIFY_X alone.
            EXPECT_EQ(gone->functionmask, 0xFFFFFFFFu);
            EXPECT_EQ(gone->vcount, 10);
            EXPECT_FALSE(gone->iscache);
            EXPECT_EQ(positions(live), where);
            EXPECT_EQ(live.vnormal.handle.block, normals);
            EXPECT_EQ(live.vsharednormal.handle.block, sums);
            EXPECT_FALSE(live.in_use.held());
            for (const model* m : {&a, &b}) {
                EXPECT_EQ(m->pool, nullptr);
                EXPECT_FALSE(m->iscache);
                for (const Field& f : fields()) EXPECT_EQ(f.block(*m), nullptr) << f.name;
            }
            EXPECT_EQ(blocks(pool), liveBlocks);
            EXPECT_EQ(allocatedmemory::allocated_size, bytes);
            EXPECT_FALSE(pool.in_use.held());
            // The new pool must not be drawn into the call: it has no blocks, has run no
            // collection and is not held.
            if (fate == Replaced) {
                EXPECT_EQ(blocks(*doomed), 0);
                EXPECT_EQ(doomed->collections, 0);
                EXPECT_FALSE(doomed->in_use.held());
            }
            // Part of the case: the model is destroyed when its pool no longer exists, or when a
            // different pool stands at the same address.
            gone.reset();
        }
    }
}

// On its first lending a model lets go of its own arrays and of its pool: a later copy
// through it never writes into an array that it shared with another model, and its former
// pool may go while it serves on.
TEST_F(CopyTest, AModelFirstLentAsACacheLetsGoOfItsOwnArraysAndItsPool) {
    model& a = source();
    Input shifted = rich();
    for (int& x : shifted.vx.v) x += 1000;
    model& b = *build(shifted);
    b.light(false);
    {
        model& m = *build(rich());
        model &sharer = empty(), &unused = empty(), &first = empty(), &second = empty();
        m.copy(sharer, unused, 0, false, false);  // shares m's positions
        const std::vector<P3> where = positions(sharer);
        // Lends m for the first time. It must drop its positions here, while sharer goes on
        // holding the same block.
        a.copy(first, m, FM_ANIMATE_COLOURS, false, false);
        EXPECT_TRUE(m.iscache);
        EXPECT_EQ(m.pool, nullptr);
        // Of the kinds a copy takes from its cache, it holds the lent ones only.
        const std::set<std::string> lent = {"fhsl", "frgb", "bbprops"};
        for (const char* name : {"vpos", "vnormal", "fnormal", "fhsl", "ftex", "ftrans", "ftype", "frgb", "bbprops"})
            for (const Field& f : fields()) {
                if (f.name == name) {
                    EXPECT_EQ(f.block(m) != nullptr, lent.count(name) == 1) << name;
                }
            }
        // Now the cache has to supply positions too. Had m kept its old array, b's values, 1000
        // further along x, would be written into the block that sharer still uses.
        b.copy(second, m, FM_MODIFY_X | FM_ANIMATE_COLOURS, false, false);
        EXPECT_EQ(positions(sharer), where);
        EXPECT_EQ(positions(second), positions(b));
        EXPECT_FALSE(shares(second.vpos, sharer.vpos));
    }
    {
        std::unique_ptr<HookPool> own(new HookPool(1 << 16));
        model& m = *build(rich(), *own);
        model &first = empty(), &second = empty(), &fresh = empty();
        a.copy(first, m, FM_ANIMATE_COLOURS, false, false);
        // The pool in which m was built goes while m serves as a cache. The next copy through m
        // works only because m kept nothing of that pool.
        own.reset();
        a.copy(second, m, FM_ANIMATE_COLOURS, false, false);
        EXPECT_TRUE(shares(second.fhsl, m.fhsl));
        b.copy(m, fresh, 0, false, false);  // a destination: a model of b's pool again
        EXPECT_FALSE(m.iscache);
        EXPECT_EQ(m.pool, &pool);
        EXPECT_EQ(positions(m), positions(b));
    }
}

// Another thread's h.KA and h.pa lock only the model's pool: every block that a model holds
// must lie in it, however its arrays came to it (copies through caches that served sources
// of other pools, light sharing, merging, relighting, tilting).
TEST_F(CopyTest, EveryArrayOfAModelLiesInItsOwnPool) {
    threadresource tr(*tk, 0, 0);
    HookPool other(1 << 16);
    model &near = source(), &far = *build(rich(), other);
    far.light(false);
    model &cache = empty(), &a = empty(), &b = empty(), &c = empty();
    const u32 all = near.functionmask;
    near.copy(a, cache, all, true, true);   // the cache's arrays in this pool
    far.copy(b, cache, all, true, true);    // moved to the other one
    // One cache serves the first pool, then the second, then the first again, so at each change
    // its arrays are of the wrong pool and have to be replaced.
    near.copy(c, cache, 0xF, false, false); // and back
    near.copy(b, cache, FM_MODIFY_NORMALS | FM_SHARELIGHT, false, false);  // b of another source
    a.sharelight(tr, near, 0, 0, 0, false);
    // Taking the light sharing bit away makes the model light itself again, which is one more way
    // for it to gain arrays.
    a.updatefunctionmask(a.functionmask & ~FM_SHARELIGHT);
    c.xaxis_rotate(100);
    sharedarray<model*> list(&pool, 3);
    list[0] = &near;
    list[1] = &far;
    list[2] = &a;
    // The merged model belongs to the second pool while two of its three sources lie in the first,
    // so a shared array from either of those would be found below.
    models.emplace_back(new model(&other, list));
    model& merged = *models.back();
    for (const model* m : {&near, &far, &a, &b, &c, &merged})
        for (const Field& f : fields())
            if (const allocatedmemory* block = f.block(*m)) {
                EXPECT_EQ(block->pool, m->pool) << f.name;
            }
    list = sharedarray<model*>();
}

TEST_F(CopyTest, ACopyWhoseAllocationsMoveBlocksCopiesTheSame) {
    model& reference = source();
    model &expected = empty(), &cache0 = empty();
    reference.copy(expected, cache0, 0xFFFFFFFFu, true, true);
    // Declared before its models, so it is destroyed after them. The small pool makes allocations
    // during the copy move blocks that are already in use.
    HookPool tiny(64);
    std::unique_ptr<model> src(model::build(tiny, rich().arrays())), dst(new model()), cache(new model());
    src->light(false);
    const int compactions = tiny.compactions;
    src->copy(*dst, *cache, 0xFFFFFFFFu, true, true);
    // Without a compaction during the copy itself, the comparisons below would say nothing about
    // moved blocks.
    EXPECT_GT(tiny.compactions, compactions);
    EXPECT_EQ(positions(*dst), positions(expected));
    EXPECT_EQ(elements(dst->fhsl), elements(expected.fhsl));
    EXPECT_EQ(elements(dst->ftrans), elements(expected.ftrans));
    EXPECT_EQ(std::vector<unsigned char>(dst->ftype.elements(), dst->ftype.elements() + 5), elements(src->ftype));
    EXPECT_EQ(normals(*dst), normals(expected));
    EXPECT_EQ(dst->bbprops[0].colour, expected.bbprops[0].colour);
}

TEST_F(CopyTest, ACopyThatRunsOutOfPoolLeavesTheCopyAsItWas) {
    HookPool tiny(64);
    std::unique_ptr<model> src(model::build(tiny, rich().arrays())), other(model::build(tiny, row_of_faces(2).arrays()));
    std::unique_ptr<model> dst(new model()), cache(new model()), cache2(new model());
    src->light(false);
    // Gives the destination a valid earlier state of 2 vertices and 2 faces under mask 0, which
    // the failed copy has to leave in place.
    other->copy(*dst, *cache2, 0, false, false);
    const allocatedmemory* was = dst->vpos.handle.block;
    // Nothing left: every allocation needs the pool to grow, which fails.
    sharedarray<u8> filler(&tiny, (u32)tiny.get_free_space());
    {
        // Lives only for the inner block, so allocations work again when the results are checked.
        // With the pool filled up, the copy cannot get the new blocks that its mask asks for.
        FailAlignedAllocations fail(200 * 1024);
        ExpectThrows<OutOfMemory>([&] { src->copy(*dst, *cache, FM_MODIFY_X | FM_ANIMATE_COLOURS, false, false); });
    }
    EXPECT_EQ(dst->vcount, 2);
    EXPECT_EQ(dst->fcount, 2);
    // The same address as before the failure: the destination still shares the positions of the
    // model it was first copied from.
    EXPECT_EQ(dst->vpos.handle.block, was);
    EXPECT_EQ(dst->functionmask, 0u);
}

}  // namespace
}  // namespace model_test
