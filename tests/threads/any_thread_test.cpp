// The seven exports that any thread may call (ja.za, ja.j, ja.oa, a.JA, a.UA, h.pa, h.KA),
// called over and over on a second thread while the toolkit's thread does all the rest that
// the library allows beside them: it draws and picks its own models, draws ground tiles,
// moves pool traffic through its own pools, and makes and destroys models, pools, thread
// resources and toolkits. The second thread fits models to a ground and lowers their masks,
// and each mask it lowers relights a model in a full pool, so that the pool's call for space
// ("h") runs on that thread, into a toolkit that the toolkit's thread is about to destroy.
// The program holds the library's sources and this test alone; in the ThreadSanitizer build
// (scripts/test --tsan) any access of one thread unordered with the other's is a report,
// which fails it. In every build the count holds: the second thread's sum of ja.oa is the
// number of models drawn.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/objconvert.h"
#include "fake_jni.h"
#include "model/model.h"
#include "model_fixture.h"
#include "peers/a.h"
#include "peers/ba.h"
#include "peers/fa.h"
#include "peers/h.h"
#include "peers/i.h"
#include "peers/ja.h"
#include "peers/oa.h"
#include "terrain/ground.h"
#include "util/memorymanager/memorymanager.h"

namespace {

using fakejni::make_object;
using fakejni::nativeid;

constexpr int W = 64, H = 64, Textures = 8, Tiles = 2, TileSize = 128;
constexpr u32 Axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;

// How long the two threads run: $VANTREL_THREADS_SECONDS (the sanitizer's build runs
// longer, being slower), 3 s by default.
std::chrono::seconds run_time() {
    const char* s = std::getenv("VANTREL_THREADS_SECONDS");
    return std::chrono::seconds(s && std::atoi(s) > 0 ? std::atoi(s) : 3);
}

// What went wrong on either thread, reported by the toolkit's thread at the end.
struct Failures {
    std::mutex lock;
    std::vector<std::string> all;
    void add(std::string what) {
        std::lock_guard<std::mutex> g(lock);
        all.push_back(std::move(what));
    }
    size_t count() {
        std::lock_guard<std::mutex> g(lock);
        return all.size();
    }
};

// The Java exception pending on this thread, taken; "" for none.
std::string taken() {
    fakejni::Pending p = fakejni::take_exception();
    return p.any ? p.cls + " \"" + p.message + "\"" : "";
}

// The Java exception pending on this thread is a failure of the step.
void expect_none(Failures& failures, const char* step) {
    const std::string e = taken();
    if (!e.empty()) failures.add(std::string(step) + ": " + e);
}

// A Java float array: the fake's int array holding the floats' bits.
jfloatArray floats(const std::vector<float>& values) {
    std::vector<int32_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * 4);
    return reinterpret_cast<jfloatArray>(fakejni::make_ints(bits));
}

// A sheet of 2 x 2 quads over (0, 0)-(16, 16) at depth 0: textured faces 0 and 1 (with
// described textures whose grey mix and brightening the lighting reads), the rest not.
model_test::Input sheet(u32 functionmask, u32 flags) {
    model_test::Input in;
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 2; ++x) in.vertex(8 * x, 8 * y, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const int a = 3 * y + x;
            in.face(a, a + 1, a + 3, 0x2A5F).face(a + 1, a + 4, a + 3, 0x1D40);
        }
    in.ftex = {1, 2, -1, -1, -1, -1, -1, -1};
    in.functionmask = functionmask;
    in.flags = flags;
    return in;
}

// One model that the toolkit's thread hands to the second thread to lower its mask: built
// in a pool of its own that a block fills, so that relighting it calls for space.
struct Handed {
    jobject model, pool;
    allocatedmemory_autopointer filler;
};

class AnyThread : public testing::Test {
protected:
    fakejni::Env fake;
    JNIEnv* env = &fake.env;
    Failures failures;

    void none(const char* step) { expect_none(failures, step); }
    // An engine operation called directly; its native exception is a failure.
    template <class F>
    void engine(const char* step, F f) {
        try {
            f();
        } catch (Exception* e) {
            failures.add(std::string(step) + ": " + (e->message() ? e->message() : "an exception"));
            delete e;
        }
    }
    model* build(const char* step, memorymanager& pool, const model_test::Input& in, jobject peer) {
        model* m = nullptr;
        engine(step, [&] {
            m = model::build(pool, in.arrays());
            objconvert::set_model(env, peer, m);
        });
        return m;
    }
};

TEST_F(AnyThread, TheSevenExportsBesideEverythingElse) {
    const auto end = std::chrono::steady_clock::now() + run_time();
    std::atomic<bool> stop{false};
    std::atomic<s64> counted{0};  // the second thread's sum of ja.oa
    std::atomic<s64> callsOther{0}, callsHere{0}, masked{0}, fits{0};
    static thread_local bool second = false;

    // Java's "h": on the second thread it calls what that thread may call, and dawdles, so
    // that the toolkit's thread tries to destroy the toolkit meanwhile.
    jobject anyToolkit = make_object("ja");
    fakejni::rec().onCall = [&] {
        if (!second) {
            ++callsHere;
            return;
        }
        ++callsOther;
        Java_ja_za(env, anyToolkit);
        counted += Java_ja_oa(env, anyToolkit);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    };

    // What the toolkit's thread hands over, under one lock: the models to fit and their
    // ground once made, models to mask, and the masked ones given back.
    std::mutex lock;
    jobject fitModels[2] = {nullptr, nullptr};
    jobject groundPeer = nullptr;
    std::deque<Handed*> toMask, maskedBack;

    // Peers that hold nothing: NullPointerException on any thread, whatever the other one
    // binds meanwhile (from the first binding of each class on).
    jobject emptyModel = make_object("h"), emptyGround = make_object("i"), threadPeer = make_object("a");

    std::thread other([&] {
        second = true;
        auto refused = [&](const char* step, const char* cls) {
            const std::string e = taken();
            if (e.rfind(cls, 0) != 0) failures.add(std::string(step) + ": " + (e.empty() ? "nothing raised" : e));
        };
        for (s64 round = 0; !stop.load(); ++round) {
            counted += Java_ja_oa(env, anyToolkit);
            Java_ja_za(env, anyToolkit);
            Java_ja_j(env, anyToolkit);
            Java_a_JA(env, threadPeer, 16 * round);
            Java_a_UA(env, threadPeer, 16 * round);
            Java_h_KA(env, emptyModel, 0);
            refused("h.KA of a peer without a model", "java/lang/NullPointerException");
            Java_h_pa(env, emptyModel, 1, 0, emptyGround, nullptr, 0, 0, 0);
            refused("h.pa of a peer without a model", "java/lang/NullPointerException");

            jobject fit[2], g;
            Handed* h = nullptr;
            {
                std::lock_guard<std::mutex> guard(lock);
                fit[0] = fitModels[0];
                fit[1] = fitModels[1];
                g = groundPeer;
                if (!toMask.empty()) {
                    h = toMask.front();
                    toMask.pop_front();
                }
            }
            if (g) {
                // Following the slope, and tilting and settling (a point-lit model's normals
                // are made again in its pool, which may call for space).
                for (jobject m : fit) {
                    Java_h_pa(env, m, 1, 0, g, nullptr, 40 + (int)(round % 50), 0, 40 + (int)(round % 30));
                    expect_none(failures, "h.pa, type 1");
                    Java_h_pa(env, m, 3, 0x08081010, g, nullptr, 50 + (int)(round % 30), 0, 60);
                    expect_none(failures, "h.pa, type 3");
                    Java_h_KA(env, m, (jint)Axes);  // the same mask: no change
                    expect_none(failures, "h.KA, the same mask");
                }
                ++fits;
            }
            if (h) {
                // Without FM_SHARELIGHT the model is lit again, in its full pool.
                Java_h_KA(env, h->model, (jint)Axes);
                expect_none(failures, "h.KA relighting");
                ++masked;
                std::lock_guard<std::mutex> guard(lock);
                maskedBack.push_back(h);
            }
        }
    });

    // ---- The toolkit's thread -------------------------------------------------------------
    LibraryFloatMode_c mode;  // for the engine operations called directly, as an export would
    const jobject source = make_object("java/lang/Object");
    std::vector<jobject> toolkits;  // made and not yet destroyed, the current one last
    // With texture descriptions (and so a texture cache, whose texels make a toolkit costly
    // to make under the sanitizer) or without.
    auto new_toolkit = [&](bool textures) {
        jobject tk = make_object("ja");
        Java_ja_q(env, tk, textures ? source : nullptr, textures ? 64 : 0, 0);
        none("ja.q");
        for (short id = 1; textures && id < Textures; ++id)
            Java_ja_V(env, tk, id, 0, 0, 0, 0, 0, false, (jbyte)(16 * id), (jbyte)(8 * id), 0, 0, false, false,
                      false, true, true, 0, false, false, 0);
        none("ja.V");
        Java_ja_GA(env, tk, 0.0f, 1.0f);
        Java_ja_AA(env, tk, floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
        Java_ja_wa(env, tk, floats({1.0f / 32, 0, 0, 0, 0, 1.0f / 32, 0, 0, 0, 0, 1.0f / 64, 0, -1, -1, 0, 1}));
        none("camera and projection");
        toolkits.push_back(tk);
        return tk;
    };
    s64 refusals = 0;
    // Every toolkit but the current one; one whose pool's call for space runs Java on the
    // second thread is refused, and tried again later.
    auto destroy_old_toolkits = [&](bool all) {
        for (size_t i = 0; i + (all ? 0 : 1) < toolkits.size();) {
            Java_ja_ma(env, toolkits[i], false);
            const std::string e = taken();
            if (e.empty()) {
                toolkits.erase(toolkits.begin() + (long)i);
                continue;
            }
            if (e != "java/lang/IllegalStateException \"the toolkit is in use\"") failures.add("ja.ma: " + e);
            ++refusals;
            ++i;
        }
    };
    auto new_pool = [&](int size) {
        jobject p = make_object("ba");
        Java_ba_sa(env, p, 0, size);
        none("ba.sa");
        return p;
    };
    auto pool_of = [&](jobject peer) { return objconvert::get_memorypool(env, peer); };
    auto destroy_model = [&](jobject m) {
        Java_h_ma(env, m, false);
        none("h.ma");
    };
    auto destroy_pool = [&](jobject p) {
        Java_ba_ma(env, p, false);
        none("ba.ma");
    };
    // A handed model, its filler and its pool.
    auto destroy = [&](Handed* h) {
        destroy_model(h->model);
        h->filler = allocatedmemory_autopointer();
        destroy_pool(h->pool);
        delete h;
    };

    new_toolkit(true);
    jobject target = make_object("fa"), depth = make_object("oa");
    Java_fa_UA(env, target, 0, W, H);
    Java_oa_g(env, depth, W, H);
    none("the offscreen target");

    // The models that this thread draws and picks, in a pool of their own.
    jobject drawPool = new_pool(1 << 16);
    std::vector<jobject> drawn;
    for (int i = 0; i < 4; ++i) {
        drawn.push_back(make_object("h"));
        build("a model to draw", *pool_of(drawPool), sheet(0, i % 2 ? (u32)MF_POINTLIT : 0u), drawn.back());
    }
    // A small pool for this thread's own traffic: it calls for space now and then.
    jobject trafficPool = new_pool(1024);

    // The ground and the models that the second thread fits to it, each in a pool that this
    // thread leaves alone from now on.
    jobject groundPool = new_pool(1 << 16), fitPool = new_pool(1 << 12);
    jobject g = make_object("i");
    engine("the ground", [&] {
        std::vector<int> heights((Tiles + 1) * (Tiles + 1)), light(heights.size(), 0);
        for (size_t c = 0; c < heights.size(); ++c) heights[c] = -(int)(c * 37 % 200);
        objconvert::set_ground(env, g, new ground(pool_of(groundPool), Tiles, Tiles, heights.data(), light.data(),
                                                  TileSize, 0, 0));
    });
    for (int x = 0; x < Tiles; ++x)
        for (int z = 0; z < Tiles; ++z) {
            Java_i_ya(env, g, x, z, fakejni::make_ints({0, 128, 128, 0, 128, 0}), nullptr,
                      fakejni::make_ints({0, 0, 128, 0, 128, 128}), nullptr,
                      fakejni::make_ints({0x1234, 0x2345, 0x3456, 0x1234, 0x3456, 0x4567}), nullptr,
                      fakejni::make_ints({-1, -1, -1, -1, -1, -1}), nullptr, 0x12345678, 0, 0, false);
            none("i.ya");
        }
    jobject fit[2] = {make_object("h"), make_object("h")};
    for (int i = 0; i < 2; ++i)
        build("a model to fit", *pool_of(fitPool), sheet(Axes, i ? (u32)MF_POINTLIT : 0u), fit[i]);
    {
        std::lock_guard<std::mutex> guard(lock);
        fitModels[0] = fit[0];
        fitModels[1] = fit[1];
        groundPeer = g;
    }

    const jfloatArray world = floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 20, 20, 0, 1});
    const jintArray rect = fakejni::make_ints({0, 0, 0, 0, 0, 0});
    s64 draws = 0, rounds = 0, picked = 0;
    std::vector<jobject> traffic;
    while (std::chrono::steady_clock::now() < end || rounds < 20 || masked.load() < 20 || fits.load() < 20 ||
           callsOther.load() < 5) {
        ++rounds;
        new_toolkit(rounds % 4 == 0);
        jobject tk = toolkits.back();
        Java_ja_d(env, tk, nativeid(target), nativeid(depth));
        none("ja.d");

        // Models for the second thread to mask, each in a full pool of this toolkit.
        {
            std::lock_guard<std::mutex> guard(lock);
            for (Handed* h : maskedBack) destroy(h);
            maskedBack.clear();
        }
        size_t waiting;
        {
            std::lock_guard<std::mutex> guard(lock);
            waiting = toMask.size();
        }
        for (; waiting < 3; ++waiting) {
            Handed* h = new Handed{make_object("h"), new_pool(1 << 12), {}};
            memorymanager& p = *pool_of(h->pool);
            build("a model to mask", p, sheet(Axes | FM_SHARELIGHT, 0), h->model);
            engine("the pool's filler", [&] { h->filler = p.allocate((u32)p.get_free_space(), 4); });
            std::lock_guard<std::mutex> guard(lock);
            toMask.push_back(h);
        }

        // Pool traffic: models made and destroyed in a pool that calls for space, and now and
        // then a new pool in its place.
        if (rounds % 64 == 0) {
            for (jobject m : traffic) destroy_model(m);
            traffic.clear();
            destroy_pool(trafficPool);
            trafficPool = new_pool(1024);
        }
        traffic.push_back(make_object("h"));
        build("a model of traffic", *pool_of(trafficPool), sheet(0, 0), traffic.back());
        if (traffic.size() > 8) {
            destroy_model(traffic.front());
            traffic.erase(traffic.begin());
        }

        // Drawing and picking with a thread resource of this round.
        jobject tr = make_object("a");
        Java_a_ha(env, tr, 0, 0, 0, 0);
        none("a.ha");
        const jlong at = nativeid(tr);
        for (jobject m : drawn) {
            fakejni::unwrap(rect).values[5] = 0;
            Java_a_wa(env, tr, at, nativeid(m), world, rect, 0);
            none("a.wa");
            draws += fakejni::unwrap(rect).values[5];
            picked += Java_a_ya(env, tr, at, nativeid(m), 28, 28, world, rounds % 2 == 0);
            none("a.ya");
        }
        for (int x = 0; x < Tiles; ++x)
            for (int z = 0; z < Tiles; ++z) {
                Java_a_v(env, tr, at, nativeid(g), x, z);
                none("a.v");
            }
        Java_a_R(env, tr, at, false);
        none("a.R");
        // The toolkit before this one goes now, while the second thread relights the models
        // that were made in its pools.
        destroy_old_toolkits(false);
        if (failures.count() > 100) break;
    }
    stop = true;
    other.join();
    counted += Java_ja_oa(env, anyToolkit);

    EXPECT_EQ(counted.load(), draws) << "the second thread's sum of ja.oa, and the models drawn";
    EXPECT_EQ(picked, 4 * rounds) << "every pick hits";
    std::printf("%lld rounds: %lld models drawn, %lld masked and %lld fitted on the second thread, %lld calls of \"h\" "
                "there and %lld here, %lld destroys of a toolkit refused while in use\n",
                (long long)rounds, (long long)draws, (long long)masked.load(), (long long)fits.load(),
                (long long)callsOther.load(), (long long)callsHere.load(), (long long)refusals);

    // Everything made goes, the toolkits last.
    for (std::deque<Handed*>* q : {&toMask, &maskedBack})
        for (Handed* h : *q) destroy(h);
    traffic.insert(traffic.end(), drawn.begin(), drawn.end());
    traffic.insert(traffic.end(), fit, fit + 2);
    for (jobject m : traffic) destroy_model(m);
    Java_i_ma(env, g, false);
    none("i.ma");
    for (jobject p : {drawPool, trafficPool, groundPool, fitPool}) destroy_pool(p);
    Java_ja_d(env, toolkits.back(), 0, 0);
    Java_fa_M(env, target, nativeid(target), false);
    Java_oa_za(env, depth, nativeid(depth), false);
    none("the target's end");
    destroy_old_toolkits(true);
    EXPECT_TRUE(toolkits.empty());
    for (const std::string& f : failures.all) ADD_FAILURE() << f;
}

}  // namespace
