// A pool let go of, or its blocks shrunk, on the toolkit's thread right beside a second
// thread's h.KA or h.pa in it: the release, the destroy and the shrinking of ground tiles'
// blocks take the pool's lock, so that in the ThreadSanitizer build each is ordered with the
// other thread's call (which counts itself out just before it lets go of the lock).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/objconvert.h"
#include "fake_jni.h"
#include "model/model.h"
#include "model_fixture.h"
#include "peers/ba.h"
#include "peers/h.h"
#include "peers/i.h"
#include "peers/ja.h"
#include "terrain/ground.h"
#include "thread_kit.h"
#include "util/memorymanager/memorymanager.h"

namespace {

using fakejni::make_object;
constexpr u32 Axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;

// A third of the run time, at least a second.
std::chrono::seconds run_time() {
    const int all = thread_kit::run_seconds();
    return std::chrono::seconds(all / 3 > 1 ? all / 3 : 1);
}

using thread_kit::sheet;
using thread_kit::taken;

const char* const in_use = "java/lang/IllegalStateException \"the pool is in use\"";
const char* const no_room = "java/lang/IllegalStateException \"the pool is full";

class PoolRace : public testing::Test, protected thread_kit::Peers {
protected:
    void SetUp() override { start_toolkit(); }
    void TearDown() override { stop_toolkit(); }
    jobject new_ground(jobject pool) {
        jobject peer = make_object("i");
        const std::vector<int> heights(9, -10), light(9, 0);
        objconvert::set_ground(env, peer, new ground(&pool_of(pool), 2, 2, heights.data(), light.data(), 128, 0, 0));
        return peer;
    }

    // Pool after pool, each let go of (released or destroyed) as soon as the second thread's
    // h.KA on a model of it is not under way: refused with "the pool is in use" until then.
    void let_go_beside_calls(bool destroy) {
        const auto end = std::chrono::steady_clock::now() + run_time();
        long pools = 0, refusals = 0;
        while ((std::chrono::steady_clock::now() < end || pools < 3) && failures.size() < 10) {
            jobject p = new_pool(1 << 12), m = new_model(p, sheet(Axes, 0));
            std::atomic<bool> stop{false}, started{false};
            std::thread other([&] {
                while (!stop.load()) {
                    Java_h_KA(env, m, (jint)Axes);
                    taken();  // refused once the pool is gone
                    started = true;
                }
            });
            while (!started.load()) std::this_thread::yield();
            memorymanager* record = &pool_of(p);
            for (;;) {
                if (destroy) Java_ba_ma(env, p, false);
                else Java_ba_ha(env, p);
                const std::string e = taken();
                if (e.empty()) break;
                if (e != in_use) failures.push_back(std::string(destroy ? "ba.ma: " : "ba.ha: ") + e);
                ++refusals;
            }
            stop = true;
            other.join();
            Java_h_ma(env, m, false);
            EXPECT_EQ(taken(), "");
            if (!destroy) {
                // A released pool's record stays until it is destroyed through its address.
                objconvert::set_memorypool(env, p, record);
                Java_ba_ma(env, p, false);
                EXPECT_EQ(taken(), "");
            }
            ++pools;
        }
        std::printf("%ld pools %s beside the other thread's calls, %ld refusals while one ran\n", pools,
                    destroy ? "destroyed" : "released", refusals);
    }
};

TEST_F(PoolRace, ADestroyRightAfterAnotherThreadsCall) { let_go_beside_calls(true); }

TEST_F(PoolRace, AReleaseRightAfterAnotherThreadsCall) { let_go_beside_calls(false); }

// Grounds with tiles made in the pool of a model that a second thread tilts over and over
// (each tilt places new normals among the pool's blocks): a tile's work blocks shrink once
// filled.
TEST_F(PoolRace, TilesBesideAnotherThreadsFitInTheirPool) {
    jobject p = new_pool(1 << 16), q = new_pool(1 << 12);
    jobject m = new_model(p, sheet(Axes, MF_POINTLIT)), fitTo = new_ground(q);
    std::atomic<bool> stop{false};
    std::atomic<long> fits{0}, full{0};
    std::vector<std::string> theirs;
    std::thread other([&] {
        while (!stop.load()) {
            Java_h_pa(env, m, 3, 0x08081010, fitTo, nullptr, 50, 0, 60);
            const std::string e = taken();
            if (e.rfind(no_room, 0) == 0) ++full;
            else if (!e.empty() && theirs.size() < 10) theirs.push_back("h.pa: " + e);
            ++fits;
        }
    });
    const auto end = std::chrono::steady_clock::now() + run_time();
    long tiles = 0;
    while ((std::chrono::steady_clock::now() < end || tiles < 12) && failures.size() < 10) {
        jobject g = new_ground(p);
        for (int x = 0; x < 2; ++x)
            for (int z = 0; z < 2; ++z) {
                Java_i_ya(env, g, x, z, fakejni::make_ints({0, 128, 128, 0, 128, 0}), nullptr,
                          fakejni::make_ints({0, 0, 128, 0, 128, 128}), nullptr,
                          fakejni::make_ints({0x1234, 0x2345, 0x3456, 0x1234, 0x3456, 0x4567}), nullptr,
                          fakejni::make_ints({-1, -1, -1, -1, -1, -1}), nullptr, 0x12345678, 0, 0, false);
                const std::string e = taken();
                if (!e.empty()) failures.push_back("i.ya: " + e);
                ++tiles;
            }
        Java_i_ma(env, g, false);
        EXPECT_EQ(taken(), "");
    }
    stop = true;
    other.join();
    failures.insert(failures.end(), theirs.begin(), theirs.end());
    std::printf("%ld tiles beside %ld tilts on another thread (%ld refused for room)\n", tiles, fits.load(),
                full.load());
    Java_i_ma(env, fitTo, false);
    Java_h_ma(env, m, false);
    for (jobject x : {p, q}) Java_ba_ma(env, x, false);
    EXPECT_EQ(taken(), "");
}

}  // namespace
