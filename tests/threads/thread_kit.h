#pragma once
// What the tests of the any-thread exports share: the Java exception a call left, the small
// model that they hand between threads, their run time, and what they read of a model's
// record: its arrays as bytes and the owner lists of their blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/objconvert.h"
#include "fake_jni.h"
#include "model/model.h"
#include "model_fixture.h"
#include "terrain/ground.h"
#include "peers/a.h"
#include "peers/ba.h"
#include "peers/fa.h"
#include "peers/h.h"
#include "peers/ja.h"
#include "peers/oa.h"
#include "util/memorymanager/memorymanager.h"

namespace thread_kit {

// The Java exception pending on this thread, taken; "" for none.
inline std::string taken() {
    fakejni::Pending p = fakejni::take_exception();
    return p.any ? p.cls + " \"" + p.message + "\"" : "";
}

// A Java float array: the fake's int array holding the floats' bits.
inline jfloatArray floats(const std::vector<float>& values) {
    std::vector<int32_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * 4);
    return reinterpret_cast<jfloatArray>(fakejni::make_ints(bits));
}

// The identity camera, and a projection that spreads world x and y from 0 to 64 over the
// whole view.
inline void straight_view(JNIEnv* env, jobject tk) {
    Java_ja_AA(env, tk, floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    Java_ja_wa(env, tk, floats({1.0f / 32, 0, 0, 0, 0, 1.0f / 32, 0, 0, 0, 0, 1.0f / 64, 0, -1, -1, 0, 1}));
}

// What a toolkit draws into and with: a sprite of w x h with a depth buffer of its size,
// bound as the render target, and a thread resource. end() lets go of all three (the
// toolkit first unbinds them); a peer that Java destroyed already is skipped.
struct DrawTarget {
    JNIEnv* env = nullptr;
    jobject tk = nullptr, sprite = nullptr, depth = nullptr, tr = nullptr;

    DrawTarget() = default;
    DrawTarget(JNIEnv* e, jobject toolkit, int w, int h)
        : env(e), tk(toolkit), sprite(fakejni::make_object("fa")), depth(fakejni::make_object("oa")),
          tr(fakejni::make_object("a")) {
        Java_fa_UA(env, sprite, 0, w, h);
        Java_oa_g(env, depth, w, h);
        Java_ja_d(env, tk, fakejni::nativeid(sprite), fakejni::nativeid(depth));
        Java_a_ha(env, tr, 0, 0, 0, 0);
    }
    void end() {
        if (!tk) return;
        if (fakejni::nativeid(tr)) Java_a_R(env, tr, fakejni::nativeid(tr), false);
        Java_ja_d(env, tk, 0, 0);
        if (fakejni::nativeid(sprite)) Java_fa_M(env, sprite, fakejni::nativeid(sprite), false);
        if (fakejni::nativeid(depth)) Java_oa_za(env, depth, fakejni::nativeid(depth), false);
        tk = nullptr;
    }
};

// A ground of 8 x 8 tiles of 64 in pool, sloping along x and z.
inline jobject sloping_ground(JNIEnv* env, memorymanager& pool) {
    jobject peer = fakejni::make_object("i");
    std::vector<int> heights(81), light(81, 0);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) heights[i * 9 + j] = 8 * i - 3 * j;
    objconvert::set_ground(env, peer, new ground(&pool, 8, 8, heights.data(), light.data(), 64, 0, 0));
    return peer;
}

// A sheet of n x n quads of side step from (0, 0) at depth 0, untextured, two faces a quad
// of colours 0x2A5F and 0x1D40, wound to face a view that mirrors x (facing_view turns them).
inline model_test::Input quads(int n, int step, u32 functionmask) {
    model_test::Input in;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) in.vertex(step * x, step * y, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = (n + 1) * y + x;
            in.face(a, a + 1, a + n + 1, 0x2A5F).face(a + 1, a + n + 2, a + n + 1, 0x1D40);
        }
    in.functionmask = functionmask;
    return in;
}

// in with every face's winding reversed: the faces of quads() toward the identity view.
inline model_test::Input facing_view(model_test::Input in) {
    std::swap(in.fb, in.fc);
    return in;
}

// A sheet of 2 x 2 quads over (0, 0)-(16, 16).
inline model_test::Input sheet(u32 functionmask, u32 flags) {
    model_test::Input in = quads(2, 8, functionmask);
    in.flags = flags;
    return in;
}

// A point-lit model: a quad of texture 3 over (4, 4)-(40, 40), an untextured triangle below
// it, and a hidden triangle beside it that a billboard keeps: face types [0, 0, 0, 2].
inline model_test::Input pointlit_textured(u32 functionmask) {
    model_test::Input in;
    in.vertex(4, 4, 0).vertex(40, 4, 2).vertex(40, 40, 0).vertex(4, 40, -3);
    in.vertex(44, 10, 0).vertex(60, 10, 1).vertex(60, 60, 0);
    in.vertex(4, 44, 0).vertex(40, 44, 0).vertex(40, 60, 4);
    in.face(0, 3, 2, 0x2A5F).face(0, 2, 1, 0x1D40).face(7, 9, 8, 0x1234).face(4, 6, 5, 0x3C30);
    in.ftex = {3, 3, -1, -1};
    in.ftype = {0, 0, 0, 2};
    in.ftrans = {0, 0, 40, 0};
    in.board(3, 4, 4, -1, 0, 0, 0);
    in.billboards.push(-1);
    in.functionmask = functionmask;
    in.flags = MF_POINTLIT;
    return in;
}

// in with particles: emitter triangles on the corners of its first faces, then effector
// points at its first vertices.
inline model_test::Input with_particles(model_test::Input in, int emitters, int effectors) {
    for (int e = 0; e < emitters; ++e)
        for (const short v : {in.fa.v[e], in.fb.v[e], in.fc.v[e]}) in.psvertices.push(v);
    for (int k = 0; k < effectors; ++k) in.psvertices.push(k);
    in.emitters = emitters;
    in.effectors = effectors;
    return in;
}

// A sheet of 16 x 16 quads over (0, 0)-(64, 64): arrays large enough that a pool grown for
// one, or by what a small cache lets go of, still calls for space for the next.
inline model_test::Input large_sheet(u32 functionmask) { return quads(16, 4, functionmask); }

// A case's name as a test name: its letters and digits, the rest one underscore.
inline std::string identifier(const char* name) {
    std::string id;
    for (const char* p = name; *p; ++p)
        if (std::isalnum((unsigned char)*p)) id += *p;
        else if (!id.empty() && id.back() != '_') id += '_';
    while (!id.empty() && id.back() == '_') id.pop_back();
    return id;
}

// How long the thread tests run, in seconds: $VANTREL_THREADS_SECONDS (the sanitizer's build
// runs longer, being slower), 3 by default.
inline int run_seconds() {
    const char* s = std::getenv("VANTREL_THREADS_SECONDS");
    return s && std::atoi(s) > 0 ? std::atoi(s) : 3;
}

// The run time divided by parts: at least a tenth of a second.
inline std::chrono::milliseconds share_of_run_time(int parts) {
    const long ms = 1000L * run_seconds() / parts;
    return std::chrono::milliseconds(ms > 100 ? ms : 100);
}

// A test's time limit: past it (a walk of a broken owner list, say, that never ends) the
// program says what hung and aborts, rather than waiting for the suite's limit.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : m_Thread([this, what] {
              std::unique_lock<std::mutex> held(m_Lock);
              if (m_Done.wait_for(held, std::chrono::seconds(30 + 4 * run_seconds()), [this] { return m_Over; }))
                  return;
              std::fprintf(stderr, "%s: still running past its time limit\n", what);
              std::fflush(stderr);
              std::abort();
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> held(m_Lock);
            m_Over = true;
        }
        m_Done.notify_all();
        m_Thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_Lock;
    std::condition_variable m_Done;
    bool m_Over = false;
    std::thread m_Thread;
};

// A one-way gate between two threads: wait() returns once open() has been called, with what
// the opener wrote before it visible. No time limit: a hang is the Watchdog's.
class Latch {
public:
    void open() {
        {
            std::lock_guard<std::mutex> held(m_Lock);
            m_Open = true;
        }
        m_Changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> held(m_Lock);
        m_Changed.wait(held, [this] { return m_Open; });
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Open = false;
};

// A second thread that runs work once each time it is asked, and tells when it is done: the
// turns of one spin loop both measure the work's length and delay what goes beside it.
class Asked {
public:
    explicit Asked(std::function<void()> work)
        : m_Work(std::move(work)), m_Thread([this] {
              for (int seen = 0;;) {
                  while (m_Asked.load() == seen)
                      if (m_Stop.load()) return;
                  seen = m_Asked.load();
                  m_Work();
                  m_Answered.store(seen);
              }
          }) {}
    ~Asked() { stop(); }
    Asked(const Asked&) = delete;
    Asked& operator=(const Asked&) = delete;

    void ask() { m_Asked.store(++m_Rounds); }
    bool done() const { return m_Answered.load() == m_Rounds; }
    // Turns of a spin loop until the work asked last is done, at most limit.
    u32 wait_turns(u32 limit) const {
        u32 turns = 0;
        while (turns < limit && !done()) ++turns;
        return turns;
    }
    void wait() const {
        while (!done()) std::this_thread::yield();
    }
    int rounds() const { return m_Rounds; }
    // The thread ended: what its work wrote may be read from here on.
    void stop() {
        m_Stop = true;
        if (m_Thread.joinable()) m_Thread.join();
    }

private:
    const std::function<void()> m_Work;
    std::atomic<int> m_Asked{0}, m_Answered{0};
    std::atomic<bool> m_Stop{false};
    int m_Rounds = 0;
    std::thread m_Thread;
};

// The fake JNI, and the objects behind peers: what every fixture and table of these tests
// starts from. A step that leaves a Java exception tells none(), which lets it stay pending
// (a table takes it later); Peers makes it a failure.
struct PeerKit {
    fakejni::Env fake;
    JNIEnv* env = &fake.env;

    virtual ~PeerKit() = default;
    virtual void none(const std::string&) {}
    jobject new_pool(int size) {
        jobject p = fakejni::make_object("ba");
        Java_ba_sa(env, p, 0, size);
        none("ba.sa");
        return p;
    }
    memorymanager& pool_of(jobject p) { return *objconvert::get_memorypool(env, p); }
    model& model_of(jobject peer) { return *objconvert::get_model(env, peer); }
    // A peer of a model built from in in pool.
    jobject new_model(jobject pool, const model_test::Input& in) {
        jobject peer = fakejni::make_object("h");
        objconvert::set_model(env, peer, model::build(pool_of(pool), in.arrays()));
        return peer;
    }
    // A peer of the empty model.
    jobject empty() {
        jobject peer = fakejni::make_object("h");
        Java_h_ba(env, peer, 0);
        none("h.ba");
        return peer;
    }
};

// The fixtures' common part: the peer kit, a toolkit made on this thread (so the toolkit's
// thread), the peers a test makes, and the failures that it collects on either thread and
// reports at its end.
class Peers : public PeerKit {
protected:
    jobject tk = nullptr;
    std::vector<std::string> failures;

    void start_toolkit() {
        fakejni::rec().onCall = [] {};
        fakejni::rec().onGetEnv = [] {};
        tk = fakejni::make_object("ja");
        Java_ja_q(env, tk, nullptr, 0, 0);
        none("ja.q");
    }
    void stop_toolkit() {
        Java_ja_ma(env, tk, false);
        none("ja.ma");
        for (const std::string& f : failures) ADD_FAILURE() << f;
    }
    // The Java exception that step left, as a failure.
    void none(const std::string& step) override {
        const std::string e = taken();
        if (!e.empty()) failures.push_back(step + ": " + e);
    }
};

// Every array handle of a model's record, by name.
inline void each_array(const model& m, const std::function<void(const char*, const allocatedmemory_autopointer&)>& f) {
    f("vpos", m.vpos.handle);
    f("vnormal", m.vnormal.handle);
    f("vsharednormal", m.vsharednormal.handle);
    f("vbits", m.vbits.handle);
    f("fa", m.fa.handle);
    f("fb", m.fb.handle);
    f("fc", m.fc.handle);
    f("frgb", m.frgb.handle);
    f("ftex", m.ftex.handle);
    f("fuva", m.fuva.handle);
    f("fuvb", m.fuvb.handle);
    f("fuvc", m.fuvc.handle);
    f("ftype", m.ftype.handle);
    f("fextra", m.fextra.handle);
    f("ftrans", m.ftrans.handle);
    f("fhsl", m.fhsl.handle);
    f("fbits", m.fbits.handle);
    f("fnormal", m.fnormal.handle);
    f("psvertices", m.psvertices.handle);
    f("billboards", m.billboards.handle);
    f("bbprops", m.bbprops.handle);
    f("plist.map", m.plist.map.handle);
    f("plist.items", m.plist.items.handle);
    f("flist.map", m.flist.map.handle);
    f("flist.items", m.flist.items.handle);
    f("bblist.map", m.bblist.map.handle);
    f("bblist.items", m.bblist.items.handle);
}

// What is wrong with the owner lists of a model's blocks: each a closed ring of mutual links
// that holds the model's own handle, whose address is its block's. "" when nothing is. Read
// while no other thread changes them.
inline std::string broken_owner_lists(const model& m) {
    std::string broken;
    each_array(m, [&](const char* name, const allocatedmemory_autopointer& h) {
        if (!broken.empty()) return;
        if (!h.block) {
            if (h.address) broken = std::string(name) + ": an address without a block";
            return;
        }
        const linkable* const head = &h.block->owners;
        const linkable* n = head;
        bool found = false;
        for (int steps = 0; steps < (1 << 20); ++steps) {
            const linkable* next = n->next;
            if (!next || next->prev != n) {
                broken = std::string(name) + ": a broken link in its block's owner list";
                return;
            }
            n = next;
            if (n == &h.node) found = true;
            if (n == head) {
                if (!found) broken = std::string(name) + ": its handle is not in its block's owner list";
                else if (h.address != h.block->address)
                    broken = std::string(name) + ": an address that is not its block's";
                return;
            }
        }
        broken = std::string(name) + ": an owner list without end";
    });
    return broken;
}

// What is wrong with the blocks of a pool: each owned, and its owner list a closed ring of
// mutual links whose handles hold its address. "" when nothing is. Read while no other
// thread changes them.
inline std::string broken_blocks(const memorymanager& pool) {
    int count = 0;
    for (const linkable* n = pool.blocks.next; n != &pool.blocks; n = n->next) {
        if (!n || ++count > (1 << 16)) return "the pool's block list is broken";
        const allocatedmemory& b = *allocatedmemory::from_node(const_cast<linkable*>(n));
        if (b.owners.empty_list()) return "a block that no handle owns";
        const linkable* o = &b.owners;
        for (int steps = 0;; ++steps) {
            const linkable* next = o->next;
            if (!next || next->prev != o || steps > (1 << 20)) return "a block whose owner list is broken";
            o = next;
            if (o == &b.owners) break;
            if (allocatedmemory_autopointer::from_node(const_cast<linkable*>(o))->block != &b)
                return "a block whose owner list holds another block's handle";
        }
    }
    return "";
}

// A model's record as it stands: every field, and the bytes of every array ("absent" for
// none), for comparing a model with what it was or with a twin built the same way in pools
// of its own (a twin's arrays may differ in the bytes that nothing writes). So that a twin
// compares, the pool is told only as there or not, and a hold as held or not.
struct Record {
    std::vector<std::pair<std::string, std::string>> values;

    static Record of(const model& m) {
        Record r;
        auto field = [&](const char* name, long long v) { r.values.emplace_back(name, std::to_string(v)); };
        // Floats by their bits: -0 is not 0, and a NaN is itself.
        auto floats = [&](const char* name, const float* v, int n) {
            std::string bits;
            for (int i = 0; i < n; ++i) {
                u32 b;
                std::memcpy(&b, &v[i], 4);
                bits += (i ? " " : "") + std::to_string(b);
            }
            r.values.emplace_back(name, bits);
        };
        field("pool", m.pool != nullptr);
        field("iscache", m.iscache);
        field("in_use", m.in_use.held());
        field("functionmask", m.functionmask);
        field("flags", m.flags);
        field("vcount", m.vcount);
        field("vused", m.vused);
        field("fcount", m.fcount);
        field("ftexcount", m.ftexcount);
        field("fextradefault", m.fextradefault);
        field("ambient", m.ambient);
        field("contrast", m.contrast);
        field("boundsvalid", m.boundsvalid);
        field("minx", m.minx);
        field("maxx", m.maxx);
        field("miny", m.miny);
        field("maxy", m.maxy);
        field("minz", m.minz);
        field("maxz", m.maxz);
        field("sphereradius", m.sphereradius);
        field("cylinderradius", m.cylinderradius);
        field("emittercount", m.emittercount);
        field("effectorcount", m.effectorcount);
        floats("animorigin", m.animorigin, 3);
        field("originfromvertices", m.originfromvertices);
        field("colourschanged", m.colourschanged);
        field("hastransparency", m.hastransparency);
        field("uvanimated", m.uvanimated);
        float lights[16];
        for (int i = 0; i < 4; ++i) {
            const Vector4_s& l = m.lightpos[i];
            const float v[4] = {l.x, l.y, l.z, l.w};
            std::memcpy(&lights[4 * i], v, sizeof v);
        }
        floats("lightpos", lights, 16);
        each_array(m, [&](const char* name, const allocatedmemory_autopointer& h) {
            if (!h.block) {
                r.values.emplace_back(name, "absent");
                return;
            }
            std::string bytes = std::to_string(h.block->length) + ":";
            if (h.address) bytes.append(reinterpret_cast<const char*>(h.address), (size_t)h.block->length);
            r.values.emplace_back(name, std::move(bytes));
        });
        return r;
    }
    // The names of what differs from other, "" when nothing does.
    std::string differences(const Record& other) const {
        std::string d;
        for (size_t i = 0; i < values.size() && i < other.values.size(); ++i)
            if (values[i] != other.values[i]) d += (d.empty() ? "" : ", ") + values[i].first;
        return d;
    }
};

}  // namespace thread_kit
