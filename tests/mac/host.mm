// The Mac form's test program, run under Xvfb: loads build-mac/libvantrel.so as the JVM
// would, through the hand-written JNI environment, and shows its canvas in GNUstep windows.
// The Core Graphics and JAWT layer (mac/layer) records every call; the graphics port of a
// window is one of the layer's bitmap contexts over memory that the test reads.
//   vantrel_mac_host LIBRARY DRAWING_REFERENCE LINUX_FRAMES [GNUstep defaults as -Name value]
#import <AppKit/AppKit.h>
#include <dlfcn.h>
#include <objc/runtime.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "drawing.h"
#include "failmalloc.h"
#include "fake_jni.h"
#include "layer.h"

int failures = 0;

// A view whose frame origin counts from the top.
@interface FlippedView : NSView
@end
@implementation FlippedView
- (BOOL)isFlipped {
    return YES;
}
@end

// Autoreleased once in every flip: its release shows that the flip drained what it
// autoreleased before it returned.
static int probes_made = 0, probes_freed = 0;
@interface Probe : NSObject
@end
@implementation Probe
- (void)dealloc {
    ++probes_freed;
    [super dealloc];
}
@end

namespace {

typedef void(JNICALL* create_toolkit_f)(JNIEnv*, jobject, jobject, jint, jint);
typedef void(JNICALL* destroy_f)(JNIEnv*, jobject, jboolean);
typedef void(JNICALL* create_canvas_f)(JNIEnv*, jobject, jint, jobject, jint, jint);
typedef void(JNICALL* resize_canvas_f)(JNIEnv*, jobject, jobject, jint, jint);
typedef void(JNICALL* flip_f)(JNIEnv*, jobject, jint, jint, jint, jint);
typedef void(JNICALL* flip_dirty_f)(JNIEnv*, jobject, jint, jint, jint, jint, jint, jint);
typedef void(JNICALL* set_canvas_f)(JNIEnv*, jobject, jobject);
typedef void(JNICALL* write_area_f)(JNIEnv*, jobject, jint, jint, jint, jint, jintArray, jint, jint);
typedef void(JNICALL* create_pool_f)(JNIEnv*, jobject, jint, jint);
typedef void(JNICALL* create_depth_f)(JNIEnv*, jobject, jint, jint);
typedef void(JNICALL* create_sprite_f)(JNIEnv*, jobject, jint, jint, jint);

JNIEnv* env;
create_toolkit_f create_toolkit;
destroy_f destroy_toolkit, destroy;
create_canvas_f create;
resize_canvas_f resize;
flip_f flip;
flip_dirty_f flip_dirty;
set_canvas_f set_canvas;
write_area_f write_area;
create_pool_f create_pool;
create_depth_f create_depth;
create_sprite_f create_sprite;

void expect_none(const char* what) {
    fakejni::Pending p = fakejni::take_exception();
    EXPECT(!p.any, "%s raised %s \"%s\"", what, p.cls.c_str(), p.message.c_str());
}

void expect_raised(const char* what, const char* cls, const char* message = nullptr) {
    fakejni::Pending p = fakejni::take_exception();
    EXPECT(p.any && p.cls == cls && (!message || p.message == message), "%s: expected %s \"%s\", got %s \"%s\"", what,
           cls, message ? message : "*", p.any ? p.cls.c_str() : "nothing", p.message.c_str());
}

maclayer::coregraphics_state& cg() { return maclayer::coregraphics(); }
maclayer::jawt_state& awt() { return maclayer::jawt(); }

// Colour spaces held by the test's own bitmap contexts.
int port_spaces = 0;
int canvas_spaces() { return cg().live_spaces - port_spaces; }

int calls_of(const char* name) {
    return (int)std::count(cg().calls.begin(), cg().calls.end(), std::string(name));
}

// --- the window --------------------------------------------------------------------

const int CW = 40, CH = 30;  // the canvas
const int WW = 120, WH = 90;  // the window it is shown in
const uint32_t sentinel = 0x00ABCDEF;  // window pixels no flip wrote

// The window's graphics port: a bitmap context over memory, first row at the top, in the
// format of the canvas's image (so that a word shows as the same RGB either side).
struct window_port {
    std::vector<uint32_t> bits;
    CGContextRef context;
    window_port() : bits((size_t)WW * WH, sentinel) {
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        context = CGBitmapContextCreate(bits.data(), WW, WH, 8, WW * 4, space,
                                        kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst);
        CGColorSpaceRelease(space);
    }
    ~window_port() { CGContextRelease(context); }
    void fill() { std::fill(bits.begin(), bits.end(), sentinel); }
};

std::map<id, CGContextRef> ports;

// GNUstep's graphics contexts give no port with its default back end: the port of a window
// is the test's bitmap context.
void* graphics_port(id self, SEL) {
    [[[Probe alloc] init] autorelease];
    ++probes_made;
    id window = [[(NSGraphicsContext*)self attributes] objectForKey:NSGraphicsContextDestinationAttributeName];
    std::map<id, CGContextRef>::iterator it = ports.find(window);
    return it == ports.end() ? nullptr : it->second;
}

void supply_graphics_ports(NSWindow* window) {
    Class cls = object_getClass([NSGraphicsContext graphicsContextWithWindow:window]);
    Method m = class_getInstanceMethod(cls, @selector(graphicsPort));
    EXPECT(m != nullptr, "%s has no graphicsPort", class_getName(cls));
    if (!m) return;
    // Added to the context's own class, which inherits the method (GCC's runtime does not
    // replace an inherited one); set where the class has its own.
    if (!class_addMethod(cls, @selector(graphicsPort), (IMP)graphics_port, method_getTypeEncoding(m)))
        method_setImplementation(m, (IMP)graphics_port);
    EXPECT([[NSGraphicsContext graphicsContextWithWindow:window] graphicsPort] == ports[window],
           "the window's graphics port is not the test's");
}

// The canvas's pattern: distinct colours, and a top byte that must not show.
uint32_t pattern(int x, int y) {
    return (uint32_t)((x * 7 + y * 13) & 0xFF) << 24 | (uint32_t)(x * 5) << 16 | (uint32_t)(y * 7) << 8 | 0x5A;
}
uint32_t other_pattern(int x, int y) { return pattern(y % CW, x % CH) ^ 0x00FFFFFF; }

typedef std::function<uint32_t(int x, int y)> picture;

void write_canvas(jobject tk, const picture& p) {
    std::vector<int32_t> pixels;
    for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) pixels.push_back((int32_t)p(x, y));
    write_area(env, tk, 0, 0, CW, CH, fakejni::make_ints(pixels), 0, CW);
    expect_none("pattern written into the canvas");
}

// The window as it must be: the picture's RGB with its bottom-left corner at (x, y) in
// window coordinates (origin at the bottom left, y upwards), the sentinel elsewhere.
void expect_window(const char* what, const window_port& port, int x, int y, const picture& p) {
    int top = WH - (y + CH);  // the bitmap row of the picture's first row
    int wrong = 0;
    for (int r = 0; r < WH; ++r)
        for (int c = 0; c < WW; ++c) {
            int ix = c - x, iy = r - top;
            bool inside = ix >= 0 && iy >= 0 && ix < CW && iy < CH;
            uint32_t want = inside ? p(ix, iy) & 0xFFFFFF : sentinel;
            uint32_t got = port.bits[(size_t)r * WW + c];
            if (got != want && wrong++ < 3)
                EXPECT(got == want, "%s: window row %d column %d is %08x, not %08x", what, r, c, got, want);
        }
    EXPECT(wrong == 0, "%s: %d window pixels wrong", what, wrong);
}

void expect_untouched(const char* what, const window_port& port) {
    int wrong = (int)std::count_if(port.bits.begin(), port.bits.end(), [](uint32_t b) { return b != sentinel; });
    EXPECT(wrong == 0, "%s: %d window pixels written", what, wrong);
}

// The one draw of a flip: the whole image at (x, y, CW, CH) into the port, then two flushes.
void expect_one_draw(const char* what, const canvas* c, CGContextRef port, double x, double y) {
    EXPECT(cg().draws.size() == 1, "%s: %zu draws", what, cg().draws.size());
    if (cg().draws.size() != 1) return;
    const maclayer::draw_call& d = cg().draws[0];
    EXPECT(d.context == port && d.image == c->image && d.bytes == c->colour_buffer,
           "%s: drawn into %p from %p over %p", what, (void*)d.context, (void*)d.image, d.bytes);
    EXPECT(d.rect.origin.x == x && d.rect.origin.y == y && d.rect.size.width == CW && d.rect.size.height == CH,
           "%s: rectangle (%g, %g, %g, %g), not (%g, %g, %d, %d)", what, (double)d.rect.origin.x,
           (double)d.rect.origin.y, (double)d.rect.size.width, (double)d.rect.size.height, x, y, CW, CH);
    EXPECT(cg().flushes.size() == 2 && cg().flushes[0] == port && cg().flushes[1] == port, "%s: %zu flushes", what,
           cg().flushes.size());
    EXPECT(calls_of("CGImageCreate") == 0 && calls_of("CGDataProviderCreateDirect") == 0,
           "%s: the flip made an image", what);
}

// --- canvas ------------------------------------------------------------------------

struct views {
    NSWindow* window;
    NSView* plain;
    NSView* flipped;
};

views make_window() {
    views v;
    v.window = [[NSWindow alloc] initWithContentRect:NSMakeRect(100, 100, WW, WH)
                                           styleMask:NSBorderlessWindowMask
                                             backing:NSBackingStoreBuffered
                                               defer:NO];
    v.plain = [[NSView alloc] initWithFrame:NSMakeRect(0, 0, CW, CH)];
    v.flipped = [[FlippedView alloc] initWithFrame:NSMakeRect(0, 0, CW, CH)];
    [[v.window contentView] addSubview:v.plain];
    [[v.window contentView] addSubview:v.flipped];
    NSRect wf = [v.window frame];
    EXPECT(wf.size.width == WW && wf.size.height == WH, "window frame %g x %g", (double)wf.size.width,
           (double)wf.size.height);
    EXPECT(![v.plain isFlipped] && [v.flipped isFlipped], "views' isFlipped");
    return v;
}

void test_image(canvas* c) {
    EXPECT(c->width == CW && c->height == CH && c->colour_buffer && c->depth_buffer, "canvas record");
    // The system allocator's alignment, whatever the canvas asked for.
    EXPECT(((uintptr_t)c->colour_buffer & 15) == 0 && ((uintptr_t)c->depth_buffer & 15) == 0,
           "buffers 16-byte aligned");
    EXPECT(cg().providers.size() == 1 && cg().images.size() == 1, "%zu providers, %zu images made",
           cg().providers.size(), cg().images.size());
    if (cg().providers.size() != 1 || cg().images.size() != 1) return;
    const maclayer::provider_call& p = cg().providers[0];
    EXPECT(p.info == c->colour_buffer && p.size == (off_t)CW * CH * 4 && p.result == c->provider,
           "provider over %p of %lld bytes", p.info, (long long)p.size);
    EXPECT(p.callbacks.version == 0 && p.callbacks.getBytePointer && !p.callbacks.releaseBytePointer &&
               !p.callbacks.getBytesAtPosition && !p.callbacks.releaseInfo,
           "provider callbacks");
    if (p.callbacks.getBytePointer)
        EXPECT(p.callbacks.getBytePointer(c->colour_buffer) == c->colour_buffer, "the provider hands out its info");
    const maclayer::image_call& i = cg().images[0];
    EXPECT(i.width == CW && i.height == CH && i.bits_per_component == 8 && i.bits_per_pixel == 32 &&
               i.bytes_per_row == CW * 4,
           "image of %zu x %zu, %zu/%zu bits, %zu bytes a row", i.width, i.height, i.bits_per_component,
           i.bits_per_pixel, i.bytes_per_row);
    EXPECT(i.bitmap_info == 0x2006 && i.decode == nullptr && !i.should_interpolate && i.intent == 1,
           "image format %#x, intent %d", (unsigned)i.bitmap_info, (int)i.intent);
    EXPECT(i.space && i.provider == c->provider && i.result == c->image && c->image, "image over the provider");
    // Made once, in this order; the canvas keeps no colour space of its own.
    const std::vector<std::string> made = {"CGColorSpaceCreateDeviceRGB", "CGDataProviderCreateDirect",
                                           "CGImageCreate", "CGColorSpaceRelease"};
    EXPECT(cg().calls == made, "calls of a back buffer's creation: %zu", cg().calls.size());
    EXPECT(cg().live_images == 1 && cg().live_providers == 1 && canvas_spaces() == 1,
           "live: %d images, %d providers, %d colour spaces", cg().live_images, cg().live_providers,
           canvas_spaces());
}

struct placement_case {
    const char* name;
    bool flipped;
    NSRect frame;
    int x, y;  // where the image's bottom-left corner must land, in window coordinates
};

void test_placement(canvas* c, const views& v, window_port& port, jobject peer) {
    const placement_case cases[] = {
        // unflipped: the top row meets the view's top edge, origin.y + height
        {"unflipped view of the buffer's size", false, NSMakeRect(10, 20, CW, CH), 10, 20},
        {"unflipped view taller than the buffer", false, NSMakeRect(10, 5, CW, 60), 10, 35},
        {"unflipped view shorter than the buffer", false, NSMakeRect(10, 40, CW, 12), 10, 22},
        {"unflipped view wider and narrower", false, NSMakeRect(33, 44, 5, 70), 33, 84},
        {"unflipped view past the window's top right", false, NSMakeRect(100, 70, CW, CH), 100, 70},
        // flipped: the top row at the window frame's height minus the view's origin
        {"flipped view of the buffer's size", true, NSMakeRect(10, 20, CW, CH), 10, 40},
        {"flipped view taller than the buffer", true, NSMakeRect(15, 8, 60, 70), 15, 52},
        {"flipped view shorter than the buffer", true, NSMakeRect(15, 50, 60, 10), 15, 10},
        {"flipped view past the window's bottom left", true, NSMakeRect(-10, 75, CW, CH), -10, -15},
    };
    for (const placement_case& k : cases) {
        NSView* view = k.flipped ? v.flipped : v.plain;
        [view setFrame:k.frame];
        awt().view = (void*)view;
        port.fill();
        cg().clear_calls();
        flip(env, peer, 0, 0, CW, CH);
        expect_none(k.name);
        expect_one_draw(k.name, c, port.context, k.x, k.y);
        expect_window(k.name, port, k.x, k.y, pattern);
    }
    std::printf("placement: %zu views, flipped and not, checked pixel for pixel\n", sizeof cases / sizeof cases[0]);
}

// The rectangle of a flip is not used: the whole buffer is shown at every flip.
void test_flip_rectangle(canvas* c, const views& v, window_port& port, jobject peer) {
    [v.plain setFrame:NSMakeRect(10, 20, CW, CH)];
    awt().view = (void*)v.plain;
    struct rect {
        const char* name;
        int x, y, w, h;
    };
    const rect rects[] = {
        {"flip (0, 0, w, h)", 0, 0, CW, CH},
        {"flip (0, 0, 1, 1)", 0, 0, 1, 1},
        {"flip of an inner rectangle", 7, 3, 5, 5},
        {"flip of nothing", 0, 0, 0, 0},
        {"flip of a negative rectangle", -4, -4, -10, -10},
        {"flip of an extreme rectangle", INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    };
    std::vector<uint32_t> whole;
    for (const rect& k : rects) {
        port.fill();
        cg().clear_calls();
        flip(env, peer, k.x, k.y, k.w, k.h);
        expect_none(k.name);
        expect_one_draw(k.name, c, port.context, 10, 20);
        expect_window(k.name, port, 10, 20, pattern);
        if (whole.empty()) whole = port.bits;
        EXPECT(port.bits == whole, "%s shows other pixels than flip (0, 0, w, h)", k.name);
    }
}

void test_live_buffer(canvas* c, jobject tk, window_port& port, jobject peer) {
    CGImageRef image = c->image;
    // The top byte has no effect: the same RGB under other top bytes shows the same window.
    const picture top_bytes_changed = [](int x, int y) { return pattern(x, y) ^ 0xFF000000 ^ ((uint32_t)x << 28); };
    write_canvas(tk, top_bytes_changed);
    port.fill();
    cg().clear_calls();
    flip(env, peer, 0, 0, CW, CH);
    expect_window("other top bytes", port, 10, 20, pattern);
    // A draw after the image was made shows the new pixels: the provider hands out the
    // colour buffer itself.
    write_canvas(tk, other_pattern);
    port.fill();
    flip(env, peer, 0, 0, CW, CH);
    expect_window("a frame drawn after the first flip", port, 10, 20, other_pattern);
    EXPECT(c->image == image && calls_of("CGImageCreate") == 0, "a flip made a new image");
    EXPECT(cg().draws.size() == 2 && cg().draws[1].bytes == c->colour_buffer, "the provider handed out %p",
           cg().draws.empty() ? nullptr : cg().draws.back().bytes);
    write_canvas(tk, pattern);
}

void test_jawt_failures(const views& v, window_port& port, jobject peer) {
    awt().view = (void*)v.plain;
    EXPECT(awt().version == 0x10003, "JAWT asked for version %#x", awt().version);
    struct failing {
        maclayer::jawt_mode mode;
        const char* name;
    };
    const failing modes[] = {{maclayer::jawt_no_awt, "no JAWT"},
                             {maclayer::jawt_no_surface, "no drawing surface"},
                             {maclayer::jawt_lock_error, "a lock error"},
                             {maclayer::jawt_no_info, "no drawing surface information"}};
    for (const failing& m : modes) {
        awt().mode = m.mode;
        port.fill();
        cg().clear_calls();
        int locks = awt().locks, unlocks = awt().unlocks;
        flip(env, peer, 0, 0, CW, CH);
        expect_none(m.name);
        EXPECT(cg().draws.empty() && cg().flushes.empty(), "%s: drawn", m.name);
        expect_untouched(m.name, port);
        if (m.mode == maclayer::jawt_lock_error)
            EXPECT(awt().locks == locks + 1 && awt().unlocks == unlocks, "%s: %d locks, %d unlocks", m.name,
                   awt().locks - locks, awt().unlocks - unlocks);
        else
            EXPECT(awt().locks - locks == awt().unlocks - unlocks, "%s: %d locks, %d unlocks", m.name,
                   awt().locks - locks, awt().unlocks - unlocks);
        EXPECT(awt().surfaces == awt().surfaces_freed && awt().infos == awt().infos_freed,
               "%s: surfaces %d/%d, infos %d/%d freed", m.name, awt().surfaces_freed, awt().surfaces,
               awt().infos_freed, awt().infos);
    }
    awt().mode = maclayer::jawt_ok;

    // A dirty rectangle binds the surface and lets it go, and draws nothing.
    port.fill();
    cg().clear_calls();
    int locks = awt().locks, unlocks = awt().unlocks, infos = awt().infos;
    flip_dirty(env, peer, 0, 0, CW, CH, 3, 4);
    expect_none("dirty rectangle");
    EXPECT(awt().locks == locks + 1 && awt().unlocks == unlocks + 1 && awt().infos == infos + 1 &&
               awt().infos == awt().infos_freed && awt().surfaces == awt().surfaces_freed,
           "dirty rectangle: the surface not bound and let go");
    EXPECT(cg().calls.empty(), "dirty rectangle: %zu Core Graphics calls", cg().calls.size());
    expect_untouched("dirty rectangle", port);
}

// Whatever Cocoa autoreleases in a flip is released when the flip returns.
void test_autorelease(jobject peer) {
    int made = probes_made, freed = probes_freed;
    flip(env, peer, 0, 0, CW, CH);
    EXPECT(probes_made == made + 1 && probes_freed == freed + 1, "the flip's autoreleased objects: %d made, %d freed",
           probes_made - made, probes_freed - freed);
}

// A view in no window: Cocoa raises while the flip draws (GNUstep in
// graphicsContextWithWindow:). The export ends through its guard, and the flip's autorelease
// pool is drained on the way out: the thread's current pool is the caller's again, and what
// is autoreleased afterwards goes there.
void test_view_in_no_window(jobject peer, const views& v) {
    NSView* loose = [[NSView alloc] initWithFrame:NSMakeRect(0, 0, CW, CH)];
    awt().view = (void*)loose;
    NSAutoreleasePool* mine = [[NSAutoreleasePool alloc] init];
    int locks = awt().locks, unlocks = awt().unlocks;
    flip(env, peer, 0, 0, CW, CH);
    expect_raised("flip of a view in no window", "java/lang/RuntimeException");
    EXPECT([NSAutoreleasePool currentPool] == mine, "the flip left its autorelease pool in place");
    EXPECT(awt().locks - locks == awt().unlocks - unlocks && awt().surfaces == awt().surfaces_freed &&
               awt().infos == awt().infos_freed,
           "a view in no window: the surface not let go");
    int freed = probes_freed;
    [[[Probe alloc] init] autorelease];
    ++probes_made;
    [mine drain];
    EXPECT(probes_freed == freed + 1, "an object autoreleased after the flip outlived the caller's pool");
    [loose release];
    awt().view = (void*)v.plain;
}

// One image per back buffer, released with it; a resize makes a new one, also of the same size.
void test_lifecycle(canvas* c, jobject peer, jobject component, jobject tk, window_port& port) {
    cg().clear_calls();
    for (int i = 0; i < 5; ++i) flip(env, peer, 0, 0, CW, CH);
    EXPECT(calls_of("CGImageCreate") == 0 && cg().live_images == 1, "five flips made images");
    cg().clear_calls();
    resize(env, peer, component, CW, CH);
    expect_none("resize to the same size");
    EXPECT(calls_of("CGImageRelease") == 1 && calls_of("CGDataProviderRelease") == 1 && calls_of("CGImageCreate") == 1,
           "resize: %d images released, %d made", calls_of("CGImageRelease"), calls_of("CGImageCreate"));
    EXPECT(cg().live_images == 1 && cg().live_providers == 1 && canvas_spaces() == 1, "live after resize: %d %d %d",
           cg().live_images, cg().live_providers, canvas_spaces());
    EXPECT(!cg().providers.empty() && cg().providers.back().info == c->colour_buffer,
           "the new provider is not over the new buffer");
    // The canvas is still the render target: its new buffer is drawn and shown.
    write_canvas(tk, other_pattern);
    port.fill();
    flip(env, peer, 0, 0, CW, CH);
    expect_window("flip after resize", port, 10, 20, other_pattern);

    // An empty canvas has no image and shows nothing.
    cg().clear_calls();
    resize(env, peer, component, 0, 0);
    expect_none("resize to 0 x 0");
    EXPECT(!c->image && !c->provider && c->colour_buffer && calls_of("CGImageCreate") == 0 && cg().live_images == 0,
           "empty canvas: image %p", (void*)c->image);
    port.fill();
    flip(env, peer, 0, 0, CW, CH);
    expect_none("flip of an empty canvas");
    expect_untouched("flip of an empty canvas", port);
    resize(env, peer, component, CW, CH);
    set_canvas(env, tk, peer);
    write_canvas(tk, pattern);
}

// Two canvases whose back buffers go in another order than they came: nothing of one
// belongs to the other.
void test_two_canvases(jobject tk, jobject component, window_port& port) {
    jobject a = fakejni::make_object("za"), b = fakejni::make_object("za");
    create(env, a, 0, component, CW, CH);
    create(env, b, 0, component, CW, CH);
    expect_none("two canvases");
    resize(env, a, component, CW, CH);
    flip(env, b, 0, 0, CW, CH);
    jobject copy = fakejni::make_object("za");
    fakejni::obj(copy)->nativeid = fakejni::nativeid(a);
    destroy(env, a, JNI_TRUE);
    // The first canvas's address, copied into a peer before the destroy, names no canvas:
    // refused, never used.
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
    set_canvas(env, tk, b);
    write_canvas(tk, other_pattern);
    port.fill();
    flip(env, b, 0, 0, CW, CH);
    expect_none("the second canvas after the first went");
    expect_window("the second canvas after the first went", port, 10, 20, other_pattern);
    set_canvas(env, tk, nullptr);
    destroy(env, b, JNI_TRUE);
    expect_none("both canvases destroyed");
    EXPECT(cg().live_images == 1 && cg().live_providers == 1, "%d images live, only the first canvas's may be",
           cg().live_images);
}

// The system allocator returns null, and the canvas reports it as the other platforms do:
// OutOfMemoryError, and an empty canvas, never a half-made one.
void test_allocation_failure(canvas* c, jobject peer, jobject component, jobject tk, window_port& port) {
    int refs = fakejni::live_weak_refs();
    {
        FailingMalloc failing(100000000);
        resize(env, peer, component, 8000, 4000);  // 128,000,000 bytes a buffer
        expect_raised("resize beyond the memory to be had", "java/lang/OutOfMemoryError");
        EXPECT(failmalloc_refused() >= 1, "no allocation was refused");
        EXPECT(!c->colour_buffer && !c->depth_buffer && !c->image && !c->provider && c->width == 0 && c->height == 0,
               "a failed resize left a canvas of %d x %d, image %p", c->width, c->height, (void*)c->image);
        EXPECT(cg().live_images == 0 && cg().live_providers == 0 && canvas_spaces() == 0,
               "a failed resize left %d images", cg().live_images);
        port.fill();
        flip(env, peer, 0, 0, CW, CH);
        flip_dirty(env, peer, 0, 0, CW, CH, 0, 0);
        expect_none("flip of a canvas without buffers");
        expect_untouched("flip of a canvas without buffers", port);

        jobject other = fakejni::make_object("za");
        create(env, other, 0, component, 8000, 4000);
        expect_raised("create beyond the memory to be had", "java/lang/OutOfMemoryError");
        EXPECT(fakejni::nativeid(other) == 0 && fakejni::live_weak_refs() == refs, "a failed create bound a canvas");

        // The library's other aligned blocks report it as well; nothing is bound.
        struct other_block {
            const char* name;
            const char* cls;
            std::function<void(jobject)> make;
            const char* message;
            int attempts;
        };
        const other_block blocks[] = {
            {"depth buffer", "oa", [](jobject o) { create_depth(env, o, 8000, 4000); }, "native(SIA)", 1},
            {"sprite", "fa", [](jobject o) { create_sprite(env, o, 0, 8000, 4000); }, "native(SIA)", 1},
            // the pool buffer is asked for twice
            {"memory pool", "ba", [](jobject o) { create_pool(env, o, 0, 200000000); }, "native(MPA)", 2},
        };
        for (const other_block& b : blocks) {
            failmalloc_from(100000000);
            jobject o = fakejni::make_object(b.cls);
            b.make(o);
            expect_raised(b.name, "java/lang/OutOfMemoryError", b.message);
            EXPECT(fakejni::nativeid(o) == 0, "a %s was bound", b.name);
            EXPECT(failmalloc_refused() == b.attempts, "%s: %d allocations refused, not %d", b.name,
                   failmalloc_refused(), b.attempts);
        }
    }
    resize(env, peer, component, CW, CH);
    expect_none("resize after a failed one");
    set_canvas(env, tk, peer);
    write_canvas(tk, pattern);
    port.fill();
    flip(env, peer, 0, 0, CW, CH);
    expect_window("flip after a failed resize", port, 10, 20, pattern);
}

void test_null_component(canvas* c, jobject peer) {
    CGImageRef image = c->image;
    jobject other = fakejni::make_object("za");
    create(env, other, 0, nullptr, 8, 8);
    expect_raised("canvas create without a component", "java/lang/NullPointerException");
    EXPECT(fakejni::nativeid(other) == 0, "a canvas without a component was bound");
    resize(env, peer, nullptr, 8, 8);
    expect_raised("resize without a component", "java/lang/NullPointerException");
    EXPECT(c->width == CW && c->height == CH && c->image == image && c->java_canvas, "a refused resize changed the canvas");
}

void test_canvas(library_handle lib) {
    create_toolkit = EXPORT(lib, Java_ja_q, create_toolkit_f);
    destroy_toolkit = EXPORT(lib, Java_ja_ma, destroy_f);
    create = EXPORT(lib, Java_za_n, create_canvas_f);
    destroy = EXPORT(lib, Java_za_ma, destroy_f);
    resize = EXPORT(lib, Java_za_wa, resize_canvas_f);
    flip = EXPORT(lib, Java_za_H, flip_f);
    flip_dirty = EXPORT(lib, Java_za_CA, flip_dirty_f);
    set_canvas = EXPORT(lib, Java_ja_PA, set_canvas_f);
    write_area = EXPORT(lib, Java_ja_BA, write_area_f);
    create_pool = EXPORT(lib, Java_ba_sa, create_pool_f);
    create_depth = EXPORT(lib, Java_oa_g, create_depth_f);
    create_sprite = EXPORT(lib, Java_fa_UA, create_sprite_f);

    views v = make_window();
    window_port port;
    port_spaces = cg().live_spaces;
    ports[v.window] = port.context;
    supply_graphics_ports(v.window);

    jobject tk = fakejni::make_object("ja");
    create_toolkit(env, tk, nullptr, 0, 0);
    expect_none("toolkit");
    jobject component = fakejni::make_object("java/awt/Canvas");
    jobject peer = fakejni::make_object("za");
    // The first look at a peer class keeps a reference to the class: made before counting.
    destroy(env, peer, JNI_TRUE);
    int refs = fakejni::live_weak_refs();
    cg().clear_calls();
    create(env, peer, 0, component, CW, CH);
    expect_none("canvas create");
    EXPECT(fakejni::live_weak_refs() == refs + 1, "the canvas holds %d weak references to its component",
           fakejni::live_weak_refs() - refs);
    canvas* c = reinterpret_cast<canvas*>(fakejni::nativeid(peer));
    EXPECT(c != nullptr, "no canvas bound");
    if (!c) return;
    test_image(c);
    set_canvas(env, tk, peer);
    write_canvas(tk, pattern);

    test_placement(c, v, port, peer);
    test_flip_rectangle(c, v, port, peer);
    test_live_buffer(c, tk, port, peer);
    test_jawt_failures(v, port, peer);
    test_autorelease(peer);
    test_view_in_no_window(peer, v);
    test_lifecycle(c, peer, component, tk, port);
    test_two_canvases(tk, component, port);
    set_canvas(env, tk, peer);
    write_canvas(tk, pattern);
    test_allocation_failure(c, peer, component, tk, port);
    test_null_component(c, peer);

    set_canvas(env, tk, nullptr);
    // The allocation tests looked at other peer classes since.
    refs = fakejni::live_weak_refs();
    destroy(env, peer, JNI_TRUE);
    expect_none("canvas destroy");
    EXPECT(fakejni::nativeid(peer) == 0 && fakejni::live_weak_refs() == refs - 1, "destroyed canvas");
    EXPECT(cg().live_images == 0 && cg().live_providers == 0 && canvas_spaces() == 0,
           "after destroy: %d images, %d providers, %d colour spaces live", cg().live_images, cg().live_providers,
           canvas_spaces());
    destroy(env, peer, JNI_TRUE);
    expect_none("second destroy");
    destroy_toolkit(env, tk, JNI_TRUE);
    expect_none("toolkit destroy");
    ports.clear();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LIBRARY DRAWING_REFERENCE LINUX_FRAMES\n", argv[0]);
        return 2;
    }
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [NSApplication sharedApplication];
    env = fakejni::env();
    library_handle lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    test_canvas(lib);
    // The whole library draws in this form as in the Linux build of the same run.
    std::vector<drawn_frame> frames = draw_frames(lib);
    check_reference(frames, argv[2], argv[3]);
    std::printf("frames: %zu drawn and compared with the Linux build's\n", frames.size());
    [pool drain];
    std::printf("%s\n", failures ? "FAILED" : "all checks passed");
    return failures ? 1 : 0;
}
