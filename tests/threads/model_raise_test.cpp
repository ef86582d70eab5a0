// One rule for every export that takes a model: once its checks have passed, a raise leaves
// every model that it touched as it was (the model itself, a copy's dst, empty or built, and
// its cache, both models of a light sharing), field for field, array for array and pixel for
// pixel beside an untouched twin built the same way in pools of its own. The only changes
// allowed are the arrays of a copy already handled (they are in the cache, which is a copy's
// cache from its first lending on); a draw is given no extent array, which it may write
// before it raises.
//
// Each export is tried with every way it can raise after its checks: no toolkit and too few
// texture descriptions where it reads them; Java's "h" raising in the k-th call for space,
// for every k up to the call that goes through; a pool that cannot grow; and Java's "WA"
// raising as it makes a new shadow's peer, the last step of h.ga. The sweeps run with r
// bytes free in the call's pool, for every r in steps of the pools' block alignment up to
// the call that goes through, so that each allocation of the call in turn is the one that
// asks first. A way that reaches what the call does makes it raise, with that way's class
// and message; one that does not (a call for space past the call's last) must not.
//
// No rows, as nothing can raise after their checks: h.U and h.ba (no model before them),
// h.ma, the getters, h.u, h.i, h.m, h.Q, h.p, h.LA (they change nothing, or a field, and
// allocate nothing); h.X, h.oa, h.ia, h.wa, h.aa, h.ea, h.ka, h.w, h.e and h.pa but type 3 of
// a point-lit model (they allocate nothing and read no texture description; h.e's frame is
// checked first); the turns with normals of a model that has them (turned in place); a.ya
// and a.J (they allocate nothing, and change no model); h.J, whose one raise after its
// checks (normals without FM_ANIMATE_NORMALS) follows its turned positions by design.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/objconvert.h"
#include "fake_jni.h"
#include "model/model.h"
#include "peers/a.h"
#include "peers/aa.h"
#include "peers/ba.h"
#include "peers/h.h"
#include "peers/i.h"
#include "peers/ja.h"
#include "thread_kit.h"
#include "toolkit/toolkit.h"

#if VANTREL_FAILING_ALLOCATIONS
#include "alloc_failure.h"
constexpr bool PoolsCanFailToGrow = true;
#else
// The ThreadSanitizer build fails no allocation: its rows of pools that cannot grow are not run.
struct FailAlignedAllocations {
    explicit FailAlignedAllocations(size_t) {}
};
constexpr bool PoolsCanFailToGrow = false;
#endif

namespace {

using fakejni::make_object;
using fakejni::nativeid;
using thread_kit::floats;
using thread_kit::taken;
constexpr u32 Axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;
// Every bit that a call below needs; a copy under it owns every array it can.
constexpr u32 Mask = Axes | FM_MODIFY_NORMALS | FM_ANIMATE_COLOURS | FM_ANIMATE_TRANSPARENCY | FM_RETEX |
                     FM_SHARELIGHT | FM_GETSHADOW | FM_TINT;
// A copy's mask without relighting bits: the copy takes the source's lit colours, which
// prelight makes first.
constexpr u32 LitCopy = Axes | FM_ANIMATE_COLOURS | FM_ANIMATE_TRANSPARENCY;
constexpr int W = 64, H = 64;
constexpr int32_t Background = (int32_t)0xFF102030;
constexpr int Step = 8;  // the pools' least block alignment
const jfloatArray here = floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});


// How a model stands before the call.
enum class Before {
    Unlit,       // as built: no lit colours, no normals
    Lit,         // lit colours and normals
    LitResized,  // lit, then deepened: its normals are those of its old shape
    Unbounded,   // as built, its bounds not worked out yet
};

// What a call works on: its models, in the pool the call allocates in, and a second pool
// for a copy's dst and cache and for a ground.
struct Scene {
    jobject pool = nullptr, spare = nullptr;
    std::vector<jobject> models;
    jobject ground = nullptr;
};

class ModelRaise;

// What a subject does after its checks decides the ways that must make it raise: each of
// them does (in one row at least, for the sweeps), and the others never do.
struct Subject {
    std::string name;
    std::vector<const char*> roles;  // the models' names, in Scene::models order
    int cacheRole;                   // the role of a copy's cache, -1 none
    bool noToolkit;                  // needs a toolkit after its checks
    int tooFew;                      // the texture id past three descriptions that it reads after its checks, 0 none
    bool allocates;                  // calls for space as its models stand (else none)
    bool shadows;                    // makes a new shadow, whose peer it asks of Java
    std::function<void(ModelRaise&, Scene&)> make;
    std::function<void(ModelRaise&, Scene&)> call;
};
void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }

// A Java exception as a row tells it: its class and message, and an
// ArrayIndexOutOfBoundsException's index (its only message).
std::string told(const std::string& cls, const std::string& message, int index) {
    return cls + " \"" + message + "\"" +
           (cls == "java/lang/ArrayIndexOutOfBoundsException" ? " at " + std::to_string(index) : "");
}
std::string told(const fakejni::Pending& p) { return p.any ? told(p.cls, p.message, p.index) : "nothing"; }

// A way to raise after the checks.
struct Way {
    enum Kind { NoToolkit, TooFewDescriptions, CallForSpace, CannotGrow, ShadowPeer } kind;
    int k;     // the call for space that raises
    int free;  // bytes free in the call's pool at the call
    std::string name() const {
        switch (kind) {
        case NoToolkit: return "no toolkit";
        case TooFewDescriptions: return "too few texture descriptions";
        case CallForSpace:
            return "call for space " + std::to_string(k) + " raising, " + std::to_string(free) + " bytes free";
        case CannotGrow: return "a pool that cannot grow, " + std::to_string(free) + " bytes free";
        default: return "a new shadow's peer (\"WA\") raising";
        }
    }
    // What the call raises this way: the toolkit's text for none; the index of the texture
    // id past the descriptions; Java's own exception, which the call leaves pending; the
    // pool's text for a growth that failed, with the size it asked for in KB (after a call
    // for space that freed nothing, a tenth more than it had, which the float product rounds
    // down).
    std::string raises(const Subject& subject, u32 poolSize) const {
        switch (kind) {
        case NoToolkit: return told("java/lang/IllegalStateException", "no toolkit", 0);
        case TooFewDescriptions: return told("java/lang/ArrayIndexOutOfBoundsException", "", subject.tooFew);
        case CallForSpace: return told("java/lang/RuntimeException", "h", 0);
        case CannotGrow:
            return told("java/lang/OutOfMemoryError",
                        "native(MPR: " + std::to_string((u64)((float)poolSize * 1.1f) >> 10) + ")", 0);
        default: return told("java/lang/RuntimeException", "WA", 0);
        }
    }
};

class ModelRaise : public testing::TestWithParam<Subject>, public thread_kit::PeerKit {
public:
    const jobject source = make_object("java/lang/Object");
    jobject tk = nullptr;
    thread_kit::DrawTarget target;

    void SetUp() override {
        fakejni::rec().onCall = [] {};
        fakejni::rec().onGetEnv = [] {};
        fakejni::rec().onObject = [] { return make_object("aa"); };  // the peers of new shadows
        start_toolkit(64);
    }
    void TearDown() override {
        end_toolkit();
        EXPECT_EQ(taken(), "");
    }

    // A toolkit of the given number of texture descriptions, with the identity camera, a
    // projection that puts world (x, y) at screen (x, y), a white sun, some ambient light, no
    // fog, a point light (the models are point-lit: their normals show), its render target
    // and a thread resource; 0: none.
    void start_toolkit(int textures) {
        if (!textures) return;
        tk = make_object("ja");
        Java_ja_q(env, tk, source, textures, 0);
        Java_ja_GA(env, tk, 0.0f, 1.0f);
        Java_ja_c(env, tk, 0, 0, 0);
        Java_ja_m(env, tk, 0xFFFFFF, 0.7f, 1.2f, 1.0f, -2.0f, -3.0f);
        Java_ja_IA(env, tk, 0.5f);
        const int light[5] = {40, 24, -30, 60, 0xFFC080};
        const float intensity = 1.0f;
        toolkit::instance().set_pointlights(1, light, &intensity);
        thread_kit::straight_view(env, tk);
        target = thread_kit::DrawTarget(env, tk, W, H);
        EXPECT_EQ(taken(), "") << "a toolkit";
    }
    void end_toolkit() {
        if (!tk) return;
        target.end();
        Java_ja_ma(env, tk, false);
        EXPECT_EQ(taken(), "") << "the toolkit's end";
        tk = nullptr;
    }

    // A point-lit textured model under mask in pool, standing as before says, its bounds worked
    // out (as the calls that read them would) but when Unbounded.
    jobject built(jobject pool, Before before, u32 mask = Mask) {
        return built(pool, before, thread_kit::pointlit_textured(mask));
    }
    jobject built(jobject pool, Before before, const model_test::Input& in) {
        jobject peer = new_model(pool, in);
        if (before == Before::Lit || before == Before::LitResized) model_of(peer).light(false);
        if (before == Before::LitResized) Java_h_oa(env, peer, 128, 128, 1024);
        if (before != Before::Unbounded) Java_h_n(env, peer);
        return peer;
    }
    void one(Scene& s, Before before) { s.models = {built(s.pool, before)}; }

    // The pixels of m drawn alone.
    std::vector<int32_t> drawn(const model& m, std::string& failure) {
        Java_ja_ba(env, tk, 3, Background);
        Java_a_wa(env, target.tr, nativeid(target.tr), (jlong)(intptr_t)&m, here, nullptr, 0);
        std::vector<int32_t> pixels = fakejni::ints_of(Java_ja_E(env, tk, 0, 0, W, H));
        const std::string e = taken();
        if (!e.empty()) failure += "; its draw raised " + e;
        return pixels;
    }

    Scene scene(const Subject& subject) {
        Scene s;
        s.pool = new_pool(4096);
        s.spare = new_pool(4096);
        subject.make(*this, s);
        EXPECT_EQ(taken(), "") << "the scene";
        return s;
    }
    void destroy(Scene& s) {
        for (jobject m : s.models) Java_h_ma(env, m, false);
        if (s.ground) Java_i_ma(env, s.ground, false);
        Java_ba_ma(env, s.pool, false);
        Java_ba_ma(env, s.spare, false);
        EXPECT_EQ(taken(), "") << "the scene's end";
    }

    // Runs the subject's call on a scene in the given way, checks what it raised, and
    // compares its models with an untouched twin's. false when the call went through (the
    // end of a sweep); what is wrong goes into failures.
    bool row(const Subject& subject, const Way& way, std::vector<std::string>& failures) {
        Scene s = scene(subject), twin = scene(subject);
        std::vector<thread_kit::Record> kept;  // the twin's, as the call found them
        for (jobject m : twin.models) kept.push_back(thread_kit::Record::of(model_of(m)));

        allocatedmemory_autopointer filler;  // takes the free space of the call's pool
        memorymanager& pool = pool_of(s.pool);
        int calls = 0;
        if (way.kind == Way::NoToolkit || way.kind == Way::TooFewDescriptions) {
            end_toolkit();
            start_toolkit(way.kind == Way::NoToolkit ? 0 : 3);
        } else if (way.kind == Way::ShadowPeer) {
            fakejni::rec().onCall = [] {
                if (fakejni::rec().calls.back() == "CallObjectMethod")
                    fakejni::pending() = {true, "java/lang/RuntimeException", "WA", 0};
            };
        } else {
            // The filler's block starts at the end's next multiple of 8.
            const s32 room = pool.get_free_space(), end = (s32)pool.size - room;
            const s32 free = room - (8 - end % 8) % 8 - way.free;
            EXPECT_GT(free, 0) << "a pool too small for the sweep";
            if (free > 0) filler = pool.allocate((u32)free);
            if (way.kind == Way::CallForSpace)
                fakejni::rec().onCall = [&calls, &way] {
                    // Only "h", the call for space: not the texture requests of a draw, nor "WA".
                    if (fakejni::rec().calls.back() != "CallVoidMethod" || ++calls != way.k) return;
                    fakejni::pending() = {true, "java/lang/RuntimeException", "h", 0};
                };
        }
        const u32 poolSize = pool.size;
        fakejni::rec().calls.clear();
        fakejni::Pending raised;
        {
            FailAlignedAllocations noGrowth(way.kind == Way::CannotGrow ? memorymanager::POOL_SPARE : 0);
            subject.call(*this, s);
            raised = fakejni::take_exception();
        }
        const std::vector<std::string>& made = fakejni::rec().calls;
        const long asked = std::count(made.begin(), made.end(), "CallVoidMethod");
        const long peers = std::count(made.begin(), made.end(), "CallObjectMethod");
        fakejni::rec().onCall = [] {};
        fakejni::rec().calls.clear();
        filler = allocatedmemory_autopointer();
        if (way.kind == Way::NoToolkit || way.kind == Way::TooFewDescriptions) {
            end_toolkit();
            start_toolkit(64);
        }
        const std::string what = subject.name + ", " + way.name();
        // Whether the call must raise: it always does without what it needs; Java's raise
        // goes through to the caller; a pool that cannot grow fails the first call for space,
        // which frees nothing.
        bool raises = true;
        if (way.kind == Way::ShadowPeer) raises = subject.shadows;
        if (way.kind == Way::CallForSpace) raises = asked >= way.k;
        if (way.kind == Way::CannotGrow) raises = asked > 0;
        const std::string expected = raises ? way.raises(subject, poolSize) : told(fakejni::Pending());
        if (told(raised) != expected) failures.push_back(what + ": raised " + told(raised) + ", not " + expected);
        if (!subject.shadows && peers) failures.push_back(what + ": asked Java for a shadow's peer");
        if (raised.any) {
            const memorymanager* sourcePool = &pool;
            for (size_t i = 0; i < s.models.size(); ++i)
                compare(what, subject, (int)i, model_of(s.models[i]), model_of(twin.models[i]), kept[i], sourcePool,
                        failures);
        }
        destroy(s);
        destroy(twin);
        return raised.any;
    }

    void compare(const std::string& what, const Subject& subject, int role, model& m, model& t,
                 const thread_kit::Record& kept, const memorymanager* sourcePool, std::vector<std::string>& failures) {
        // A cache that lent an array to the copy is a copy's cache now, without a pool: what
        // it lent, and the arrays of the kinds it lends, which it let go of, are the copy's.
        bool lent = false;
        if (role == subject.cacheRole)
            thread_kit::each_array(m, [&](const char*, const allocatedmemory_autopointer& h) {
                lent = lent || (h.block && h.block->pool == sourcePool);
            });
        static const std::vector<std::string> lendable = {"pool",   "iscache", "vpos",  "vnormal", "fnormal",
                                                          "fhsl",   "ftex",    "ftrans", "ftype",   "frgb",
                                                          "bbprops"};
        std::string differs;
        const thread_kit::Record now = thread_kit::Record::of(m);
        for (size_t i = 0; i < now.values.size(); ++i) {
            if (now.values[i] == kept.values[i]) continue;
            if (lent && std::find(lendable.begin(), lendable.end(), now.values[i].first) != lendable.end()) continue;
            differs += (differs.empty() ? "" : ", ") + now.values[i].first;
        }
        std::string pixels;
        // A model left with neither HSL nor lit colours cannot be lit: its draw would end the process.
        if (!m.iscache && !t.iscache && !(m.fhsl.isnull() && m.frgb.isnull())) {
            std::string failure;
            const std::vector<int32_t> a = drawn(m, failure), b = drawn(t, failure);
            int differ = 0, background = 0;
            for (int i = 0; i < W * H; ++i) {
                differ += a[i] != b[i];
                background += b[i] == Background;
            }
            if (differ) pixels = std::to_string(differ) + " pixels";
            if (t.fcount && background == W * H) pixels += "; the twin drew nothing";
            pixels += failure;
        }
        if (!differs.empty() || !pixels.empty())
            failures.push_back(what + ": " + subject.roles[role] + " differs from its twin's: " +
                               (differs.empty() ? "arrays alike" : differs) + (pixels.empty() ? "" : "; " + pixels));
    }
};

// The calls of the table.
void tint(ModelRaise& f, Scene& s) { Java_h_PA(f.env, s.models[0], 10, 3, 50, 64); }
void unshare(ModelRaise& f, Scene& s) { Java_h_KA(f.env, s.models[0], (jint)(Mask & ~FM_SHARELIGHT)); }
void retexture(ModelRaise& f, Scene& s) { Java_h_W(f.env, s.models[0], 3, 5); }
std::function<void(ModelRaise&, Scene&)> copy(u32 mask, bool prelight) {
    return [mask, prelight](ModelRaise& f, Scene& s) {
        Java_h_BA(f.env, s.models[0], s.models[1], s.models[2], (jint)mask, true, prelight);
    };
}
void fit(ModelRaise& f, Scene& s) { Java_h_pa(f.env, s.models[0], 3, 0x10101010, s.ground, nullptr, 250, 0, 250); }
void shadow_of(ModelRaise& f, Scene& s) {
    if (jobject shadow = Java_h_ga(f.env, s.models[0], nullptr)) Java_aa_ma(f.env, shadow, false);
}
void draw(ModelRaise& f, Scene& s) {
    Java_a_wa(f.env, f.target.tr, nativeid(f.target.tr), nativeid(s.models[0]), here, nullptr, 0);
}
void share(ModelRaise& f, Scene& s) {
    Java_a_P(f.env, f.target.tr, nativeid(f.target.tr), nativeid(s.models[0]), nativeid(s.models[1]), 0, 0, 0, false);
}

std::function<void(ModelRaise&, Scene&)> standing(Before before) {
    return [before](ModelRaise& f, Scene& s) { f.one(s, before); };
}
std::function<void(ModelRaise&, Scene&)> turn(void (*call)(JNIEnv*, jobject, jint), jint angle) {
    return [call, angle](ModelRaise& f, Scene& s) { call(f.env, s.models[0], angle); };
}

const std::vector<const char*> Model = {"the model"};
const std::vector<const char*> Copy = {"the source", "dst", "the cache"};

// The copies: the source in the call's pool under sourceMask; dst, then the cache, each an
// empty model or a lit model of the second pool. Every copy allocates and makes no shadow.
struct CopyCase {
    const char* name;
    bool noToolkit;
    int tooFew;
    Before before;
    u32 sourceMask, mask;
    bool prelight;
    bool modelCache;
};
const CopyCase copies[] = {
    {"h.BA relighting, of a source without normals, through a model", false, 0, Before::Unlit, Mask, Mask, false,
     true},
    {"h.BA relighting, of a source without normals, through an empty model", false, 0, Before::Unlit, Mask, Mask,
     false, false},
    {"h.BA of an unlit source lit first, through a model", true, 3, Before::Unlit, Mask, LitCopy, true, true},
    {"h.BA of an unlit source lit first, through an empty model", true, 3, Before::Unlit, Mask, LitCopy, true, false},
    {"h.BA of a lit source, through a model", false, 0, Before::Lit, Mask, Mask, true, true},
    {"h.BA of a lit source, through an empty model", false, 0, Before::Lit, Mask, Mask, true, false},
    // Lit first under a mask that keeps no HSL colours, the source gives them up.
    {"h.BA of an unlit source that keeps no HSL colours, lit first", true, 3, Before::Unlit, Axes, Axes, true, false},
};

// A copy's built dst unlike its source in every count: the sheet (9 vertices, 8 faces, none
// textured, no billboard), turned to face the view, with one emitter and one effector.
model_test::Input unlike_source() {
    return thread_kit::with_particles(thread_kit::facing_view(thread_kit::sheet(Mask, 0)), 1, 1);
}

std::vector<Subject> all_subjects() {
    std::vector<Subject> all = {
        {"h.PA of an unlit model", Model, -1, true, 3, true, false, standing(Before::Unlit), tint},
        {"h.PA of a lit model", Model, -1, true, 3, false, false, standing(Before::Lit), tint},
        {"h.KA of an unlit model", Model, -1, true, 3, true, false, standing(Before::Unlit), unshare},
        {"h.KA of a lit model", Model, -1, true, 3, false, false, standing(Before::Lit), unshare},
        // It reads the old texture's description first, then the new one's (5).
        {"h.W", Model, -1, true, 3, false, false, standing(Before::Lit), retexture},
        {"h.EA of an unlit model", Model, -1, false, 0, true, false, standing(Before::Unlit), turn(Java_h_EA, 1000)},
        // A lit model's normals may be made again in the room of its old ones: no call for space.
        {"h.EA of a lit model", Model, -1, false, 0, false, false, standing(Before::Lit), turn(Java_h_EA, 1000)},
        {"h.t of an unlit model", Model, -1, false, 0, true, false, standing(Before::Unlit), turn(Java_h_t, 1000)},
        {"h.t of a lit model", Model, -1, false, 0, false, false, standing(Before::Lit), turn(Java_h_t, 1000)},
        {"h.f of an unlit model", Model, -1, false, 0, true, false, standing(Before::Unlit), turn(Java_h_f, 1000)},
        {"h.f of a lit model", Model, -1, false, 0, false, false, standing(Before::Lit), turn(Java_h_f, 1000)},
        {"h.f a quarter turn", Model, -1, false, 0, true, false, standing(Before::Unlit), turn(Java_h_f, 4096)},
        {"h.K without normals", Model, -1, false, 0, true, false, standing(Before::Unlit), turn(Java_h_K, 1000)},
        {"h.S without normals", Model, -1, false, 0, true, false, standing(Before::Unlit), turn(Java_h_S, 1000)},
        {"h.VA without normals", Model, -1, false, 0, true, false, standing(Before::Unlit), turn(Java_h_VA, 1000)},
        {"h.pa type 3", Model, -1, false, 0, true, false,
         [](ModelRaise& f, Scene& s) {
             f.one(s, Before::Lit);
             s.ground = thread_kit::sloping_ground(f.env, f.pool_of(s.spare));
         },
         fit},
        {"h.ga", Model, -1, false, 0, true, true, standing(Before::Lit), shadow_of},
        {"h.ga of a model whose bounds are not worked out", Model, -1, false, 0, true, true,
         standing(Before::Unbounded), shadow_of},
        // A draw without a toolkit is refused among its checks.
        {"a.wa of an unlit model", Model, -1, false, 3, true, false, standing(Before::Unlit), draw},
        {"a.wa of a model whose bounds are not worked out", Model, -1, false, 3, true, false,
         standing(Before::Unbounded), draw},
        {"a.P", {"the model", "the other model"}, -1, false, 0, true, false,
         [](ModelRaise& f, Scene& s) {
             s.models = {f.built(s.pool, Before::LitResized), f.built(s.pool, Before::LitResized)};
         },
         share},
    };
    // Each copy into an empty dst and into a built one, which a refused copy leaves as it was:
    // the source with particles, and the built dst unlike it in every count (vertices, faces,
    // textured faces, billboards, emitters, effectors), so that one set before the refusal shows.
    for (const CopyCase& c : copies)
        for (bool builtDst : {false, true}) {
            const auto make = [c, builtDst](ModelRaise& f, Scene& s) {
                s.models = {f.built(s.pool, c.before, thread_kit::with_particles(thread_kit::pointlit_textured(c.sourceMask), 2, 3)),
                            builtDst ? f.built(s.spare, Before::Lit, unlike_source()) : f.empty(),
                            c.modelCache ? f.built(s.spare, Before::Lit) : f.empty()};
            };
            all.push_back({std::string(c.name) + (builtDst ? ", into a built model" : ""), Copy, 2, c.noToolkit,
                           c.tooFew, true, false, make, copy(c.mask, c.prelight)});
        }
    return all;
}

TEST_P(ModelRaise, LeavesEveryModelItTouchedAsItWas) {
    const Subject& subject = GetParam();
    std::vector<std::string> failures;
    int rows = 0;
    for (Way::Kind kind : {Way::NoToolkit, Way::TooFewDescriptions})
        if (kind == Way::NoToolkit ? subject.noToolkit : subject.tooFew != 0) {
            row(subject, Way{kind, 0, 0}, failures);
            ++rows;
        }
    // A new shadow's peer, asked of Java after all else.
    rows += row(subject, Way{Way::ShadowPeer, 0, 0}, failures);
    // The sweeps end where the call goes through. A pool grows by a tenth at a call for
    // space, which may hold every later allocation of the call: the bytes left free before
    // it choose the allocation that asks first.
    const int Limit = 400;
    int swept = 0, starved = 0;
    for (int r = 0; r < Limit * Step; r += Step) {
        int k = 1;
        for (; k < Limit && row(subject, Way{Way::CallForSpace, k, r}, failures); ++k) ++swept;
        if (k == 1) break;
    }
    for (int r = 0; PoolsCanFailToGrow && r < Limit * Step && row(subject, Way{Way::CannotGrow, 0, r}, failures);
         r += Step)
        ++starved;
    // Normals worked out again in arrays that no other model shares need no room.
    if (subject.allocates) {
        EXPECT_GT(swept, 0) << "no call for space raised";
        if (PoolsCanFailToGrow) {
            EXPECT_GT(starved, 0) << "no pool that cannot grow failed it";
        }
    } else {
        EXPECT_EQ(swept + starved, 0) << "a call for space";
    }
    rows += swept + starved;
    RecordProperty("rows", rows);
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Exports, ModelRaise, testing::ValuesIn(all_subjects()),
                         [](const testing::TestParamInfo<Subject>& i) {
                             return thread_kit::identifier(i.param.name.c_str());
                         });

}  // namespace
