// What ends a model's draw at a texture request ("SA"), and what does not. A grid of 128
// faces, each of its own texture, is drawn into a 64 x 64 sprite and depth buffer; in the
// first request Java does one thing. The draw ends there, part-drawn (one request made, and
// no pixel of it in a target bound inside the request), when Java bound a target or freed a
// bound buffer, even where the new target's buffers have the old one's addresses, and when
// Java wrote into a model's arrays. It goes on whole (every request made, every pixel that of
// the same draw without the request's action) when Java changed no array: a field of another
// model, an edit refused by its checks, a shadow cast.
#include <gtest/gtest.h>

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
#include "peers/fa.h"
#include "peers/h.h"
#include "peers/ja.h"
#include "peers/oa.h"
#include "sprite/Sprite.h"
#include "toolkit/DepthBuffer.h"
#include "thread_kit.h"
#include "toolkit/toolkit.h"

namespace {

using fakejni::make_object;
using fakejni::nativeid;
using thread_kit::floats;
using thread_kit::taken;

constexpr int W = 64, H = 64, Faces = 128;
constexpr int32_t Background = (int32_t)0xFF102030;
constexpr u32 Axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;
const char* const TextureRequest = "CallBooleanMethod";

class DrawStop;

struct Case {
    const char* name;
    bool ends;  // else drawn whole
    std::function<void(DrawStop&)> act;
    // The exception that Java's action must leave, "" for none.
    const char* refused = "";
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DrawStop : public testing::TestWithParam<Case>, public thread_kit::Peers {
public:
    using thread_kit::Peers::env;
    using thread_kit::Peers::tk;
    jobject pool = nullptr, drawn = nullptr, other = nullptr;
    thread_kit::DrawTarget target;
    jobject bound = nullptr;  // the colour target bound inside the request, if another

    void SetUp() override {
        fakejni::rec().onCall = [] {};
        fakejni::rec().onGetEnv = [] {};
        fakejni::rec().onObject = [] { return make_object("aa"); };
        tk = make_object("ja");
        Java_ja_q(env, tk, make_object("java/lang/Object"), Faces, 0);
        // Every texture described and none given: each face asks for its own.
        for (int id = 0; id < Faces; ++id)
            Java_ja_V(env, tk, id, 0, 0, 0, 0, 0, false, 16, 8, 0, 0, false, false, false, true, true, 0, false, false,
                      0);
        Java_ja_GA(env, tk, 0.0f, 1.0f);
        Java_ja_c(env, tk, 0, 0, 0);
        Java_ja_m(env, tk, 0xFFFFFF, 0.7f, 1.2f, 1.0f, -2.0f, -3.0f);
        Java_ja_IA(env, tk, 0.5f);
        thread_kit::straight_view(env, tk);
        none("the toolkit");
        pool = new_pool(1 << 16);
        model_test::Input grid = thread_kit::facing_view(thread_kit::quads(8, 8, Axes));
        for (int f = 0; f < Faces; ++f) grid.ftex.push((short)f);
        drawn = new_model(pool, grid);
        other = new_model(pool, thread_kit::pointlit_textured(Axes | FM_GETSHADOW));
        target = thread_kit::DrawTarget(env, tk, W, H);
    }
    void TearDown() override {
        fakejni::rec().onCall = [] {};
        target.end();
        if (bound && nativeid(bound)) Java_fa_M(env, bound, nativeid(bound), false);
        for (jobject m : {drawn, other}) Java_h_ma(env, m, false);
        Java_ba_ma(env, pool, false);
        none("the end");
        stop_toolkit();
    }

    // Binds a new pair of w x h in the target's place, cleared, as a client clears it.
    void bind_new(int w, int h) {
        bound = make_object("fa");
        Java_fa_UA(env, bound, 0, w, h);
        target.depth = make_object("oa");
        Java_oa_g(env, target.depth, w, h);
        Java_ja_d(env, tk, nativeid(bound), nativeid(target.depth));
        Java_ja_ba(env, tk, 3, Background);
    }

    // The draw, with act run in its first texture request: the requests it made, and what
    // it left in the target bound after it.
    struct Drawn {
        size_t requests = 0;
        std::vector<int32_t> pixels;
        std::string raised, acted;
    };
    Drawn draw(const std::function<void()>& act) {
        Java_ja_ba(env, tk, 3, Background);
        Drawn out;
        bool acting = false, done = false;
        fakejni::rec().onCall = [&] {
            if (acting || fakejni::rec().calls.back().rfind(TextureRequest, 0) != 0) return;
            ++out.requests;
            if (done || !act) return;
            acting = done = true;
            act();
            out.acted = taken();
            acting = false;
        };
        Java_a_wa(env, target.tr, nativeid(target.tr), nativeid(drawn),
                  floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), nullptr, 0);
        out.raised = taken();
        fakejni::rec().onCall = [] {};
        const toolkit& now = toolkit::instance();
        if (jintArray read = Java_ja_E(env, tk, 0, 0, now.m_Width, now.m_Height)) out.pixels = fakejni::ints_of(read);
        none("the read back");
        return out;
    }
};

const Case cases[] = {
    // Freed last first, made first: the allocator tends to give the new pair the old one's
    // memory (said below), which the draw must not take for its target.
    {"destroys its target and binds a new one of 64 x 32", true,
     [](DrawStop& f) {
         const u32* pixels = objconvert::get_sprite(f.env, f.target.sprite)->m_pPixels;
         const float* depth = objconvert::get_depthbuffer(f.env, f.target.depth)->data;
         Java_oa_za(f.env, f.target.depth, nativeid(f.target.depth), false);
         Java_fa_M(f.env, f.target.sprite, nativeid(f.target.sprite), false);
         f.bind_new(W, H / 2);
         const bool same = objconvert::get_sprite(f.env, f.bound)->m_pPixels == pixels &&
                           objconvert::get_depthbuffer(f.env, f.target.depth)->data == depth;
         std::printf("the new target %s the old one's buffers\n", same ? "has" : "does not have");
     }},
    // The same addresses by construction.
    {"binds its own target again", true,
     [](DrawStop& f) {
         Java_ja_d(f.env, f.tk, 0, 0);
         Java_ja_d(f.env, f.tk, nativeid(f.target.sprite), nativeid(f.target.depth));
     }},
    {"moves another model", true, [](DrawStop& f) { Java_h_ia(f.env, f.other, 5, 3, 0); }},
    {"sets another model's contrast", false, [](DrawStop& f) { Java_h_Q(f.env, f.other, 300); }},
    {"casts another model's shadow", false,
     [](DrawStop& f) {
         if (jobject shadow = Java_h_ga(f.env, f.other, nullptr)) Java_aa_ma(f.env, shadow, false);
     }},
    {"tints a model that cannot be tinted", false, [](DrawStop& f) { Java_h_PA(f.env, f.other, 10, 3, 50, 64); },
     "java/lang/IllegalStateException \"Can't tint if functionmask does not contain FM_TINT\""},
};

TEST_P(DrawStop, EndsOnlyWhereTheTargetOrAnArrayChanged) {
    const Case& c = GetParam();
    const thread_kit::Watchdog watchdog(c.name);
    const Drawn plain = draw(nullptr);
    ASSERT_EQ(plain.raised, "");
    ASSERT_EQ(plain.requests, (size_t)Faces) << "a request for each face's texture";
    size_t painted = 0;
    for (int32_t p : plain.pixels) painted += p != Background;
    ASSERT_GT(painted, (size_t)W * H / 2) << "the grid covers most of the target";

    const Drawn d = draw([&] { c.act(*this); });
    EXPECT_EQ(d.raised, "");
    EXPECT_EQ(d.acted, c.refused) << "Java's action";
    if (!c.ends) {
        EXPECT_EQ(d.requests, plain.requests) << "the draw stopped";
        EXPECT_EQ(d.pixels, plain.pixels) << "the draw differs from the one without the action";
        return;
    }
    EXPECT_EQ(d.requests, 1u) << "the draw went on past the request";
    // The target bound after it has the first one's width: a pixel of either at one place.
    ASSERT_LE(d.pixels.size(), plain.pixels.size());
    size_t drawn = 0, foreign = 0;
    for (size_t i = 0; i < d.pixels.size(); ++i) {
        drawn += d.pixels[i] != Background;
        foreign += d.pixels[i] != Background && d.pixels[i] != plain.pixels[i];
    }
    // A target bound inside the request holds nothing of the draw; the first, at most what
    // the draw put there before the request.
    if (bound) {
        EXPECT_EQ(drawn, 0u) << "pixels of the draw in the target bound inside the request";
    }
    EXPECT_EQ(foreign, 0u) << "pixels that the draw without the action does not draw";
    EXPECT_LT(drawn, painted) << "the draw went on whole";
}

INSTANTIATE_TEST_SUITE_P(Actions, DrawStop, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& i) { return thread_kit::identifier(i.param.name); });

}  // namespace
