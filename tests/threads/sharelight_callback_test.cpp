// Java inside light sharing's calls for space moves a model that shares the positions of one
// of the two models (a copy's source, or a sibling copy through one cache), which moves that
// model with it, or copies another model into the sibling, which rewrites its positions and
// face types: the two may meet where they did not, or part where they met. Whatever call for
// space Java acts in, once or in every call from it on, and whichever model had sums before,
// a.P either goes through with every model equal to a twin's on which Java's edits were made
// before the call, or refuses with an IllegalStateException and leaves every model as a twin
// that was edited and not shared. Both pools of the call start full, so that each of its
// allocations calls for space.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/objconvert.h"
#include "fake_jni.h"
#include "model/model.h"
#include "peers/a.h"
#include "peers/ba.h"
#include "peers/h.h"
#include "peers/ja.h"
#include "thread_kit.h"

namespace {

using fakejni::make_object;
using fakejni::nativeid;

constexpr u32 Mask = FM_MODIFY_X | FM_MODIFY_Y | FM_MODIFY_Z | FM_SHARELIGHT;

// A square over (x, y)-(x + 64, y + 64) at depth 0 of two faces of the given types (both
// smooth by default).
model_test::Input square(int x, int y, signed char second = 0) {
    model_test::Input in;
    in.vertex(x, y, 0).vertex(x + 64, y, 0).vertex(x + 64, y + 64, 0).vertex(x, y + 64, 0);
    in.face(0, 1, 2, 0x2A5F).face(0, 2, 3, 0x1D40);
    in.ftype = {0, second};
    in.functionmask = Mask;
    return in;
}

// What Java finds: the models that share the shared model's positions (its source, or a
// sibling copy through its cache), and a square that Java may copy into the sibling.
struct Scene {
    jobject source, cache, shared, sharer, other, replacement;
    std::vector<jobject> models, pools;
};

// The model that shares its positions with the shared model, what Java does to it, and where
// the square's corner (8, 8) lies afterwards.
struct Sharer {
    const char* name;
    bool sibling;  // a second copy through the shared model's cache; else the shared model's source
    void (*edit)(JNIEnv*, const Scene&);
    int x, y;
};

// A half turn about z takes (x, y) to about (-x, -y). A copy into the sibling rewrites the
// cache's positions and face types in place: the shared model's become the copied square's,
// at (108, 8) with a flat second face.
const Sharer sharers[] = {
    {"the source translated", false, [](JNIEnv* env, const Scene& s) { Java_h_ia(env, s.sharer, 100, 0, 0); },
     108, 8},
    {"the source turned", false, [](JNIEnv* env, const Scene& s) { Java_h_EA(env, s.sharer, 8192); }, -72, -72},
    {"a sibling through one cache translated", true,
     [](JNIEnv* env, const Scene& s) { Java_h_ia(env, s.sharer, 100, 0, 0); }, 108, 8},
    {"another square copied into a sibling through one cache", true,
     [](JNIEnv* env, const Scene& s) {
         Java_h_BA(env, s.replacement, s.sharer, s.cache, (jint)Mask, false, false);
     },
     108, 8},
};

// Which model has sums before the call, from an earlier share with a square that lies where
// it does. (With both, and the normals of both their own from that share, the call asks for
// no room.)
enum Sums { Neither = 0, SharedOnly = 1, OtherOnly = 2 };

struct Case {
    const Sharer* sharer;
    bool meet;        // the other square lies where Java's edit takes the shared one, else where it was
    Sums sums;
    bool sharedFirst; // the shared model is a.P's model, else its other model
    bool every;       // Java edits in every call for space from the k-th on, else in the k-th only
    std::string name() const {
        static const char* const had[] = {"neither has sums", "the shared model has sums",
                                          "the other model has sums"};
        return std::string(sharer->name) + (meet ? ", they meet, " : ", they part, ") + had[sums] +
               (sharedFirst ? ", shared model first" : ", shared model second") +
               (every ? ", Java editing from the k-th call for space on" : "");
    }
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name(); }

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Sharer& s : sharers)
        for (bool meet : {true, false})
            for (Sums sums : {Neither, SharedOnly, OtherOnly})
                for (bool first : {true, false})
                    for (bool every : {false, true}) all.push_back({&s, meet, sums, first, every});
    return all;
}

class SharelightCallback : public testing::TestWithParam<Case>, public thread_kit::Peers {
protected:
    jobject tr = nullptr;

    void SetUp() override {
        start_toolkit();
        tr = make_object("a");
        Java_a_ha(env, tr, 0, 0, 0, 0);
        none("a.ha");
    }
    void TearDown() override {
        Java_a_R(env, tr, nativeid(tr), false);
        none("a.R");
        stop_toolkit();
    }

    void share(jobject a, jobject b) {
        Java_a_P(env, tr, nativeid(tr), nativeid(a), nativeid(b), 0, 0, 0, false);
    }
    void share(const Case& c, Scene& s) {
        if (c.sharedFirst)
            share(s.shared, s.other);
        else
            share(s.other, s.shared);
    }

    // The shared model a copy (positions kept) of a square at (8, 8) in a full pool, the
    // other a square in another full pool, with sums as the case says.
    Scene scene(const Case& c) {
        Scene s;
        s.pools = {new_pool(64), new_pool(64), new_pool(4096)};
        s.source = new_model(s.pools[0], square(8, 8));
        // In the source's pool, where the cache's arrays are.
        s.replacement = new_model(s.pools[0], square(108, 8, 1));
        s.cache = empty();
        s.shared = empty();
        if (c.sharer->sibling) {
            Java_h_BA(env, s.source, s.shared, s.cache, (jint)Mask, false, false);
            s.sharer = empty();
            Java_h_BA(env, s.source, s.sharer, s.cache, (jint)Mask, false, false);
        } else {
            Java_h_BA(env, s.source, s.shared, s.cache, (jint)FM_SHARELIGHT, false, false);
            s.sharer = s.source;
        }
        const int x = c.meet ? c.sharer->x : 8, y = c.meet ? c.sharer->y : 8;
        s.other = new_model(s.pools[1], square(x, y));
        s.models = {s.source, s.cache, s.shared, s.other, s.replacement};
        if (s.sharer != s.source) s.models.push_back(s.sharer);
        if (c.sums & SharedOnly) {
            s.models.push_back(new_model(s.pools[2], square(8, 8)));
            share(s.shared, s.models.back());
        }
        if (c.sums & OtherOnly) {
            s.models.push_back(new_model(s.pools[2], square(x, y)));
            share(s.other, s.models.back());
        }
        none("the scene");
        if (model_of(s.shared).vpos.handle.block != model_of(s.sharer).vpos.handle.block)
            failures.push_back("the shared model's positions are not its sharer's");
        if (c.sharer->sibling && model_of(s.shared).ftype.handle.block != model_of(s.sharer).ftype.handle.block)
            failures.push_back("the shared model's face types are not its sibling's");
        if (model_of(s.shared).vsharednormal.isnull() == bool(c.sums & SharedOnly) ||
            model_of(s.other).vsharednormal.isnull() == bool(c.sums & OtherOnly))
            failures.push_back("the sums before the call are not as the case says");
        return s;
    }
    void destroy(Scene& s) {
        for (jobject m : s.models) Java_h_ma(env, m, false);
        for (jobject p : s.pools) Java_ba_ma(env, p, false);
        none("the scene's end");
    }
    // The models' records, but for the bytes that nothing writes, which may differ from a
    // twin's: the w of the positions, and the face normals of faces that are not flat.
    std::vector<thread_kit::Record> records(const Scene& s) {
        std::vector<thread_kit::Record> r;
        for (jobject peer : s.models) {
            const model& m = model_of(peer);
            r.push_back(thread_kit::Record::of(m));
            for (auto& v : r.back().values) {
                if (v.first != "vpos" && v.first != "fnormal") continue;
                const bool faces = v.first == "fnormal";
                const unsigned char* type = m.ftype.elements();
                const size_t start = v.second.find(':') + 1;
                for (size_t at = start, i = 0; at + 16 <= v.second.size(); at += 16, ++i)
                    if (!faces)
                        v.second.replace(at + 12, 4, 4, '\0');
                    else if (!(type && i < (size_t)m.fcount && type[i] == FT_FLAT))
                        v.second.replace(at, 16, 16, '\0');
            }
        }
        return r;
    }
    void compare(const std::string& what, const Scene& s, const std::vector<thread_kit::Record>& twin) {
        const std::vector<thread_kit::Record> now = records(s);
        for (size_t i = 0; i < now.size(); ++i) {
            const std::string d = now[i].differences(twin[i]);
            if (!d.empty()) failures.push_back(what + ": model " + std::to_string(i) + " differs in " + d);
        }
    }

    // Java edits the sharer in the k-th call for space of a.P (and in each later one, when
    // the case says). false when a.P made fewer.
    bool row(const Case& c, int k) {
        const std::string what = c.name() + ", k = " + std::to_string(k);
        Scene s = scene(c);
        int calls = 0, edits = 0;
        fakejni::rec().onCall = [&] {
            if (fakejni::rec().calls.back() != "CallVoidMethod") return;
            ++calls;
            if (calls < k || (calls > k && !c.every)) return;
            c.sharer->edit(env, s);
            ++edits;
            none(what + ", Java's edit");
        };
        share(c, s);
        const fakejni::Pending raised = fakejni::take_exception();
        fakejni::rec().onCall = [] {};
        fakejni::rec().calls.clear();

        // The twin: edited as often before the call, then shared, or only edited when the call
        // refused.
        Scene twin = scene(c);
        for (int i = 0; i < edits; ++i) c.sharer->edit(env, twin);
        none("the twin's edit");
        const std::vector<thread_kit::Record> edited = records(twin);
        if (!raised.any) share(c, twin);
        none("the twin's share");
        const bool acted = edits > 0;
        if (acted) {
            if (raised.any && raised.cls != "java/lang/IllegalStateException")
                failures.push_back(what + ": raised " + raised.cls + " \"" + raised.message + "\"");
            compare(what, s, records(twin));
            // After one edit the squares share light where the case has them meet, and only there.
            const size_t other = 3;
            const bool shares =
                records(twin)[other].differences(edited[other]).find("vsharednormal") != std::string::npos;
            if (!raised.any && edits == 1 && shares != c.meet)
                failures.push_back(what + (c.meet ? ": the twin shared nothing" : ": the twin shared light"));
        }
        destroy(s);
        destroy(twin);
        return acted;
    }
};

TEST_P(SharelightCallback, EqualsTheCallWithJavasEditMadeFirst) {
    int rows = 0;
    while (row(GetParam(), rows + 1)) ++rows;
    EXPECT_GT(rows, 0) << "no call for space";
    RecordProperty("rows", rows);
}

INSTANTIATE_TEST_SUITE_P(Sharers, SharelightCallback, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) {
                             return thread_kit::identifier(i.param.name().c_str());
                         });

}  // namespace
