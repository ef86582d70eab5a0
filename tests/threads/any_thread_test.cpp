// The seven exports that any thread may call (ja.za, ja.j, ja.oa, a.JA, a.UA, h.pa, h.KA),
// called over and over on a second thread while the toolkit's thread does all the rest that
// the library allows beside them: it draws and picks models, draws ground tiles, copies,
// makes and destroys models in the pool that it draws from, which the second thread's models
// share, makes and destroys grounds, pools, thread resources and toolkits. The second thread
// fits models to grounds and lowers their masks, relighting them in the shared pool and in
// full pools of their own, whose call for space ("h") runs on that thread: there it asks the
// toolkit's thread to destroy the pool's toolkit and the ground being fitted to, both of
// which must be refused. The shared pool, whose toolkit stays, calls for space on the
// toolkit's thread too, and Java waits there for a call of the second thread in that pool to
// end, which goes on meanwhile: at least one such call for space is made. The program holds
// the library's sources and this test alone; in the ThreadSanitizer build (scripts/test
// --tsan) any access of one thread unordered with the other's is a report, which fails it.
// In every build the count holds: the second thread's sum of ja.oa is the number of models
// drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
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
#include "thread_kit.h"
#include "util/memorymanager/memorymanager.h"

namespace {

using thread_kit::floats;
using fakejni::make_object;
using fakejni::nativeid;

constexpr int W = 64, H = 64, Textures = 8, Tiles = 2, TileSize = 128;
constexpr u32 Axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;

// How long the two threads run.
std::chrono::seconds run_time() { return std::chrono::seconds(thread_kit::run_seconds()); }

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

using thread_kit::taken;

// The Java exception pending on this thread is a failure of the step.
void expect_none(Failures& failures, const char* step) {
    const std::string e = taken();
    if (!e.empty()) failures.add(std::string(step) + ": " + e);
}

// The kit's sheet with textured faces 0 and 1 (with described textures whose grey mix and
// brightening the lighting reads).
model_test::Input sheet(u32 functionmask, u32 flags) {
    model_test::Input in = thread_kit::sheet(functionmask, flags);
    in.ftex = {1, 2, -1, -1, -1, -1, -1, -1};
    return in;
}

// One model that the toolkit's thread hands to the second thread, to lower its mask or to
// tilt it onto a ground: built in the shared pool, or in a pool of its own that a block
// fills, so that the call calls for space.
struct Handed {
    jobject model, pool;  // pool null: the shared one
    jobject toolkit;      // the toolkit of the model's pool
    jobject ground;       // to tilt onto, or null: the mask is lowered
    allocatedmemory_autopointer filler;
    allocatedmemory_autopointer extra;  // the toolkit's thread's block, while the call waits in Java
    bool kept;  // its toolkit and ground stay until it comes back, so that its call for space asks
};

// The second thread, inside its call for space, asks the toolkit's thread to try what may not
// be done meanwhile, and to allocate in the pool that asks, and waits until it has.
struct Handshake {
    std::mutex lock;
    std::condition_variable changed;
    Handed* handed = nullptr;
    bool asked = false;
    // Second thread: asks, and waits until the toolkit's thread has answered or the run is
    // over (the toolkit's thread serves between its steps and while its own calls for space
    // run Java, and holds nothing that this call waits for meanwhile).
    void ask(Handed* h, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> held(lock);
        handed = h;
        asked = true;
        changed.notify_all();
        while (asked && !stop.load()) changed.wait_for(held, std::chrono::milliseconds(10));
        asked = false;
    }
    // Toolkit's thread: answers a pending question with f(handed).
    template <class F>
    void serve(F f) {
        std::unique_lock<std::mutex> held(lock);
        if (!asked) return;
        f(*handed);
        asked = false;
        changed.notify_all();
    }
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
    std::atomic<s64> callsOther{0}, callsHere{0}, masked{0}, fits{0}, unasked{0};
    static thread_local bool second = false;

    // The handed model that the second thread is working on.
    static thread_local Handed* current = nullptr;
    Handshake handshake;
    std::atomic<s64> refusedToolkit{0}, refusedGround{0}, roomRefused{0};

    // Java's "h": on the second thread it calls what that thread may call, lets go of the
    // filler of the pool that asks (which may not grow there), and dawdles, so that the
    // toolkit's thread tries to destroy the toolkit meanwhile.
    jobject anyToolkit = make_object("ja");
    // Java's "h" on this thread waits for the second thread to get on, answering it meanwhile:
    // a call for space holds no pool while Java runs, so the other thread's calls go on.
    std::atomic<s64> progress{0};  // rounds of the second thread
    // The shared pool's call for space here waits for a call of the second thread in that
    // pool to end; those calls, and the calls for space here that saw one end.
    std::atomic<s64> sharedCalls{0};
    bool fillingShared = false;
    s64 sharedAsked = 0, sharedWaited = 0;
    std::function<void()> serveHere;
    bool serving = false;
    fakejni::rec().onCall = [&] {
        if (!second) {
            ++callsHere;
            if (serving || !serveHere) return;
            std::atomic<s64>& awaited = fillingShared ? sharedCalls : progress;
            const s64 seen = awaited.load();
            while (awaited.load() == seen && !stop.load()) {
                serveHere();
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
            if (fillingShared) {
                ++sharedAsked;
                if (awaited.load() != seen) ++sharedWaited;
            }
            return;
        }
        ++callsOther;
        Java_ja_za(env, anyToolkit);
        counted += Java_ja_oa(env, anyToolkit);
        if (current) current->filler = allocatedmemory_autopointer();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    };
    // As the second thread's call for space finds its toolkit's environment, between the
    // look-up of the pool's toolkit and the call into Java: the toolkit's thread tries to
    // destroy that toolkit, and the ground that the call is fitting to.
    fakejni::rec().onGetEnv = [&] {
        if (second && current) handshake.ask(current, stop);
    };

    // What the toolkit's thread hands over, under one lock: the models to fit in the shared
    // pool and the latest ground, models to mask or tilt, and the handed ones given back.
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
        // A ground that the toolkit's thread destroyed before the call found it: its peer
        // holds nothing, or the address of no ground.
        auto ground_gone = [](const std::string& e) {
            return e == "java/lang/NullPointerException \"\"" ||
                   e == "java/lang/IllegalArgumentException \"not a ground\"";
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
            // A refusal for room in the shared pool, which only the toolkit's thread may
            // grow, or for a ground that it has destroyed meanwhile, is the step's answer.
            auto fitted = [&](const char* step) {
                const std::string e = taken();
                if (e.empty() || ground_gone(e)) return;
                if (e.rfind("java/lang/IllegalStateException \"the pool is full", 0) == 0) {
                    ++roomRefused;
                    return;
                }
                failures.add(std::string(step) + ": " + e);
            };
            if (g) {
                // Following the slope, and tilting and settling (a point-lit model's normals
                // are made again in the shared pool).
                for (jobject m : fit) {
                    Java_h_pa(env, m, 1, 0, g, nullptr, 40 + (int)(round % 50), 0, 40 + (int)(round % 30));
                    fitted("h.pa, type 1");
                    ++sharedCalls;
                    Java_h_pa(env, m, 3, 0x08081010, g, nullptr, 50 + (int)(round % 30), 0, 60);
                    fitted("h.pa, type 3");
                    ++sharedCalls;
                    Java_h_KA(env, m, (jint)Axes);  // the same mask: no change
                    expect_none(failures, "h.KA, the same mask");
                    ++sharedCalls;
                }
                ++fits;
            }
            if (h) {
                current = h->pool ? h : nullptr;
                if (h->ground) {
                    // Tilting a point-lit model in its full pool onto a ground that the
                    // toolkit's thread may destroy before the call finds it.
                    Java_h_pa(env, h->model, 3, 0x08081010, h->ground, nullptr, 50, 0, 60);
                    ++fits;
                } else {
                    // Without FM_SHARELIGHT the model is lit again.
                    Java_h_KA(env, h->model, (jint)Axes);
                    ++masked;
                }
                current = nullptr;
                const std::string e = taken();
                const char* step = h->ground ? "h.pa in a handed model's pool" : "h.KA relighting";
                if (e.rfind("java/lang/IllegalStateException \"the pool is full", 0) == 0) {
                    // Refused for room: in the shared pool; or in a full pool whose toolkit
                    // was gone, so that no Java was asked for space, and that cannot grow on
                    // this thread.
                    if (!h->pool) ++roomRefused;
                    else if (h->filler.block) ++unasked;
                    else failures.add(std::string(step) + ", after Java let go of the filler: " + e);
                } else if (!e.empty() && !(h->ground && ground_gone(e))) {
                    failures.add(std::string(step) + ": " + e);
                }
                std::lock_guard<std::mutex> guard(lock);
                maskedBack.push_back(h);
            }
            ++progress;
        }
    });

    // ---- The toolkit's thread -------------------------------------------------------------
    LibraryFloatMode_c mode;  // for the engine operations called directly, as an export would
    const jobject source = make_object("java/lang/Object");
    std::vector<jobject> toolkits;  // made and not yet destroyed, the current one last
    jobject sharedToolkit = nullptr;  // the toolkit of the shared pool, which stays to the end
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
        thread_kit::straight_view(env, tk);
        none("camera and projection");
        toolkits.push_back(tk);
        return tk;
    };
    s64 refusals = 0;
    // The handed models that keep their toolkit and ground until they come back.
    std::vector<Handed*> kept;
    auto keeps = [&](jobject peer) {
        for (Handed* h : kept)
            if (h->toolkit == peer || h->ground == peer) return true;
        return false;
    };
    // Every toolkit but the current one and those kept; one whose pool's call for space runs
    // Java on the second thread is refused, and tried again later.
    auto destroy_old_toolkits = [&](bool all) {
        for (size_t i = 0; i + (all ? 0 : 1) < toolkits.size();) {
            if (!all && (keeps(toolkits[i]) || toolkits[i] == sharedToolkit)) {
                ++i;
                continue;
            }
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
        h->extra = allocatedmemory_autopointer();
        if (h->pool) destroy_pool(h->pool);
        kept.erase(std::remove(kept.begin(), kept.end(), h), kept.end());
        delete h;
    };
    // The second thread's question from inside its call for space: both destroys must be
    // refused, the toolkit's for the call into Java, the ground's for the fitting.
    std::vector<jobject> grounds;  // the grounds to fit to, made and not yet destroyed
    // A destroy tried from inside the other thread's call: refused as in use, counted; one
    // that went through is a failure, and its object leaves live. A peer that a destroy
    // before emptied (NullPointerException) may be allowed.
    auto refused_inside = [&](const char* step, const char* inUse, std::atomic<s64>& count, const char* destroyed,
                              std::vector<jobject>& live, jobject peer, bool emptyPeerAllowed) {
        const std::string e = taken();
        if (e == std::string("java/lang/IllegalStateException \"") + inUse + "\"") {
            ++count;
        } else if (e.empty()) {
            failures.add(destroyed);
            for (size_t i = 0; i < live.size(); ++i)
                if (live[i] == peer) live.erase(live.begin() + (long)i);
        } else if (!emptyPeerAllowed || e != "java/lang/NullPointerException \"\"") {
            failures.add(std::string(step) + " inside the other thread's call for space: " + e);
        }
    };
    auto serve = [&] {
        handshake.serve([&](Handed& h) {
            serving = true;
            struct done_s {
                bool& flag;
                ~done_s() { flag = false; }
            } done{serving};
            // The call for space holds no pool: this thread allocates in it (compacting and
            // growing it), but may neither release nor destroy it.
            memorymanager& pool = *pool_of(h.pool);
            engine("an allocation beside the other thread's call for space", [&] { h.extra = pool.allocate(64); });
            Java_ba_ma(env, h.pool, false);
            std::string e = taken();
            if (e.empty()) {
                failures.add("a pool destroyed while another thread's call for space worked in it");
            } else if (e != "java/lang/IllegalStateException \"the pool is in use\"") {
                failures.add("ba.ma inside the other thread's call for space: " + e);
            }
            // A toolkit destroyed before: the call for space did not reach Java through it.
            if (!nativeid(h.toolkit)) failures.add("a call for space reached Java through a destroyed toolkit");
            Java_ja_ma(env, h.toolkit, false);
            refused_inside("ja.ma", "the toolkit is in use", refusedToolkit,
                           "a toolkit destroyed while another thread's call for space ran into it", toolkits,
                           h.toolkit, false);
            if (!h.ground) return;
            Java_i_ma(env, h.ground, false);
            refused_inside("i.ma", "the ground is in use", refusedGround,
                           "a ground destroyed while another thread fitted a model to it", grounds, h.ground, true);
        });
    };

    serveHere = serve;

    sharedToolkit = new_toolkit(true);
    jobject target = make_object("fa"), depth = make_object("oa");
    Java_fa_UA(env, target, 0, W, H);
    Java_oa_g(env, depth, W, H);
    none("the offscreen target");

    // The pool that this thread draws, picks, copies and destroys models of, and makes
    // grounds in, beside the second thread's models in it; small, so that it fills, compacts
    // and grows.
    jobject drawPool = new_pool(1 << 12);
    std::vector<jobject> drawn;
    for (int i = 0; i < 4; ++i) {
        drawn.push_back(make_object("h"));
        build("a model to draw", *pool_of(drawPool), sheet(i == 0 ? Axes : 0u, i % 2 ? (u32)MF_POINTLIT : 0u),
              drawn.back());
    }
    // A small pool for this thread's own traffic: it calls for space now and then.
    jobject trafficPool = new_pool(1024);

    auto heights_of = [](int seed) {
        std::vector<int> heights((Tiles + 1) * (Tiles + 1));
        for (size_t c = 0; c < heights.size(); ++c) heights[c] = -(int)((c * 37 + (size_t)seed) % 200);
        return heights;
    };
    auto new_ground = [&](memorymanager& pool, int seed) {
        jobject peer = make_object("i");
        engine("a ground", [&] {
            const std::vector<int> heights = heights_of(seed), light(heights.size(), 0);
            objconvert::set_ground(env, peer, new ground(&pool, Tiles, Tiles, heights.data(), light.data(), TileSize, 0, 0));
        });
        return peer;
    };
    // The ground that this thread draws, in a pool of its own.
    jobject groundPool = new_pool(1 << 16);
    jobject g = new_ground(*pool_of(groundPool), 0);
    for (int x = 0; x < Tiles; ++x)
        for (int z = 0; z < Tiles; ++z) {
            Java_i_ya(env, g, x, z, fakejni::make_ints({0, 128, 128, 0, 128, 0}), nullptr,
                      fakejni::make_ints({0, 0, 128, 0, 128, 128}), nullptr,
                      fakejni::make_ints({0x1234, 0x2345, 0x3456, 0x1234, 0x3456, 0x4567}), nullptr,
                      fakejni::make_ints({-1, -1, -1, -1, -1, -1}), nullptr, 0x12345678, 0, 0, false);
            none("i.ya");
        }
    // The models that the second thread fits, in the shared pool.
    jobject fit[2] = {make_object("h"), make_object("h")};
    for (int i = 0; i < 2; ++i)
        build("a model to fit", *pool_of(drawPool), sheet(Axes, i ? (u32)MF_POINTLIT : 0u), fit[i]);
    {
        std::lock_guard<std::mutex> guard(lock);
        fitModels[0] = fit[0];
        fitModels[1] = fit[1];
    }

    const jfloatArray world = floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 20, 20, 0, 1});
    const jintArray rect = fakejni::make_ints({0, 0, 0, 0, 0, 0});
    s64 draws = 0, rounds = 0, picked = 0, handedOut = 0;
    std::vector<jobject> traffic, sharedTraffic;
    jobject copyPeers[2] = {nullptr, nullptr};  // the latest copy and its cache
    // Until every kind of step has happened. The two refusals from inside the other
    // thread's call for space come in every call of a kept handed model, whose toolkit and
    // ground stay for it; the other handed models may find theirs gone.
    while (std::chrono::steady_clock::now() < end || rounds < 20 || masked.load() < 20 || fits.load() < 20 ||
           callsOther.load() < 5 || refusedToolkit.load() < 3 || refusedGround.load() < 3) {
        ++rounds;
        serve();
        new_toolkit(rounds % 4 == 0);
        jobject tk = toolkits.back();
        Java_ja_d(env, tk, nativeid(target), nativeid(depth));
        none("ja.d");

        // A new ground to fit to in the shared pool; the older ones go, but for one that the
        // second thread's fitting holds.
        grounds.push_back(new_ground(*pool_of(drawPool), (int)rounds));
        {
            std::lock_guard<std::mutex> guard(lock);
            groundPeer = grounds.back();
        }
        for (size_t i = 0; i + 1 < grounds.size();) {
            if (keeps(grounds[i])) {
                ++i;
                continue;
            }
            Java_i_ma(env, grounds[i], false);
            const std::string e = taken();
            if (e.empty()) {
                grounds.erase(grounds.begin() + (long)i);
                continue;
            }
            if (e != "java/lang/IllegalStateException \"the ground is in use\"") failures.add("i.ma: " + e);
            ++i;
        }

        // Models for the second thread: each lowers its mask or is tilted, in a full pool of
        // this toolkit or in the shared pool.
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
        for (; waiting < 3; ++waiting, ++handedOut) {
            const int kind = (int)(handedOut % 3);  // 0: mask, full pool; 1: mask, shared; 2: tilt, full pool
            // Every other three are kept.
            Handed* h = new Handed{make_object("h"), kind == 1 ? nullptr : new_pool(1 << 12), tk,
                                   kind == 2 ? grounds.back() : nullptr, {}, {}, handedOut % 6 < 3};
            if (h->kept) kept.push_back(h);
            memorymanager& p = *pool_of(h->pool ? h->pool : drawPool);
            build("a model to hand", p, kind == 2 ? sheet(Axes, MF_POINTLIT) : sheet(Axes | FM_SHARELIGHT, 0), h->model);
            if (h->pool)
                engine("the pool's filler", [&] { h->filler = p.allocate((u32)p.get_free_space(), 4); });
            std::lock_guard<std::mutex> guard(lock);
            toMask.push_back(h);
        }

        // Pool traffic: models made and destroyed in a pool that calls for space, and now and
        // then a new pool in its place; in the shared pool a copy through a new cache, and
        // models made and destroyed.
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
        for (jobject& m : copyPeers) {
            if (m) destroy_model(m);
            m = make_object("h");
            Java_h_ba(env, m, 0);
            none("h.ba");
        }
        Java_h_BA(env, drawn[0], copyPeers[0], copyPeers[1], (jint)Axes, rounds % 2 == 0, true);
        none("h.BA");
        sharedTraffic.push_back(make_object("h"));
        build("a model of shared traffic", *pool_of(drawPool), sheet(0, rounds % 2 ? (u32)MF_POINTLIT : 0u),
              sharedTraffic.back());
        if (sharedTraffic.size() > 6) {
            destroy_model(sharedTraffic.front());
            sharedTraffic.erase(sharedTraffic.begin());
        }
        if (rounds % 16 == 0 && rounds <= 320) {
            // The shared pool fills here and asks Java for space, which waits for the second
            // thread's calls in that pool (the pool grows by a tenth each time). Its free space
            // filled and then a block more: the first time may only compact the holes that
            // freed blocks left, which the second time finds none of (but for a block that the
            // second thread frees meanwhile).
            memorymanager& p = *pool_of(drawPool);
            fillingShared = true;
            engine("the shared pool filled", [&] {
                std::vector<allocatedmemory_autopointer> fill;
                for (const s64 asked = sharedAsked; sharedAsked == asked && fill.size() < 8;) {
                    if (p.get_free_space() > 0) fill.push_back(p.allocate((u32)p.get_free_space(), 4));
                    fill.push_back(p.allocate(64, 4));
                }
            });
            fillingShared = false;
        }
        serve();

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
            serve();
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
    EXPECT_GE(refusedToolkit.load(), 3) << "destroys of the toolkit that the other thread's call for space runs into";
    EXPECT_GE(refusedGround.load(), 3) << "destroys of the ground that the other thread fits to";
    EXPECT_GE(sharedWaited, 1) << "calls for space of the shared pool here, each waiting for a call of the second "
                                  "thread in that pool ("
                               << sharedAsked << " asked)";
    std::printf("%lld rounds: %lld models drawn, %lld masked (%lld refused, their toolkit gone) and %lld fitted on "
                "the second thread (%lld steps refused for room in the shared pool), %lld calls of \"h\" there and "
                "%lld here (%lld of the shared pool, which waited for the second thread's calls there); destroys "
                "refused: %lld of a toolkit while in use, %lld and %lld of the toolkit and the ground inside the "
                "other thread's call for space\n",
                (long long)rounds, (long long)draws, (long long)masked.load(), (long long)unasked.load(),
                (long long)fits.load(), (long long)roomRefused.load(), (long long)callsOther.load(),
                (long long)callsHere.load(), (long long)sharedWaited, (long long)refusals,
                (long long)refusedToolkit.load(), (long long)refusedGround.load());

    // Everything made goes, the toolkits last.
    for (std::deque<Handed*>* q : {&toMask, &maskedBack})
        for (Handed* h : *q) destroy(h);
    traffic.insert(traffic.end(), drawn.begin(), drawn.end());
    traffic.insert(traffic.end(), fit, fit + 2);
    traffic.insert(traffic.end(), sharedTraffic.begin(), sharedTraffic.end());
    traffic.insert(traffic.end(), copyPeers, copyPeers + 2);
    for (jobject m : traffic) destroy_model(m);
    grounds.push_back(g);
    for (jobject gr : grounds) {
        Java_i_ma(env, gr, false);
        none("i.ma");
    }
    for (jobject p : {drawPool, trafficPool, groundPool}) destroy_pool(p);
    Java_ja_d(env, toolkits.back(), 0, 0);
    Java_fa_M(env, target, nativeid(target), false);
    Java_oa_za(env, depth, nativeid(depth), false);
    none("the target's end");
    destroy_old_toolkits(true);
    EXPECT_TRUE(toolkits.empty());
    for (const std::string& f : failures.all) ADD_FAILURE() << f;
}

}  // namespace
