// h.KA dropping FM_SHARELIGHT relights the model (its hidden faces becoming smooth), and the
// lighting reads the texture descriptions of its textured faces from the current toolkit.
// Where they cannot be had, the call is refused: "no toolkit" when none is current (as
// between the toolkit's thread's destroy of one toolkit and its making of the next), and
// ArrayIndexOutOfBoundsException when the current one has fewer descriptions than the
// model's texture ids. On either thread the model is then as it was: its mask, its face
// types, no lit colours or normals; drawn later, it shows what an untouched twin shows.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>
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

namespace {

using thread_kit::floats;
using fakejni::make_object;
using fakejni::nativeid;
using thread_kit::taken;
constexpr u32 Axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;
constexpr int W = 64, H = 64;
constexpr int32_t Background = (int32_t)0xFF102030;

// A quad of texture 3 over (4, 4)-(40, 40), an untextured triangle below it, and a hidden
// untextured triangle beside it that a billboard keeps in the model: face types [0, 0, 0, 2].
model_test::Input textured() {
    model_test::Input in;
    in.vertex(4, 4, 0).vertex(40, 4, 0).vertex(40, 40, 0).vertex(4, 40, 0);
    in.vertex(44, 10, 0).vertex(60, 10, 0).vertex(60, 60, 0);
    in.vertex(4, 44, 0).vertex(40, 44, 0).vertex(40, 60, 0);
    in.face(0, 3, 2, 0x2A5F).face(0, 2, 1, 0x1D40).face(7, 9, 8, 0x1234).face(4, 6, 5, 0x3C30);
    in.ftex = {3, 3, -1, -1};
    in.ftype = {0, 0, 0, 2};
    in.board(3, 4, 4, -1, 0, 0, 0);
    in.billboards.push(-1);
    in.functionmask = Axes | FM_SHARELIGHT;
    return in;
}

struct Case {
    const char* name;
    int textures;         // of the toolkit current at the call; 0: none is
    bool onSecondThread;
    const char* raised;   // the class of what the call raises
    const char* message;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case cases[] = {
    {"no toolkit, on the toolkit's thread", 0, false, "java/lang/IllegalStateException", "no toolkit"},
    {"no toolkit, on a second thread", 0, true, "java/lang/IllegalStateException", "no toolkit"},
    {"too few texture descriptions, on the toolkit's thread", 3, false, "java/lang/ArrayIndexOutOfBoundsException",
     ""},
    {"too few texture descriptions, on a second thread", 3, true, "java/lang/ArrayIndexOutOfBoundsException", ""},
};

class RelightFailure : public testing::TestWithParam<Case> {
protected:
    fakejni::Env fake;
    JNIEnv* env = &fake.env;
    const jobject source = make_object("java/lang/Object");

    void SetUp() override {
        fakejni::rec().onCall = [] {};
        fakejni::rec().onGetEnv = [] {};
    }
    // A toolkit of the given number of texture descriptions, with the identity camera, a
    // projection that puts world (x, y) at screen (x, y), a white sun, some ambient light and
    // no distance fog.
    jobject new_toolkit(int textures) {
        jobject tk = make_object("ja");
        Java_ja_q(env, tk, source, textures, 0);
        Java_ja_GA(env, tk, 0.0f, 1.0f);
        Java_ja_c(env, tk, 0, 0, 0);
        Java_ja_m(env, tk, 0xFFFFFF, 0.7f, 1.2f, 1.0f, -2.0f, -3.0f);
        Java_ja_IA(env, tk, 0.5f);
        thread_kit::straight_view(env, tk);
        EXPECT_EQ(taken(), "") << "a toolkit";
        return tk;
    }
    model& model_of(jobject peer) { return *objconvert::get_model(env, peer); }
};

TEST_P(RelightFailure, LeavesTheModelAsItWas) {
    const Case c = GetParam();
    jobject tk = new_toolkit(64);
    jobject pool = make_object("ba");
    Java_ba_sa(env, pool, 0, 1 << 16);
    memorymanager& p = *objconvert::get_memorypool(env, pool);
    jobject m = make_object("h"), twin = make_object("h");
    objconvert::set_model(env, m, model::build(p, textured().arrays()));
    objconvert::set_model(env, twin, model::build(p, textured().arrays()));
    Java_h_RA(env, m);  // its bounds, which the call leaves
    ASSERT_EQ(taken(), "");
    ASSERT_EQ(model_test::elements(model_of(m).ftype), (std::vector<unsigned char>{0, 0, 0, 2}));
    const thread_kit::Record before = thread_kit::Record::of(model_of(m));

    // The toolkit the model was made with goes; another may come.
    Java_ja_ma(env, tk, false);
    tk = c.textures ? new_toolkit(c.textures) : nullptr;
    fakejni::Pending raised;
    auto call = [&] {
        Java_h_KA(env, m, (jint)Axes);
        raised = fakejni::take_exception();
    };
    if (c.onSecondThread) std::thread(call).join();
    else call();
    EXPECT_EQ(raised.cls, c.raised);
    EXPECT_EQ(raised.message, c.message);
    if (raised.cls == "java/lang/ArrayIndexOutOfBoundsException") {
        EXPECT_EQ(raised.index, 3);
    }
    const std::string changed = before.differences(thread_kit::Record::of(model_of(m)));
    EXPECT_EQ(changed, "") << "what the refused call changed";
    EXPECT_EQ(Java_h_m(env, m), (jint)(Axes | FM_SHARELIGHT));
    EXPECT_EQ(model_test::elements(model_of(m).ftype), (std::vector<unsigned char>{0, 0, 0, 2}));
    EXPECT_TRUE(model_of(m).frgb.isnull()) << "lit colours";
    EXPECT_TRUE(model_of(m).vnormal.isnull()) << "vertex normals";
    EXPECT_TRUE(model_of(m).fnormal.isnull()) << "face normals";

    // Drawn with a toolkit that describes its textures, the model shows what its twin shows.
    if (tk) Java_ja_ma(env, tk, false);
    tk = new_toolkit(64);
    thread_kit::DrawTarget target(env, tk, W, H);
    ASSERT_EQ(taken(), "");
    const jfloatArray here = floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    std::vector<int32_t> drawn[2];
    for (int k = 0; k < 2; ++k) {
        Java_ja_ba(env, tk, 3, Background);
        Java_a_wa(env, target.tr, nativeid(target.tr), nativeid(k ? twin : m), here, nullptr, 0);
        drawn[k] = fakejni::ints_of(Java_ja_E(env, tk, 0, 0, W, H));
        ASSERT_EQ(taken(), "") << "the draw";
    }
    int differ = 0, background = 0;
    for (int i = 0; i < W * H; ++i) {
        differ += drawn[0][i] != drawn[1][i];
        background += drawn[1][i] == Background;
    }
    EXPECT_EQ(differ, 0) << "pixels of the model unlike its twin's";
    EXPECT_LT(background, W * H) << "the twin drew nothing";

    target.end();
    Java_h_ma(env, m, false);
    Java_h_ma(env, twin, false);
    Java_ba_ma(env, pool, false);
    Java_ja_ma(env, tk, false);
    EXPECT_EQ(taken(), "");
}

INSTANTIATE_TEST_SUITE_P(Texts, RelightFailure, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& i) { return thread_kit::identifier(i.param.name); });

// A model lit before, its ambient changed since: a relight refused for a description that a
// later face reads rewrites none of its colours, the first faces' included.
TEST_F(RelightFailure, AModelLitBeforeKeepsItsColoursWhenALaterDescriptionIsMissing) {
    jobject tk = new_toolkit(64);
    jobject pool = make_object("ba");
    Java_ba_sa(env, pool, 0, 1 << 16);
    model_test::Input in = textured();
    in.ftex = {1, 3, -1, -1};
    jobject m = make_object("h");
    objconvert::set_model(env, m, model::build(*objconvert::get_memorypool(env, pool), in.arrays()));
    ASSERT_EQ(taken(), "");
    model_of(m).light(false);
    Java_h_p(env, m, 100);
    const thread_kit::Record before = thread_kit::Record::of(model_of(m));
    Java_ja_ma(env, tk, false);
    tk = new_toolkit(3);
    for (bool second : {false, true}) {
        fakejni::Pending raised;
        auto call = [&] {
            Java_h_KA(env, m, (jint)Axes);
            raised = fakejni::take_exception();
        };
        if (second) std::thread(call).join();
        else call();
        EXPECT_EQ(raised.cls, "java/lang/ArrayIndexOutOfBoundsException") << second;
        EXPECT_EQ(before.differences(thread_kit::Record::of(model_of(m))), "") << second;
    }
    Java_h_ma(env, m, false);
    Java_ba_ma(env, pool, false);
    Java_ja_ma(env, tk, false);
    EXPECT_EQ(taken(), "");
}

// A tint whose relight cannot have its texture descriptions raises with the model as it
// was: its HSL colours and billboards untinted, whether it was lit before or not.
TEST_F(RelightFailure, ATintWhoseRelightIsRefusedLeavesTheModelAsItWas) {
    jobject tk = new_toolkit(64);
    jobject pool = make_object("ba");
    Java_ba_sa(env, pool, 0, 1 << 16);
    model_test::Input in = textured();
    in.functionmask |= FM_TINT;
    for (const Case& c : {cases[0], cases[2]})
        for (bool lit : {false, true}) {
            if (tk) Java_ja_ma(env, tk, false);
            tk = new_toolkit(64);
            jobject m = make_object("h");
            objconvert::set_model(env, m, model::build(*objconvert::get_memorypool(env, pool), in.arrays()));
            if (lit) model_of(m).light(false);
            ASSERT_EQ(taken(), "");
            const thread_kit::Record before = thread_kit::Record::of(model_of(m));
            Java_ja_ma(env, tk, false);
            tk = c.textures ? new_toolkit(c.textures) : nullptr;
            Java_h_PA(env, m, 20, 3, 100, 128);
            const fakejni::Pending raised = fakejni::take_exception();
            EXPECT_EQ(raised.cls, c.raised) << c.name << ", lit " << lit;
            EXPECT_EQ(before.differences(thread_kit::Record::of(model_of(m))), "") << c.name << ", lit " << lit;
            Java_h_ma(env, m, false);
        }
    Java_ba_ma(env, pool, false);
    if (tk) Java_ja_ma(env, tk, false);
    EXPECT_EQ(taken(), "");
}

// On the toolkit's thread the call for space runs Java, which may raise: the relight and the
// tilt of a point-lit model then raise with the model as it was, its positions included (the
// tilt makes its new normals before it turns).
TEST_F(RelightFailure, JavaRaisingInTheToolkitsCallForSpaceLeavesTheModelAsItWas) {
    jobject tk = new_toolkit(64);
    jobject full = make_object("ba"), roomy = make_object("ba");
    Java_ba_sa(env, full, 0, 1);
    Java_ba_sa(env, roomy, 0, 1 << 16);
    jobject g = thread_kit::sloping_ground(env, *objconvert::get_memorypool(env, roomy));
    jobject relit = make_object("h"), tilted = make_object("h"), tinted = make_object("h"), turned = make_object("h");
    model_test::Input tintable = textured();
    tintable.functionmask |= FM_TINT;
    objconvert::set_model(env, relit, model::build(*objconvert::get_memorypool(env, full), textured().arrays()));
    objconvert::set_model(env, tilted, model::build(*objconvert::get_memorypool(env, full),
                                                    thread_kit::sheet(Axes | FM_SHARELIGHT, MF_POINTLIT).arrays()));
    objconvert::set_model(env, tinted, model::build(*objconvert::get_memorypool(env, full), tintable.arrays()));
    // Point-lit, without normals yet: a plain turn makes them, as does one with normals,
    // which turns as the plain one for a model without.
    objconvert::set_model(env, turned,
                          model::build(*objconvert::get_memorypool(env, full),
                                       thread_kit::sheet(Axes | FM_MODIFY_NORMALS, MF_POINTLIT).arrays()));
    ASSERT_EQ(taken(), "");
    int calls = 0;
    fakejni::rec().onCall = [&] {
        ++calls;
        fakejni::pending() = {true, "java/lang/RuntimeException", "h", 0};
    };
    const struct {
        const char* name;
        jobject m;
        std::function<void()> call;
    } steps[] = {
        {"h.KA", relit, [&] { Java_h_KA(env, relit, (jint)Axes); }},
        {"h.pa", tilted, [&] { Java_h_pa(env, tilted, 3, 0x10101010, g, nullptr, 250, 0, 250); }},
        {"h.PA", tinted, [&] { Java_h_PA(env, tinted, 20, 3, 100, 128); }},
        {"h.EA", turned, [&] { Java_h_EA(env, turned, 1000); }},
        {"h.t", turned, [&] { Java_h_t(env, turned, 1000); }},
        {"h.f", turned, [&] { Java_h_f(env, turned, 1000); }},
        {"h.f, a quarter turn", turned, [&] { Java_h_f(env, turned, 4096); }},
        {"h.f, a half turn", turned, [&] { Java_h_f(env, turned, 8192); }},
        {"h.f, three quarters", turned, [&] { Java_h_f(env, turned, 12288); }},
        {"h.K", turned, [&] { Java_h_K(env, turned, 1000); }},
        {"h.S", turned, [&] { Java_h_S(env, turned, 1000); }},
        {"h.VA", turned, [&] { Java_h_VA(env, turned, 1000); }},
    };
    for (const auto& step : steps) {
        Java_h_n(env, step.m);  // the bounds worked out beforehand, as the fit does
        const thread_kit::Record before = thread_kit::Record::of(model_of(step.m));
        const int seen = calls;
        step.call();
        EXPECT_EQ(fakejni::take_exception().cls, "java/lang/RuntimeException") << step.name;
        EXPECT_GT(calls, seen) << step.name << ": no call for space";
        EXPECT_EQ(before.differences(thread_kit::Record::of(model_of(step.m))), "") << step.name;
    }
    fakejni::rec().onCall = [] {};
    Java_h_ma(env, relit, false);
    Java_h_ma(env, tilted, false);
    Java_h_ma(env, tinted, false);
    Java_h_ma(env, turned, false);
    Java_i_ma(env, g, false);
    Java_ba_ma(env, full, false);
    Java_ba_ma(env, roomy, false);
    Java_ja_ma(env, tk, false);
    EXPECT_EQ(taken(), "");
}

// Calls for space raising in turn: the k-th of a call, for every k up to the call that goes
// through. Each try has a pool of its own, so that every allocation of the call past the
// pool's first block calls for space, once.
class RaisingCallForSpace : public RelightFailure {
protected:
    jobject tk = nullptr, pool = nullptr;
    int calls = 0, raiseAt = 0;

    void SetUp() override {
        RelightFailure::SetUp();
        tk = new_toolkit(64);
        fakejni::rec().onCall = [this] {
            if (++calls == raiseAt) fakejni::pending() = {true, "java/lang/RuntimeException", "h", 0};
        };
    }
    void TearDown() override {
        fakejni::rec().onCall = [] {};
        Java_ja_ma(env, tk, false);
        EXPECT_EQ(taken(), "");
    }
    jobject new_model(const model_test::Input& in) {
        jobject m = make_object("h");
        objconvert::set_model(env, m, model::build(*objconvert::get_memorypool(env, pool), in.arrays()));
        return m;
    }
    // For k = 1, 2, ... while the k-th call for space makes call raise: a new pool, with
    // which make makes the models, then call, then check (what the failure left). Ends with
    // the try that goes through, kept; returns its k.
    int each_raising_call(const std::function<void()>& make, const std::function<void()>& call,
                          const std::function<void(int)>& check, const std::function<void()>& destroy) {
        int k = 1;
        for (;; ++k) {
            pool = make_object("ba");
            Java_ba_sa(env, pool, 0, 1);
            make();
            EXPECT_EQ(taken(), "") << "the models, try " << k;
            calls = 0;
            raiseAt = k;
            call();
            raiseAt = 0;
            const fakejni::Pending raised = fakejni::take_exception();
            if (!raised.any || k == 64) break;
            EXPECT_EQ(raised.cls, "java/lang/RuntimeException") << raised.message;
            check(k);
            destroy();
            Java_ba_ma(env, pool, false);
        }
        EXPECT_LT(k, 64) << "the call never went through";
        EXPECT_GT(k, 1) << "no call for space";
        return k;
    }
    void end_try(const std::function<void()>& destroy) {
        destroy();
        Java_ba_ma(env, pool, false);
    }
    void copy_failing_at_each_call(u32 mask);
};

// Light sharing makes the bounds and normals of both models, then the sums of both: whichever
// call for space raises, both models are as they were. Shared again, the sums there, the
// normals are worked out in their own arrays, without a call for space.
TEST_F(RaisingCallForSpace, SharingLightLeavesBothModelsAsTheyWere) {
    jobject a = nullptr, b = nullptr, tr = make_object("a");
    Java_a_ha(env, tr, 0, 0, 0, 0);
    thread_kit::Record wasA, wasB;
    // a's column x = 16 lies on b's column x = 0.
    auto share = [&] { Java_a_P(env, tr, nativeid(tr), nativeid(a), nativeid(b), 16, 0, 0, false); };
    auto destroy = [&] {
        Java_h_ma(env, a, false);
        Java_h_ma(env, b, false);
    };
    const int k = each_raising_call(
        [&] {
            a = new_model(thread_kit::sheet(FM_SHARELIGHT, 0));
            b = new_model(thread_kit::sheet(FM_SHARELIGHT, 0));
            wasA = thread_kit::Record::of(model_of(a));
            wasB = thread_kit::Record::of(model_of(b));
        },
        share,
        [&](int k) {
            EXPECT_EQ(wasA.differences(thread_kit::Record::of(model_of(a))), "") << "the first model, call " << k;
            EXPECT_EQ(wasB.differences(thread_kit::Record::of(model_of(b))), "") << "the second model, call " << k;
        },
        destroy);
    // Both models' normals, then both sums.
    EXPECT_EQ(k, 7);
    ASSERT_FALSE(model_of(a).vsharednormal.isnull());
    ASSERT_FALSE(model_of(b).vsharednormal.isnull());
    calls = 0;
    share();
    EXPECT_EQ(taken(), "") << "shared again";
    EXPECT_EQ(calls, 0) << "calls for space sharing again";
    end_try(destroy);
    Java_a_R(env, tr, nativeid(tr), false);
}

// A copy that lights its source first, owning its positions, HSL and lit colours and
// billboards, through a model that was no cache before: whichever call for space raises, the
// source and dst are as they were, and the model given as cache is too unless it has lent an
// array, which makes it a cache. Lit under a mask that keeps no HSL colours, the source gives
// them up: a failure gives them back.
TEST_F(RaisingCallForSpace, ACopyLeavesItsSourceAndAnUnlentCacheAsTheyWere) {
    for (const u32 mask : {Axes | FM_ANIMATE_COLOURS, Axes}) copy_failing_at_each_call(mask);
}

void RaisingCallForSpace::copy_failing_at_each_call(u32 mask) {
    SCOPED_TRACE(mask);
    model_test::Input in = thread_kit::large_sheet(mask);
    in.board(3, 4, 4, -1, 0, 0, 0);
    in.billboards.push(-1);
    jobject source = nullptr, cache = nullptr, dst = nullptr;
    thread_kit::Record wasSource, wasDst, wasCache;
    bool lent = false;
    auto destroy = [&] {
        Java_h_ma(env, dst, false);
        Java_h_ma(env, cache, false);
        Java_h_ma(env, source, false);
    };
    each_raising_call(
        [&] {
            source = new_model(in);
            cache = new_model(thread_kit::sheet(mask, 0));
            dst = make_object("h");
            Java_h_ba(env, dst, 0);
            wasSource = thread_kit::Record::of(model_of(source));
            wasDst = thread_kit::Record::of(model_of(dst));
            wasCache = thread_kit::Record::of(model_of(cache));
        },
        [&] { Java_h_BA(env, source, dst, cache, (jint)mask, false, true); },
        [&](int k) {
            EXPECT_EQ(wasSource.differences(thread_kit::Record::of(model_of(source))), "") << "the source, call " << k;
            EXPECT_EQ(wasDst.differences(thread_kit::Record::of(model_of(dst))), "") << "dst, call " << k;
            const model& c = model_of(cache);
            if (!c.iscache) {
                EXPECT_EQ(wasCache.differences(thread_kit::Record::of(c)), "") << "the cache, call " << k;
                EXPECT_EQ(Java_h_m(env, cache), (jint)mask) << "the cache refused as a model, call " << k;
                EXPECT_EQ(taken(), "") << "call " << k;
            } else {
                lent = true;
                EXPECT_FALSE(c.vpos.isnull() && c.fhsl.isnull() && c.frgb.isnull() && c.bbprops.isnull())
                    << "a cache that has lent nothing, call " << k;
            }
        },
        destroy);
    EXPECT_EQ(lent, mask != Axes) << "a failure after the cache lent an array";
    EXPECT_TRUE(model_of(cache).iscache);
    EXPECT_FALSE(model_of(dst).frgb.isnull()) << "the copy's lit colours";
    end_try(destroy);
}

// A point-lit model's own normals are worked out again in their arrays: a plain turn needs no
// room and no call for space, and gives the positions and normals that a twin's new arrays get.
TEST_F(RaisingCallForSpace, APlainTurnOfAPointLitModelWorksOutItsOwnNormalsInPlace) {
    pool = make_object("ba");
    Java_ba_sa(env, pool, 0, 1);
    jobject m = new_model(thread_kit::sheet(Axes, MF_POINTLIT)), twin = new_model(thread_kit::sheet(Axes, MF_POINTLIT));
    ASSERT_EQ(taken(), "");
    model_of(m).calculatenormals();
    raiseAt = 1;
    for (int angle : {1000, 4096}) {
        calls = 0;
        Java_h_EA(env, m, angle);
        EXPECT_EQ(taken(), "") << angle;
        Java_h_f(env, m, angle);
        EXPECT_EQ(taken(), "") << angle;
        EXPECT_EQ(calls, 0) << angle;
    }
    raiseAt = 0;
    for (int angle : {1000, 4096}) {
        Java_h_EA(env, twin, angle);
        Java_h_f(env, twin, angle);
    }
    ASSERT_EQ(taken(), "");
    const model &here = model_of(m), &there = model_of(twin);
    for (s32 i = 0; i < here.vcount; ++i) {
        const Vector4_s &p = here.vpos[i], &q = there.vpos[i];
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << "position " << i;
    }
    ASSERT_EQ(here.vnormal.count(), there.vnormal.count());
    for (s32 i = 0; i < here.vnormal.count(); ++i) {
        const Vector4_s &n = here.vnormal[i], &o = there.vnormal[i];
        EXPECT_TRUE(n.x == o.x && n.y == o.y && n.z == o.z && n.w == o.w) << "normal " << i;
    }
    Java_h_ma(env, m, false);
    Java_h_ma(env, twin, false);
    Java_ba_ma(env, pool, false);
}

// A shadow and a draw work out the bounds that they need, then ask for space (the shadow's
// mask; the draw's lighting of a model without lit colours): whichever call raises, the
// model is as it was, its bounds not worked out.
TEST_F(RaisingCallForSpace, AShadowOrADrawThatRaisesLeavesTheBoundsAsTheyWere) {
    fakejni::rec().onObject = [] { return make_object("aa"); };  // the peers of new shadows
    thread_kit::DrawTarget target(env, tk, W, H);
    const jfloatArray here = floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    jobject m = nullptr, shadow = nullptr;
    bool shadowed = false;
    thread_kit::Record was;
    const struct {
        const char* name;
        std::function<void()> call;
    } steps[] = {
        {"h.ga", [&] { shadow = Java_h_ga(env, m, nullptr); }},
        {"a.wa", [&] { Java_a_wa(env, target.tr, nativeid(target.tr), nativeid(m), here, nullptr, 0); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        each_raising_call(
            [&] {
                m = new_model(thread_kit::sheet(FM_GETSHADOW, 0));
                was = thread_kit::Record::of(model_of(m));
            },
            step.call,
            [&](int k) { EXPECT_EQ(was.differences(thread_kit::Record::of(model_of(m))), "") << "call " << k; },
            [&] { Java_h_ma(env, m, false); });
        EXPECT_TRUE(model_of(m).boundsvalid);
        end_try([&] {
            if (shadow) Java_aa_ma(env, shadow, false);
            shadowed |= shadow != nullptr;
            shadow = nullptr;
            Java_h_ma(env, m, false);
        });
    }
    EXPECT_TRUE(shadowed) << "h.ga made no shadow";
    target.end();
}

}  // namespace
