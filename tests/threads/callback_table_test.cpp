// One rule for every call into Java: there the client may run any export, and what the
// export that called back holds is refused ("... is in use"), while all else may change: a
// model that shares an array with the held ones (the first copy's origin, a sibling made
// through the same cache, the cache itself), the render target, the texture descriptions, the
// blocks of any pool. After its last call an export uses only what it holds or reads afresh,
// so each call either raises and leaves every live model as Java's action alone left it, or
// goes through with the result of the same steps with Java's action made before the call or
// after it (twin scenes, compared record for record and pixel for pixel).
//
// Rows: every export that calls Java, at each of its calls: the k-th call for space ("h",
// driven as in model_raise_test: a filler block takes the pool's free space but r bytes, for
// every r that makes a different allocation ask), the k-th missing texture ("SA"), a new
// shadow's peer ("WA"). Columns: each thing Java may do there (destroy, edit, copy into,
// bind another target, allocate a large model in the pool, redescribe a texture; in a draw,
// write through the drawn model's shared arrays: copy into the sibling through their cache,
// share the origin's light), and each of them followed by a raise. An action that names an
// object the row does not have is skipped by rule. Java's own exception may also stay
// pending over a call that goes through; a refused call answers for its models, not for what
// it drew; a callback of a draw that releases the drawn pool or changes the target, or a
// texture request in which Java writes into a model's arrays, ends the draw there,
// part-drawn: its first target then holds what it held as Java was called, a part of the
// twin's image, and a target bound inside the call none of it.
//
// Every model of a row's scene stands in the same arrangement: the origin o in the call's
// pool, copied through one cache into the model m and into a sibling s, which share that
// cache's blocks; a copy's rows copy m into dst through a cache of their own.
//
// No rows: h.U (the fake JNI has no short or byte arrays; it reads the descriptions before
// its pool can call Java) and i.G (nothing exists before it that Java could change, and its
// pool is held); the merged model's constructor (no export reaches it); particles a.b (no
// short arrays either); h.W, the edits and turns of a lit model (they make no call).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/objconvert.h"
#include "fake_jni.h"
#include "model/billboard.h"
#include "model/model.h"
#include "peers/a.h"
#include "peers/aa.h"
#include "peers/ba.h"
#include "peers/fa.h"
#include "peers/h.h"
#include "peers/i.h"
#include "peers/ja.h"
#include "peers/oa.h"
#include "terrain/genericground.h"
#include "terrain/ground.h"
#include "thread_kit.h"
#include "toolkit/texturecache.h"
#include "toolkit/toolkit.h"

namespace {

using fakejni::make_ints;
using fakejni::make_object;
using fakejni::nativeid;
using thread_kit::floats;
using thread_kit::taken;
constexpr u32 Axes = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z;
constexpr u32 Mask = Axes | FM_MODIFY_NORMALS | FM_ANIMATE_COLOURS | FM_ANIMATE_TRANSPARENCY | FM_RETEX |
                     FM_RECOL | FM_SHARELIGHT | FM_GETSHADOW | FM_TINT;
// Copies that keep their origin's positions, normals and texture ids: what an edit of the
// origin or the sibling moves, the model reads.
constexpr u32 Shares = FM_ANIMATE_COLOURS | FM_RECOL | FM_SHARELIGHT | FM_GETSHADOW | FM_TINT;
// A copy that keeps its source's lit colours, which prelight makes first.
constexpr u32 LitCopy = Axes | FM_ANIMATE_COLOURS | FM_ANIMATE_TRANSPARENCY;
constexpr int W = 64, H = 64;
constexpr int32_t Background = (int32_t)0xFF102030;
constexpr int Step = 8;  // the pools' least block alignment
const jfloatArray here = floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});


// The objects of one run, by role: models ("o", "m", "s", "c0" the first cache, "dst",
// "cache", "other"), grounds ("ground", "ground2"), pools ("pool", "spare"), and what a draw
// draws into ("tr", "target", "depth", and the targets an action binds).
struct Scene {
    std::map<std::string, jobject> at;
    std::vector<jobject> extra;  // models that actions made
    std::vector<std::pair<jobject, jobject>> targets;  // sprite, depth buffer (either may be null)
    bool has(const std::string& role) const { return at.count(role) != 0; }
    jobject operator[](const std::string& role) const { return at.at(role); }
};

const char* const ModelRoles[] = {"m", "o", "s", "c0", "dst", "cache", "other"};

class CallbackTable;

enum Kind { ForSpace, Texture, ShadowPeer };
const char* const KindNames[] = {"call for space", "texture request", "new shadow's peer"};
const char* const KindCalls[] = {"CallVoidMethod", "CallBooleanMethod", "CallObjectMethod"};

struct Export {
    const char* name;
    std::vector<Kind> kinds;
    bool draws;  // into the scene's target, with its thread resource
    std::function<void(CallbackTable&, Scene&)> make;
    std::function<void(CallbackTable&, Scene&)> call;
    // Its calls for space all come before its first pixel, and it draws into the target bound
    // after them (a tile's shadow texture): only a texture request ends it part-drawn.
    bool drawsAfterSpace = false;
};

// What Java does inside the call. act returns the Java exception that its export raised, ""
// for none; inTwins false: the action is never carried out outside a call (the toolkit's
// destroy, which must be refused there).
struct Action {
    std::string name;
    std::vector<std::string> needs;  // roles
    bool drawsOnly;
    bool inTwins;
    std::function<void(CallbackTable&, Scene&)> act;
    bool stopsDraw = false;  // releases the drawn pool, or changes the target
    bool writesModels = false;  // writes into a model's arrays
};

struct Cell {
    const Export* x;
    Kind kind;
    int free;  // -1: no filler
    int k;
};

class CallbackTable : public testing::TestWithParam<Export>, public thread_kit::PeerKit {
public:
    const jobject source = make_object("java/lang/Object");
    jobject tk = nullptr;
    thread_kit::DrawTarget probe;  // where states are drawn
    texturemetrics described;      // texture 3's description, which an action changes

    void SetUp() override {
        fakejni::rec().onCall = [] {};
        fakejni::rec().onGetEnv = [] {};
        fakejni::rec().onObject = [] { return make_object("aa"); };
        tk = make_object("ja");
        Java_ja_q(env, tk, source, 64, 0);
        Java_ja_GA(env, tk, 0.0f, 1.0f);
        Java_ja_c(env, tk, 0, 0, 0);
        Java_ja_m(env, tk, 0xFFFFFF, 0.7f, 1.2f, 1.0f, -2.0f, -3.0f);
        Java_ja_IA(env, tk, 0.5f);
        const int light[5] = {40, 24, -30, 60, 0xFFC080};
        const float intensity = 1.0f;
        toolkit::instance().set_pointlights(1, light, &intensity);
        thread_kit::straight_view(env, tk);
        probe = thread_kit::DrawTarget(env, tk, W, H);
        described = *toolkit::instance().m_pTextureCache->getmetrics(3);
        EXPECT_EQ(taken(), "") << "a toolkit";
    }
    void TearDown() override {
        probe.end();
        Java_ja_ma(env, tk, false);
        EXPECT_EQ(taken(), "") << "the toolkit's end";
    }

    // The shared arrangement: o in the pool, copied through c0 into m and into s. o has
    // particles, so that the copies of m carry counts that an empty dst lacks.
    void arranged(Scene& s, u32 mask) {
        s.at["o"] = new_model(s["pool"], thread_kit::with_particles(thread_kit::pointlit_textured(Mask), 2, 3));
        Java_h_n(env, s["o"]);
        s.at["c0"] = empty();
        s.at["m"] = empty();
        s.at["s"] = empty();
        Java_h_BA(env, s["o"], s["m"], s["c0"], (jint)mask, true, false);
        Java_h_BA(env, s["o"], s["s"], s["c0"], (jint)mask, true, false);
    }
    // Four small faces of twelve points of their own: the tile's work array of points,
    // allocated first, keeps its room, so that later allocations call for space too.
    void spread_tile(jobject g, int x, int z, int texture) {
        std::vector<int32_t> vx, vz;
        for (int q = 0; q < 4; ++q) {
            const int ox = q % 2 ? 40 : 8, oz = q / 2 ? 40 : 8;
            vx.insert(vx.end(), {ox, ox + 16, ox});
            vz.insert(vz.end(), {oz, oz, oz + 16});
        }
        Java_i_ya(env, g, x, z, make_ints(vx), nullptr, make_ints(vz), nullptr,
                  make_ints(std::vector<int32_t>(12, 0x2345)), nullptr, make_ints(std::vector<int32_t>(12, texture)),
                  nullptr, 0x12345678, 0, 0, true);
    }
    void tile(jobject g, int x, int z, int texture) {
        Java_i_ya(env, g, x, z, make_ints({0, 64, 64, 0, 64, 0}), nullptr, make_ints({0, 0, 64, 0, 64, 64}), nullptr,
                  make_ints({0x1234, 0x2345, 0x3456, 0x1234, 0x3456, 0x4567}), nullptr,
                  make_ints({texture, texture, texture, texture, texture, texture}), nullptr, 0x12345678, 0, 0,
                  false);
    }

    Scene scene(const Export& x) {
        *toolkit::instance().m_pTextureCache->getmetrics(3) = described;
        Scene s;
        s.at["pool"] = new_pool(4096);
        s.at["spare"] = new_pool(4096);
        if (x.draws) {
            s.at["target"] = make_object("fa");
            s.at["depth"] = make_object("oa");
            s.at["tr"] = make_object("a");
            Java_fa_UA(env, s["target"], 0, W, H);
            Java_oa_g(env, s["depth"], W, H);
            Java_a_ha(env, s["tr"], 0, 0, 0, 0);
            s.targets.push_back({s["target"], s["depth"]});
        }
        x.make(*this, s);
        EXPECT_EQ(taken(), "") << x.name << ": the scene";
        if (x.draws) {
            Java_ja_d(env, tk, nativeid(s["target"]), nativeid(s["depth"]));
            Java_ja_ba(env, tk, 3, Background);
        }
        return s;
    }
    static bool is_model_role(const std::string& role) {
        return std::find_if(std::begin(ModelRoles), std::end(ModelRoles),
                            [&](const char* r) { return role == r; }) != std::end(ModelRoles);
    }
    void destroy(Scene& s) {
        Java_ja_d(env, tk, nativeid(probe.sprite), nativeid(probe.depth));
        if (s.has("tr") && nativeid(s["tr"])) Java_a_R(env, s["tr"], nativeid(s["tr"]), false);
        for (auto& t : s.targets) {
            if (t.first && nativeid(t.first)) Java_fa_M(env, t.first, nativeid(t.first), false);
            if (t.second && nativeid(t.second)) Java_oa_za(env, t.second, nativeid(t.second), false);
        }
        for (auto& r : s.at)
            if (is_model_role(r.first) && nativeid(r.second)) Java_h_ma(env, r.second, false);
        for (jobject m : s.extra)
            if (nativeid(m)) Java_h_ma(env, m, false);
        for (const char* g : {"ground", "ground2"})
            if (s.has(g) && nativeid(s[g])) Java_i_ma(env, s[g], false);
        for (const char* p : {"pool", "spare"})
            if (nativeid(s[p])) Java_ba_ma(env, s[p], false);
        taken();
    }

    // What a run leaves: the record of every live model, the pixels of each drawn alone, and
    // the pixels of every live colour target.
    using State = std::vector<std::pair<std::string, std::string>>;
    State state(Scene& s) {
        State st;
        Java_ja_d(env, tk, nativeid(probe.sprite), nativeid(probe.depth));
        std::vector<std::pair<std::string, model*>> live;
        for (const char* role : ModelRoles)
            if (s.has(role) && nativeid(s[role])) live.push_back({role, &model_of(s[role])});
        for (auto& l : live) {
            const model& m = *l.second;
            // A cache's arrays fit the copies it served, not its counts.
            if (m.iscache) {
                st.push_back({l.first, "a cache"});
                continue;
            }
            for (auto& v : thread_kit::Record::of(m).values)
                st.push_back({l.first + "." + v.first, meaningful(m, v.first, v.second)});
        }
        for (auto& l : live) {
            model& m = *l.second;
            if (m.iscache || !m.pool || !m.vpos.elements() || (m.fhsl.isnull() && m.frgb.isnull()) || !m.fcount) continue;
            Java_ja_ba(env, tk, 3, Background);
            Java_a_wa(env, probe.tr, nativeid(probe.tr), (jlong)(intptr_t)&m, here, nullptr, 0);
            const std::string e = taken();
            if (!e.empty()) st.push_back({l.first + "'s draw raised", e});
            st.push_back({l.first + " drawn", pixels()});
        }
        // A ground's tiles: their flags, and their pixels drawn alone.
        for (const char* g : {"ground", "ground2"}) {
            if (!s.has(g) || !nativeid(s[g])) continue;
            const ground& gr = *objconvert::get_ground(env, s[g]);
            for (int t = 0; t < 2; ++t) {
                const std::string name = std::string(g) + " tile " + std::to_string(t);
                if (const genericground* tile = gr.tile(t, t)) {
                    st.push_back({name + " flags", std::to_string(tile->tileflags)});
                    const auto bytes = [](const auto& a) {
                        return a.elements() ? std::string(reinterpret_cast<const char*>(a.elements()),
                                                          (size_t)a.count() * sizeof(*a.elements()))
                                            : std::string("absent");
                    };
                    st.push_back({name + " colours", bytes(tile->vertex_rgba)});
                    st.push_back({name + " textures", bytes(tile->vertex_tex)});
                }
                Java_ja_ba(env, tk, 3, Background);
                Java_a_v(env, probe.tr, nativeid(probe.tr), nativeid(s[g]), t, t);
                const std::string e = taken();
                if (!e.empty()) st.push_back({name + "'s draw raised", e});
                st.push_back({name + " drawn", pixels()});
            }
        }
        for (size_t i = 0; i < s.targets.size(); ++i) {
            jobject sprite = s.targets[i].first;
            if (!sprite || !nativeid(sprite)) continue;
            Java_ja_d(env, tk, nativeid(sprite), 0);
            st.push_back({"target " + std::to_string(i), pixels()});
        }
        Java_ja_d(env, tk, nativeid(probe.sprite), nativeid(probe.depth));
        taken();
        return st;
    }
    // The bytes of an array that a model reads: the types of its faces, not those reserved
    // for faces to come; of a billboard, its properties, not the fields each draw writes;
    // of a position, x, y and z (a model's build leaves w as the pool gives it), and of a
    // billboard's record its fields, not its padding.
    static std::string meaningful(const model& m, const std::string& name, const std::string& bytes) {
        const size_t colon = bytes.find(':');
        if (colon == std::string::npos) return bytes;
        const std::string head = bytes.substr(0, colon + 1), body = bytes.substr(colon + 1);
        if (name == "ftype") return head + body.substr(0, std::min(body.size(), (size_t)m.fcount));
        // Face normals are worked out for flat faces only; hidden faces get no lit colour.
        const unsigned char* type = m.ftype.elements();
        auto faces = [&](size_t each, bool (*kept)(u8)) {
            std::string out;
            for (size_t i = 0; i < (size_t)m.fcount && (i + 1) * each <= body.size(); ++i)
                if (kept(type ? type[i] : (u8)FT_SMOOTH)) out += body.substr(i * each, each);
            return head + out;
        };
        if (name == "fnormal") return faces(sizeof(Vector4_s), [](u8 t) { return t == FT_FLAT; });
        if (name == "frgb") return faces(sizeof(argb), [](u8 t) { return t != FT_HIDDEN; });
        const auto each = [&](size_t size, size_t kept) {
            std::string out;
            for (size_t at = 0; at + size <= body.size(); at += size) out += body.substr(at, kept);
            return head + out;
        };
        if (name == "vpos") return each(sizeof(Vector4_s), offsetof(Vector4_s, w));
        if (name == "billboards") return each(sizeof(billboard), offsetof(billboard, flag) + sizeof(bool));
        if (name == "bbprops") {
            std::string kept;
            for (size_t at = 0; at + sizeof(billboard_properties) <= body.size(); at += sizeof(billboard_properties))
                kept += body.substr(at, offsetof(billboard_properties, screenx));
            return head + kept;
        }
        return bytes;
    }
    std::string pixels() {
        jintArray read = Java_ja_E(env, tk, 0, 0, W, H);
        if (!read) return "none: " + taken();
        const std::vector<int32_t> p = fakejni::ints_of(read);
        return std::string(reinterpret_cast<const char*>(p.data()), p.size() * 4);
    }
    static std::string differences(const State& a, const State& b) {
        std::string d;
        std::map<std::string, std::string> mb(b.begin(), b.end());
        for (auto& v : a) {
            auto it = mb.find(v.first);
            if (it == mb.end()) d += (d.empty() ? "" : ", ") + v.first + " (only here)";
            else if (it->second != v.second) {
                size_t at = 0;
                while (at < v.second.size() && at < it->second.size() && v.second[at] == it->second[at]) ++at;
                d += (d.empty() ? "" : ", ") + v.first + "@" + std::to_string(at) + "/" + std::to_string(v.second.size());
            }
            if (it != mb.end()) mb.erase(it);
        }
        for (auto& v : mb) d += (d.empty() ? "" : ", ") + v.first + " (only there)";
        return d.empty() ? "" : d;
    }

    // A twin: the scene with the action before the call, after it, without the call, or
    // either alone.
    enum Order { Untouched, ActionOnly, Before, After, Plain };
    State twin(const Export& x, const Action* a, Order order) {
        Scene s = scene(x);
        auto act = [&] {
            if (a && a->inTwins) a->act(*this, s);
            taken();
        };
        if (order == ActionOnly || order == Before) act();
        if (order != Untouched && order != ActionOnly) x.call(*this, s);
        taken();
        if (order == After) act();
        State st = state(s);
        destroy(s);
        return st;
    }

    // The calls of the row's kind made by the export run plainly with free bytes free in its
    // pool (-1: no filler), and the pool's block count at each.
    struct Run {
        fakejni::Pending raised;
        std::vector<int> blocks;
        bool nestedRefused = false;
        bool acted = false;
        std::string nested;
        std::string atCall;  // a draw's first target as Java was called, before the action
        State st;
    };
    Run run(const Cell& c, const Action* a) {
        Run out;
        Scene s = scene(*c.x);
        allocatedmemory_autopointer filler;
        memorymanager& pool = pool_of(s["pool"]);
        if (c.free >= 0) {
            const s32 room = pool.get_free_space(), end = (s32)pool.size - room;
            const s32 free = room - (8 - end % 8) % 8 - c.free;
            if (free > 0) filler = pool.allocate((u32)free);
        }
        int calls = 0;
        bool acting = false;
        fakejni::rec().onCall = [&] {
            if (acting || fakejni::rec().calls.back().rfind(KindCalls[c.kind], 0) != 0) return;
            ++calls;
            int n = 0;
            for (const linkable* b = pool.blocks.next; b != &pool.blocks; b = b->next) ++n;
            out.blocks.push_back(n);
            if (!a || calls != c.k) return;
            acting = true;
            out.acted = true;
            if (c.x->draws) out.atCall = pixels();
            a->act(*this, s);
            out.nested = taken();
            out.nestedRefused = !out.nested.empty();
            if (a->name.find("then raise") != std::string::npos)
                fakejni::pending() = {true, "java/lang/RuntimeException", "raised by Java", 0};
            acting = false;
        };
        c.x->call(*this, s);
        out.raised = fakejni::take_exception();
        fakejni::rec().onCall = [] {};
        fakejni::rec().calls.clear();
        filler = allocatedmemory_autopointer();
        if (a) out.st = state(s);
        destroy(s);
        return out;
    }

    // A cleared target's pixel, as read back.
    std::string blank() {
        Java_ja_d(env, tk, nativeid(probe.sprite), nativeid(probe.depth));
        Java_ja_ba(env, tk, 3, Background);
        return pixels().substr(0, 4);
    }

    std::string cell(const Cell& c, const Action& a) {
        const Run r = run(c, &a);
        if (!r.acted) return "";
        const bool raises = a.name.find("then raise") != std::string::npos;
        // A destroy that must be refused.
        if (!a.inTwins && !r.nestedRefused) return "the toolkit was destroyed inside the call";
        std::vector<std::pair<const char*, Order>> twins;
        if (r.raised.any)
            twins.push_back({"the action alone", r.nestedRefused || !a.inTwins ? Untouched : ActionOnly});
        else if (raises)
            return "went through although Java raised";
        // Java's own exception may also stay pending over a call that went through.
        if (!r.raised.any || raises) {
            if (r.nestedRefused || !a.inTwins) twins.push_back({"the call alone", Plain});
            else {
                twins.push_back({"the action after the call", After});
                twins.push_back({"the action before the call", Before});
            }
        }
        // A callback of a draw that releases the drawn model's pool or changes the target
        // ends the draw there, part-drawn; so does a texture request in which Java wrote
        // into a model's arrays.
        const bool partDrawn = c.x->draws && (a.stopsDraw || (c.kind == Texture && a.writesModels));
        const std::string background = c.x->draws ? blank() : std::string();
        const std::string outcome =
            std::string(r.raised.any ? "raised " + r.raised.cls + " \"" + r.raised.message + "\", " : "went through, ") +
            (r.nested.empty() ? "" : "Java's action raised " + r.nested + ", ");
        // Ended there, the draw left none of its pixels in a target that the action bound: each
        // is still the background the action cleared it to, whether the call went on or raised.
        if (c.x->draws && !(c.kind == ForSpace && c.x->drawsAfterSpace))
            for (auto& v : r.st) {
                if (v.first.rfind("target ", 0) != 0 || v.first == "target 0") continue;
                for (size_t at = 0; at + 4 <= v.second.size(); at += 4)
                    if (v.second.compare(at, 4, background, 0, 4) != 0)
                        return outcome + "drew into " + v.first + ", bound inside the call, @" + std::to_string(at) +
                               "/" + std::to_string(v.second.size());
            }
        // A refused call answers for its models, not for what it drew before it stopped.
        std::string d;
        for (auto& t : twins) {
            State other = twin(*c.x, &a, t.second);
            // A model that lent an array to a refused copy is a copy's cache from then on.
            if (r.raised.any)
                for (auto& v : r.st)
                    if (v.second == "a cache") {
                        const std::string role = v.first;
                        other.erase(std::remove_if(other.begin(), other.end(),
                                                   [&](const std::pair<std::string, std::string>& o) {
                                                       return o.first.rfind(role + ".", 0) == 0 ||
                                                              o.first.rfind(role + " ", 0) == 0 || o.first == role;
                                                   }),
                                    other.end());
                        other.push_back(v);
                    }
            State mine = r.st;
            // Part-drawn, a target shows a part of the twin's image: each pixel is the twin's
            // or the background still; and unless Java's action was refused, the first holds
            // what it held as Java was called, the draw having ended there.
            std::string part;
            if (partDrawn && !r.raised.any)
                for (auto& v : mine) {
                    if (v.first.rfind("target ", 0) != 0) continue;
                    if (v.first == "target 0" && !r.nestedRefused && v.second != r.atCall) {
                        size_t at = 0;
                        while (at < v.second.size() && at < r.atCall.size() && v.second[at] == r.atCall[at]) ++at;
                        part += (part.empty() ? "" : ", ") + v.first + " drawn after the call@" + std::to_string(at) +
                                "/" + std::to_string(v.second.size());
                    }
                    const auto it = std::find_if(other.begin(), other.end(), [&](const std::pair<std::string, std::string>& o) {
                        return o.first == v.first;
                    });
                    if (it == other.end() || it->second.size() != v.second.size()) continue;
                    for (size_t at = 0; at + 4 <= v.second.size(); at += 4)
                        if (v.second.compare(at, 4, it->second, at, 4) != 0 &&
                            v.second.compare(at, 4, background, 0, 4) != 0) {
                            part += (part.empty() ? "" : ", ") + v.first + " part@" + std::to_string(at) + "/" +
                                    std::to_string(v.second.size());
                            break;
                        }
                }
            if (partDrawn || t.second == Untouched || t.second == ActionOnly)
                for (State* st : {&mine, &other})
                    st->erase(std::remove_if(st->begin(), st->end(),
                                             [](const std::pair<std::string, std::string>& o) {
                                                 return o.first.rfind("target ", 0) == 0;
                                             }),
                              st->end());
            const std::string diff = differences(mine, other) + (part.empty() ? "" : ", " + part);
            if (diff.empty()) return "";
            d += std::string(d.empty() ? "" : "; ") + "differs from " + t.first + ": " + diff;
        }
        return outcome + d;
    }
};

// The point-lit model in other colours, its first face flat: what a copy of it writes into a
// cache differs from what the cache held.
model_test::Input recoloured() {
    model_test::Input in = thread_kit::pointlit_textured(Mask);
    in.fhsl = {0x0404, 0x3C30, 0x2A5F, 0x1D40};
    in.ftype = {1, 0, 0, 2};
    return in;
}

// The actions, by rule from the roles.
std::vector<Action> actions() {
    std::vector<Action> list;
    using F = std::function<void(CallbackTable&, Scene&)>;
    auto add = [&](std::string name, std::vector<std::string> needs, bool drawsOnly, bool inTwins, F act) {
        list.push_back({name, needs, drawsOnly, inTwins, act});
    };
    for (const char* role : ModelRoles) {
        const std::string r = role;
        add("destroy " + r, {r}, false, true, [r](CallbackTable& f, Scene& s) { Java_h_ma(f.env, s[r], false); });
        add("translate " + r, {r}, false, true, [r](CallbackTable& f, Scene& s) { Java_h_ia(f.env, s[r], 5, 3, 0); });
        add("turn " + r, {r}, false, true, [r](CallbackTable& f, Scene& s) { Java_h_EA(f.env, s[r], 1000); });
        add("recolour " + r, {r}, false, true,
            [r](CallbackTable& f, Scene& s) { Java_h_X(f.env, s[r], 0x2A5F, 0x0404); });
        add("retexture " + r, {r}, false, true, [r](CallbackTable& f, Scene& s) { Java_h_W(f.env, s[r], 3, 5); });
        add("copy into " + r, {r}, false, true, [r](CallbackTable& f, Scene& s) {
            jobject from = f.new_model(s["spare"], thread_kit::pointlit_textured(Mask)), cache = f.empty();
            s.extra.push_back(from);
            s.extra.push_back(cache);
            Java_h_BA(f.env, from, s[r], cache, (jint)Mask, true, false);
        });
    }
    // Writes through the arrays that the drawn model shares, in a draw's call: a copy into the
    // sibling through their cache rewrites the blocks that the cache lent to both (colours,
    // face types, billboards), and light sharing gives the origin normals and sums.
    add("copy into s through c0", {"s", "c0"}, true, true, [](CallbackTable& f, Scene& s) {
        jobject from = f.new_model(s["pool"], recoloured());
        s.extra.push_back(from);
        Java_h_BA(f.env, from, s["s"], s["c0"], (jint)Shares, true, false);
    });
    add("share light of o with another model", {"o"}, true, true, [](CallbackTable& f, Scene& s) {
        jobject other = f.new_model(s["pool"], thread_kit::pointlit_textured(Mask));
        s.extra.push_back(other);
        Java_a_P(f.env, f.probe.tr, nativeid(f.probe.tr), nativeid(s["o"]), nativeid(other), 0, 0, 0, false);
    });
    for (const char* g : {"ground", "ground2"}) {
        const std::string r = g;
        add("destroy " + r, {r}, false, true, [r](CallbackTable& f, Scene& s) { Java_i_ma(f.env, s[r], false); });
        add("a tile on " + r, {r}, false, true, [r](CallbackTable& f, Scene& s) { f.tile(s[r], 1, 1, 3); });
    }
    for (const char* p : {"pool", "spare"}) {
        const std::string r = p;
        add("destroy " + r, {r}, false, true, [r](CallbackTable& f, Scene& s) { Java_ba_ma(f.env, s[r], false); });
    }
    add("a large model in the pool", {"pool"}, false, true,
        [](CallbackTable& f, Scene& s) { s.extra.push_back(f.new_model(s["pool"], thread_kit::large_sheet(Mask))); });
    add("destroy the thread resource", {"tr"}, false, true,
        [](CallbackTable& f, Scene& s) { Java_a_R(f.env, s["tr"], nativeid(s["tr"]), false); });
    add("destroy the target", {"target"}, true, true, [](CallbackTable& f, Scene& s) {
        Java_fa_M(f.env, s["target"], nativeid(s["target"]), false);
        Java_oa_za(f.env, s["depth"], nativeid(s["depth"]), false);
    });
    // Another target, one without depth or colour buffer, none.
    for (int which = 0; which < 4; ++which) {
        static const char* const names[] = {"bind another target", "bind a target without depth buffer",
                                            "bind a depth buffer alone", "bind no target"};
        add(names[which], {}, true, true, [which](CallbackTable& f, Scene& s) {
            jobject sprite = which == 0 || which == 1 ? make_object("fa") : nullptr;
            jobject depth = which == 0 || which == 2 ? make_object("oa") : nullptr;
            if (sprite) Java_fa_UA(f.env, sprite, 0, W, H);
            if (depth) Java_oa_g(f.env, depth, W, H);
            s.targets.push_back({sprite, depth});
            Java_ja_d(f.env, f.tk, sprite ? nativeid(sprite) : 0, depth ? nativeid(depth) : 0);
            // A new depth buffer holds whatever its memory held: cleared, as a client would.
            if (sprite || depth) Java_ja_ba(f.env, f.tk, (sprite ? 1 : 0) | (depth ? 2 : 0), Background);
        });
    }
    // Texture 3 blended, of a translucent type, and greyed: what a tile or a model read of
    // it before the call.
    add("redescribe texture 3", {}, false, true, [](CallbackTable& f, Scene&) {
        Java_ja_V(f.env, nullptr, 3, 0x1234, TEXALPHA_BLENDED, 8, 0, 0, false, (jbyte)200, 0, 0, 0, false, false,
                  false, false, false, 0, false, false, 0);
    });
    add("omit texture 3", {}, false, true, [](CallbackTable& f, Scene&) {
        Java_ja_V(f.env, nullptr, 3, 0x1234, 0, 0, 0, 0, false, 0, 0, 0, 0, true, false, false, false, false, 0, false,
                  false, 0);
    });
    add("destroy the toolkit", {}, false, false, [](CallbackTable& f, Scene&) { Java_ja_ma(f.env, f.tk, false); });
    for (Action& a : list) {
        a.stopsDraw = a.name == "destroy pool" || a.name == "destroy the target" || a.name.rfind("bind ", 0) == 0;
        for (const char* edit : {"translate ", "turn ", "recolour ", "retexture ", "copy into ", "share light "})
            a.writesModels = a.writesModels || a.name.rfind(edit, 0) == 0;
    }
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Action a = list[i];
        a.name += ", then raise";
        list.push_back(a);
    }
    return list;
}

void copy_of_m(CallbackTable& f, Scene& s, u32 mask, bool prelight) {
    Java_h_BA(f.env, s["m"], s["dst"], s["cache"], (jint)mask, true, prelight);
}
std::function<void(CallbackTable&, Scene&)> arranged(u32 mask, std::function<void(CallbackTable&, Scene&)> more = {}) {
    return [mask, more](CallbackTable& f, Scene& s) {
        f.arranged(s, mask);
        if (more) more(f, s);
    };
}
std::function<void(CallbackTable&, Scene&)> with_copy(u32 mask, bool modelCache) {
    return arranged(mask, [modelCache](CallbackTable& f, Scene& s) {
        s.at["dst"] = f.empty();
        s.at["cache"] = modelCache ? f.new_model(s["spare"], thread_kit::pointlit_textured(Mask)) : f.empty();
    });
}
// A ground of 8 x 8 tiles of 64 in the pool, sloping along x and z, whose faces of texture
// types 4, 8 and 9 are translucent and whose textures marked omitted count as absent.
jobject sloping(CallbackTable& f, Scene& s) {
    jobject peer = make_object("i");
    std::vector<int> heights(81), light(81, 0);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) heights[i * 9 + j] = 8 * i - 3 * j;
    objconvert::set_ground(f.env, peer,
                           new ground(&f.pool_of(s["pool"]), 8, 8, heights.data(), light.data(), 64, 0, GF_TRANSLUCENT | GF_OMIT_TEXTURES));
    return peer;
}
void with_ground(CallbackTable& f, Scene& s) {
    s.at["ground"] = sloping(f, s);
    s.at["ground2"] = sloping(f, s);
}

const Export exports[] = {
    {"h.BA relighting, through an empty model", {ForSpace}, false, with_copy(Mask, false),
     [](CallbackTable& f, Scene& s) { copy_of_m(f, s, Mask, true); }},
    {"h.BA relighting, through a model", {ForSpace}, false, with_copy(Mask, true),
     [](CallbackTable& f, Scene& s) { copy_of_m(f, s, Mask, true); }},
    {"h.BA of a sharing copy lit first", {ForSpace}, false, with_copy(Shares, false),
     [](CallbackTable& f, Scene& s) { copy_of_m(f, s, Shares & ~(u32)FM_SHARELIGHT, true); }},
    {"h.BA through the cache of m", {ForSpace}, false,
     arranged(Mask, [](CallbackTable& f, Scene& s) { s.at["dst"] = f.empty(); }),
     [](CallbackTable& f, Scene& s) { Java_h_BA(f.env, s["o"], s["dst"], s["c0"], (jint)LitCopy, true, true); }},
    {"h.KA", {ForSpace}, false, arranged(Shares),
     [](CallbackTable& f, Scene& s) { Java_h_KA(f.env, s["m"], (jint)(Shares & ~FM_SHARELIGHT)); }},
    {"h.PA", {ForSpace}, false, arranged(Shares),
     [](CallbackTable& f, Scene& s) { Java_h_PA(f.env, s["m"], 10, 3, 50, 64); }},
    {"h.EA", {ForSpace}, false, arranged(Mask), [](CallbackTable& f, Scene& s) { Java_h_EA(f.env, s["m"], 1000); }},
    {"h.f a quarter turn", {ForSpace}, false, arranged(Mask),
     [](CallbackTable& f, Scene& s) { Java_h_f(f.env, s["m"], 4096); }},
    {"h.pa type 3", {ForSpace}, false, arranged(Mask, with_ground),
     [](CallbackTable& f, Scene& s) {
         Java_h_pa(f.env, s["m"], 3, 0x10101010, s["ground"], nullptr, 250, 0, 250);
     }},
    {"h.ga", {ForSpace, ShadowPeer}, false, arranged(Shares),
     [](CallbackTable& f, Scene& s) {
         if (jobject shadow = Java_h_ga(f.env, s["m"], nullptr)) Java_aa_ma(f.env, shadow, false);
     }},
    {"a.P", {ForSpace}, true,
     arranged(Shares, [](CallbackTable& f, Scene& s) {
         s.at["other"] = f.new_model(s["pool"], thread_kit::pointlit_textured(Mask));
     }),
     [](CallbackTable& f, Scene& s) {
         Java_a_P(f.env, s["tr"], nativeid(s["tr"]), nativeid(s["m"]), nativeid(s["other"]), 0, 0, 0, false);
     }},
    {"a.wa", {ForSpace, Texture}, true, arranged(Shares),
     [](CallbackTable& f, Scene& s) {
         Java_a_wa(f.env, s["tr"], nativeid(s["tr"]), nativeid(s["m"]), here, nullptr, 0);
     }},
    {"a.v", {Texture}, true,
     [](CallbackTable& f, Scene& s) {
         with_ground(f, s);
         f.tile(s["ground"], 0, 0, 3);
     },
     [](CallbackTable& f, Scene& s) { Java_a_v(f.env, s["tr"], nativeid(s["tr"]), nativeid(s["ground"]), 0, 0); }},
    // Its shadow texture, out of date, is made afresh in the pool before the tile is drawn.
    {"a.v of a tile whose shadow moved", {ForSpace, Texture}, true,
     [](CallbackTable& f, Scene& s) {
         std::vector<int> heights(81), light(81, 0);
         for (int i = 0; i <= 8; ++i)
             for (int j = 0; j <= 8; ++j) heights[i * 9 + j] = 8 * i - 3 * j;
         s.at["ground"] = make_object("i");
         objconvert::set_ground(f.env, s["ground"], new ground(&f.pool_of(s["pool"]), 8, 8, heights.data(), light.data(),
                                                               64, 0, GF_SHADOWMAP));
         // A caster, whose shadow is laid on the map where it falls on the tile itself.
         Java_i_ya(f.env, s["ground"], 0, 0, make_ints({0, 64, 64, 0, 64, 0}), nullptr,
                   make_ints({0, 0, 64, 0, 64, 64}), nullptr, make_ints({0x1234, 0x2345, 0x3456, 0x1234, 0x3456, 0x4567}),
                   nullptr, make_ints(std::vector<int32_t>(6, 3)), nullptr, 0x12345678, 0, 0, true);
         jobject cast = Java_i_w(f.env, s["ground"], 0, 0, nullptr);
         EXPECT_NE(cast, nullptr) << "the caster's shadow";
         Java_i_UA(f.env, s["ground"], cast, 32, 0, 32, 0, false);
         Java_aa_ma(f.env, cast, false);
         EXPECT_TRUE(objconvert::get_ground(f.env, s["ground"])->get_shadow_tex_dirty(0, 0));
     },
     [](CallbackTable& f, Scene& s) { Java_a_v(f.env, s["tr"], nativeid(s["tr"]), nativeid(s["ground"]), 0, 0); },
     true},
    {"i.ya", {ForSpace}, false, with_ground, [](CallbackTable& f, Scene& s) { f.tile(s["ground"], 0, 0, 3); }},
    {"i.ya of faces apart", {ForSpace}, false, with_ground,
     [](CallbackTable& f, Scene& s) { f.spread_tile(s["ground"], 1, 1, 3); }},
    {"i.w", {ForSpace, ShadowPeer}, false,
     [](CallbackTable& f, Scene& s) {
         with_ground(f, s);
         f.spread_tile(s["ground"], 1, 1, -1);
     },
     [](CallbackTable& f, Scene& s) {
         if (jobject shadow = Java_i_w(f.env, s["ground"], 1, 1, nullptr)) Java_aa_ma(f.env, shadow, false);
     }},
    {"h.BA of m through its own cache", {ForSpace}, false,
     arranged(Mask, [](CallbackTable& f, Scene& s) { s.at["dst"] = f.empty(); }),
     [](CallbackTable& f, Scene& s) { Java_h_BA(f.env, s["m"], s["dst"], s["c0"], (jint)LitCopy, true, true); }},
    {"i.A", {ForSpace}, false,
     [](CallbackTable& f, Scene& s) {
         with_ground(f, s);
         for (int x = 0; x < 3; ++x)
             for (int z = 0; z < 3; ++z) f.tile(s["ground"], x, z, -1);
     },
     [](CallbackTable& f, Scene& s) {
         Java_i_A(f.env, s["ground"], 7, 96, 0, 96, 160, 0xFFFFFF, make_ints(std::vector<int32_t>(25, 1)));
     }},
};
void PrintTo(const Export& x, std::ostream* os) { *os << x.name; }

TEST_P(CallbackTable, EachCallLeavesOneOfItsTwins) {
    const Export& x = GetParam();
    thread_kit::Watchdog watchdog(x.name);
    const std::vector<Action> all = actions();
    const Scene roles = scene(x);
    std::vector<std::string> failures;
    int cells = 0, calls = 0;
    for (Kind kind : x.kinds) {
        // The points of the row: for each r, the calls; a point whose (k, blocks) was seen is
        // the same allocation asking again.
        std::vector<Cell> points;
        std::vector<std::pair<int, int>> seen;
        const int Limit = 400;
        for (int r = kind == ForSpace ? 0 : -1; r < Limit * Step; r += Step) {
            const Cell plain{&x, kind, r, 0};
            const auto run = CallbackTable::run(plain, nullptr);
            for (size_t k = 0; k < run.blocks.size(); ++k) {
                const std::pair<int, int> at{(int)k, run.blocks[k]};
                if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
                seen.push_back(at);
                points.push_back({&x, kind, r, (int)k + 1});
            }
            if (kind != ForSpace || run.blocks.empty()) break;
        }
        EXPECT_FALSE(points.empty()) << x.name << " makes no " << KindNames[kind];
        calls += (int)points.size();
        for (const Cell& c : points)
            for (const Action& a : all) {
                bool applies = !a.drawsOnly || x.draws;
                for (const std::string& r : a.needs) applies = applies && roles.has(r);
                if (!applies) continue;
                ++cells;
                const std::string f = cell(c, a);
                if (!f.empty())
                    failures.push_back(std::string(x.name) + ", " + KindNames[kind] + " " + std::to_string(c.k) +
                                       (c.free >= 0 ? " (" + std::to_string(c.free) + " bytes free)" : "") + ", " +
                                       a.name + ": " + f);
            }
    }
    Scene r = roles;
    destroy(r);
    RecordProperty("cells", cells);
    std::printf("%s: %d cells at %d calls\n", x.name, cells, calls);
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Exports, CallbackTable, testing::ValuesIn(exports),
                         [](const testing::TestParamInfo<Export>& i) { return thread_kit::identifier(i.param.name); });

}  // namespace
