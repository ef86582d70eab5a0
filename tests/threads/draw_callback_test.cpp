// Java inside a draw's call for space, and inside a shadow's. A tile whose shadow texture is
// out of date takes the texture's columns from its ground's pool, and a model drawn unlit
// takes its lit colours from its own: with the pool full, either asks Java for room ("h").
// There Java binds the sprite without its depth buffer, destroys the depth buffer or the
// sprite, binds a depth-only target, binds none, binds another target of another size, or
// allocates a large block in the same pool (the blocks move); then returns or raises. Each
// draw ends without a sanitizer report, raising only what Java raised, and the target bound
// afterwards holds either nothing of it or exactly what the same draw puts there when that
// target is bound from the start (no pixel of an instance chosen for the buffers before).
// The same for the texture requests ("SA") of a tile, a model's faces, its billboard, its
// depth pass and particles. A tile's shadow texture that found no room (Java raised) is
// still out of date after it, to be made by the next draw.
//
// A shadow (h.ga, i.w) asks for its mask's room ("h") and for its peer ("WA"). There Java
// destroys or edits the model or the ground, destroys the shadow given for reuse or the pool,
// then returns or raises: the model and its pool are refused ("in use") for the whole call,
// and a raise leaves the model as it was, its bounds too; a tile's ground and pool are held
// through its call for space.
//
// Not here: a canvas as the target, which the fake JNI cannot make.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/objconvert.h"
#include "fake_jni.h"
#include "jni/peer.h"
#include "model/model.h"
#include "peers/a.h"
#include "peers/aa.h"
#include "peers/ba.h"
#include "peers/fa.h"
#include "peers/h.h"
#include "peers/i.h"
#include "peers/ja.h"
#include "peers/oa.h"
#include "terrain/ground.h"
#include "terrain/shadow.h"
#include "thread_kit.h"
#include "toolkit/threadresource.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace {

using fakejni::make_ints;
using fakejni::make_object;
using fakejni::nativeid;
using thread_kit::floats;
using thread_kit::taken;

constexpr int W = 64, H = 64;      // the target bound when the draw begins
constexpr int W2 = 48, H2 = 40;    // another, of another size
constexpr int32_t Background = (int32_t)0xFF102030;
constexpr u32 Axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;
// How the fake records the callbacks of a draw.
const char* const CallForSpace = "CallVoidMethod";
const char* const TextureRequest = "CallBooleanMethod";

// What Java does inside the callback.
enum class Act { SpriteWithoutDepth, DestroyDepth, DestroySprite, DepthOnly, NoTarget, OtherTarget, LargeBlock };
struct Action {
    const char* name;
    Act act;
};
const Action actions[] = {
    {"binds the sprite without its depth buffer", Act::SpriteWithoutDepth},
    {"destroys the depth buffer", Act::DestroyDepth},
    {"destroys the sprite", Act::DestroySprite},
    {"binds a depth-only target", Act::DepthOnly},
    {"binds no target", Act::NoTarget},
    {"binds another target of another size", Act::OtherTarget},
    {"allocates a large block in the pool", Act::LargeBlock},
};

// A block that takes a pool's free space (it starts at the end's next multiple of 8): the
// pool's next allocation calls for space.
allocatedmemory_autopointer filling(memorymanager& pool) {
    const s32 room = pool.get_free_space(), end = (s32)pool.size - room;
    const s32 free = room - (8 - end % 8) % 8;
    return free > 0 ? pool.allocate((u32)free, 4) : allocatedmemory_autopointer();
}

// What a draw works on: the pool it allocates in (full, but for a filler that holds its free
// space), and the ground or the model drawn.
struct Scene {
    jobject pool = nullptr, ground = nullptr, model = nullptr;
    allocatedmemory_autopointer filler, large;
};

// The two targets of a cell: the one bound at the start and the other, each with its own
// thread resource (the draw uses the first's).
struct Targets {
    thread_kit::DrawTarget main, other;
};

class DrawCallback;
void tile(DrawCallback& f, jobject ground, int texture);

struct Draw {
    const char* name;
    const char* callback;  // how the fake records the callback: CallForSpace or TextureRequest
    bool writesDepth;      // else a depth-only target keeps nothing of it
    bool depthOnly;        // begins with the depth buffer alone bound (the depth pass)
    std::function<void(DrawCallback&, Scene&)> make;
    std::function<void(DrawCallback&, Scene&, jobject tr)> call;
    // What is wrong with the scene after the draw raised, "" when nothing is; null: no check.
    std::function<std::string(DrawCallback&, Scene&)> afterRaise;
};
void PrintTo(const Draw& d, std::ostream* os) { *os << d.name; }

class DrawCallback : public testing::TestWithParam<Draw>, public thread_kit::Peers {
public:
    using thread_kit::Peers::env;
    using thread_kit::Peers::new_model;
    using thread_kit::Peers::new_pool;
    using thread_kit::Peers::tk;

    void SetUp() override {
        // A toolkit with a texture cache that describes texture 1, which Java never gives:
        // each draw that wants it asks for it ("SA").
        fakejni::rec().onCall = [] {};
        fakejni::rec().onGetEnv = [] {};
        tk = make_object("ja");
        Java_ja_q(env, tk, make_object("java/lang/Object"), 64, 0);
        Java_ja_V(env, tk, 1, 0, 0, 0, 0, 0, false, 16, 8, 0, 0, false, false, false, true, true, 0, false, false, 0);
        none("the toolkit");
        Java_ja_c(env, tk, 0, 0, 0);
        Java_ja_m(env, tk, 0xFFFFFF, 0.7f, 1.2f, 1.0f, -2.0f, -3.0f);
        Java_ja_IA(env, tk, 0.5f);
        fakejni::rec().onObject = [] { return make_object("aa"); };
    }
    void TearDown() override {
        fakejni::rec().onCall = [] {};
        stop_toolkit();
    }

    // The toolkit looks down on the ground: world (x, z) from 0 to 128 over the view, y toward it.
    void from_above() {
        Java_ja_AA(env, tk, floats({-0.5f, 0, 0, 0, 0, 0, -1, 0, 0, 0.5f, 0, 0, 64, 0, 32, 1}));
        Java_ja_wa(env, tk, floats({1.0f / 32, 0, 0, 0, 0, 1.0f / 32, 0, 0, 0, 0, 1.0f / 64, 0, -1, -1, 0, 1}));
    }
    // A ground of 2 x 2 tiles of 128 with a shadow map in a pool of 64 bytes; tile (0, 0)
    // casts, and its own shadow lies on the map: the tile's shadow texture is out of date.
    void shadowed_ground(Scene& s, int texture) {
        s.pool = new_pool(64);
        s.ground = make_object("i");
        std::vector<int> flat(9, 0);
        objconvert::set_ground(env, s.ground,
                               new ground(&pool_of(s.pool), 2, 2, flat.data(), flat.data(), 128, 0, GF_SHADOWMAP));
        tile(*this, s.ground, texture);
        none("i.ya");
        jobject cast = Java_i_w(env, s.ground, 0, 0, nullptr);
        none("i.w");
        ASSERT_NE(cast, nullptr);
        Java_i_UA(env, s.ground, cast, 64, 0, 64, 0, false);
        none("i.UA");
        Java_aa_ma(env, cast, false);
        ASSERT_TRUE(objconvert::get_ground(env, s.ground)->get_shadow_tex_dirty(0, 0));
    }
    // The pool's free space taken: its next allocation calls for space.
    void fill(Scene& s) { s.filler = filling(pool_of(s.pool)); }
    void end(Scene& s) {
        s.filler = allocatedmemory_autopointer();
        s.large = allocatedmemory_autopointer();
        if (s.model) Java_h_ma(env, s.model, false);
        if (s.ground) Java_i_ma(env, s.ground, false);
        Java_ba_ma(env, s.pool, false);
        none("the scene's end");
    }

    Targets targets() {
        Targets t{thread_kit::DrawTarget(env, tk, W, H), thread_kit::DrawTarget(env, tk, W2, H2)};
        clear(t.other.sprite, t.other.depth);
        clear(t.main.sprite, t.main.depth);
        return t;
    }
    void clear(jobject sprite, jobject depth) {
        Java_ja_d(env, tk, nativeid(sprite), nativeid(depth));
        Java_ja_GA(env, tk, 0.0f, 1.0f);
        Java_ja_ba(env, tk, 3, Background);
        none("ja.ba");
    }

    // Which of a cell's sprites and depth buffers the toolkit has bound: 0 none, 1 the first
    // target's, 2 the other's, -1 one of neither.
    struct Bound {
        int sprite, depth;
    };
    static int role(const void* bound, jobject first, jobject other) {
        if (!bound) return 0;
        if (nativeid(first) && (jlong)(intptr_t)bound == nativeid(first)) return 1;
        if (nativeid(other) && (jlong)(intptr_t)bound == nativeid(other)) return 2;
        return -1;
    }
    Bound bound(const Targets& t) {
        const toolkit& k = toolkit::instance();
        return {role(k.m_pOffscreenSprite, t.main.sprite, t.other.sprite),
                role(k.m_pOffscreenDepth, t.main.depth, t.other.depth)};
    }
    void bind(const Targets& t, Bound b) {
        const jobject sprites[3] = {nullptr, t.main.sprite, t.other.sprite};
        const jobject depths[3] = {nullptr, t.main.depth, t.other.depth};
        Java_ja_d(env, tk, b.sprite ? nativeid(sprites[b.sprite]) : 0, b.depth ? nativeid(depths[b.depth]) : 0);
        Java_ja_GA(env, tk, 0.0f, 1.0f);
    }
    // The buffers bound, byte for byte.
    static std::string snapshot() {
        const toolkit& k = toolkit::instance();
        const size_t n = (size_t)k.m_Width * (size_t)k.m_Height;
        std::string s;
        if (k.m_pColourBuffer) s.append("colour ").append(reinterpret_cast<const char*>(k.m_pColourBuffer), 4 * n);
        if (k.m_pDepthBuffer) s.append("depth ").append(reinterpret_cast<const char*>(k.m_pDepthBuffer), 4 * n);
        return s;
    }

    static bool h(const Draw& d) { return d.callback == std::string(CallForSpace); }
    // One cell: the draw with Java doing what a says in its first call for space, and
    // raising after it or not.
    void cell(const Draw& d, const Action& a, bool raise) {
        const std::string what = std::string(d.name) + ", Java " + a.name + (raise ? " and raises" : "");
        const std::string raisedByJava = std::string("java/lang/RuntimeException \"") + (h(d) ? "h" : "SA") + "\"";
        Scene s, twin;
        d.make(*this, s);
        d.make(*this, twin);
        fill(s);
        fill(twin);
        Targets t = targets(), u = targets();
        const Bound start = d.depthOnly ? Bound{0, 1} : Bound{1, 1};
        bind(u, start);
        bind(t, start);
        none(what + ": the scene");

        bool ran = false;
        std::string inner;
        fakejni::rec().onCall = [&] {
            if (ran || fakejni::rec().calls.back().rfind(d.callback, 0) != 0) return;
            ran = true;
            switch (a.act) {
            case Act::SpriteWithoutDepth: Java_ja_d(env, tk, nativeid(t.main.sprite), 0); break;
            case Act::DestroyDepth: Java_oa_za(env, t.main.depth, nativeid(t.main.depth), false); break;
            case Act::DestroySprite: Java_fa_M(env, t.main.sprite, nativeid(t.main.sprite), false); break;
            case Act::DepthOnly: Java_ja_d(env, tk, 0, nativeid(t.main.depth)); break;
            case Act::NoTarget: Java_ja_d(env, tk, 0, 0); break;
            case Act::OtherTarget: Java_ja_d(env, tk, nativeid(t.other.sprite), nativeid(t.other.depth)); break;
            case Act::LargeBlock: s.large = pool_of(s.pool).allocate(1 << 16, 4); break;
            }
            inner = taken();
            if (raise) fakejni::pending() = {true, "java/lang/RuntimeException", h(d) ? "h" : "SA", 0};
        };
        d.call(*this, s, t.main.tr);
        const std::string outer = taken();
        fakejni::rec().onCall = [] {};
        if (!ran) failures.push_back(what + ": no such callback");
        if (!inner.empty()) failures.push_back(what + ": Java's step raised " + inner);
        if (outer != (raise ? raisedByJava : ""))
            failures.push_back(what + ": raised " + (outer.empty() ? "nothing" : outer));
        if (raise && d.afterRaise) {
            const std::string wrong = d.afterRaise(*this, s);
            if (!wrong.empty()) failures.push_back(what + ": " + wrong);
        }

        // What the target bound now holds, beside the same draw into it from the start.
        const Bound b = bound(t);
        if (b.sprite < 0 || b.depth < 0) failures.push_back(what + ": a target of neither");
        const std::string now = snapshot();
        bind(u, b);
        const std::string untouched = snapshot();
        d.call(*this, twin, u.main.tr);
        none(what + ": the twin's draw");
        const std::string drawn = snapshot();
        const bool colour = toolkit::instance().m_pColourBuffer != nullptr;
        if (drawn == untouched && !drawn.empty() && (colour || d.writesDepth))
            failures.push_back(what + ": the twin drew nothing");
        if (now != untouched && now != drawn)
            failures.push_back(what + ": the target bound holds what the same draw does not put there");
        t.other.end();
        t.main.end();
        u.other.end();
        u.main.end();
        end(s);
        end(twin);
    }
};

// A caster tile of 2 x 2 tiles of 128, of one face each texture (1, or none: -1).
void tile(DrawCallback& f, jobject ground, int texture) {
    Java_i_ya(f.env, ground, 0, 0, make_ints({0, 128, 128, 0, 128, 0}), nullptr, make_ints({0, 0, 128, 0, 128, 128}),
              nullptr, make_ints({0x1234, 0x2345, 0x3456, 0x1234, 0x3456, 0x4567}), nullptr,
              make_ints({texture, texture, texture, texture, texture, texture}), nullptr, 0x12345678, 0, 0, true);
}
void draw_tile(DrawCallback& f, Scene& s, jobject tr) {
    f.from_above();
    Java_a_v(f.env, tr, nativeid(tr), nativeid(s.ground), 0, 0);
}
// The kit's sheet, mirrored to face the camera, at depth 32.
void draw_model(DrawCallback& f, Scene& s, jobject tr) {
    thread_kit::straight_view(f.env, f.tk);
    Java_a_wa(f.env, tr, nativeid(tr), nativeid(s.model), floats({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 40, 24, 32, 1}),
              nullptr, 0);
}

const Draw draws[] = {
    {"a.v of a tile whose shadow texture is out of date", CallForSpace, true, false,
     [](DrawCallback& f, Scene& s) { f.shadowed_ground(s, -1); }, draw_tile,
     [](DrawCallback& f, Scene& s) -> std::string {
         const bool dirty = objconvert::get_ground(f.env, s.ground)->get_shadow_tex_dirty(0, 0);
         return dirty ? "" : "the shadow texture, never made, is no longer out of date";
     }},
    {"a.v of a textured tile", TextureRequest, true, false,
     [](DrawCallback& f, Scene& s) { f.shadowed_ground(s, 1); }, draw_tile, nullptr},
    {"a.wa of a model without lit colours", CallForSpace, true, false,
     [](DrawCallback& f, Scene& s) {
         s.pool = f.new_pool(4096);
         s.model = f.new_model(s.pool, thread_kit::sheet(Axes, 0));
     },
     draw_model, nullptr},
    {"a.wa of a textured model", TextureRequest, true, false,
     [](DrawCallback& f, Scene& s) {
         s.pool = f.new_pool(4096);
         model_test::Input in = thread_kit::sheet(Axes, 0);
         in.ftex = {1, 1, 1, 1, 1, 1, 1, 1};
         s.model = f.new_model(s.pool, in);
     },
     draw_model, nullptr},
    // The sheet's first face bears a billboard of texture 1, its faces untextured.
    {"a.wa of a model with a billboard", TextureRequest, true, false,
     [](DrawCallback& f, Scene& s) {
         s.pool = f.new_pool(4096);
         model_test::Input in = thread_kit::sheet(Axes, 0);
         in.board(0, 8, 8, 1, 0, 1, 0);
         in.billboards.push(-1);
         s.model = f.new_model(s.pool, in);
     },
     draw_model, nullptr},
    // Translucent faces: the depth pass asks for the textures to sort the faces.
    {"a.wa of a translucent textured model into a depth buffer alone", TextureRequest, true, true,
     [](DrawCallback& f, Scene& s) {
         s.pool = f.new_pool(4096);
         model_test::Input in = thread_kit::sheet(Axes, 0);
         in.ftex = {1, 1, 1, 1, 1, 1, 1, 1};
         in.ftrans = {0, 0, 0, 0, 0, 0, 0, 40};
         s.model = f.new_model(s.pool, in);
     },
     draw_model, nullptr},
    // The fake has no short arrays for a.b: the batch as a.b runs it, its thread resource held.
    {"particles, a textured one first", TextureRequest, false, false,
     [](DrawCallback& f, Scene& s) { s.pool = f.new_pool(64); },
     [](DrawCallback& f, Scene&, jobject tr) {
         thread_kit::straight_view(f.env, f.tk);
         const s32 positions[6] = {30 << 12, 30 << 12, 32 << 12, 34 << 12, 34 << 12, 32 << 12};
         const s32 colours[2] = {(s32)0xFFFF4020, (s32)0xFF20FF40}, sizes[2] = {12 * 2048, 12 * 2048};
         const s16 textures[2] = {1, -1};
         threadresource* r = peer::at<threadresource>(nativeid(tr));
         export_guard(f.env, [&] {
             const inuse_c::hold_c held(r->drawing);
             r->render_particles(positions, colours, sizes, textures, 2);
         });
     },
     nullptr},
};

TEST_P(DrawCallback, EndsOrDrawsIntoTheTargetBoundAfterEachCallForSpace) {
    for (const Action& a : actions)
        for (bool raise : {false, true}) cell(GetParam(), a, raise);
}

INSTANTIATE_TEST_SUITE_P(Draws, DrawCallback, testing::ValuesIn(draws),
                         [](const testing::TestParamInfo<Draw>& i) { return thread_kit::identifier(i.param.name); });

// ---- Shadows ---------------------------------------------------------------------------

// What Java does inside a shadow's callback.
enum class ShadowAct { DestroySubject, EditSubject, DestroyReused, DestroyPool };
struct ShadowAction {
    const char* name;
    ShadowAct act;
};
const ShadowAction shadowActions[] = {
    {"destroys the subject", ShadowAct::DestroySubject},
    {"edits the subject", ShadowAct::EditSubject},
    {"destroys the shadow given for reuse", ShadowAct::DestroyReused},
    {"destroys the pool", ShadowAct::DestroyPool},
};
// The callbacks of a shadow: its mask's call for space, and its peer's.
struct Callback {
    const char* name;
    const char* call;  // as the fake records it
    const char* raised;
};
const Callback callbacks[] = {{"the call for space", "CallVoidMethod", "h"},
                              {"\"WA\"", "CallObjectMethod", "WA"}};

class ShadowCallback;
struct ShadowSubject {
    const char* name;
    bool model;  // a model's shadow, else a tile's
    // Whether Java's step is refused in the callback, by the action and callback.
    std::function<bool(ShadowAct, const Callback&)> refused;
};
void PrintTo(const ShadowSubject& s, std::ostream* os) { *os << s.name; }

class ShadowCallback : public testing::TestWithParam<ShadowSubject>, public thread_kit::Peers {
public:
    void SetUp() override {
        start_toolkit();
        fakejni::rec().onObject = [] { return make_object("aa"); };
    }
    void TearDown() override {
        fakejni::rec().onCall = [] {};
        stop_toolkit();
    }

    void cell(const ShadowSubject& subject, const Callback& c, const ShadowAction& a, bool raise) {
        const std::string what = std::string(subject.name) + ", Java in " + c.name + " " + a.name +
                                 (raise ? " and raises" : "");
        jobject pool = new_pool(subject.model ? 4096 : 64), peer = nullptr;
        if (subject.model) {
            peer = new_model(pool, thread_kit::sheet(FM_GETSHADOW | Axes, 0));  // its bounds not worked out
        } else {
            peer = make_object("i");
            std::vector<int> flat(9, 0);
            objconvert::set_ground(env, peer, new ground(&pool_of(pool), 2, 2, flat.data(), flat.data(), 128, 0, 0));
            Java_i_ya(env, peer, 0, 0, make_ints({0, 128, 128, 0, 128, 0}), nullptr, make_ints({0, 0, 128, 0, 128, 128}),
                      nullptr, make_ints({0x1234, 0x2345, 0x3456, 0x1234, 0x3456, 0x4567}), nullptr,
                      make_ints({-1, -1, -1, -1, -1, -1}), nullptr, 0x12345678, 0, 0, true);
            none("i.ya");
        }
        // Too small for the new shadow: the call allocates one, and asks for its peer.
        jobject reused = make_object("aa");
        peer::bind<shadow>(env, reused, new shadow(&pool_of(pool), 1, 1));
        allocatedmemory_autopointer filler = filling(pool_of(pool));
        const thread_kit::Record kept = subject.model ? thread_kit::Record::of(model_of(peer)) : thread_kit::Record();
        none(what + ": the scene");

        bool ran = false;
        std::string inner;
        fakejni::rec().onCall = [&] {
            if (ran || fakejni::rec().calls.back() != c.call) return;
            ran = true;
            switch (a.act) {
            case ShadowAct::DestroySubject:
                if (subject.model) Java_h_ma(env, peer, false);
                else Java_i_ma(env, peer, false);
                break;
            case ShadowAct::EditSubject:
                if (subject.model) Java_h_ia(env, peer, 1, 2, 3);
                else
                    Java_i_ya(env, peer, 0, 0, make_ints({0, 128, 0}), nullptr, make_ints({0, 0, 128}), nullptr,
                              make_ints({0x1234, 0x2345, 0x3456}), nullptr, make_ints({-1, -1, -1}), nullptr,
                              0x12345678, 0, 0, true);
                break;
            case ShadowAct::DestroyReused: Java_aa_ma(env, reused, false); break;
            case ShadowAct::DestroyPool: Java_ba_ma(env, pool, false); break;
            }
            inner = taken();
            if (raise) fakejni::pending() = {true, "java/lang/RuntimeException", c.raised, 0};
        };
        const jobject result = subject.model ? Java_h_ga(env, peer, reused) : Java_i_w(env, peer, 0, 0, reused);
        const std::string outer = taken();
        fakejni::rec().onCall = [] {};
        if (!ran) failures.push_back(what + ": no such callback");
        const bool refused = inner.rfind("java/lang/IllegalStateException", 0) == 0;
        if (subject.refused(a.act, c) != refused)
            failures.push_back(what + ": Java's step " + (refused ? "refused: " + inner : "went through"));
        if (!refused && !inner.empty()) failures.push_back(what + ": Java's step raised " + inner);
        const std::string expected = raise ? std::string("java/lang/RuntimeException \"") + c.raised + "\"" : "";
        if (outer != expected) failures.push_back(what + ": raised " + (outer.empty() ? "nothing" : outer));
        if (raise && result) failures.push_back(what + ": a shadow peer beside the raise");
        if (!raise) {
            const shadow* made = result ? peer::find_or_null<shadow>(env, result) : nullptr;
            if (!made || !shadow::is_live(made)) failures.push_back(what + ": no shadow");
            else if (result == reused) failures.push_back(what + ": the shadow given for reuse, too small");
        }
        if (result) Java_aa_ma(env, result, false);
        if (raise && subject.model && nativeid(peer)) {
            const std::string d = thread_kit::Record::of(model_of(peer)).differences(kept);
            if (!d.empty()) failures.push_back(what + ": the model differs from what it was: " + d);
        }
        none(what + ": the result's end");
        filler = allocatedmemory_autopointer();
        if (nativeid(reused)) Java_aa_ma(env, reused, false);
        if (subject.model) Java_h_ma(env, peer, false);
        else Java_i_ma(env, peer, false);
        Java_ba_ma(env, pool, false);
        none(what + ": the scene's end");
    }
};

// A model and its pool are held through both callbacks of its shadow; a tile's ground and
// its pool through the call for space, while in "WA" the tile's shadow is made and the ground
// no longer read. The shadow given for reuse is not held: nothing reads it after a callback.
const ShadowSubject shadowSubjects[] = {
    {"h.ga", true, [](ShadowAct a, const Callback&) { return a != ShadowAct::DestroyReused; }},
    {"i.w", false,
     [](ShadowAct a, const Callback& c) { return a != ShadowAct::DestroyReused && c.raised == std::string("h"); }},
};

TEST_P(ShadowCallback, HoldsWhatItWorksOnThroughEachCallback) {
    for (const Callback& c : callbacks)
        for (const ShadowAction& a : shadowActions)
            for (bool raise : {false, true}) cell(GetParam(), c, a, raise);
}

INSTANTIATE_TEST_SUITE_P(Shadows, ShadowCallback, testing::ValuesIn(shadowSubjects),
                         [](const testing::TestParamInfo<ShadowSubject>& i) { return thread_kit::identifier(i.param.name); });

}  // namespace
