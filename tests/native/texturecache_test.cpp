// The texture cache behind a toolkit whose Java side is a fake JNI environment: recency and
// eviction, the "SA" request re-entering the upload, scheduling and the clock, the blur.
#include "toolkit/texturecache.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "alloc_failure.h"
#include "library_mode.h"
#include "fake_jni.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace {

const jobject JavaToolkit = reinterpret_cast<jobject>(0x100);
const jobject TextureSource = reinterpret_cast<jobject>(0x200);
// Ids 0 to 999 are valid. The tests use 999 as the last accepted id and 1000 as the first refused
// one.
const int TextureCount = 1000;
const int N = texturecache::TextureSize;

// The native exception of type E that f raises, or null (a failure) when it raises another.
template <class E, class F>
std::unique_ptr<E> raised(F f) {
    // Native exceptions are thrown as pointers, so the catcher owns them. When f raises nothing
    // the result is null without a failure being recorded, so callers must check for null
    // themselves.
    try {
        f();
    } catch (E* e) {
        return std::unique_ptr<E>(e);
    } catch (Exception* e) {
        ADD_FAILURE() << "another exception: " << e->message();
        delete e;
    }
    return nullptr;
}

// The part of a description that the tests vary. The defaults give a texture that stands still,
// has no colour key and repeats its edges in the blur.
struct Desc {
    s32 alphamode = 0;
    s8 speed_u = 0, speed_v = 0;
    bool wrap_u = false, wrap_v = false;
};

std::vector<u32> filled(u32 value) { return std::vector<u32>(texturecache::TexelCount, value); }

// Fixture with a toolkit on a fake JNI environment. cache is borrowed from the toolkit and dies
// with it, and tests read its slot tables and recency list directly.
class TextureCache : public LibraryModeTest {
protected:
    fakejni::Env fake;
    toolkit* tk = nullptr;
    texturecache* cache = nullptr;

    void SetUp() override {
        // Pinning goes through this static pointer, so it must name this test's environment before
        // the first upload.
        pinned_jintArrayRW::env = &fake.env;
        tk = new toolkit(&fake.env, JavaToolkit, TextureSource, TextureCount);
        toolkit::m_pInstance = tk;
        cache = tk->m_pTextureCache;
        ASSERT_NE(cache, nullptr);
    }
    void TearDown() override {
        // The toolkit goes before the counts are read, because its weak references are held until
        // it is destroyed. A test that destroyed it already leaves tk null, which delete ignores.
        delete tk;
        EXPECT_EQ(fakejni::rec().weakRefs, 0);
        EXPECT_EQ(fakejni::rec().pinned, 0);
        EXPECT_EQ(fakejni::rec().localRefs, 0);
    }

    // What the Java upload export does: pin the array and hand it to the toolkit.
    void upload(u16 id, const std::vector<u32>& texels, const Desc& d = Desc()) {
        fakejni::IntArray a{std::vector<jint>(texels.begin(), texels.end())};
        pinned_jintArrayRW pinned(fakejni::wrap(a));
        texturemetrics m{};
        // The id doubles as the average colour, so a slot's description shows which upload filled
        // it.
        m.averagecolour = (u16)id;
        m.alphamode = d.alphamode;
        m.type = 3;
        m.speed_u = d.speed_u;
        m.speed_v = d.speed_v;
        m.wrap_u = d.wrap_u;
        m.wrap_v = d.wrap_v;
        tk->upload_texture(id, pinned, m);
    }
    // Java answers every request by uploading the texture, as a client does.
    void serve_requests() {
        // The upload runs inside the request, so gettex is still on the stack while the cache's
        // tables change.
        fakejni::rec().onRequest = [this](jshort id) {
            upload((u16)id, filled(0));
            return true;
        };
    }
    // Rows of a slot are 256 texels apart although a texture is 128 wide, because two slots lie
    // side by side in a page. Source arrays use a stride of N instead.
    u32 texel(int slot, int u, int v) const { return cache->entries[slot].texels[v * 256 + u]; }
};

// A page is 128 rows of 256 texels, 32768 in all. Slot s starts at (s / 2) * 32768, plus 128 when
// s is odd: slot 199 is the right half of page 99.
TEST_F(TextureCache, SlotsTwoToAPage) {
    const u32* block = cache->texels;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    struct {
        int slot;
        long offset;
    } cases[] = {{0, 0}, {1, 128}, {2, 32768}, {3, 32896}, {199, 99 * 32768 + 128}};
    for (auto& c : cases) EXPECT_EQ(cache->entries[c.slot].texels - block, c.offset) << c.slot;
}

// An upload fills the least recent slot but does not move it in the recency order; only a fetch
// does. So all three ids land in slot 0, each unmapping the one before, and 255 marks an id
// without a slot.
TEST_F(TextureCache, UploadsWithoutFetchTakeTheSameSlot) {
    for (u16 id : {10, 11, 12}) upload(id, filled(0));
    EXPECT_EQ(cache->slot_of_id[10], 255);
    EXPECT_EQ(cache->slot_of_id[11], 255);
    EXPECT_EQ(cache->slot_of_id[12], 0);
    EXPECT_EQ(cache->id_of_slot[0], 12);
}

// The fetch sends slot 0 to the recent end, so the next upload takes slot 1 and id 10 survives.
// Both ids were resident or merely uploaded, so Java is never asked.
TEST_F(TextureCache, FetchMakesTheSlotMostRecent) {
    upload(10, filled(0));
    EXPECT_EQ(cache->gettex(10), &cache->entries[0]);
    upload(11, filled(0));
    EXPECT_EQ(cache->slot_of_id[10], 0);
    EXPECT_EQ(cache->slot_of_id[11], 1);
    EXPECT_TRUE(fakejni::rec().requests.empty());
}

TEST_F(TextureCache, EvictsTheLeastRecentlyFetched) {
    serve_requests();
    // Ids 100 to 299 fill slots 0 to 199 in order, one request each.
    for (u16 id = 100; id < 300; ++id) ASSERT_NE(cache->gettex(id), nullptr);
    ASSERT_EQ(fakejni::rec().requests.size(), 200u);
    EXPECT_NE(cache->gettex(100), nullptr);  // a hit: id 101 is now the least recent
    EXPECT_EQ(fakejni::rec().requests.size(), 200u);

    EXPECT_NE(cache->gettex(300), nullptr);
    EXPECT_EQ(cache->slot_of_id[101], 255);
    EXPECT_NE(cache->slot_of_id[100], 255);
    // Id 300 takes slot 1, which held the evicted id 101.
    EXPECT_EQ(cache->slot_of_id[300], 1);

    // An evicted texture is asked for again.
    EXPECT_NE(cache->gettex(101), nullptr);
    std::vector<jshort> tail(fakejni::rec().requests.end() - 2,
                             fakejni::rec().requests.end());
    EXPECT_EQ(tail, (std::vector<jshort>{300, 101}));
}

// The id has no slot when Java is asked and has one when the request returns, so gettex must look
// it up again afterwards. The level 0x40 is one that the blur leaves unchanged.
TEST_F(TextureCache, RequestReentersTheUpload) {
    fakejni::rec().onRequest = [this](jshort id) {
        EXPECT_EQ(cache->slot_of_id[(u16)id], 255);
        upload((u16)id, filled(0x40404040));
        return true;
    };
    cachedtexture* t = cache->gettex(42);
    ASSERT_EQ(t, &cache->entries[0]);
    EXPECT_EQ(fakejni::rec().requests, std::vector<jshort>{42});
    EXPECT_EQ(t->metrics.averagecolour, 42);
    EXPECT_EQ(t->texels[0], 0x40404040u);
    EXPECT_EQ(cache->lru_tail, 0);
    // Slot 0 was fetched and moved to the recent end, so slot 1 is the next to be reused.
    EXPECT_EQ(cache->lru_head, 1);
    EXPECT_EQ(cache->gettex(42), t);  // resident now: no second request
    EXPECT_EQ(fakejni::rec().requests.size(), 1u);
}

TEST_F(TextureCache, MissingTextureGivesNone) {
    struct Case {
        const char* name;
        std::function<bool(jshort)> answer;
        bool uploads;
    } cases[] = {
        {"false", [](jshort) { return false; }, false},
        {"true without an upload", [](jshort) { return true; }, false},
        {"true after uploading another id",
         [this](jshort) {
             upload(8, filled(0));
             return true;
         },
         true},
    };
    for (auto& c : cases) {
        // Nothing is fetched successfully in this test, so id 7 goes to slot 0 in each round and
        // restores the same starting state.
        upload(7, filled(0));
        std::vector<u8> slots(cache->slot_of_id, cache->slot_of_id + 65536);
        std::vector<u8> next(cache->lru_next, cache->lru_next + 200);
        fakejni::rec().onRequest = c.answer;
        // Java's answer alone is not enough: the requested id must have a slot afterwards. A
        // failed fetch also leaves the recency order as it was.
        EXPECT_EQ(cache->gettex(9), nullptr) << c.name;
        EXPECT_EQ(cache->slot_of_id[9], 255) << c.name;
        EXPECT_EQ(std::vector<u8>(cache->lru_next, cache->lru_next + 200), next) << c.name;
        EXPECT_EQ(cache->lru_head, 0) << c.name;
        // In the last case id 8 takes slot 0 from id 7, so the map rightly changes and only id 9
        // is checked.
        if (!c.uploads) {
            EXPECT_EQ(std::vector<u8>(cache->slot_of_id, cache->slot_of_id + 65536), slots)
                << c.name;
        }
    }
}

// 0xFFFF means no texture. Both getters return null for it before any range check, whereas
// getmetrics raises for other ids past the count, such as 1000.
TEST_F(TextureCache, NoTextureAsksNothing) {
    EXPECT_EQ(cache->gettex(0xFFFF), nullptr);
    EXPECT_EQ(cache->getmetrics(0xFFFF), nullptr);
    EXPECT_TRUE(fakejni::rec().requests.empty());
}

TEST_F(TextureCache, PendingJavaExceptionEndsTheFetch) {
    fakejni::rec().onRequest = [](jshort) {
        fakejni::pending().any = true;
        return true;
    };
    // A plain true without an upload would only give null, so the exception here comes from the
    // pending Java one.
    EXPECT_NE(raised<RuntimeException>([&] { cache->gettex(5); }), nullptr);
    EXPECT_EQ(cache->slot_of_id[5], 255);
    fakejni::pending().any = false;
}

// The Java toolkit has been collected: nothing is asked and no texture comes.
TEST_F(TextureCache, CollectedJavaToolkitIsNotAsked) {
    // Java would deliver the texture if asked, so the null below can only come from the lost peer.
    // Once the peer is back the same fetch succeeds, which shows that the failure is not
    // remembered.
    serve_requests();
    fakejni::rec().peerGone = true;
    EXPECT_EQ(cache->gettex(5), nullptr);
    EXPECT_TRUE(fakejni::rec().requests.empty());
    EXPECT_EQ(cache->slot_of_id[5], 255);
    fakejni::rec().peerGone = false;
    EXPECT_NE(cache->gettex(5), nullptr);
    EXPECT_EQ(fakejni::rec().localRefs, 0);
}

// Java's answer to a request destroys the toolkit, and with it the cache that is fetching:
// refused, so the fetch finishes on a live cache. Once no request runs, also after one that
// raised, the toolkit can be destroyed.
TEST_F(TextureCache, DestroyingTheToolkitWhileItsCacheAsksJavaIsRefused) {
    int refused = 0;
    fakejni::rec().onRequest = [&](jshort id) {
        upload((u16)id, filled(0));
        // Adds one for each refusal. Requests for ids 5 and 6 each try once, hence the two
        // expected below.
        refused += raised<IllegalStateException>([&] { toolkit::destroy(tk); }) != nullptr;
        fakejni::pending().any = id == 6;  // the refusal left uncaught in Java
        return true;
    };
    cachedtexture* t = cache->gettex(5);
    EXPECT_EQ(t, &cache->entries[cache->slot_of_id[5]]);
    EXPECT_FALSE(toolkit::callbacks.held());
    // This request ends in an exception, yet the hold on the toolkit must be released on that path
    // too, or the final destroy would be refused.
    EXPECT_NE(raised<RuntimeException>([&] { cache->gettex(6); }), nullptr);
    fakejni::pending().any = false;
    EXPECT_EQ(refused, 2);
    EXPECT_FALSE(toolkit::callbacks.held());
    toolkit::destroy(tk);
    tk = nullptr;
}

TEST_F(TextureCache, UploadingAResidentIdAgainKeepsTheNewCopy) {
    serve_requests();
    ASSERT_NE(cache->gettex(5), nullptr);  // slot 0, most recent
    upload(5, filled(0x01010101));         // the new copy goes to slot 1
    ASSERT_EQ(cache->slot_of_id[5], 1);
    // The old slot has to forget its id. Otherwise reusing slot 0 later would unmap id 5 although
    // its live copy is in slot 1.
    EXPECT_EQ(cache->id_of_slot[0], 0xFFFF);
    ASSERT_NE(cache->gettex(5), nullptr);  // slot 1 most recent: recency is 2..199, 0, 1
    // These 198 ids use up slots 2 to 199 and bring slot 0 back to the least recent end.
    for (u16 id = 200; id < 398; ++id) ASSERT_NE(cache->gettex(id), nullptr);
    size_t asked = fakejni::rec().requests.size();
    ASSERT_EQ(cache->lru_head, 0);
    EXPECT_NE(cache->gettex(398), nullptr);  // into slot 0, which no longer names id 5
    EXPECT_EQ(cache->slot_of_id[5], 1);
    EXPECT_EQ(cache->gettex(5)->texels[0], 0x01010101u);
    // The one extra request is for id 398; id 5 was still resident.
    EXPECT_EQ(fakejni::rec().requests.size(), asked + 1);
}

// A fetch puts a texture on the service list only if it has a speed. The scheduled flag keeps
// repeated fetches from listing the slot twice, so three fetches leave one entry.
TEST_F(TextureCache, MovingTexturesAreScheduledOncePerService) {
    upload(1, filled(0), Desc());
    ASSERT_NE(cache->gettex(1), nullptr);
    EXPECT_EQ(cache->service_count, 0);
    EXPECT_FALSE(cache->entries[0].scheduled);

    Desc moving;
    moving.speed_v = 2;
    upload(2, filled(0), moving);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(cache->gettex(2), &cache->entries[1]);
    EXPECT_EQ(cache->service_count, 1);
    EXPECT_EQ(cache->service_list[0], 1);
    EXPECT_TRUE(cache->entries[1].scheduled);
}

// An offset is speed * time / 500 texels, wrapped at 128 with its sign kept. Speed 1 at 32000
// gives 64, at 64000 it gives 128 and so 0, and speed -3 at 10000 gives -60, not 68.
TEST_F(TextureCache, ServiceSetsTheOffsets) {
    // u from speed_u, v from speed_v 1, which keeps a zero horizontal speed scheduled.
    struct {
        s8 speed;
        int time;
        float u, v;
    } cases[] = {
        {1, 32000, 64.0f, 64.0f}, {1, 64000, 0.0f, 0.0f},    {-3, 10000, -60.0f, 20.0f},
        {1, 128000, 0.0f, 0.0f},  {1, 160000, 64.0f, 64.0f}, {1, -1000, -2.0f, -2.0f},
        {0, 32000, 0.0f, 64.0f},
    };
    for (auto& c : cases) {
        Desc d;
        d.speed_u = c.speed;
        d.speed_v = 1;
        // The previous case's fetch made its slot recent, so this upload goes to another slot and
        // starts with offsets of zero.
        upload(3, filled(0), d);
        cachedtexture* t = cache->gettex(3);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->scheduled);
        tk->service(c.time);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(t->u_offset[k], c.u) << (int)c.speed << " at " << c.time;
            EXPECT_EQ(t->v_offset[k], c.v) << c.time;
        }
        // Serving empties the list and clears the flag; the texture moves again only after another
        // fetch.
        EXPECT_FALSE(t->scheduled);
        EXPECT_EQ(cache->service_count, 0);
    }
}

TEST_F(TextureCache, OffsetsStayUntilServedAndResetOnUpload) {
    Desc d;
    d.speed_u = 1;
    upload(4, filled(0), d);
    cachedtexture* t = cache->gettex(4);
    tk->service(32000);
    // A second service at this time would have given 20, so the 64 below shows that the slot was
    // skipped.
    tk->service(10000);  // not fetched since: not served
    EXPECT_EQ(t->u_offset[0], 64.0f);
    serve_requests();
    // These 199 fetches fill slots 1 to 199, so the next upload reuses slot 0, the entry t points
    // to, and must clear the offsets left by id 4.
    for (u16 id = 10; id < 209; ++id) ASSERT_NE(cache->gettex(id), nullptr);
    ASSERT_EQ(cache->lru_head, 0);
    upload(500, filled(0), d);
    ASSERT_EQ(cache->slot_of_id[500], 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(t->u_offset[k], 0.0f);
        EXPECT_EQ(t->v_offset[k], 0.0f);
    }
}

// Numeric fields get distinct values and neighbouring flags mostly differ, so fields swapped in
// the copy would show. The speeds are the two ends of a signed byte.
TEST_F(TextureCache, DescriptionsAreStoredAsGiven) {
    texturemetrics given;
    std::memset(&given, 0xA5, sizeof given);  // padding too: the record is copied whole
    given.averagecolour = 0xABCD;
    given.alphamode = -7;
    given.type = 200;
    given.extra_byte_a = 201;
    given.extra_word_a = 0xDEADBEEF;
    given.extra_flag_a = true;
    given.greymix = 202;
    given.brighten = 203;
    given.speed_u = -128;
    given.speed_v = 127;
    given.omit = true;
    given.dropfaces = false;
    given.extra_flag_b = true;
    given.wrap_u = false;
    given.wrap_v = true;
    given.extra_byte_b = 204;
    given.extra_flag_c = false;
    given.extra_flag_d = true;
    given.extra_word_b = 0x12345678;
    tk->upload_texturemetrics(999, given);
    const texturemetrics* m = cache->getmetrics(999);
    ASSERT_EQ(m, &cache->metrics[999]);
    EXPECT_EQ(m->averagecolour, 0xABCD);
    EXPECT_EQ(m->alphamode, -7);
    EXPECT_EQ(m->type, 200);
    EXPECT_EQ(m->extra_byte_a, 201);
    EXPECT_EQ(m->extra_word_a, 0xDEADBEEFu);
    EXPECT_TRUE(m->extra_flag_a);
    EXPECT_EQ(m->greymix, 202);
    EXPECT_EQ(m->brighten, 203);
    EXPECT_EQ(m->speed_u, -128);
    EXPECT_EQ(m->speed_v, 127);
    EXPECT_TRUE(m->omit);
    EXPECT_FALSE(m->dropfaces);
    EXPECT_TRUE(m->extra_flag_b);
    EXPECT_FALSE(m->wrap_u);
    EXPECT_TRUE(m->wrap_v);
    EXPECT_EQ(m->extra_byte_b, 204);
    EXPECT_FALSE(m->extra_flag_c);
    EXPECT_TRUE(m->extra_flag_d);
    EXPECT_EQ(m->extra_word_b, 0x12345678u);
    EXPECT_FALSE(cache->getmetrics(998)->omit);  // never uploaded: zero
}

// The upload stores a copy of the description with the texels. A later description changes the
// table that getmetrics reads, but not the resident copy, so a fetched texture keeps the speed it
// was uploaded with.
TEST_F(TextureCache, ResidentTextureKeepsItsOwnDescription) {
    upload(6, filled(0));
    texturemetrics other{};
    other.averagecolour = 1;
    other.speed_u = 8;
    tk->upload_texturemetrics(6, other);
    cachedtexture* t = cache->gettex(6);
    EXPECT_EQ(t->metrics.averagecolour, 6);
    EXPECT_EQ(t->metrics.speed_u, 0);
    EXPECT_EQ(cache->getmetrics(6)->speed_u, 8);
}

TEST_F(TextureCache, BadInputRaisesAndWritesNothing) {
    // One valid upload first, so the comparison at the end has a real mapping that a bad call
    // could disturb.
    upload(1, filled(0));
    std::vector<u8> slots(cache->slot_of_id, cache->slot_of_id + 65536);
    auto metrics = [&](u16 id) {
        tk->upload_texturemetrics(id, texturemetrics{});
    };
    struct {
        u16 id;
        std::function<void()> call;
    } indexCases[] = {
        {1000, [&] { upload(1000, filled(0)); }}, {0xFFFF, [&] { upload(0xFFFF, filled(0)); }},
        {1000, [&] { metrics(1000); }},           {0xFFFE, [&] { metrics(0xFFFE); }},
        {1000, [&] { cache->getmetrics(1000); }},
    };
    for (auto& c : indexCases) {
        auto e = raised<ArrayIndexOutOfBoundsException>(c.call);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->index(), c.id);
    }
    {
        // One texel short of 128 * 128. The index raised is 16383, the last texel needed, and id 2
        // is valid, so the array is the only cause.
        fakejni::IntArray shortArray{std::vector<jint>(16383)};
        pinned_jintArrayRW pinned(fakejni::wrap(shortArray));
        auto e = raised<ArrayIndexOutOfBoundsException>([&] {
            tk->upload_texture(2, pinned, texturemetrics{});
        });
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->index(), 16383);
    }
    {
        pinned_jintArrayRW none(nullptr);
        EXPECT_NE(raised<NullPointerException>([&] {
                      tk->upload_texture(2, none, texturemetrics{});
                  }),
                  nullptr);
    }
    EXPECT_EQ(std::vector<u8>(cache->slot_of_id, cache->slot_of_id + 65536), slots);
    EXPECT_EQ(cache->id_of_slot[0], 1);
}

// Ids are 16 bits wide, so 65536 is the largest useful count, and 0 is allowed. A refused count
// must leave no weak reference behind, and an accepted cache gives its own back when deleted.
TEST(TextureCacheCreation, CountsBeyondTheIdsAreRefused) {
    fakejni::Env fake;
    for (int count : {-1, 65537, INT_MAX}) {
        auto e = raised<IllegalArgumentException>(
            [&] { new texturecache(&fake.env, TextureSource, count); });
        EXPECT_NE(e, nullptr) << count;
        EXPECT_EQ(fakejni::rec().weakRefs, 0);
    }
    for (int count : {0, 65536}) {
        texturecache* c = new texturecache(&fake.env, TextureSource, count);
        EXPECT_EQ(c->metrics_count, count);
        delete c;
        EXPECT_EQ(fakejni::rec().weakRefs, 0);
    }
}

// Without a texture source the toolkit still works: service does nothing for textures, and an
// upload raises instead of using the null cache. The array has its full length, so its size cannot
// be the cause.
TEST(TextureCacheCreation, ToolkitWithoutSourceHasNoCache) {
    fakejni::Env fake;
    toolkit* tk = new toolkit(&fake.env, JavaToolkit, nullptr, 10);
    EXPECT_EQ(tk->m_pTextureCache, nullptr);
    tk->service(1000);
    fakejni::IntArray a{std::vector<jint>(16384)};
    pinned_jintArrayRW::env = &fake.env;
    pinned_jintArrayRW pinned(fakejni::wrap(a));
    EXPECT_NE(raised<IllegalStateException>([&] {
                  tk->upload_texture(1, pinned, texturemetrics{});
              }),
              nullptr);
    delete tk;
}

TEST(TextureCacheCreation, NoTexelBlockNoToolkit) {
    fakejni::Env fake;
    {
        // The size of the texel block: 200 slots of 128 * 128 texels at 4 bytes each.
        FailAlignedAllocations fail(13107200);
        auto e = raised<RuntimeException>(
            [&] { new toolkit(&fake.env, JavaToolkit, TextureSource, 10); });
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->message(), "Cannot allocate memory");
    }
    // The constructor failed part way, so whatever references it had taken must have been
    // released.
    EXPECT_EQ(fakejni::rec().weakRefs, 0);
}

// --- blur ---------------------------------------------------------------------------------

TEST_F(TextureCache, BlurOfAConstantTexture) {
    // Levels that the blur returns one lower because of truncation: 15 becomes 14, while 16 stays
    // 16.
    const int lower[] = {15, 30, 60, 71, 117, 120, 125, 142, 177, 183, 191, 234, 240, 245, 250};
    // Slot 1 shares the page rows with slot 0: a sentinel there must survive.
    for (int v = 0; v < N; ++v)
        for (int u = 0; u < N; ++u) cache->entries[1].texels[v * 256 + u] = 0xA5A5A5A5;
    for (u32 b = 0; b < 256; ++b) {
        u32 expect = b - (std::find(std::begin(lower), std::end(lower), (int)b) != std::end(lower));
        // Multiplying by 0x01010101 puts the level in all four bytes, so each channel is checked
        // at once. The id is never fetched, which keeps every round in slot 0, next to the
        // sentinel.
        upload(1, filled(b * 0x01010101u));
        ASSERT_EQ(cache->slot_of_id[1], 0);
        for (int v = 0; v < N; ++v)
            for (int u = 0; u < N; ++u)
                ASSERT_EQ(texel(0, u, v), expect * 0x01010101u) << b << " at " << u << "," << v;
    }
    for (int v = 0; v < N; ++v)
        for (int u = 0; u < N; ++u) ASSERT_EQ(texel(1, u, v), 0xA5A5A5A5u);
}

// An impulse of 255 in the low byte: the byte each position gets, by offset from it.
int impulse_response(int du, int dv) {
    // The entries add up to 241, not 255, because each pass truncates. The corners fall to 0 for
    // the same reason.
    const int table[5][5] = {{0, 3, 5, 3, 0},
                             {3, 15, 24, 15, 3},
                             {5, 24, 41, 24, 5},
                             {3, 15, 24, 15, 3},
                             {0, 3, 5, 3, 0}};
    if (du < -2 || du > 2 || dv < -2 || dv > 2) return 0;
    return table[dv + 2][du + 2];
}

std::vector<u32> impulse(int u, int v, u32 value) {
    std::vector<u32> t = filled(0);
    t[v * N + u] = value;
    return t;
}

// The impulse is far from every edge, so wrapping plays no part. Whole texels are compared, which
// also shows that nothing spills into the other three bytes.
TEST_F(TextureCache, BlurOfAnImpulse) {
    upload(1, impulse(64, 64, 0xFF));
    for (int v = 0; v < N; ++v)
        for (int u = 0; u < N; ++u)
            ASSERT_EQ(texel(0, u, v), (u32)impulse_response(u - 64, v - 64)) << u << "," << v;
}

// A texture with alphamode 1 is stored without the blur. Otherwise the texel beside the impulse
// would be 24, and a hole would no longer be exactly 0.
TEST_F(TextureCache, ColourKeyedTextureKeepsItsHoles) {
    Desc keyed;
    keyed.alphamode = 1;
    upload(1, impulse(64, 64, 0xFF), keyed);
    for (int v = 0; v < N; ++v)
        for (int u = 0; u < N; ++u) ASSERT_EQ(texel(0, u, v), u == 64 && v == 64 ? 0xFFu : 0u);
}

TEST_F(TextureCache, BlurWrapsOrRepeatsTheEdges) {
    // Impulse at column 0 (row 64) or row 0 (column 64); bytes at offsets -2..+2 across the
    // edge (index 126, 127, 0, 1, 2) and along it.
    struct Case {
        // Only the flag across the tested edge matters, since the impulse is at 64 on the other
        // axis. With wrapping, the plain response continues at 126 and 127. Without it, the edge
        // texel stands in for those beyond it: its own value grows from 41 to 71, about 41 + 24 +
        // 5, and the far side stays 0.
        bool wrapU, wrapV, alongU;
        int expect[5][5];  // [along -2..+2][across 126, 127, 0, 1, 2]
    } cases[] = {
        {true,
         false,
         true,
         {{0, 3, 5, 3, 0},
          {3, 15, 24, 15, 3},
          {5, 24, 41, 24, 5},
          {3, 15, 24, 15, 3},
          {0, 3, 5, 3, 0}}},
        {false,
         false,
         true,
         {{0, 0, 9, 4, 0},
          {0, 0, 43, 18, 3},
          {0, 0, 71, 30, 5},
          {0, 0, 43, 18, 3},
          {0, 0, 9, 4, 0}}},
        {false,
         true,
         false,
         {{0, 3, 5, 3, 0},
          {3, 15, 24, 15, 3},
          {5, 24, 41, 24, 5},
          {3, 15, 24, 15, 3},
          {0, 3, 5, 3, 0}}},
        // Not the transpose of the second case: the horizontal pass truncates first.
        {true,
         false,
         false,
         {{0, 0, 9, 3, 0},
          {0, 0, 43, 18, 3},
          {0, 0, 71, 30, 5},
          {0, 0, 43, 18, 3},
          {0, 0, 9, 3, 0}}},
    };
    for (auto& c : cases) {
        Desc d;
        d.wrap_u = c.wrapU;
        d.wrap_v = c.wrapV;
        // alongU puts the impulse in column 0 and tests the horizontal edge handling; otherwise it
        // sits in row 0 and tests the vertical one.
        upload(1, c.alongU ? impulse(0, 64, 0xFF) : impulse(64, 0, 0xFF), d);
        for (int a = -2; a <= 2; ++a)
            for (int x = 0; x < 5; ++x) {
                // Maps x = 0 to 4 onto 126, 127, 0, 1, 2, the order of the columns in expect.
                int across = (x + 126) & 127;
                u32 got = c.alongU ? texel(0, across, 64 + a) : texel(0, 64 + a, across);
                EXPECT_EQ(got, (u32)c.expect[a + 2][x])
                    << "wrap " << c.wrapU << c.wrapV << " along " << a << " across " << across;
            }
    }
}

}  // namespace
