// A model destroyed on the toolkit's thread as a second thread's h.KA or h.pa begins on it.
// The call looks its model up and holds it in one step, so there are two ways only: the
// destroy comes first, and the call finds no live model (NullPointerException once the peer
// is unbound, IllegalArgumentException "not a model" for the address it read before) and
// changes nothing; or the hold comes first, and the destroy is refused "the model is in use"
// until the call has ended, which goes through. The second way is reached by holding the call
// (a test-only pause) just past its look-up, where the destroy is let in, and by holding the
// destroy as it begins, where the call takes its hold: the destroy checks the hold and leaves
// the live models in one step, so it still sees it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/objconvert.h"
#include "fake_jni.h"
#include "model/model.h"
#include "pause_kit.h"
#include "peers/ba.h"
#include "peers/h.h"
#include "peers/i.h"
#include "terrain/ground.h"
#include "thread_kit.h"
#include "util/memorymanager/memorymanager.h"

namespace {

using fakejni::make_object;
using fakejni::nativeid;
using thread_kit::Record;
using thread_kit::sheet;
using thread_kit::taken;
constexpr u32 Axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;

const std::string in_use = "java/lang/IllegalStateException \"the model is in use\"";
const std::string unbound = "java/lang/NullPointerException \"\"";
const std::string not_a_model = "java/lang/IllegalArgumentException \"not a model\"";

// The second thread's call: h.KA relighting, or h.pa of a type (with a second ground for 5).
struct Case {
    const char* name;
    bool mask;
    int type, value;
    u32 flags;  // of the model
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case cases[] = {
    {"h.KA relighting", true, 0, 0, MF_POINTLIT},
    {"h.pa following a ground", false, 1, 0, 0},
    {"h.pa tilting a point-lit model", false, 3, 0x08081010, MF_POINTLIT},
    {"h.pa stretching between two grounds", false, 5, 20, 0},
};

class HoldWindow : public testing::TestWithParam<Case>, protected thread_kit::Peers {
protected:
    void SetUp() override { start_toolkit(); }
    void TearDown() override { stop_toolkit(); }
};

TEST_P(HoldWindow, TheDestroyComesBeforeOrIsRefused) {
    const Case c = GetParam();
    const thread_kit::Watchdog watchdog(c.name);
    jobject pool = new_pool(1 << 16);
    jobject grounds[2] = {thread_kit::sloping_ground(env, pool_of(pool)),
                          thread_kit::sloping_ground(env, pool_of(pool))};
    auto new_subject = [&] { return new_model(pool, sheet(c.mask ? Axes | FM_SHARELIGHT : Axes, c.flags)); };

    // The call on the peer that the round names, on the second thread.
    jobject peer = nullptr;
    std::string result;
    thread_kit::Asked other([&] {
        if (c.mask) Java_h_KA(env, peer, (jint)Axes);
        else Java_h_pa(env, peer, c.type, c.value, grounds[0], c.type == 5 ? grounds[1] : nullptr, 40, 0, 40);
        result = taken();
    });

    // The hold first, which the destroy must refuse; then the call goes through, and the
    // destroy after it. Two ways: the call held past its look-up while the toolkit's thread
    // destroys its model; or the destroy held as it begins, before its check and its leave of
    // the live models (one step), while the call looks the model up and holds it.
    for (bool destroyHeld : {false, true}) {
        const std::string way = destroyHeld ? "the hold taken as the destroy began" : "the destroy during the hold";
        jobject m = new_subject();
        const Record before = Record::of(model_of(m));
        pause_kit::Pause held(testpause::place::model_held, false);
        peer = m;
        std::string destroyed;
        if (destroyHeld) {
            const pause_kit::Pause destroying(testpause::place::model_destroy, true, [&] {
                other.ask();
                held.reached();
            });
            Java_h_ma(env, m, false);
            destroyed = taken();
            EXPECT_TRUE(destroying.passed()) << "the destroy never came to its pause";
        } else {
            other.ask();
            held.reached();
            Java_h_ma(env, m, false);
            destroyed = taken();
        }
        const bool stayed = nativeid(m) != 0;
        held.go_on();
        other.wait();
        if (destroyed != in_use || !stayed) {
            failures.push_back(way + ": the model destroyed as the call held it: " +
                               (destroyed.empty() ? std::string("went through") : destroyed));
        } else {
            EXPECT_EQ(result, "") << way << ": the call whose hold came first";
            EXPECT_NE(Record::of(model_of(m)).differences(before), "") << way << ": the call changed its model";
            if (c.mask) {
                EXPECT_EQ(model_of(m).functionmask, Axes) << way;
            }
            Java_h_ma(env, m, false);
            EXPECT_EQ(taken(), "") << way << ": the destroy after the call";
        }
    }

    // The destroy first, the call on the peer that it unbound, and on a peer that still holds
    // the address (read before the destroy): the pool and its blocks as they were.
    for (bool stale : {false, true}) {
        jobject m = new_subject();
        jobject address = make_object("h");
        objconvert::set_model(env, address, &model_of(m));
        Java_h_ma(env, m, false);
        EXPECT_EQ(taken(), "") << "the destroy before the call";
        const s32 free = pool_of(pool).get_free_space();
        peer = stale ? address : m;
        other.ask();
        other.wait();
        EXPECT_EQ(result, stale ? not_a_model : unbound)
            << (stale ? "the address of a destroyed model" : "an unbound peer");
        EXPECT_EQ(pool_of(pool).get_free_space(), free) << "the call allocated";
        EXPECT_EQ(thread_kit::broken_blocks(pool_of(pool)), "");
        objconvert::set_model(env, address, nullptr);
    }

    other.stop();
    for (jobject g : grounds) {
        Java_i_ma(env, g, false);
        none("i.ma");
    }
    Java_ba_ma(env, pool, false);
    none("ba.ma");
}

INSTANTIATE_TEST_SUITE_P(Calls, HoldWindow, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& i) { return thread_kit::identifier(i.param.name); });

}  // namespace
