// The Windows test host, run under Wine: loads vantrel.dll as the JVM would, through a
// hand-written JNI environment, with the stand-in jawt.dll beside it.
//   vantrel_wine_host DLL EXPECTED_SYMBOLS DRAWING_REFERENCE LINUX_FRAMES [--faults RUN | --race]
#include <windows.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "canvas/canvas.h"
#include "drawing.h"
#include "fake_jni.h"
#include "jawt_standin.h"
#include "sprite/Sprite.h"
#include "util/memorymanager/memorymanager.h"

int failures = 0;

namespace {

#if defined(_WIN64)
const bool thread_checked = true;
#else
const bool thread_checked = false;
#endif

typedef void(JNICALL* create_toolkit_f)(JNIEnv*, jobject, jobject, jint, jint);
typedef void(JNICALL* destroy_f)(JNIEnv*, jobject, jboolean);
typedef void(JNICALL* void_f)(JNIEnv*, jobject);
typedef jint(JNICALL* int_f)(JNIEnv*, jobject);
typedef void(JNICALL* at_f)(JNIEnv*, jobject, jlong);
typedef void(JNICALL* nine_f)(JNIEnv*, jobject, jint, jint, jint, jint, jint, jint, jint, jint, jint);
typedef void(JNICALL* viewport_f)(JNIEnv*, jobject, jint, jint, jint, jint);
typedef void(JNICALL* create_pool_f)(JNIEnv*, jobject, jint, jint);
typedef void(JNICALL* triangle_f)(JNIEnv*, jobject, jlong, jfloat, jfloat, jfloat, jfloat, jfloat, jfloat, jint, jint,
                                  jint);
typedef void(JNICALL* create_canvas_f)(JNIEnv*, jobject, jint, jobject, jint, jint);
typedef void(JNICALL* resize_canvas_f)(JNIEnv*, jobject, jobject, jint, jint);
typedef void(JNICALL* flip_f)(JNIEnv*, jobject, jint, jint, jint, jint);
typedef void(JNICALL* flip_dirty_f)(JNIEnv*, jobject, jint, jint, jint, jint, jint, jint);
typedef void(JNICALL* set_canvas_f)(JNIEnv*, jobject, jobject);
typedef void(JNICALL* write_area_f)(JNIEnv*, jobject, jint, jint, jint, jint, jintArray, jint, jint);

HMODULE lib;
JNIEnv* env;

// The exception a call left, cleared.
fakejni::Pending raised() { return fakejni::take_exception(); }

void expect_none(const char* what) {
    fakejni::Pending p = raised();
    EXPECT(!p.any, "%s raised %s \"%s\"", what, p.cls.c_str(), p.message.c_str());
}

void expect_raised(const char* what, const char* cls, const char* message = nullptr) {
    fakejni::Pending p = raised();
    EXPECT(p.any && p.cls == cls && (!message || p.message == message), "%s: expected %s \"%s\", got %s \"%s\"",
           what, cls, message ? message : "*", p.any ? p.cls.c_str() : "nothing", p.message.c_str());
}

void on_other_thread(const std::function<void(DWORD)>& work) {
    std::thread t([&] { work(GetCurrentThreadId()); });
    t.join();
}

// --- exports ------------------------------------------------------------------------

void test_exports(const char* expectedPath) {
    std::ifstream in(expectedPath);
    int found = 0, total = 0, decorated = 0;
    for (std::string name; std::getline(in, name);) {
        if (name.empty()) continue;
        // Language-decorated names spell the platform's types: check-dll compares those.
        if (name.compare(0, 2, "_Z") == 0) {
            ++decorated;
            continue;
        }
        ++total;
        bool ok = GetProcAddress(lib, name.c_str()) != nullptr;
        EXPECT(ok, "export %s not found by its JNI name", name.c_str());
        found += ok;
    }
    EXPECT(total > 0, "no names in %s", expectedPath);
    std::printf("exports: %d of %d JNI names found (%d decorated names left to check-dll)\n", found, total, decorated);
}

// --- thread check ---------------------------------------------------------------------

// Runs before any other call: the first thread that passes a checked export owns the
// library, and the unchecked ones make no thread the owner.
void test_thread_check() {
    auto bytes_allocated = EXPORT(lib, Java_ja_za, int_f);
    auto zero = EXPORT(lib, Java_ja_j, int_f);
    auto link_thread = EXPORT(lib, Java_a_JA, at_f);
    auto unlink_thread = EXPORT(lib, Java_a_UA, at_f);
    auto destroy_canvas = EXPORT(lib, Java_za_ma, destroy_f);
    auto create_toolkit = EXPORT(lib, Java_ja_q, create_toolkit_f);
    auto destroy_toolkit = EXPORT(lib, Java_ja_ma, destroy_f);
    auto set_viewport = EXPORT(lib, Java_ja_A, viewport_f);
    auto create_pool = EXPORT(lib, Java_ba_sa, create_pool_f);
    auto destroy_pool = EXPORT(lib, Java_ba_ma, destroy_f);
    auto nothing9 = EXPORT(lib, Java_ja_N, nine_f);
    auto pool_nothing = EXPORT(lib, Java_ba_u, void_f);
    auto triangle = EXPORT(lib, Java_a_ra, triangle_f);

    jobject emptyCanvas = fakejni::make_object("za");
    on_other_thread([&](DWORD) {
        bytes_allocated(env, nullptr);
        zero(env, nullptr);
        link_thread(env, nullptr, 0);
        unlink_thread(env, nullptr, 0);
        destroy_canvas(env, emptyCanvas, JNI_FALSE);
        expect_none("unchecked exports on a first thread");
    });

    DWORD owner = GetCurrentThreadId();
    jobject tk = fakejni::make_object("ja");
    create_toolkit(env, tk, nullptr, 0, 0);
    expect_none("toolkit create on the owner thread");
    set_viewport(env, tk, 1, 2, 30, 40);
    expect_none("viewport on the owner thread");

    char refusal[64];
    auto refused = [&](const char* what, DWORD caller) {
        if (thread_checked) {
            std::snprintf(refusal, sizeof refusal, "native(TH:%d,%d)", (int)owner, (int)caller);
            expect_raised(what, "java/lang/RuntimeException", refusal);
        } else {
            expect_none(what);
        }
    };
    on_other_thread([&](DWORD caller) {
        set_viewport(env, tk, 5, 6, 7, 8);
        refused("viewport on a second thread", caller);
        nothing9(env, tk, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        refused("empty export ja.N on a second thread", caller);
        pool_nothing(env, nullptr);
        refused("empty export ba.u on a second thread", caller);
        triangle(env, tk, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0);
        refused("unguarded triangle on a second thread", caller);
        EXPECT(bytes_allocated(env, nullptr) >= 0 && zero(env, nullptr) == 0, "unchecked queries");
        link_thread(env, nullptr, 0);
        unlink_thread(env, nullptr, 0);
        expect_none("unchecked exports on a second thread");
    });
    // A refused create makes nothing: no pool bound, no bytes allocated.
    jobject pool = fakejni::make_object("ba");
    jint bytes = bytes_allocated(env, nullptr);
    on_other_thread([&](DWORD caller) {
        create_pool(env, pool, 0, 100000);
        refused("pool create on a second thread", caller);
    });
    if (thread_checked)
        EXPECT(fakejni::nativeid(pool) == 0 && bytes_allocated(env, nullptr) == bytes, "a refused create made a pool");
    else
        EXPECT(fakejni::nativeid(pool) != 0, "no pool made on the second thread");
    destroy_pool(env, pool, JNI_TRUE);
    expect_none("pool destroy");
    // A destroyed pool's address, as a peer that copied it holds it, names no pool: its
    // destroy is refused on any thread, never run.
    jobject copy = fakejni::make_object("ba");
    create_pool(env, pool, 0, 100000);
    fakejni::obj(copy)->nativeid = fakejni::nativeid(pool);
    destroy_pool(env, pool, JNI_TRUE);
    expect_none("pool made and destroyed");
    on_other_thread([&](DWORD) {
        destroy_pool(env, copy, JNI_FALSE);
        expect_raised("a destroyed pool's address on a second thread", "java/lang/IllegalArgumentException",
                      "not a memory pool");
    });
    destroy_pool(env, copy, JNI_TRUE);
    expect_raised("a destroyed pool's address", "java/lang/IllegalArgumentException", "not a memory pool");

    // The owner stays when the toolkit goes: a toolkit made on another thread is refused.
    destroy_toolkit(env, tk, JNI_TRUE);
    expect_none("toolkit destroy");
    jobject tk2 = fakejni::make_object("ja");
    on_other_thread([&](DWORD caller) {
        create_toolkit(env, tk2, nullptr, 0, 0);
        refused("toolkit create on a second thread after destroy", caller);
        if (!thread_checked) {
            destroy_toolkit(env, tk2, JNI_TRUE);
            expect_none("toolkit destroy on the second thread");
        }
    });
    EXPECT(fakejni::nativeid(tk2) == 0, "a toolkit was bound on a second thread and left");
    std::printf("thread check: %s\n", thread_checked ? "refuses second threads" : "absent");
}

// --- canvas ---------------------------------------------------------------------------

const int CW = 64, CH = 48;            // the canvas
const int DW = 80, DH = 60;            // the window it is shown in: a DIB section
const uint32_t sentinel = 0x00ABCDEF;  // window pixels no flip wrote

struct window_bitmap {
    HDC dc;
    HBITMAP bitmap;
    uint32_t* bits;
    window_bitmap() {
        BITMAPINFO bi;
        std::memset(&bi, 0, sizeof bi);
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = DW;
        bi.bmiHeader.biHeight = -DH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        SelectObject(dc, bitmap);
    }
    ~window_bitmap() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    void fill() {
        GdiFlush();
        for (int i = 0; i < DW * DH; ++i) bits[i] = sentinel;
    }
};

// The canvas's pattern: distinct colours, and a top byte that must not show.
uint32_t pattern(int x, int y) { return (uint32_t)((x * 7 + y * 13) & 0xFF) << 24 | (uint32_t)x << 16 | (uint32_t)y << 8 | 0x5A; }

// Where the window's (wx, wy) comes from: the canvas pixel (sx, sy) shown there, or none.
typedef std::function<bool(int wx, int wy, int& sx, int& sy)> placement;

void expect_window(const char* what, window_bitmap& win, const placement& from) {
    GdiFlush();
    int wrong = 0;
    for (int y = 0; y < DH; ++y)
        for (int x = 0; x < DW; ++x) {
            int sx, sy;
            uint32_t want = from(x, y, sx, sy) && sx >= 0 && sy >= 0 && sx < CW && sy < CH ? pattern(sx, sy) & 0xFFFFFF : sentinel;
            uint32_t got = win.bits[y * DW + x] & 0xFFFFFF;
            if (got != want && wrong++ < 3) EXPECT(got == want, "%s: window (%d,%d) is %06x, not %06x", what, x, y, got, want);
        }
    EXPECT(wrong == 0, "%s: %d window pixels wrong", what, wrong);
}

// flip (x, y, w, h): canvas (x + i, y + j) at window (i, j).
placement flipped(int x, int y, int w, int h) {
    return [=](int wx, int wy, int& sx, int& sy) {
        sx = x + wx;
        sy = y + wy;
        return wx < w && wy < h;
    };
}
// flip_dirtyrect (x, y, w, h, dx, dy): canvas (x + dx + i, y + dy + j) at window (x + i, y + j).
placement dirty(int x, int y, int w, int h, int dx, int dy) {
    return [=](int wx, int wy, int& sx, int& sy) {
        sx = wx + dx;
        sy = wy + dy;
        return wx >= x && wy >= y && (long long)wx < (long long)x + w && (long long)wy < (long long)y + h;
    };
}
placement nowhere() {
    return [](int, int, int&, int&) { return false; };
}

void test_canvas() {
    auto create_toolkit = EXPORT(lib, Java_ja_q, create_toolkit_f);
    auto destroy_toolkit = EXPORT(lib, Java_ja_ma, destroy_f);
    auto create = EXPORT(lib, Java_za_n, create_canvas_f);
    auto destroy = EXPORT(lib, Java_za_ma, destroy_f);
    auto resize = EXPORT(lib, Java_za_wa, resize_canvas_f);
    auto flip = EXPORT(lib, Java_za_H, flip_f);
    auto flip_dirty = EXPORT(lib, Java_za_CA, flip_dirty_f);
    auto set_canvas = EXPORT(lib, Java_ja_PA, set_canvas_f);
    auto write_area = EXPORT(lib, Java_ja_BA, write_area_f);

    HMODULE jawt = GetModuleHandleA("jawt.dll");
    EXPECT(jawt != nullptr, "vantrel.dll did not load jawt.dll");
    if (!jawt) return;
    standin_state& awt = *reinterpret_cast<standin_function>(GetProcAddress(jawt, "standin"))();
    window_bitmap win;
    awt.hdc = win.dc;

    jobject component = fakejni::make_object("java/awt/Canvas");
    jobject peer = fakejni::make_object("za");
    create(env, peer, 0, component, CW, CH);
    expect_raised("canvas without a toolkit", "java/lang/IllegalStateException");

    jobject tk = fakejni::make_object("ja");
    create_toolkit(env, tk, nullptr, 0, 0);
    expect_none("toolkit");
    int refs = fakejni::live_weak_refs();
    create(env, peer, 0, component, CW, CH);
    expect_none("canvas create");
    EXPECT(fakejni::live_weak_refs() == refs + 1, "the canvas holds one weak reference to its component");
    canvas* c = reinterpret_cast<canvas*>(fakejni::nativeid(peer));
    EXPECT(c && c->width == CW && c->height == CH, "canvas record");
    if (!c) return;
    EXPECT(((uintptr_t)c->colour_buffer & 63) == 0 && ((uintptr_t)c->depth_buffer & 63) == 0, "buffers 64-byte aligned");
    const BITMAPINFOHEADER& bh = c->bmi.bmiHeader;
    EXPECT(bh.biSize == 40 && bh.biWidth == CW && bh.biHeight == -CH && bh.biPlanes == 1 && bh.biBitCount == 32 &&
               bh.biCompression == BI_RGB && bh.biSizeImage == 0 && *(const uint32_t*)&c->bmi.bmiColors[0] == 0,
           "bitmap header");

    set_canvas(env, tk, peer);
    std::vector<int32_t> pixels;
    for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) pixels.push_back((int32_t)pattern(x, y));
    write_area(env, tk, 0, 0, CW, CH, fakejni::make_ints(pixels), 0, CW);
    expect_none("canvas as render target, pattern written");

    struct flip_case {
        const char* name;
        bool dirtyrect;
        int x, y, w, h, dx, dy;
    };
    const flip_case cases[] = {
        {"whole canvas", false, 0, 0, CW, CH, 0, 0},
        {"inner rectangle at the corner", false, 5, 7, 10, 6, 0, 0},
        {"width 0", false, 3, 3, 0, 10, 0, 0},
        {"height 0", false, 3, 3, 10, 0, 0, 0},
        {"negative width", false, 3, 3, -5, 10, 0, 0},
        {"rectangle past the bottom right", false, 50, 40, 30, 30, 0, 0},
        {"rectangle before the top left", false, -3, -2, 10, 10, 0, 0},
        {"extreme rectangle", false, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0},
        {"dirty rectangle in place", true, 9, 11, 12, 8, 0, 0},
        {"dirty rectangle shifted", true, 3, 4, 8, 5, 2, 1},
        {"dirty rectangle shifted back", true, 20, 30, 16, 10, -7, -9},
        {"dirty rectangle height 0", true, 20, 30, 16, 0, 1, 1},
        {"dirty rectangle partly outside", true, 50, 40, 25, 15, 4, 3},
        {"extreme dirty rectangle", true, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
    };
    for (const flip_case& k : cases) {
        win.fill();
        int locks = awt.locks;
        if (k.dirtyrect) {
            flip_dirty(env, peer, k.x, k.y, k.w, k.h, k.dx, k.dy);
            expect_none(k.name);
            expect_window(k.name, win, k.w > 0 && k.h > 0 ? dirty(k.x, k.y, k.w, k.h, k.dx, k.dy) : nowhere());
        } else {
            flip(env, peer, k.x, k.y, k.w, k.h);
            expect_none(k.name);
            expect_window(k.name, win, k.w > 0 && k.h > 0 ? flipped(k.x, k.y, k.w, k.h) : nowhere());
        }
        (void)locks;
    }
    EXPECT(awt.version == 0x10003, "JAWT asked for version %lx", (unsigned long)awt.version);
    EXPECT(awt.locks == awt.unlocks && awt.surfaces == awt.surfaces_freed && awt.infos == awt.infos_freed,
           "drawing surfaces not all released: %d/%d locks, %d/%d surfaces, %d/%d infos", awt.unlocks, awt.locks,
           awt.surfaces_freed, awt.surfaces, awt.infos_freed, awt.infos);

    // Every failing step shows nothing, raises nothing and undoes what was done.
    const standin_mode failing[] = {standin_no_awt, standin_no_surface, standin_lock_error, standin_no_info};
    for (standin_mode m : failing) {
        awt.mode = m;
        win.fill();
        int unlocks = awt.unlocks, locks = awt.locks;
        flip(env, peer, 0, 0, CW, CH);
        flip_dirty(env, peer, 0, 0, CW, CH, 0, 0);
        expect_none("flip with JAWT failing");
        expect_window("flip with JAWT failing", win, nowhere());
        if (m == standin_lock_error) EXPECT(awt.unlocks == unlocks && awt.locks == locks + 2, "a failed lock is not unlocked");
        EXPECT(awt.surfaces == awt.surfaces_freed, "surface freed after failure %d", (int)m);
    }
    awt.mode = standin_ok;

    // Resize: new buffers, also at the same size; the toolkit follows its target.
    u32* before = c->colour_buffer;
    resize(env, peer, component, CW, CH);
    expect_none("resize to the same size");
    EXPECT(c->colour_buffer && c->width == CW && fakejni::live_weak_refs() == refs + 1, "resized canvas");
    (void)before;
    write_area(env, tk, 0, 0, CW, CH, fakejni::make_ints(pixels), 0, CW);
    win.fill();
    flip(env, peer, 0, 0, CW, CH);
    expect_window("flip after resize", win, flipped(0, 0, CW, CH));

    // Bad input: Java exceptions, and the canvas as it was.
    struct bad_size {
        int w, h;
        const char* cls;
    };
    const bad_size sizes[] = {{-1, 10, "java/lang/IllegalArgumentException"},
                              {10, -1, "java/lang/IllegalArgumentException"},
                              {32768, 1, "java/lang/IllegalArgumentException"},
                              {30000, 30000, "java/lang/IllegalArgumentException"}};  // 3.6e9 bytes
    for (const bad_size& b : sizes) {
        jobject other = fakejni::make_object("za");
        create(env, other, 0, component, b.w, b.h);
        expect_raised("canvas create of a bad size", b.cls);
        EXPECT(fakejni::nativeid(other) == 0, "a canvas of a bad size was bound");
        resize(env, peer, component, b.w, b.h);
        expect_raised("resize to a bad size", b.cls);
    }
    EXPECT(c->width == CW && c->height == CH && c->colour_buffer, "a refused resize changed the canvas");
    jobject other = fakejni::make_object("za");
    create(env, other, 0, nullptr, 8, 8);
    expect_raised("canvas create without a component", "java/lang/NullPointerException", "");
    resize(env, peer, nullptr, 8, 8);
    expect_raised("resize without a component", "java/lang/NullPointerException", "");
    flip(env, other, 0, 0, 1, 1);
    expect_raised("flip of a peer without canvas", "java/lang/NullPointerException", "");
    flip_dirty(env, other, 0, 0, 1, 1, 0, 0);
    expect_raised("dirty flip of a peer without canvas", "java/lang/NullPointerException", "");
    resize(env, other, component, 8, 8);
    expect_raised("resize of a peer without canvas", "java/lang/NullPointerException", "");
    create(env, peer, 0, component, 8, 8);
    expect_raised("second create on a bound peer", "java/lang/IllegalStateException");
    jobject notCanvas = fakejni::make_object("ja");
    flip(env, notCanvas, 0, 0, 1, 1);
    expect_raised("flip on an object of another class", "java/lang/ClassCastException");

    // x86: the largest canvas that the limits let through, 2^31 - 2^17 bytes per buffer,
    // which a 32-bit process cannot have twice. The canvas is then empty, never half made.
    // (A 64-bit process may well have them, and slowly.)
    if (!thread_checked) {
        resize(env, peer, component, 32767, 16383);
        expect_raised("resize beyond a 32-bit process's memory", "java/lang/OutOfMemoryError");
        EXPECT(c->colour_buffer == nullptr && c->depth_buffer == nullptr && c->width == 0 && c->height == 0,
               "a failed resize left a canvas of %d x %d", c->width, c->height);
        win.fill();
        flip(env, peer, 0, 0, CW, CH);
        flip_dirty(env, peer, 0, 0, CW, CH, 0, 0);
        expect_none("flip of a canvas without buffers");
        expect_window("flip of a canvas without buffers", win, nowhere());
    }

    // Empty canvases are canvases: nothing to show.
    resize(env, peer, component, 0, 0);
    expect_none("resize to 0 x 0");
    win.fill();
    flip(env, peer, 0, 0, CW, CH);
    expect_none("flip of an empty canvas");
    expect_window("flip of an empty canvas", win, nowhere());
    resize(env, peer, component, CW, CH);

    // Destroy: from another thread only without the check (x64); twice is harmless.
    on_other_thread([&](DWORD) {
        destroy(env, peer, JNI_TRUE);
        if (thread_checked) {
            expect_raised("canvas destroy(true) on a second thread", "java/lang/RuntimeException");
            EXPECT(fakejni::nativeid(peer) != 0, "a refused destroy removed the canvas");
        } else {
            expect_none("canvas destroy(true) on a second thread");
        }
    });
    on_other_thread([&](DWORD) {
        destroy(env, peer, JNI_FALSE);
        expect_none("canvas destroy(false) on a second thread");
    });
    EXPECT(fakejni::nativeid(peer) == 0 && fakejni::live_weak_refs() == refs, "destroyed canvas");
    destroy(env, peer, JNI_TRUE);
    expect_none("second destroy");
    // The destroyed canvas's address, as a peer that copied it before the destroy holds it,
    // names no canvas: refused, never used.
    jobject copy = fakejni::make_object("za");
    fakejni::obj(copy)->nativeid = (jlong)(intptr_t)c;
    const std::pair<const char*, std::function<void()>> uses[] = {
        {"flip", [&] { flip(env, copy, 0, 0, CW, CH); }},
        {"dirty flip", [&] { flip_dirty(env, copy, 0, 0, CW, CH, 0, 0); }},
        {"resize", [&] { resize(env, copy, component, CW, CH); }},
        {"activation", [&] { set_canvas(env, tk, copy); }},
        {"destroy", [&] { destroy(env, copy, JNI_TRUE); }},
    };
    for (const auto& use : uses) {
        use.second();
        expect_raised(use.first, "java/lang/IllegalArgumentException", "not a canvas");
    }
    EXPECT(fakejni::nativeid(copy) == (jlong)(intptr_t)c, "a refused destroy changed the peer");
    destroy_toolkit(env, tk, JNI_TRUE);
    expect_none("toolkit destroy");
    std::printf("canvas: %zu flips checked pixel for pixel\n", sizeof cases / sizeof cases[0]);
}

// Of threads that make their first calls at once, exactly one becomes the owner.
int race_for_ownership() {
    auto pool_nothing = EXPORT(lib, Java_ba_u, void_f);
    const int n = 8;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::vector<DWORD> ids(n);
    std::vector<fakejni::Pending> results(n);
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            ids[i] = GetCurrentThreadId();
            while (!go.load()) {
            }
            pool_nothing(env, nullptr);
            results[i] = raised();
        });
    go = true;
    for (std::thread& t : threads) t.join();
    int owners = 0;
    std::string refusal;
    for (int i = 0; i < n; ++i) {
        if (!results[i].any) {
            ++owners;
            refusal = "native(TH:" + std::to_string((int)ids[i]) + ",";
        }
    }
    EXPECT(owners == 1, "%d of %d racing threads became the owner", owners, n);
    for (int i = 0; i < n; ++i)
        if (results[i].any)
            EXPECT(results[i].message == refusal + std::to_string((int)ids[i]) + ")", "racing thread refused with \"%s\"",
                   results[i].message.c_str());
    std::printf("race: %d threads, one owner\n", n);
    return failures ? 1 : 0;
}

// --- fault handling -------------------------------------------------------------------

// Set by run-wine when QEMU runs Wine's 32-bit half.
bool emulated = false;

// Ends a thread whose fault the library left alone; the host's own last-chance handler
// sends it here.
const DWORD left_alone = 0xFA;
std::atomic<bool> expecting_fault{false};
std::atomic<int> faults_seen{0};
void end_thread() { ExitThread(left_alone); }
// Under QEMU's user-mode emulator a fault of a 32-bit program comes to Wine without the
// processor's trap number, and Wine then reports every fault as an illegal instruction.
bool is_access_fault(DWORD code) {
    return code == EXCEPTION_ACCESS_VIOLATION || (emulated && code == EXCEPTION_ILLEGAL_INSTRUCTION);
}
LONG CALLBACK host_handler(EXCEPTION_POINTERS* info) {
    if (!expecting_fault || !is_access_fault(info->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    ++faults_seen;
    // A raised one simply returns; a real fault ends its thread.
    const EXCEPTION_RECORD& r = *info->ExceptionRecord;
    if (r.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r.ExceptionFlags == 0 && r.NumberParameters == 0)
        return EXCEPTION_CONTINUE_EXECUTION;
#if defined(_WIN64)
    info->ContextRecord->Rsp = (info->ContextRecord->Rsp & ~(DWORD64)15) - 8;
    info->ContextRecord->Rip = (DWORD64)(void*)&end_thread;
#else
    info->ContextRecord->Esp &= ~(DWORD)15;
    info->ContextRecord->Eip = (DWORD)(void*)&end_thread;
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

std::vector<std::string> dumps_in(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*.dmp").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

bool is_dump_id(const std::string& id) {
    if (id.size() != 36) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        char c = id[i];
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

struct fault_kit {
    create_toolkit_f create_toolkit = EXPORT(lib, Java_ja_q, create_toolkit_f);
    destroy_f destroy_toolkit = EXPORT(lib, Java_ja_ma, destroy_f);
    create_pool_f create_pool = EXPORT(lib, Java_ba_sa, create_pool_f);
    void_f release_pool = EXPORT(lib, Java_ba_ha, void_f);
    destroy_f destroy_pool = EXPORT(lib, Java_ba_ma, destroy_f);
    // Made at the first fault, under the toolkit that is the instance then.
    jobject pool = nullptr;       // faults on this thread
    jobject elsewhere = nullptr;  // the fault on another thread

    // A live pool whose block list leads to an address no page is mapped at: releasing or
    // destroying it faults inside the library, in its own walk over the blocks. A release
    // faults before it changes anything, so one pool serves every fault on this thread.
    jobject faulting_pool() {
        jobject p = fakejni::make_object("ba");
        create_pool(env, p, 0, 4096);
        expect_none("the faulting pool");
        if (!fakejni::nativeid(p)) std::abort();  // nothing to fault through
        memorymanager* m = reinterpret_cast<memorymanager*>((intptr_t)fakejni::nativeid(p));
        m->blocks.next = reinterpret_cast<linkable*>((intptr_t)16);
        return p;
    }
    // A fault inside an export on this thread; the pending exception it left.
    fakejni::Pending fault() {
        if (!pool) {
            pool = faulting_pool();
            elsewhere = faulting_pool();
        }
        release_pool(env, pool);
        return raised();
    }
    // For fault_on_thread: on x64 a destroy whose boolean is false is the pool export that
    // runs on another thread. It faults in the pool's destructor, once the pool has left the
    // registry, so it needs a pool of its own.
    void fault_elsewhere() { destroy_pool(env, elsewhere, JNI_FALSE); }
};

DWORD WINAPI fault_on_thread(void* kit) {
    static_cast<fault_kit*>(kit)->fault_elsewhere();
    return 0;
}

// One fault on the installing thread: a new dump in dir and NativeError with its path.
std::string expect_dump(fault_kit& kit, const std::string& dir, const char* what) {
    std::vector<std::string> before = dumps_in(dir);
    fakejni::Pending p = kit.fault();
    std::vector<std::string> after = dumps_in(dir);
    std::string prefix = dir + "\\";
    std::string id = p.message.size() > prefix.size() + 4 ? p.message.substr(prefix.size(), p.message.size() - prefix.size() - 4) : "";
    EXPECT(p.any && p.cls == "tolvane3/graphics2/NativeError", "%s: expected NativeError, got %s \"%s\"", what,
           p.any ? p.cls.c_str() : "nothing", p.message.c_str());
    EXPECT(p.message.compare(0, prefix.size(), prefix) == 0 && is_dump_id(id) &&
               p.message.compare(p.message.size() - 4, 4, ".dmp") == 0,
           "%s: message \"%s\" is not %s<id>.dmp", what, p.message.c_str(), prefix.c_str());
    EXPECT(after.size() == before.size() + 1, "%s: %zu dumps before, %zu after", what, before.size(), after.size());
    DWORD attributes = GetFileAttributesA(p.message.c_str());
    EXPECT(attributes != INVALID_FILE_ATTRIBUTES, "%s: no file at %s", what, p.message.c_str());
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(p.message.c_str(), GetFileExInfoStandard, &data))
        EXPECT(data.nFileSizeLow > 0, "%s: empty dump", what);
    return p.message;
}

// The run with a writable "java.io.tmpdir" (the directory is made here).
void test_faults_in(const std::string& value, const std::string& dir) {
    CreateDirectoryA(dir.c_str(), nullptr);
    std::u16string v(value.begin(), value.end());
    fakejni::set_tmpdir(&v);
    AddVectoredExceptionHandler(0, &host_handler);
    fault_kit kit;

    jobject tk1 = fakejni::make_object("ja"), tk2 = fakejni::make_object("ja");
    kit.create_toolkit(env, tk1, nullptr, 0, 0);
    expect_none("first toolkit");
    std::string first = expect_dump(kit, dir, "first fault");
    std::string second = expect_dump(kit, dir, "second fault");
    EXPECT(first != second, "two faults gave one dump %s", first.c_str());

    kit.create_toolkit(env, tk2, nullptr, 0, 0);
    expect_none("second toolkit");
    expect_dump(kit, dir, "fault with two toolkits");
    kit.destroy_toolkit(env, tk2, JNI_TRUE);
    expect_none("destroying one of two");
    expect_dump(kit, dir, "fault after destroying one of two");

    // Faults outside the library are left to whoever handles them.
    size_t dumps = dumps_in(dir).size();
    expecting_fault = true;
    faults_seen = 0;
    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
    EXPECT(faults_seen == 1, "a fault raised outside the library did not reach the host's handler");
    // A fault inside the library on another thread is not translated either.
    HANDLE t = CreateThread(nullptr, 0, &fault_on_thread, &kit, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    CloseHandle(t);
    expecting_fault = false;
    EXPECT(code == left_alone && faults_seen == 2, "a fault on another thread: exit code %lu, %d faults seen",
           (unsigned long)code, faults_seen.load());
    EXPECT(dumps_in(dir).size() == dumps, "faults outside the library or thread wrote dumps");
    expect_none("faults left alone");

    kit.destroy_toolkit(env, tk1, JNI_TRUE);
    expect_none("destroying the last toolkit");
    // Installed again, with the directory found the first time.
    std::u16string elsewhere = u"c:\\elsewhere";
    fakejni::set_tmpdir(&elsewhere);
    kit.create_toolkit(env, tk1, nullptr, 0, 0);
    expect_none("toolkit made again");
    expect_dump(kit, dir, "fault after installing again");
    kit.destroy_toolkit(env, tk1, JNI_TRUE);
    expect_none("toolkit destroyed again");
    std::printf("faults: %s: dumps and NativeError checked\n", value.c_str());
}

// Runs whose dumps go to "c:\temp", or cannot be written at all.
void test_faults_fallback(const std::u16string* value, const char* what, bool writable) {
    fakejni::set_tmpdir(value);
    if (writable) CreateDirectoryA("c:\\temp", nullptr);
    fault_kit kit;
    jobject tk = fakejni::make_object("ja");
    kit.create_toolkit(env, tk, nullptr, 0, 0);
    expect_none(what);
    if (writable) {
        expect_dump(kit, "c:\\temp", what);
    } else {
        for (int i = 0; i < 2; ++i) {
            fakejni::Pending p = kit.fault();
            EXPECT(p.any && p.cls == "java/lang/RuntimeException" && p.message == "Error during error reporting",
                   "%s, fault %d: got %s \"%s\"", what, i + 1, p.any ? p.cls.c_str() : "nothing", p.message.c_str());
        }
    }
    kit.destroy_toolkit(env, tk, JNI_TRUE);
    expect_none(what);
    std::printf("faults: %s checked\n", what);
}

// Checks a fault's outcome: NativeError whose message is dir\<id>.dmp, and one new dump in dir.
void check_dump(const fakejni::Pending& p, const std::string& dir, size_t dumps_before, const char* what) {
    std::string prefix = dir + "\\";
    std::string id = p.message.size() > prefix.size() + 4 ? p.message.substr(prefix.size(), p.message.size() - prefix.size() - 4) : "";
    EXPECT(p.any && p.cls == "tolvane3/graphics2/NativeError", "%s: expected NativeError, got %s \"%s\"", what,
           p.any ? p.cls.c_str() : "nothing", p.message.c_str());
    EXPECT(p.message.compare(0, prefix.size(), prefix) == 0 && is_dump_id(id) && p.message.size() > 4 &&
               p.message.compare(p.message.size() - 4, 4, ".dmp") == 0,
           "%s: message \"%s\" is not %s<id>.dmp", what, p.message.c_str(), prefix.c_str());
    EXPECT(dumps_in(dir).size() == dumps_before + 1, "%s: %zu dumps before, %zu after", what, dumps_before,
           dumps_in(dir).size());
    EXPECT(GetFileAttributesA(p.message.c_str()) != INVALID_FILE_ATTRIBUTES, "%s: no file at %s", what,
           p.message.c_str());
}

// Faults at sites of every kind (tests/windows/faultsites.cpp), twice each: each ends as
// NativeError in the guard of the export it interrupted, and the process goes on. Cleanups
// run in every frame the C++ exception passes; where it meets a function that may not
// throw, the guard is entered by a jump, and the frames from that function up are left.
void test_fault_sites(const std::string& dir) {
    HMODULE sites = LoadLibraryA("vantrel_faultsites.dll");
    EXPECT(sites != nullptr, "LoadLibrary vantrel_faultsites.dll failed: %lu", (unsigned long)GetLastError());
    if (!sites) return;
    typedef void(JNICALL * setup_f)(JNIEnv*);
    typedef void(JNICALL * restore_f)();
    typedef jint(JNICALL * cleanups_f)();
    typedef void(JNICALL * fault_f)(JNIEnv*, jint, jlong);
    auto setup = EXPORT(sites, sites_setup, setup_f);
    auto restore = EXPORT(sites, sites_restore, restore_f);
    auto cleanups = EXPORT(sites, sites_cleanups, cleanups_f);
    auto fault = EXPORT(sites, sites_fault, fault_f);
    CreateDirectoryA(dir.c_str(), nullptr);
    std::u16string v(dir.begin(), dir.end());
    fakejni::set_tmpdir(&v);
    setup(env);
    struct site {
        int kind;
        const char* name;
        int cleanups;  // of frames the exception passes
    };
    const site table[] = {
        {0, "a store right after an object with a destructor became live", 1},
        {1, "a leaf function (stack 8 bytes off alignment), its caller's object live", 1},
        {2, "a destructor (may not throw)", 0},
        {3, "a noexcept function", 0},
        // The compiler takes these calls for calls that cannot throw: the guard is entered
        // by the jump, as from a noexcept function.
        {4, "inside memcpy", 0},
        {5, "inside memmove", 0},
        {6, "inside memset", 0},
        {7, "inside memchr", 0},
        {8, "inside memcmp", 0},
        {9, "inside strlen", 0},
    };
    for (int round = 0; round < 2; ++round)
        for (const site& k : table) {
            // The C runtime's routines are followed back into the library on x64 only.
            if (k.kind >= 4 && !thread_checked) continue;
            char what[160];
            std::snprintf(what, sizeof what, "fault site %d (%s), fault %d", k.kind, k.name, round + 1);
            size_t before = dumps_in(dir).size();
            int ran = cleanups();
            fault(env, k.kind, 16);
            check_dump(raised(), dir, before, what);
            EXPECT(cleanups() - ran == k.cleanups, "%s: %d cleanups ran, not %d", what, cleanups() - ran, k.cleanups);
        }
    // The guard is whole again: an export that throws as usual still reports it.
    fault(env, 10, 16);
    expect_raised("no such fault site", "java/lang/IllegalArgumentException", "no such fault site");
    restore();
    std::printf("faults: %zu kinds of fault site, twice each, checked\n", sizeof table / sizeof table[0]);
}

// A dump directory of non-ASCII characters reaches Java in modified UTF-8, as ThrowNew reads
// its message: "d\u00e9j\u00e0-\u65e5\u672c-" and U+1F600 (a surrogate pair, each half on its own).
void test_faults_non_ascii(const std::string& base) {
    CreateDirectoryA(base.c_str(), nullptr);
    std::u16string name = u"d\u00e9j\u00e0-\u65e5\u672c-\U0001F600";
    std::u16string dir16(base.begin(), base.end());
    dir16 += u"\\" + name;
    std::wstring wdir(dir16.begin(), dir16.end());
    CreateDirectoryW(wdir.c_str(), nullptr);
    fakejni::set_tmpdir(&dir16);
    fault_kit kit;
    jobject tk = fakejni::make_object("ja");
    kit.create_toolkit(env, tk, nullptr, 0, 0);
    expect_none("toolkit");
    const std::string prefix =
        base + "\\d\xC3\xA9j\xC3\xA0-\xE6\x97\xA5\xE6\x9C\xAC-\xED\xA0\xBD\xED\xB8\x80\\";
    fakejni::Pending p = kit.fault();
    EXPECT(p.any && p.cls == "tolvane3/graphics2/NativeError", "non-ASCII directory: got %s \"%s\"",
           p.any ? p.cls.c_str() : "nothing", p.message.c_str());
    std::string id = p.message.size() > prefix.size() + 4 ? p.message.substr(prefix.size(), 36) : "";
    EXPECT(p.message.compare(0, prefix.size(), prefix) == 0 && is_dump_id(id) &&
               p.message.size() == prefix.size() + 40 && p.message.compare(prefix.size() + 36, 4, ".dmp") == 0,
           "non-ASCII directory: message \"%s\" is not the directory in modified UTF-8, then <id>.dmp",
           p.message.c_str());
    std::wstring file = wdir + L"\\" + std::wstring(id.begin(), id.end()) + L".dmp";
    EXPECT(GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES, "non-ASCII directory: no dump %s.dmp there",
           id.c_str());
    kit.destroy_toolkit(env, tk, JNI_TRUE);
    expect_none("toolkit destroy");
    std::printf("faults: a non-ASCII dump directory reaches Java in modified UTF-8\n");
}

// The fault handling sees every access violation of the toolkit's thread, the JVM's own
// deliberate ones included, and must let them go without waiting for any lock: here another
// thread holds the loader lock while this one raises one outside the library.
void test_faults_without_loader_lock(const std::string& dir) {
    typedef LONG(NTAPI * lock_f)(ULONG, ULONG*, ULONG_PTR*);
    typedef LONG(NTAPI * unlock_f)(ULONG, ULONG_PTR);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto lock = reinterpret_cast<lock_f>((void*)GetProcAddress(ntdll, "LdrLockLoaderLock"));
    auto unlock = reinterpret_cast<unlock_f>((void*)GetProcAddress(ntdll, "LdrUnlockLoaderLock"));
    EXPECT(lock && unlock, "ntdll has no LdrLockLoaderLock");
    if (!lock || !unlock) return;
    CreateDirectoryA(dir.c_str(), nullptr);
    std::u16string v(dir.begin(), dir.end());
    fakejni::set_tmpdir(&v);
    AddVectoredExceptionHandler(0, &host_handler);
    fault_kit kit;
    jobject tk = fakejni::make_object("ja");
    kit.create_toolkit(env, tk, nullptr, 0, 0);
    expect_none("toolkit");
    HANDLE locked = CreateEventW(nullptr, TRUE, FALSE, nullptr), done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> waited{false};
    std::thread holder([&] {
        ULONG_PTR cookie = 0;
        lock(0, nullptr, &cookie);
        SetEvent(locked);
        if (WaitForSingleObject(done, 5000) == WAIT_TIMEOUT) waited = true;
        unlock(0, cookie);
    });
    WaitForSingleObject(locked, INFINITE);
    expecting_fault = true;
    faults_seen = 0;
    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
    expecting_fault = false;
    SetEvent(done);
    holder.join();
    CloseHandle(locked);
    CloseHandle(done);
    EXPECT(faults_seen == 1, "the access violation did not reach the host's handler");
    EXPECT(!waited, "an access violation outside the library waited for the loader lock held by another thread");
    // A fault of the library's own is still taken.
    expect_dump(kit, dir, "fault after the loader lock test");
    kit.destroy_toolkit(env, tk, JNI_TRUE);
    expect_none("toolkit destroy");
    std::printf("faults: access violations outside the library let go without the loader lock\n");
}

// A render target whose pixels fault: the fill faults in the library's own loop; the area
// read and write fault inside the C runtime's memcpy, called by the library. Each ends as
// NativeError (x64; the x86 DLL takes only faults of its own code).
void test_faults_in_runtime(const std::string& dir) {
    typedef void(JNICALL * create_sprite_f)(JNIEnv*, jobject, jint, jint, jint);
    typedef void(JNICALL * destroy_at_f)(JNIEnv*, jobject, jlong, jboolean);
    typedef void(JNICALL * set_target_f)(JNIEnv*, jobject, jlong, jlong);
    typedef void(JNICALL * fill_rect_f)(JNIEnv*, jobject, jint, jint, jint, jint, jint, jint);
    typedef jintArray(JNICALL * read_area_f)(JNIEnv*, jobject, jint, jint, jint, jint);
    auto create_sprite = EXPORT(lib, Java_fa_UA, create_sprite_f);
    auto destroy_sprite = EXPORT(lib, Java_fa_M, destroy_at_f);
    auto set_target = EXPORT(lib, Java_ja_d, set_target_f);
    auto fill_rect = EXPORT(lib, Java_ja_B, fill_rect_f);
    auto read_area = EXPORT(lib, Java_ja_E, read_area_f);
    auto write_area = EXPORT(lib, Java_ja_BA, write_area_f);
    CreateDirectoryA(dir.c_str(), nullptr);
    std::u16string v(dir.begin(), dir.end());
    fakejni::set_tmpdir(&v);
    fault_kit kit;
    jobject tk = fakejni::make_object("ja");
    kit.create_toolkit(env, tk, nullptr, 0, 0);
    jobject target = fakejni::make_object("fa");
    create_sprite(env, target, 0, 16, 16);
    expect_none("toolkit and sprite");
    // No page is mapped at 16 (the first 64 KB of the address space).
    Sprite_c* sprite = reinterpret_cast<Sprite_c*>((intptr_t)fakejni::nativeid(target));
    u32* pixels = sprite->m_pPixels;
    sprite->m_pPixels = reinterpret_cast<u32*>((intptr_t)16);
    set_target(env, tk, fakejni::nativeid(target), 0);
    expect_none("target");
    std::vector<int32_t> source(16 * 16, 0x123456);
    for (int round = 0; round < 2; ++round) {
        size_t before = dumps_in(dir).size();
        fill_rect(env, tk, 0, 0, 16, 16, 0xFF00FF, 0);
        check_dump(raised(), dir, before, "a fill (the library's own loop)");
        before = dumps_in(dir).size();
        jintArray read = read_area(env, tk, 0, 0, 16, 16);
        check_dump(raised(), dir, before, "an area read (memcpy)");
        EXPECT(read == nullptr, "the faulting area read returned an array");
        before = dumps_in(dir).size();
        write_area(env, tk, 0, 0, 16, 16, fakejni::make_ints(source), 0, 16);
        check_dump(raised(), dir, before, "an area write (memcpy)");
    }
    set_target(env, tk, 0, 0);
    sprite->m_pPixels = pixels;
    destroy_sprite(env, target, fakejni::nativeid(target), JNI_TRUE);
    kit.destroy_toolkit(env, tk, JNI_TRUE);
    expect_none("sprite and toolkit destroyed");
    std::printf("faults: fill, area read and area write into a faulting target, twice each, checked\n");
}

int test_faults(const std::string& kind) {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // A directory of each run's own: run-wine runs two at a time, and each counts its dumps.
    std::string dumps = std::string(cwd) + "\\dumps-" + (thread_checked ? "x64-" : "x86-") + kind;
    std::u16string empty, too_long(300, u'x'), no_room(219, u'y');
    std::u16string missing_dir = u"c:\\no-such-directory-here";
    if (kind == "sites") test_fault_sites(dumps);
    else if (kind == "runtime") test_faults_in_runtime(dumps);
    else if (kind == "nonascii") test_faults_non_ascii(dumps);
    else if (kind == "lock") test_faults_without_loader_lock(dumps);
    else if (kind == "dir") test_faults_in(dumps, dumps);
    else if (kind == "trailing") {
        // The value is taken as it is: a trailing separator gives two.
        CreateDirectoryA(dumps.c_str(), nullptr);
        std::u16string v(dumps.begin(), dumps.end());
        v += u"\\";
        fakejni::set_tmpdir(&v);
        fault_kit kit;
        jobject tk = fakejni::make_object("ja");
        kit.create_toolkit(env, tk, nullptr, 0, 0);
        expect_dump(kit, dumps + "\\", "trailing separator");
        kit.destroy_toolkit(env, tk, JNI_TRUE);
        expect_none("trailing separator");
        std::printf("faults: trailing separator checked\n");
    } else if (kind == "empty") test_faults_fallback(&empty, "empty java.io.tmpdir", true);
    else if (kind == "missing") test_faults_fallback(nullptr, "no java.io.tmpdir", true);
    else if (kind == "long") test_faults_fallback(&too_long, "java.io.tmpdir of 300 units", true);
    else if (kind == "noroom") test_faults_fallback(&no_room, "java.io.tmpdir of 219 units", true);
    else if (kind == "unwritable") test_faults_fallback(&missing_dir, "dump directory missing", false);
    else {
        std::fprintf(stderr, "unknown fault run %s\n", kind.c_str());
        return 2;
    }
    return failures ? 1 : 0;
}

// A fault that nobody handled ends the host with its code and address, at once: Wine would
// otherwise start its debugger and wait for it.
LONG WINAPI unhandled(EXCEPTION_POINTERS* info) {
    std::fprintf(stderr, "unhandled exception %08lx at %p\n", (unsigned long)info->ExceptionRecord->ExceptionCode,
                 info->ExceptionRecord->ExceptionAddress);
    std::fflush(stderr);
    ExitProcess(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s DLL EXPECTED_SYMBOLS DRAWING_REFERENCE LINUX_FRAMES [--faults RUN | --race]\n",
                     argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetUnhandledExceptionFilter(&unhandled);
    const char* emu = std::getenv("VANTREL_WINE_EMULATED");
    emulated = emu && std::strcmp(emu, "1") == 0;
    lib = LoadLibraryA(argv[1]);
    if (!lib) {
        std::fprintf(stderr, "LoadLibrary %s failed: %lu\n", argv[1], (unsigned long)GetLastError());
        return 2;
    }
    env = fakejni::env();
    if (argc > 5 && std::strcmp(argv[5], "--race") == 0) return race_for_ownership();
    if (argc > 6 && std::strcmp(argv[5], "--faults") == 0) return test_faults(argv[6]);
    test_exports(argv[2]);
    test_thread_check();
    test_canvas();
    std::vector<drawn_frame> frames = draw_frames(lib);
    check_reference(frames, argv[3], argv[4]);
    std::printf("drawing: %zu frames drawn, held to the stored reference and to this run's Linux frames\n",
                frames.size());
    std::printf("%s: %d failures\n", thread_checked ? "x64" : "x86", failures);
    return failures ? 1 : 0;
}
