// A pool let go of (released or destroyed) on the toolkit's thread beside a second thread's
// h.KA or h.pa that works in it: the pool of the call's model, or the pool of a ground that
// h.pa reads. Every round ends in one of three ways: the let-go is refused ("the pool is in
// use") and the call goes through; the call is refused, the pool being gone before it found
// it; or both go through, one after the other. Anything else, a crash among them, is a fault.
// Each way is reached by ordering the two threads: the let-go before the call begins (also a
// destroy still under way as the call looks its pool up, and a release past its in-use check
// as the call counts its pools in), the call held where it has counted its pools in (waiting
// for a pool's lock, or inside its call for space) while the let-go is tried, and the let-go
// after the call. A sweep of delays then lets go at moments in between,
// where any of the three may come.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/objconvert.h"
#include "fake_jni.h"
#include "model/model.h"
#include "pause_kit.h"
#include "peers/ba.h"
#include "peers/h.h"
#include "peers/i.h"
#include "peers/ja.h"
#include "terrain/ground.h"
#include "thread_kit.h"
#include "toolkit/memorypool.h"
#include "util/memorymanager/memorymanager.h"

namespace {

using fakejni::make_object;
using thread_kit::sheet;
using thread_kit::taken;
constexpr u32 Axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;
constexpr u32 Kept = Axes | FM_SHARELIGHT;  // Lower's mask after the call

const std::string in_use = "java/lang/IllegalStateException \"the pool is in use\"";
const std::string model_gone = "java/lang/IllegalStateException \"the model's pool has been released\"";
const std::string ground_gone = "java/lang/IllegalStateException \"the ground's pool has been released\"";

// The second thread's call, and the pool that the toolkit's thread lets go of beside it.
// Lower: h.KA lowering a mask that keeps FM_SHARELIGHT, which reads nothing of the pool.
enum class Call { Mask, Lower, Follow, Tilt, Hang, Stretch };
enum class Gone { ModelsPool, FirstGroundsPool, SecondGroundsPool };
struct Case {
    const char* name;
    Call call;
    Gone gone;
    bool onePool;  // the model and its grounds in one pool
    bool destroy;  // else released
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case cases[] = {
    {"h.KA relighting, its model's pool destroyed", Call::Mask, Gone::ModelsPool, false, true},
    {"h.KA relighting, its model's pool released", Call::Mask, Gone::ModelsPool, false, false},
    {"h.KA lowering a mask that keeps shared light, its model's pool released", Call::Lower, Gone::ModelsPool, false,
     false},
    {"h.pa tilting a point-lit model, its pool destroyed", Call::Tilt, Gone::ModelsPool, false, true},
    {"h.pa following a ground, the ground's pool destroyed", Call::Follow, Gone::FirstGroundsPool, false, true},
    {"h.pa following a ground, the ground's pool released", Call::Follow, Gone::FirstGroundsPool, false, false},
    {"h.pa tilting, the one pool of the model and the ground destroyed", Call::Tilt, Gone::ModelsPool, true, true},
    {"h.pa following, the one pool of the model and the ground released", Call::Follow, Gone::ModelsPool, true,
     false},
    {"h.pa hanging from a second ground, its pool destroyed", Call::Hang, Gone::SecondGroundsPool, false, true},
    {"h.pa stretching between two grounds, the first one's pool destroyed", Call::Stretch,
     Gone::FirstGroundsPool, false, true},
    {"h.pa stretching between two grounds, the second one's pool released", Call::Stretch,
     Gone::SecondGroundsPool, false, false},
};

class PoolSweep : public testing::TestWithParam<Case>, protected thread_kit::Peers {
protected:
    void SetUp() override { start_toolkit(); }
    void TearDown() override { stop_toolkit(); }
    // Room for the model, its grounds and every block of the call.
    jobject new_pool() { return Peers::new_pool(1 << 14); }
    // 2 x 2 tiles of 128, sloping every way, so that every fit moves every vertex.
    jobject new_ground(jobject pool, int seed) {
        jobject peer = make_object("i");
        std::vector<int> heights(9), light(9, 0);
        for (int c = 0; c < 9; ++c) heights[c] = -((c * 37 + seed) % 200) - 1;
        objconvert::set_ground(env, peer, new ground(&pool_of(pool), 2, 2, heights.data(), light.data(), 128, 0, 0));
        return peer;
    }
};

// One round's objects: the model, its grounds and their pools (a pool of the model's, and of
// each ground's unless they share the model's).
struct Round {
    jobject modelPool, groundPools[2], model, grounds[2];
    jobject gone;                  // the pool let go of
    memorymanager* goneRecord;     // its record, for the destroy of a released pool
};

TEST_P(PoolSweep, EveryRoundEndsInOneOfThreeWays) {
    const Case c = GetParam();
    const thread_kit::Watchdog watchdog(c.name);
    const bool twoGrounds = c.call == Call::Hang || c.call == Call::Stretch;
    // Only a relight and a point-lit tilt ask for blocks, and so call for space when their
    // pool is full.
    const bool callsForSpace = c.call == Call::Mask || c.call == Call::Tilt;
    const bool masks = c.call == Call::Mask || c.call == Call::Lower;
    // The model's mask before the call, and after one that goes through.
    const u32 maskBefore = c.call == Call::Mask ? Axes | FM_SHARELIGHT : c.call == Call::Lower ? Kept | FM_RETEX : Axes;
    const u32 maskAfter = c.call == Call::Mask ? Axes : c.call == Call::Lower ? Kept : Axes;

    auto start = [&]() {
        Round r{};
        r.modelPool = new_pool();
        for (int k = 0; k < (twoGrounds ? 2 : 1); ++k) {
            if (masks) break;
            r.groundPools[k] = c.onePool ? r.modelPool : new_pool();
            r.grounds[k] = new_ground(r.groundPools[k], 11 * k);
        }
        r.model = new_model(r.modelPool, sheet(maskBefore, MF_POINTLIT));
        r.gone = c.gone == Gone::ModelsPool ? r.modelPool : r.groundPools[c.gone == Gone::FirstGroundsPool ? 0 : 1];
        r.goneRecord = &pool_of(r.gone);
        return r;
    };
    auto call = [&](const Round& r) {
        switch (c.call) {
        case Call::Mask: Java_h_KA(env, r.model, (jint)Axes); break;
        case Call::Lower: Java_h_KA(env, r.model, (jint)Kept); break;
        case Call::Follow: Java_h_pa(env, r.model, 1, 0, r.grounds[0], nullptr, 40, 0, 40); break;
        case Call::Tilt: Java_h_pa(env, r.model, 3, 0x08081010, r.grounds[0], nullptr, 50, 0, 60); break;
        case Call::Hang: Java_h_pa(env, r.model, 4, 0, r.grounds[0], r.grounds[1], 40, 0, 40); break;
        case Call::Stretch: Java_h_pa(env, r.model, 5, 20, r.grounds[0], r.grounds[1], 40, 0, 40); break;
        }
        return taken();
    };
    auto let_go = [&](Round& r) {
        if (c.destroy) Java_ba_ma(env, r.gone, false);
        else Java_ba_ha(env, r.gone);
        return taken();
    };
    // Everything of the round destroyed; a released pool through its record's address.
    auto finish = [&](Round& r) {
        Java_h_ma(env, r.model, false);
        for (jobject g : r.grounds)
            if (g) Java_i_ma(env, g, false);
        EXPECT_EQ(taken(), "");
        if (!c.destroy) objconvert::set_memorypool(env, r.gone, r.goneRecord);
        std::vector<jobject> pools = {r.modelPool, r.groundPools[0], r.groundPools[1]};
        for (size_t i = 0; i < pools.size(); ++i) {
            bool seen = false;
            for (size_t j = 0; j < i; ++j) seen = seen || pools[j] == pools[i];
            if (!pools[i] || seen || (c.destroy && pools[i] == r.gone)) continue;
            Java_ba_ma(env, pools[i], false);
            EXPECT_EQ(taken(), "");
        }
    };

    // The second thread makes each call as soon as it is asked to, and tells when it is over.
    // A round may ask it to make the call its own way (around).
    Round current{};
    std::string result;
    std::function<void()> around;
    thread_kit::Asked other([&] {
        if (around) around();
        else result = call(current);
    });
    // Inside the second thread's call for space, while armed: it tells this thread so and
    // waits until this thread has done what it meant to do there.
    std::atomic<bool> armed{false};
    thread_kit::Latch* inJava = nullptr;
    thread_kit::Latch* goOn = nullptr;
    const std::thread::id toolkitThread = std::this_thread::get_id();
    fakejni::rec().onCall = [&] {
        if (std::this_thread::get_id() == toolkitThread || !armed.exchange(false)) return;
        inJava->open();
        goOn->wait();
    };

    // Which of the three ways a round ended, "" for none of them; a let-go refused is tried
    // again once the call is over.
    auto way = [&](const std::string& gone, const std::string& answer, const std::string& where) {
        const bool refusedAsGone = c.gone == Gone::ModelsPool
                                       ? answer == model_gone || (c.onePool && answer == ground_gone)
                                       : answer == ground_gone;
        std::string ended;
        if (gone == in_use && answer.empty()) {
            ended = "let-go refused";
            if (let_go(current) != "") failures.push_back(where + ": let go of after the call: refused");
        } else if (gone.empty() && refusedAsGone) {
            ended = "call refused";
        } else if (gone.empty() && answer.empty()) {
            ended = "both through";
        } else {
            failures.push_back(where + ": the let-go " + (gone.empty() ? "went through" : gone) + ", the call " +
                               (answer.empty() ? "went through" : answer));
        }
        const u32 mask = objconvert::get_model(env, current.model)->functionmask;
        if (masks && mask != (answer.empty() ? maskAfter : maskBefore))
            failures.push_back(where + (answer.empty() ? ": a mask lowered without its change"
                                                       : ": a refused call's mask changed"));
        return ended;
    };
    // A constructed round: one of the three ways, named by expected.
    auto expect = [&](const char* order, const std::string& gone, const char* expected) {
        other.wait();
        const std::string ended = way(gone, result, order);
        if (ended != expected) failures.push_back(std::string(order) + ": ended as " +
                                                  (ended.empty() ? "none of the three" : ended) + ", not " + expected);
        around = nullptr;
        finish(current);
    };

    // The let-go before the call begins.
    current = start();
    {
        const std::string gone = let_go(current);
        other.ask();
        expect("let go of before the call", gone, "call refused");
    }
    // A destroy under way as the call begins: past the look-up that takes the pool out of
    // the live ones, held in the pool's destructor by the pool's lock, which the second
    // thread holds from before the destroy until after its call. So the call ends before
    // the destroy returns.
    if (c.destroy) {
        current = start();
        memorymanager* record = &pool_of(current.gone);
        thread_kit::Latch lockHeld;
        std::atomic<bool> letGoReturned{false};
        bool callEndedFirst = false;
        around = [&] {
            record->lock();
            lockHeld.open();
            while (memorypool::is_live(record)) std::this_thread::yield();
            result = call(current);
            callEndedFirst = !letGoReturned.load();
            record->unlock();
        };
        other.ask();
        lockHeld.wait();
        const std::string gone = let_go(current);
        letGoReturned = true;
        expect("destroyed as the call began", gone, "call refused");
        if (!callEndedFirst)
            failures.push_back("destroyed as the call began: the destroy returned before the call ended");
    }
    // A release past its in-use check as the call begins: held there until the call has
    // counted its pools in and comes to lock them, and let go of before the call goes on. The
    // call finds the pool released once it holds the lock.
    if (!c.destroy) {
        current = start();
        pause_kit::Pause locking(testpause::place::shared_call_locks, false);
        const pause_kit::Pause checked(testpause::place::pool_release, true, [&] {
            other.ask();
            locking.reached();
        });
        const std::string gone = let_go(current);
        locking.go_on();
        expect("released past its check as the call began", gone, "call refused");
        if (!locking.passed()) failures.push_back("released past its check as the call began: the call did not lock");
    }
    // The call held where it has counted its pools in and waits for the lock of the pool let
    // go of, which this thread holds.
    {
        current = start();
        memorymanager& held = pool_of(current.gone);
        held.lock();
        other.ask();
        while (!held.shared_calls.held()) std::this_thread::yield();
        const std::string gone = let_go(current);
        held.unlock();
        expect("let go of while the call waits for the pool's lock", gone, "let-go refused");
    }
    // The call held inside its call for space (Java runs with no pool locked), its model's
    // pool full until this thread lets go of the filler there.
    if (callsForSpace) {
        current = start();
        memorymanager& pool = pool_of(current.modelPool);
        allocatedmemory_autopointer filler = pool.allocate((u32)pool.get_free_space(), 4);
        thread_kit::Latch entered, done;
        inJava = &entered;
        goOn = &done;
        armed = true;
        other.ask();
        entered.wait();
        const std::string gone = let_go(current);
        filler = allocatedmemory_autopointer();
        done.open();
        expect("let go of inside the call's call for space", gone, "let-go refused");
    }
    // The let-go after the call.
    current = start();
    other.ask();
    other.wait();
    expect("let go of after the call", let_go(current), "both through");

    // Further: the let-go at moments across the call, after a delay in turns of a spin loop
    // swept from 0 to past the call's length (its median, which a thread switch does not
    // move). Where it lands is up to the scheduler, so only the three ways are required.
    std::vector<u32> lengths;
    for (int k = 0; k < 31; ++k) {
        current = start();
        other.ask();
        lengths.push_back(other.wait_turns(~0u));
        EXPECT_EQ(result, "") << "the call without a let-go";
        EXPECT_EQ(let_go(current), "") << "the let-go after the call";
        finish(current);
    }
    std::sort(lengths.begin(), lengths.end());
    const u32 length = lengths[lengths.size() / 2], sweep = 2 * length + 64;
    long counts[3] = {0, 0, 0};
    const auto end = std::chrono::steady_clock::now() + thread_kit::share_of_run_time((int)std::size(cases));
    for (long k = 0; failures.size() < 10 && std::chrono::steady_clock::now() < end; ++k) {
        // Every delay from 0 to past the call's length, in a scattered order.
        const u32 delay = (u32)((k * 7919) % (sweep + (sweep % 7919 == 0)));
        current = start();
        other.ask();
        other.wait_turns(delay);
        const std::string gone = let_go(current);
        other.wait();
        const std::string ended = way(gone, result, "after " + std::to_string(delay) + " turns");
        counts[0] += ended == "let-go refused";
        counts[1] += ended == "call refused";
        counts[2] += ended == "both through";
        finish(current);
    }
    other.stop();
    fakejni::rec().onCall = [] {};
    std::printf("%s: calls of %u turns; swept: %ld let-gos refused, %ld calls refused, %ld both through\n", c.name,
                length, counts[0], counts[1], counts[2]);
}

INSTANTIATE_TEST_SUITE_P(Calls, PoolSweep, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& i) { return thread_kit::identifier(i.param.name); });

}  // namespace
