// The floating-point mode of the export frame: the library's mode (FTZ|DAZ, round to
// nearest) inside, the caller's MXCSR back on every way out and around every callback into
// Java; callbacks through a collected peer are declined.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "primitives2d_fixture.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"
#include "util/floatmode.h"

namespace {

// MXCSR values a Java thread may hold: the JVM's standard mode, the same with sticky
// exception flags raised, and a foreign mode (round toward zero, FTZ only, no masks).
const u32 CallerModes[] = {0x1F80, 0x1FBF, 0xE000};

// Restores the thread's MXCSR after a test that sets foreign modes.
struct KeepMode {
    u32 saved = _mm_getcsr();
    ~KeepMode() { _mm_setcsr(saved); }
};

}  // namespace

TEST(FloatMode, ExportFrameHoldsTheLibraryModeAndRestoresTheCallersOnEveryPath) {
    KeepMode keep;
    const std::function<void()> bodies[] = {
        [] {},
        [] { throw new IllegalArgumentException("bad"); },
        [] { throw std::bad_alloc(); },
        [] { throw 42; },
    };
    for (u32 caller : CallerModes) {
        for (size_t b = 0; b < std::size(bodies); ++b) {
            fakejni::Env fake;
            u32 inside = 0;
            _mm_setcsr(caller);
            export_guard(&fake.env, [&] {
                inside = _mm_getcsr();
                bodies[b]();
            });
            const u32 after = _mm_getcsr();
            _mm_setcsr(keep.saved);
            EXPECT_EQ(inside, FloatMode_n::Library) << std::hex << caller << " body " << b;
            EXPECT_EQ(after, caller) << std::hex << caller << " body " << b;
        }
    }
}

// A callback into Java runs in the mode of the export's caller; an export that Java calls
// from there nests its own frame and hands that mode back; the outer frame then continues in
// the library's mode.
TEST(FloatMode, CallbacksRunInTheCallersModeAndFramesNest) {
    KeepMode keep;
    fakejni::Env fake;
    toolkit* tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0);
    const u32 caller = 0x1F80;
    std::vector<u32> seen;
    fakejni::rec().onCall = [&] {
        seen.push_back(_mm_getcsr());
        export_guard(&fake.env, [&] { seen.push_back(_mm_getcsr()); });
        seen.push_back(_mm_getcsr());
    };
    const std::function<void()> callbacks[] = {
        [&] { tk->request_texture(3); },
        [&] { tk->garbagecollect(); },
        [&] { tk->createshadow(); },
    };
    for (const auto& callback : callbacks) {
        seen.clear();
        u32 afterCallback = 0;
        _mm_setcsr(caller);
        export_guard(&fake.env, [&] {
            callback();
            afterCallback = _mm_getcsr();
        });
        const u32 after = _mm_getcsr();
        _mm_setcsr(keep.saved);
        EXPECT_EQ(seen, (std::vector<u32>{caller, FloatMode_n::Library, caller}));
        EXPECT_EQ(afterCallback, FloatMode_n::Library);
        EXPECT_EQ(after, caller);
    }
    EXPECT_EQ(fakejni::rec().localRefs, 0);
    delete tk;
}

// A Java method that throws: the export ends through the guard, in the caller's mode.
TEST(FloatMode, CallbackThatThrowsStillRestoresTheCallersMode) {
    KeepMode keep;
    fakejni::Env fake;
    toolkit* tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0);
    fakejni::rec().onCall = [] { fakejni::pending().any = true; };
    _mm_setcsr(0x1F80);
    bool returned = false;
    export_guard(&fake.env, [&] {
        tk->garbagecollect();
        returned = true;
    });
    const u32 after = _mm_getcsr();
    _mm_setcsr(keep.saved);
    EXPECT_FALSE(returned);
    EXPECT_EQ(after, 0x1F80u);
    EXPECT_EQ(fakejni::rec().localRefs, 0);
    fakejni::pending().any = false;
    delete tk;
}

TEST(FloatMode, CreatingAToolkitLeavesTheThreadsModeAlone) {
    KeepMode keep;
    fakejni::Env fake;
    _mm_setcsr(0x1F80);
    toolkit* tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0);
    const u32 after = _mm_getcsr();
    delete tk;
    _mm_setcsr(keep.saved);
    // Only the control bits: the low six are sticky flags that any arithmetic raises.
    EXPECT_EQ(after & 0xFFC0u, 0x1F80u);
}

// The weak reference to the Java toolkit no longer reaches it: no call is made and each
// callback answers as a Java method that declines would.
TEST(JavaCallbacks, ACollectedPeerIsNotCalled) {
    fakejni::Env fake;
    toolkit* tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0);
    fakejni::rec().peerGone = true;
    fakejni::rec().calls.clear();
    EXPECT_FALSE(tk->request_texture(3));
    tk->garbagecollect();
    EXPECT_EQ(tk->createshadow(), nullptr);
    for (const std::string& call : fakejni::rec().calls) EXPECT_EQ(call.find("Call"), std::string::npos) << call;
    EXPECT_FALSE(fakejni::pending().any);

    fakejni::rec().peerGone = false;
    fakejni::rec().onRequest = [](jshort) { return true; };
    EXPECT_TRUE(tk->request_texture(3));
    tk->garbagecollect();
    EXPECT_NE(tk->createshadow(), nullptr);
    EXPECT_EQ(fakejni::rec().calls,
              (std::vector<std::string>{"CallBooleanMethod 3", "CallVoidMethod", "CallObjectMethod"}));
    EXPECT_EQ(fakejni::rec().localRefs, 0);
    delete tk;
}

// Drawing depends on the mode: a depth of -1e-40 (a denormal) is -0 under DAZ, so a 2D
// triangle at depth 0 passes the depth test (0 <= -0) in the library's mode and fails it
// (0 <= -1e-40 is false) in Java's. Through the export frame it draws whatever the caller's
// mode, and the caller's mode is back afterwards.
class DrawingMode : public Target2D {};

TEST_F(DrawingMode, TrianglesDrawInTheLibrarysModeWhateverTheCallers) {
    const float denormal = -1e-40f;
    const u32 C = 0xFF204060;
    auto reset = [&] {
        target(12, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) depth(x, y) = denormal;
    };
    auto drawn = [&] {
        int n = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) n += px(x, y) == C;
        return n;
    };
    const u32 fixtureMode = _mm_getcsr();

    reset();
    _mm_setcsr(0x1F80);
    toolkit::triangle_2d(0, 0, 11, 0, 0, 11, C, C, C);
    _mm_setcsr(fixtureMode);
    EXPECT_EQ(drawn(), 0) << "in Java's mode the denormal depth is nearer than 0";

    reset();
    _mm_setcsr(0x1F80);
    export_guard(&fake.env, [&] { toolkit::triangle_2d(0, 0, 11, 0, 0, 11, C, C, C); });
    const u32 after = _mm_getcsr();
    _mm_setcsr(fixtureMode);
    EXPECT_EQ(after, 0x1F80u);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(px(x, y), x + y < 11 ? C : Sentinel) << x << "," << y;
}
