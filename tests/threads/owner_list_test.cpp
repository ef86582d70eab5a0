// Blocks shared by several models, whose owner lists a second thread's h.pa changes (a tilt
// lets go of the model's normals and makes new ones) while the toolkit's thread changes the
// same lists through the other models that share them, never touching the tilted models, nor
// their source but to copy it: caches that lent the tilted copies their arrays and now lend
// arrays of another pool, and siblings of the copies made, light-shared, merged, shadowed and
// destroyed. After every round the owner lists of every model, and of every block of the
// pools, are whole, and at the end everything goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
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
#include "terrain/ground.h"
#include "thread_kit.h"
#include "util/array/sharedarray.h"
#include "util/floatmode.h"
#include "util/memorymanager/memorymanager.h"

namespace {

using fakejni::make_object;
using fakejni::nativeid;
using thread_kit::sheet;
using thread_kit::taken;
constexpr u32 Axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;
const char* const no_room = "java/lang/IllegalStateException \"the pool is full";

class OwnerLists : public testing::Test, protected thread_kit::Peers {
protected:
    void SetUp() override {
        start_toolkit();
        fakejni::rec().onObject = [] { return make_object("aa"); };  // the peers of new shadows
    }
    void TearDown() override { stop_toolkit(); }
    jobject new_ground(jobject pool) {
        jobject peer = make_object("i");
        std::vector<int> heights(9), light(9, 0);
        for (int c = 0; c < 9; ++c) heights[c] = -((c * 37) % 200) - 1;
        objconvert::set_ground(env, peer, new ground(&pool_of(pool), 2, 2, heights.data(), light.data(), 128, 0, 0));
        return peer;
    }
    // The owner lists of every model named and of every block of the pools named, whole;
    // false (a failure) when one is not.
    bool whole(const std::vector<jobject>& models, const std::vector<jobject>& pools, const char* when) {
        for (jobject p : pools) {
            const std::string broken = thread_kit::broken_blocks(pool_of(p));
            if (!broken.empty()) {
                failures.push_back(std::string(when) + ": " + broken);
                return false;
            }
        }
        for (jobject m : models) {
            if (!nativeid(m)) continue;
            const std::string broken = thread_kit::broken_owner_lists(model_of(m));
            if (!broken.empty()) {
                failures.push_back(std::string(when) + ": " + broken);
                return false;
            }
        }
        return true;
    }

    // Rounds until the run time is over: prepare() on this thread, then tilt each of the
    // copies on the second thread while beside(step) runs over and over here (step 0, 1, ...
    // in each round), the first time after a delay that sweeps across the tilts; after each
    // round the owner lists of every model, and of every block of pools, are whole.
    void rounds(const std::vector<jobject>& copies, jobject fitTo, const std::vector<jobject>& all,
                const std::vector<jobject>& pools, const std::function<void()>& prepare,
                const std::function<void(long)>& beside, const char* what) {
        const thread_kit::Watchdog watchdog(what);
        long tilts = 0, full = 0;
        std::vector<std::string> theirs;
        thread_kit::Asked other([&] {
            for (jobject d : copies) {
                Java_h_pa(env, d, 3, 0x08081010, fitTo, nullptr, 50, 0, 60);
                const std::string e = taken();
                if (e.rfind(no_room, 0) == 0) ++full;
                else if (!e.empty() && theirs.size() < 10) theirs.push_back("h.pa: " + e);
                ++tilts;
            }
        });
        // The tilts' length in turns: the median of a few rounds without steps beside them.
        std::vector<u32> lengths;
        for (int k = 0; k < 9; ++k) {
            prepare();
            other.ask();
            lengths.push_back(other.wait_turns(~0u));
        }
        std::sort(lengths.begin(), lengths.end());
        const u32 span = lengths[lengths.size() / 2] + 1;
        // At least three rounds, however long the scheduler takes.
        const auto end = std::chrono::steady_clock::now() + thread_kit::share_of_run_time(6);
        const int least = other.rounds() + 3;
        long steps = 0;
        while ((std::chrono::steady_clock::now() < end || other.rounds() < least) && failures.empty() &&
               theirs.empty()) {
            prepare();
            if (!whole(all, pools, "before the tilts")) break;
            other.ask();
            other.wait_turns((u32)(((u64)other.rounds() * 7919) % span));
            // A yield after each step: the tilts wait for the pool's lock, which this thread's
            // allocations take over and over.
            long step = 0;
            do {
                beside(step++);
                std::this_thread::yield();
            } while (!other.done());
            steps += step;
            if (!whole(all, pools, "after the tilts")) break;
        }
        other.stop();
        failures.insert(failures.end(), theirs.begin(), theirs.end());
        std::printf("%s: %d rounds, %ld tilts (%ld refused for room) beside %ld steps here\n", what, other.rounds(),
                    tilts, full, steps);
    }
    // Everything destroyed, unless an owner list broke: a walk of a broken list (the pool's
    // destroy empties every handle of its blocks) need never end.
    void destroy(const std::vector<jobject>& models, const std::vector<jobject>& grounds,
                 const std::vector<jobject>& pools) {
        if (!failures.empty()) return;
        for (jobject m : models) Java_h_ma(env, m, false);
        for (jobject g : grounds) Java_i_ma(env, g, false);
        for (jobject p : pools) Java_ba_ma(env, p, false);
        none("the end");
    }
};

// D, copies of S each through a cache C of its own that lent it its positions and normals:
// the second thread tilts them in turn (which drops their lent normals) while this thread,
// in the same order, copies S2, of another pool, through each C, which lets go of the arrays
// it lent D for new ones in that pool; the next round's copies of S through C bring it back.
// After each round every block of the pools is owned and its owner list whole.
TEST_F(OwnerLists, CachesThatMoveToAnotherPoolBesideTheTiltsOfTheirCopies) {
    jobject p = new_pool(1 << 18), q = new_pool(1 << 18), r = new_pool(1 << 12);
    jobject s = new_model(p, sheet(Axes | FM_MODIFY_NORMALS, MF_POINTLIT));
    jobject s2 = new_model(q, sheet(Axes | FM_MODIFY_NORMALS, MF_POINTLIT));
    jobject g = new_ground(r), d2 = empty();
    std::vector<jobject> copies, caches;
    for (int k = 0; k < 16; ++k) {
        copies.push_back(empty());
        caches.push_back(empty());
    }
    std::vector<jobject> all = {s, s2, d2};
    all.insert(all.end(), copies.begin(), copies.end());
    all.insert(all.end(), caches.begin(), caches.end());
    rounds(
        copies, g, all, {p, q},
        [&] {
            for (size_t k = 0; k < copies.size(); ++k) {
                Java_h_BA(env, s, copies[k], caches[k], 0xF, false, false);
                none("h.BA of a copy to tilt");
            }
        },
        [&](long step) {
            Java_h_BA(env, s2, d2, caches[(size_t)step % caches.size()], 0xF, false, false);
            none("h.BA through a cache from another pool");
        },
        "caches moving between pools");
    destroy(all, {g}, {p, q, r});
}

// D, copies of S that share S's normals (their mask keeps the normals fixed): the second
// thread tilts them, each letting go of S's normals, while this thread makes siblings E of
// them, which share S's normals too, and lights, shares the light of, merges, shadows and
// destroys them.
TEST_F(OwnerLists, SiblingsMadeAndDestroyedBesideTheTiltsOfTheirCopies) {
    LibraryFloatMode_c mode;  // for the merges, called directly
    jobject p = new_pool(1 << 18), r = new_pool(1 << 12);
    jobject s = new_model(p, sheet(Axes | FM_MODIFY_NORMALS | FM_SHARELIGHT | FM_GETSHADOW, MF_POINTLIT));
    jobject partner = new_model(p, sheet(FM_SHARELIGHT, 0));
    jobject g = new_ground(r), cache = empty(), siblingCache = empty(), scratch = empty();
    jobject tr = make_object("a");
    Java_a_ha(env, tr, 0, 0, 0, 0);
    none("a.ha");
    // S's normals, made by a copy that owns its own.
    Java_h_BA(env, s, scratch, siblingCache, FM_MODIFY_NORMALS, false, false);
    none("h.BA making the source's normals");
    ASSERT_FALSE(model_of(s).vnormal.isnull());
    std::vector<jobject> copies;
    for (int k = 0; k < 16; ++k) copies.push_back(empty());
    std::vector<jobject> all = {s, partner, cache, siblingCache, scratch};
    all.insert(all.end(), copies.begin(), copies.end());
    rounds(
        copies, g, all, {p},
        [&] {
            for (jobject d : copies) {
                Java_h_BA(env, s, d, cache, (jint)Axes, false, false);
                none("h.BA of a copy to tilt");
                if (model_of(d).vnormal.handle.block != model_of(s).vnormal.handle.block)
                    failures.push_back("a copy that does not share its source's normals");
            }
        },
        [&](long step) {
            jobject e = empty();
            Java_h_BA(env, s, e, siblingCache, (jint)(Axes | FM_SHARELIGHT | FM_GETSHADOW), false, false);
            none("h.BA of a sibling");
            switch (step % 4) {
            case 1:
                Java_a_P(env, tr, nativeid(tr), nativeid(e), nativeid(partner), 0, 0, 0, false);
                none("a.P of a sibling");
                break;
            case 2:
                try {
                    sharedarray<model*> list(&pool_of(p), 2);
                    list[0] = &model_of(e);
                    list[1] = &model_of(partner);
                    delete new model(&pool_of(p), list);
                } catch (Exception* x) {
                    failures.push_back(std::string("a merge of a sibling: ") + (x->message() ? x->message() : ""));
                    delete x;
                }
                break;
            case 3: {
                jobject shadow = Java_h_ga(env, e, nullptr);
                none("h.ga of a sibling");
                if (shadow) Java_aa_ma(env, shadow, false);
                none("aa.ma");
                break;
            }
            default: break;
            }
            Java_h_ma(env, e, false);
            none("h.ma of a sibling");
        },
        "siblings made and destroyed");
    Java_a_R(env, tr, nativeid(tr), false);
    destroy(all, {g}, {p, r});
}

}  // namespace
