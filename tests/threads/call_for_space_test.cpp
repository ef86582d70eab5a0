// Java inside a second thread's call for space: h.KA relights a model, or h.pa tilts a
// point-lit one, in a pool that has no room (every allocation but the first calls for space,
// and the pool grows only on the toolkit's thread), so its "h" runs on that thread, with no
// pool held. A fit of another type asks for no room, so calls for no space. There Java edits,
// animates, copies, shares, shadows, draws, fits, masks or destroys the model of the call:
// each is refused with "the model is in use", as inside a call for space on the toolkit's
// thread, and the call, refused for room, leaves the model as it was, array for array. Java
// may edit and destroy the models that share the model's arrays (its copies, its source, the
// cache of its copy): the call then ends either way, and every owner list stays whole.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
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
#include "terrain/ground.h"
#include "thread_kit.h"

namespace {

using thread_kit::floats;
using fakejni::make_ints;
using fakejni::make_object;
using fakejni::nativeid;
using thread_kit::taken;

// Every bit that an edit of the table below needs; h.KA lowers it to Lowered.
constexpr u32 Everything = 0x1F | FM_ANIMATE_VERTICES | FM_ANIMATE_COLOURS | FM_ANIMATE_TRANSPARENCY |
                           FM_ANIMATE_NORMALS | FM_RECOL | FM_RETEX | FM_SHARELIGHT | FM_GETSHADOW | FM_TINT;
constexpr u32 Lowered = 0xF;
const std::string in_use = "java/lang/IllegalStateException \"the model is in use\"";
const char* const no_room = "java/lang/IllegalStateException \"the pool is full";

// An n x n grid of quads over (8, 8)-(56, 56), bumped so that its normals differ, facing the
// camera; every vertex and face of label 0.
model_test::Input grid(int n, u32 functionmask, u32 flags = 0) {
    model_test::Input in;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            in.vertex(8 + 48 * x / n, 8 + 48 * y / n, (x * 7 + y * 3) % 5 - 2);
            in.vlabel.push(0);
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int c = y * (n + 1) + x;
            in.face(c, c + n + 1, c + 1, 0x1234 + 64 * x).face(c + 1, c + n + 1, c + n + 2, 0x2345 + 64 * y);
            in.flabel.push(0);
            in.flabel.push(0);
        }
    in.functionmask = functionmask;
    in.flags = flags;
    return in;
}

// What Java's "h" finds: the call's model, the models that share its arrays, and the objects
// the edits take.
struct Kit {
    JNIEnv* env;
    jobject model;     // the call's
    jobject copy;      // a copy of it (mask 0x8) that made its normals
    jobject copyCache; // that copy's cache
    jobject sibling;   // another copy of it, through a cache of its own
    jobject source;    // the model it is a copy of, or null
    jobject other;     // a model in another pool, with light sharing
    jobject ground;    // in another pool
    jobject tr;
    jobject dst, cache;  // empty models
    jobject sourceCache, siblingCache;
};

struct Nested {
    const char* name;
    std::function<void(Kit&)> edit;
};
void PrintTo(const Nested& n, std::ostream* os) { *os << n.name; }

// The second thread's call whose call for space Java runs in, and the model it takes: its
// flags, and whether it is lit beforehand.
struct Enclosing {
    const char* name;
    u32 flags;
    bool lit;
    std::function<void(Kit&)> call;
    // Whether the call went through, given the model's record before it.
    std::function<bool(const model&, const thread_kit::Record&)> went_through;
};

void PrintTo(const Enclosing& e, std::ostream* os) { *os << e.name; }

const Enclosing relight = {"h.KA", 0, false, [](Kit& k) { Java_h_KA(k.env, k.model, (jint)Lowered); },
                           [](const model& m, const thread_kit::Record&) { return m.functionmask == Lowered; }};
// The tilt of a point-lit model makes its new normals, so asks for room.
Enclosing tilt(const char* name, bool lit) {
    return {name, MF_POINTLIT, lit,
            [](Kit& k) { Java_h_pa(k.env, k.model, 3, 0x10101010, k.ground, nullptr, 250, 0, 250); },
            [](const model& m, const thread_kit::Record& before) {
                return before.differences(thread_kit::Record::of(m)).find("vpos") != std::string::npos;
            }};
}
const Enclosing tilting = tilt("h.pa", false), tiltingLit = tilt("h.pa of a lit model", true);

const jintArray labels = make_ints({0});
const jfloatArray here = floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

// Everything Java may ask of the call's own model.
const Nested own[] = {
    {"h.X", [](Kit& k) { Java_h_X(k.env, k.model, 0x1234, 0x0404); }},
    {"h.W", [](Kit& k) { Java_h_W(k.env, k.model, -1, -1); }},
    {"h.PA", [](Kit& k) { Java_h_PA(k.env, k.model, 10, 3, 50, 64); }},
    {"h.oa", [](Kit& k) { Java_h_oa(k.env, k.model, 256, 128, 128); }},
    {"h.wa", [](Kit& k) { Java_h_wa(k.env, k.model); }},
    {"h.ia", [](Kit& k) { Java_h_ia(k.env, k.model, 5, 0, 0); }},
    {"h.K", [](Kit& k) { Java_h_K(k.env, k.model, 1000); }},
    {"h.EA", [](Kit& k) { Java_h_EA(k.env, k.model, 1000); }},
    {"h.VA", [](Kit& k) { Java_h_VA(k.env, k.model, 1000); }},
    {"h.t", [](Kit& k) { Java_h_t(k.env, k.model, 1000); }},
    {"h.f", [](Kit& k) { Java_h_f(k.env, k.model, 1000); }},
    {"h.S", [](Kit& k) { Java_h_S(k.env, k.model, 1000); }},
    {"h.ea", [](Kit& k) { Java_h_ea(k.env, k.model); }},
    {"h.ka", [](Kit& k) { Java_h_ka(k.env, k.model); }},
    {"h.J", [](Kit& k) { Java_h_J(k.env, k.model, nativeid(k.model), 1, labels, 3, 0, 0, 0, false); }},
    {"h.e", [](Kit& k) { Java_h_e(k.env, k.model, 1, labels, 3, 0, 0, false, 0, nullptr); }},
    {"h.w", [](Kit& k) { Java_h_w(k.env, k.model, 1, 3, 0, 0); }},
    {"h.BA of it", [](Kit& k) { Java_h_BA(k.env, k.model, k.dst, k.cache, 0x7, false, false); }},
    {"h.BA into it", [](Kit& k) { Java_h_BA(k.env, k.other, k.model, k.cache, 0x7, false, false); }},
    {"h.BA through it", [](Kit& k) { Java_h_BA(k.env, k.other, k.dst, k.model, 0x7, false, false); }},
    {"h.ma", [](Kit& k) { Java_h_ma(k.env, k.model, false); }},
    {"h.ga", [](Kit& k) { Java_h_ga(k.env, k.model, nullptr); }},
    {"h.KA", [](Kit& k) { Java_h_KA(k.env, k.model, 0x7); }},
    {"h.pa", [](Kit& k) { Java_h_pa(k.env, k.model, 3, 0x10101010, k.ground, nullptr, 250, 0, 250); }},
    {"a.P",
     [](Kit& k) { Java_a_P(k.env, k.tr, nativeid(k.tr), nativeid(k.model), nativeid(k.other), 0, 0, 0, false); }},
    {"a.wa", [](Kit& k) { Java_a_wa(k.env, k.tr, nativeid(k.tr), nativeid(k.model), here, nullptr, 0); }},
};

// What Java may do to the models that share the call's model's arrays.
const Nested sharing[] = {
    {"nothing", [](Kit&) {}},
    {"the copy moved", [](Kit& k) { Java_h_ia(k.env, k.sibling, 5, 0, 0); }},
    {"the copy turned", [](Kit& k) { Java_h_f(k.env, k.sibling, 1000); }},
    {"the copy relit", [](Kit& k) { Java_h_KA(k.env, k.sibling, 0x7); }},
    {"the copy tilted", [](Kit& k) { Java_h_pa(k.env, k.sibling, 3, 0x10101010, k.ground, nullptr, 250, 0, 250); }},
    {"the copy destroyed", [](Kit& k) { Java_h_ma(k.env, k.sibling, false); }},
    {"the copy that made its normals destroyed", [](Kit& k) { Java_h_ma(k.env, k.copy, false); }},
    {"another copy through its copy's cache",
     [](Kit& k) { Java_h_BA(k.env, k.other, k.dst, k.copyCache, 0xF, false, false); }},
    {"its copy's cache destroyed", [](Kit& k) { Java_h_ma(k.env, k.copyCache, false); }},
    {"the source moved", [](Kit& k) { Java_h_ia(k.env, k.source, 5, 0, 0); }},
    {"the source recoloured", [](Kit& k) { Java_h_X(k.env, k.source, 0x1234, 0x0404); }},
    {"the source relit", [](Kit& k) { Java_h_KA(k.env, k.source, (jint)Lowered); }},
    {"the source destroyed", [](Kit& k) { Java_h_ma(k.env, k.source, false); }},
};

class CallForSpace : public testing::Test, protected thread_kit::Peers {
protected:
    thread_kit::DrawTarget target;

    void SetUp() override {
        start_toolkit();
        fakejni::rec().onObject = [] { return make_object("aa"); };  // the peers of new shadows
        target = thread_kit::DrawTarget(env, tk, 64, 64);
        thread_kit::straight_view(env, tk);
        none("the target and the thread resource");
    }
    void TearDown() override {
        target.end();
        stop_toolkit();
    }
    jobject new_ground(jobject pool) { return thread_kit::sloping_ground(env, pool_of(pool)); }

    // One case: the model, in a pool of no room (and, fromSource, itself a copy of a model
    // there), has normals (its copy that owns its normals made them) and lit colours only
    // when the call wants them, and a sibling that shares its normals. A second thread makes
    // the call; inside its call for space Java runs nested once, catching what it raises.
    // ownModel: nested works on the call's model, and must be refused.
    void run(const Enclosing& call, const Nested& nested, bool fromSource, bool ownModel) {
        jobject full = new_pool(1), roomy = new_pool(1 << 18);
        Kit k{env, nullptr, empty(), empty(), empty(), nullptr, new_model(roomy, grid(4, Everything)), nullptr,
              target.tr, empty(), empty(), empty(), empty()};
        k.ground = new_ground(roomy);
        if (fromSource) {
            k.source = new_model(full, grid(10, Everything, call.flags));
            k.model = empty();
            Java_h_BA(env, k.source, k.model, k.sourceCache, (jint)Everything, false, false);
        } else {
            k.model = new_model(full, grid(10, Everything, call.flags));
        }
        Java_h_BA(env, k.model, k.copy, k.copyCache, FM_MODIFY_NORMALS, false, false);
        // The sibling shares the model's normals.
        Java_h_BA(env, k.model, k.sibling, k.siblingCache,
                  (jint)(Everything & ~(FM_MODIFY_NORMALS | FM_MIRROR_Z | FM_ANIMATE_NORMALS)), false, false);
        if (call.lit) model_of(k.model).light(false);
        Java_h_RA(env, k.model);  // its bounds, which the call leaves
        const std::string what = std::string(call.name) + ", " + nested.name + (fromSource ? " (the model a copy)" : "");
        none(what + ": the set-up");
        if (model_of(k.model).vnormal.isnull() || model_of(k.model).frgb.isnull() == call.lit)
            failures.push_back(what + ": the set-up left the model other than its normals and colours wanted");
        const thread_kit::Record before = thread_kit::Record::of(model_of(k.model));

        std::string inside = "never called", outer;
        bool ran = false;
        fakejni::rec().onCall = [&] {
            if (ran || std::this_thread::get_id() == main) return;
            ran = true;
            nested.edit(k);
            inside = taken();  // caught in Java
        };
        std::thread other([&] {
            call.call(k);
            outer = taken();
        });
        other.join();
        fakejni::rec().onCall = [] {};

        const bool modelLeft = nativeid(k.model) != 0;
        if (!ran) failures.push_back(what + ": no call for space");
        if (ownModel) {
            if (inside != in_use)
                failures.push_back(what + " inside the call for space: " + (inside.empty() ? "went through" : inside));
            if (outer.rfind(no_room, 0) != 0)
                failures.push_back(what + ": the call ended with " + (outer.empty() ? "nothing" : outer));
        } else if (!outer.empty() && outer.rfind(no_room, 0) != 0) {
            failures.push_back(what + ": the call ended with " + outer);
        }
        if (modelLeft && outer.rfind(no_room, 0) == 0) {
            const std::string changed = before.differences(thread_kit::Record::of(model_of(k.model)));
            if (!changed.empty()) failures.push_back(what + ": refused for room, it changed " + changed);
        } else if (modelLeft && outer.empty() && !call.went_through(model_of(k.model), before)) {
            failures.push_back(what + ": the call ended without a failure, and did nothing");
        }
        std::vector<jobject> models = {k.model, k.copy,  k.copyCache, k.sibling,     k.source,
                                       k.other, k.dst, k.cache,     k.sourceCache, k.siblingCache};
        for (jobject m : models)
            if (m && nativeid(m)) {
                const std::string broken = thread_kit::broken_owner_lists(model_of(m));
                if (!broken.empty()) failures.push_back(what + ": " + broken);
            }
        for (jobject m : models)
            if (m && nativeid(m)) Java_h_ma(env, m, false);
        Java_i_ma(env, k.ground, false);
        for (jobject p : {full, roomy}) Java_ba_ma(env, p, false);
        none(what + ": the end");
    }
    const std::thread::id main = std::this_thread::get_id();
};

// Java's edit of the call's own model, a model built in the full pool or a copy of one.
class OwnModel : public CallForSpace,
                 public testing::WithParamInterface<std::tuple<Enclosing, Nested, bool>> {};

TEST_P(OwnModel, IsRefusedAndTheCallLeavesItAsItWas) {
    run(std::get<0>(GetParam()), std::get<1>(GetParam()), std::get<2>(GetParam()), true);
}

std::string own_name(const testing::TestParamInfo<std::tuple<Enclosing, Nested, bool>>& i) {
    return thread_kit::identifier(std::get<1>(i.param).name) + (std::get<2>(i.param) ? "_of_a_copy" : "");
}
// One instance per call, named for it: h.KA's cases keep their names.
#define VANTREL_OWN_EDITS(prefix, call)                                                                     \
    INSTANTIATE_TEST_SUITE_P(prefix, OwnModel,                                                              \
                             testing::Combine(testing::Values(call), testing::ValuesIn(own), testing::Bool()), \
                             own_name)
VANTREL_OWN_EDITS(Edits, relight);
VANTREL_OWN_EDITS(TiltEdits, tilting);
VANTREL_OWN_EDITS(LitTiltEdits, tiltingLit);

// Java's edit of a model that shares the call's model's arrays.
class SharingModel : public CallForSpace, public testing::WithParamInterface<std::tuple<Enclosing, Nested>> {};

TEST_P(SharingModel, MayGoThroughAndLeavesTheOwnerListsWhole) {
    run(std::get<0>(GetParam()), std::get<1>(GetParam()), true, false);
}

std::string sharing_name(const testing::TestParamInfo<std::tuple<Enclosing, Nested>>& i) {
    return thread_kit::identifier(std::get<1>(i.param).name);
}
#define VANTREL_SHARING_EDITS(prefix, call)                                                                 \
    INSTANTIATE_TEST_SUITE_P(prefix, SharingModel,                                                          \
                             testing::Combine(testing::Values(call), testing::ValuesIn(sharing)), sharing_name)
VANTREL_SHARING_EDITS(Edits, relight);
VANTREL_SHARING_EDITS(TiltEdits, tilting);
VANTREL_SHARING_EDITS(LitTiltEdits, tiltingLit);

}  // namespace
