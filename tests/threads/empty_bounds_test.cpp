// Models whose bounds are empty (minima 32767, maxima -32768): one built without vertices, one
// with extra points only, h.ba's empty model and copies of the first two. Every export that
// reads a model's bounds takes them as they are: the getters report them, a pick misses, a
// draw and a shadow have no faces to show, light sharing finds nothing to share and a fit of
// any type, on either thread, finds no ground under the model. Each leaves the model as it
// was. The ground is the smallest: 2 x 2 tiles of size 1, in a pool of 4096 bytes.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/objconvert.h"
#include "fake_jni.h"
#include "model/model.h"
#include "peers/a.h"
#include "peers/ba.h"
#include "peers/h.h"
#include "peers/i.h"
#include "peers/ja.h"
#include "terrain/ground.h"
#include "thread_kit.h"

namespace {

using fakejni::make_ints;
using fakejni::make_object;
using fakejni::nativeid;
using thread_kit::floats;
using thread_kit::taken;

constexpr u32 Everything = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z | FM_GETSHADOW | FM_SHARELIGHT;
constexpr int W = 64, H = 64;
const std::string mask_refused = "raised java/lang/IllegalStateException \"\"";
const jfloatArray here = floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

// Extra points on the ground's first tile, where every type would move them.
model_test::Input extra_points_only() {
    model_test::Input in;
    in.vertex(0, 0, 0).vertex(1, -3, 1);
    in.vused = 0;
    in.functionmask = Everything;
    in.flags = MF_POINTLIT;
    return in;
}

model_test::Input no_vertices() {
    model_test::Input in;
    in.functionmask = Everything;
    in.flags = MF_POINTLIT;
    return in;
}

class EmptyBounds;

struct Kind {
    const char* name;
    std::function<jobject(EmptyBounds&)> make;
    bool masked;  // h.ba's model has no function bits: what needs them is refused
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

struct Probe {
    const char* name;
    // The call's result and what it raised, read on the thread that made it.
    std::function<std::string(EmptyBounds&, jobject)> call;
    std::string expected, refused;  // refused: for h.ba's model, when it differs
    bool onSecondThread;
    std::vector<std::string> renewed;  // what the call makes afresh (light sharing: normals)
};
void PrintTo(const Probe& p, std::ostream* os) { *os << p.name; }

class EmptyBounds : public testing::TestWithParam<std::tuple<Kind, Probe>>, public thread_kit::Peers {
public:
    using Peers::env;
    using Peers::tk;
    jobject pool = nullptr, partner = nullptr;
    thread_kit::DrawTarget target;
    jobject grounds[2] = {nullptr, nullptr};
    std::vector<jobject> models;

    void SetUp() override {
        start_toolkit();
        thread_kit::straight_view(env, tk);
        pool = new_pool(1 << 12);
        for (int k = 0; k < 2; ++k) {
            grounds[k] = make_object("i");
            std::vector<int> heights(9), light(9, 0);
            for (int i = 0; i <= 2; ++i)
                for (int j = 0; j <= 2; ++j) heights[i * 3 + j] = k ? -40 - 3 * i - j : -1 - 4 * i - 2 * j;
            objconvert::set_ground(env, grounds[k],
                                   new ground(&pool_of(pool), 2, 2, heights.data(), light.data(), 1, 0, 0));
        }
        partner = built(thread_kit::sheet(Everything, 0));
        target = thread_kit::DrawTarget(env, tk, W, H);
        none("set up");
    }
    void TearDown() override {
        for (jobject m : models) Java_h_ma(env, m, false);
        for (jobject g : grounds) Java_i_ma(env, g, false);
        target.end();
        Java_ba_ma(env, pool, false);
        none("tear down");
        stop_toolkit();
    }

    jobject built(const model_test::Input& in) {
        models.push_back(new_model(pool, in));
        return models.back();
    }
    jobject empty_model() {
        models.push_back(empty());
        return models.back();
    }
    jobject copy_of(const model_test::Input& in) {
        jobject source = built(in), dst = empty_model(), cache = empty_model();
        Java_h_RA(env, source);  // bounds that the copy takes
        Java_h_BA(env, source, dst, cache, (jint)Everything, false, false);
        none("h.BA");
        return dst;
    }

    // A call's answer, then what it raised.
    static std::string answer(const std::string& value) {
        const std::string e = taken();
        return e.empty() ? value : (value.empty() ? "" : value + " ") + "raised " + e;
    }
    std::string fit(jobject m, int type, int value) {
        Java_h_pa(env, m, type, value, grounds[0], grounds[1], 0, -7, 0);
        return answer("");
    }
};

// What changed in before against after, but for the names the call renews.
std::string changed(const thread_kit::Record& before, const thread_kit::Record& after,
                    const std::vector<std::string>& renewed) {
    std::stringstream all(before.differences(after));
    std::string name, rest;
    while (std::getline(all, name, ',')) {
        if (!name.empty() && name[0] == ' ') name.erase(0, 1);
        bool expected = false;
        for (const std::string& r : renewed) expected = expected || r == name;
        if (!expected) rest += (rest.empty() ? "" : ", ") + name;
    }
    return rest;
}

const Kind kinds[] = {
    {"no vertices", [](EmptyBounds& t) { return t.built(no_vertices()); }, false},
    {"only extra points", [](EmptyBounds& t) { return t.built(extra_points_only()); }, false},
    {"h.ba's empty model", [](EmptyBounds& t) { return t.empty_model(); }, true},
    {"a copy of one without vertices", [](EmptyBounds& t) { return t.copy_of(no_vertices()); }, false},
    {"a copy of one with only extra points", [](EmptyBounds& t) { return t.copy_of(extra_points_only()); }, false},
};

Probe getter(const char* name, jint (*get)(JNIEnv*, jobject), int value) {
    return {name, [get](EmptyBounds& t, jobject m) { return EmptyBounds::answer(std::to_string(get(t.env, m))); },
            std::to_string(value), "", false, {}};
}

// Types 1 to 5 with both grounds at x = z = 0, at a height that no corner of either ground
// has (nor memory that reads as 0); type 3's footprint (0 x 0, limits 2048 and 4096) lies on
// the ground there.
Probe fitted(const char* name, int type, int value, bool second) {
    return {name, [type, value](EmptyBounds& t, jobject m) { return t.fit(m, type, value); }, "", mask_refused,
            second, {}};
}

// A pick at the middle of the view.
Probe picked(const char* name, bool boundsOnly) {
    return {name,
            [boundsOnly](EmptyBounds& t, jobject m) {
                const jint hit = Java_a_ya(t.env, t.target.tr, nativeid(t.target.tr), nativeid(m), 32, 32, here, boundsOnly);
                return EmptyBounds::answer(std::to_string(hit));
            },
            "0", "", false, {}};
}

std::string shared(EmptyBounds& t, jobject first, jobject second) {
    Java_a_P(t.env, t.target.tr, nativeid(t.target.tr), nativeid(first), nativeid(second), 0, 0, 0, false);
    return EmptyBounds::answer("");
}

const std::string no_sharing = "raised java/lang/IllegalStateException \"Can't sharelight if functionmask does not "
                               "contain FM_SHARELIGHT\"";

const Probe probes[] = {
    getter("h.ha", Java_h_ha, -32768),
    getter("h.AA", Java_h_AA, 32767),
    getter("h.o", Java_h_o, -32768),
    getter("h.YA", Java_h_YA, 32767),
    getter("h.ya", Java_h_ya, -32768),
    getter("h.RA", Java_h_RA, 32767),
    getter("h.n", Java_h_n, 0),
    getter("h.N", Java_h_N, 0),
    picked("a.ya bounds only", true),
    picked("a.ya faces", false),
    {"h.LA",
     [](EmptyBounds& t, jobject m) { return EmptyBounds::answer(Java_h_LA(t.env, m, here) ? "an extent" : "null"); },
     "null", "", false, {}},
    {"h.ga",
     [](EmptyBounds& t, jobject m) { return EmptyBounds::answer(Java_h_ga(t.env, m, nullptr) ? "a shadow" : "null"); },
     "null",
     "null raised java/lang/IllegalStateException \"Can't getshadow if functionmask does not contain FM_GETSHADOW\"",
     false, {}},
    {"a.wa",
     [](EmptyBounds& t, jobject m) {
         const jintArray rect = make_ints({-1, -2, -3, -4, -5, -6});
         Java_ja_oa(t.env, t.tk);
         Java_a_wa(t.env, t.target.tr, nativeid(t.target.tr), nativeid(m), here, rect, 0);
         const int drawn = Java_ja_oa(t.env, t.tk);
         return EmptyBounds::answer("element 5: " + std::to_string(fakejni::ints_of(rect)[5]) +
                                    ", drawn: " + std::to_string(drawn));
     },
     "element 5: -6, drawn: 0", "", false, {}},
    {"a.P, the empty one first", [](EmptyBounds& t, jobject m) { return shared(t, m, t.partner); }, "", no_sharing,
     false, {"vnormal", "fnormal"}},
    {"a.P, the empty one second", [](EmptyBounds& t, jobject m) { return shared(t, t.partner, m); }, "", no_sharing,
     false, {"vnormal", "fnormal"}},
    fitted("h.pa type 1", 1, 0, false),
    fitted("h.pa type 2", 2, 32768, false),
    fitted("h.pa type 3", 3, 0x40200000, false),
    fitted("h.pa type 4", 4, 0, false),
    fitted("h.pa type 5", 5, 20, false),
    fitted("h.pa type 1 on a second thread", 1, 0, true),
    fitted("h.pa type 2 on a second thread", 2, 32768, true),
    fitted("h.pa type 3 on a second thread", 3, 0x40200000, true),
    fitted("h.pa type 4 on a second thread", 4, 0, true),
    fitted("h.pa type 5 on a second thread", 5, 20, true),
};

TEST_P(EmptyBounds, TheExportTakesThemAndChangesNothing) {
    const Kind& kind = std::get<0>(GetParam());
    const Probe& probe = std::get<1>(GetParam());
    jobject m = kind.make(*this);
    // The bounds worked out first, so that what the call leaves is the record as it was.
    EXPECT_EQ(Java_h_RA(env, m), 32767);
    EXPECT_EQ(Java_h_ya(env, m), -32768);
    Java_h_RA(env, partner);
    none("the bounds");
    const thread_kit::Record before = thread_kit::Record::of(model_of(m));
    const thread_kit::Record partnerBefore = thread_kit::Record::of(model_of(partner));

    std::string result;
    if (probe.onSecondThread) std::thread([&] { result = probe.call(*this, m); }).join();
    else result = probe.call(*this, m);

    EXPECT_EQ(result, kind.masked && !probe.refused.empty() ? probe.refused : probe.expected);
    EXPECT_EQ(changed(before, thread_kit::Record::of(model_of(m)), probe.renewed), "") << "what the call changed";
    EXPECT_EQ(changed(partnerBefore, thread_kit::Record::of(model_of(partner)), probe.renewed), "")
        << "what the call changed of the other model";
}

INSTANTIATE_TEST_SUITE_P(Exports, EmptyBounds, testing::Combine(testing::ValuesIn(kinds), testing::ValuesIn(probes)),
                         [](const testing::TestParamInfo<std::tuple<Kind, Probe>>& i) {
                             const std::string name =
                                 std::string(std::get<0>(i.param).name) + " " + std::get<1>(i.param).name;
                             return thread_kit::identifier(name.c_str());
                         });

}  // namespace
