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
#include "peers/ba.h"
#include "peers/fa.h"
#include "peers/h.h"
#include "peers/i.h"
#include "peers/ja.h"
#include "peers/oa.h"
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
    jobject target = make_object("fa"), depth = make_object("oa"), tr = make_object("a");
    Java_fa_UA(env, target, 0, W, H);
    Java_oa_g(env, depth, W, H);
    Java_ja_d(env, tk, nativeid(target), nativeid(depth));
    Java_a_ha(env, tr, 0, 0, 0, 0);
    ASSERT_EQ(taken(), "");
    const jfloatArray here = floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    std::vector<int32_t> drawn[2];
    for (int k = 0; k < 2; ++k) {
        Java_ja_ba(env, tk, 3, Background);
        Java_a_wa(env, tr, nativeid(tr), nativeid(k ? twin : m), here, nullptr, 0);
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

    Java_a_R(env, tr, nativeid(tr), false);
    Java_ja_d(env, tk, 0, 0);
    Java_fa_M(env, target, nativeid(target), false);
    Java_oa_za(env, depth, nativeid(depth), false);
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

// On the toolkit's thread the call for space runs Java, which may raise: the relight and the
// tilt of a point-lit model then raise with the model as it was, its positions included (the
// tilt makes its new normals before it turns).
TEST_F(RelightFailure, JavaRaisingInTheToolkitsCallForSpaceLeavesTheModelAsItWas) {
    jobject tk = new_toolkit(64);
    jobject full = make_object("ba"), roomy = make_object("ba");
    Java_ba_sa(env, full, 0, 1);
    Java_ba_sa(env, roomy, 0, 1 << 16);
    jobject g = thread_kit::sloping_ground(env, *objconvert::get_memorypool(env, roomy));
    jobject relit = make_object("h"), tilted = make_object("h");
    objconvert::set_model(env, relit, model::build(*objconvert::get_memorypool(env, full), textured().arrays()));
    objconvert::set_model(env, tilted, model::build(*objconvert::get_memorypool(env, full),
                                                    thread_kit::sheet(Axes | FM_SHARELIGHT, MF_POINTLIT).arrays()));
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
    Java_i_ma(env, g, false);
    Java_ba_ma(env, full, false);
    Java_ba_ma(env, roomy, false);
    Java_ja_ma(env, tk, false);
    EXPECT_EQ(taken(), "");
}

}  // namespace
