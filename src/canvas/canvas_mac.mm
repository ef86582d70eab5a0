// The Mac presentation of the canvas: one colour buffer, wrapped once per back buffer in a
// Core Graphics image whose direct-access provider hands out the buffer itself, and drawn
// at every flip into the graphics port of the window of the component's Cocoa view. The
// rest of the canvas is shared with the other platforms (canvas.cpp).
#include "canvas/canvas.h"

#import <AppKit/AppKit.h>
#include <jawt.h>
#include <jawt_md.h>

#include <cstring>

#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/exception.h"

#if !defined(VANTREL_MAC)
#error "the Mac presentation is built with VANTREL_MAC only"
#endif

namespace {

// Core Graphics asks for the bytes whenever it draws the image: the colour buffer itself,
// so that a flip shows the pixels drawn last and nothing is copied when the image is made.
const void* GetData(void* info) { return info; }

const CGDataProviderDirectCallbacks ProviderCallbacks = {0, GetData, nullptr, nullptr, nullptr};

// One 32-bit little-endian word per pixel whose top byte is skipped (0x2006): the buffer's
// 0xAARRGGBB words show as RGB and their top byte has no effect.
const CGBitmapInfo ImageFormat = kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst;

// The component's drawing surface, locked, with its Cocoa view. Every step taken is undone
// in reverse order; a lock that failed is not unlocked.
class drawing_surface {
public:
    drawing_surface(JNIEnv* env, jweak component)
        : view(nullptr), m_Env(env), m_Target(nullptr), m_Surface(nullptr), m_Locked(false), m_Info(nullptr) {
        std::memset(&m_Awt, 0, sizeof m_Awt);
        m_Awt.version = JAWT_VERSION_1_3;
        if (!JAWT_GetAWT(env, &m_Awt) || env->ExceptionCheck()) return;
        // A strong reference for the call: the weak one may be cleared at any moment.
        m_Target = env->NewLocalRef(component);
        if (!m_Target) return;
        m_Surface = m_Awt.GetDrawingSurface(env, m_Target);
        if (!m_Surface || env->ExceptionCheck()) return;
        if (m_Surface->Lock(m_Surface) & JAWT_LOCK_ERROR) return;
        m_Locked = true;
        m_Info = m_Surface->GetDrawingSurfaceInfo(m_Surface);
        if (m_Info && m_Info->platformInfo)
            view = static_cast<JAWT_MacOSXDrawingSurfaceInfo*>(m_Info->platformInfo)->cocoaViewRef;
    }

    ~drawing_surface() {
        if (m_Info) m_Surface->FreeDrawingSurfaceInfo(m_Info);
        if (m_Locked) m_Surface->Unlock(m_Surface);
        if (m_Surface) m_Awt.FreeDrawingSurface(m_Surface);
        if (m_Target) m_Env->DeleteLocalRef(m_Target);
    }

    void* view;  // the component's NSView; null when the surface is not bound

private:
    drawing_surface(const drawing_surface&) = delete;
    drawing_surface& operator=(const drawing_surface&) = delete;
    JNIEnv* m_Env;
    jobject m_Target;
    JAWT m_Awt;
    JAWT_DrawingSurface* m_Surface;
    bool m_Locked;
    JAWT_DrawingSurfaceInfo* m_Info;
};

// The image drawn into the graphics port of the view's window at the view's place.
void draw_in_window(NSView* view, CGImageRef image) {
    NSWindow* window = [view window];
    NSRect vf = [view frame];
    NSRect wf = [window frame];
    CGContextRef context = (CGContextRef)[[NSGraphicsContext graphicsContextWithWindow:window] graphicsPort];
    CGFloat iw = (CGFloat)CGImageGetWidth(image);
    CGFloat ih = (CGFloat)CGImageGetHeight(image);
    // Window coordinates: origin at the bottom left, y upwards. A flipped view's frame
    // origin counts from the window's top.
    CGFloat top = [view isFlipped] ? wf.size.height - vf.origin.y : vf.origin.y + vf.size.height;
    CGContextDrawImage(context, CGRectMake(vf.origin.x, top - ih, iw, ih), image);
    CGContextFlush(context);
    CGContextFlush(context);
}

}  // namespace

void canvas::create_backbuffer(int w, int h) {
    // free_backbuffer releases these when the buffers cannot be had.
    provider = nullptr;
    image = nullptr;
    size_t bytes = allocate_buffers(w, h);
    // No pixels, no image: Core Graphics makes none of 0 pixels.
    if (bytes == 0) return;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    provider = CGDataProviderCreateDirect(colour_buffer, (off_t)bytes, &ProviderCallbacks);
    image = CGImageCreate((size_t)w, (size_t)h, 8, 32, (size_t)w * 4, space, ImageFormat, provider, nullptr, false,
                          kCGRenderingIntentAbsoluteColorimetric);
    CGColorSpaceRelease(space);
}

void canvas::free_backbuffer() {
    // Nothing may draw into the buffers once they are gone: no toolkit and no rasterizer.
    toolkit::forget_buffers(colour_buffer, depth_buffer);
    // The image goes before the pixels it reads.
    CGImageRelease(image);
    image = nullptr;
    CGDataProviderRelease(provider);
    provider = nullptr;
    _aligned_free(colour_buffer);
    colour_buffer = nullptr;
    _aligned_free(depth_buffer);
    depth_buffer = nullptr;
}

// The whole back buffer is shown at every flip: the rectangle is not used.
void canvas::flip(s32, s32, s32, s32) {
    VANTREL_CHECK_AT(java_canvas, "../canvas", 194);
    // An empty canvas, or one whose last resize failed, has no image to show.
    if (!image) return;
    drawing_surface surface(get_env(), java_canvas);
    if (surface.view) present(surface.view);
}

// Only the surface is bound and let go: the next flip shows the whole buffer anyway.
void canvas::flip_dirtyrect(s32, s32, s32, s32, s32, s32) { drawing_surface surface(get_env(), java_canvas); }

// Draws the image into the window of the view, unscaled, its left edge on the view's left
// edge and its top row on the view's top edge. Nothing clips it to the view.
void canvas::present(void* cocoaView) {
    // What Cocoa autoreleases here goes before the flip returns, on the thread that flips,
    // on every path. Cocoa raises for a view in no window; its exception object is
    // autoreleased in this pool, so it ends here, before the drain, and the flip raises what
    // the export's guard makes of a foreign exception.
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    bool raised = false;
    try {
        draw_in_window((NSView*)cocoaView, image);
    } catch (...) {
        raised = true;
    }
    [pool drain];
    if (raised) throw new RuntimeException("System exception occured");
}
