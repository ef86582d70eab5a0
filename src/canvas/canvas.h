#pragma once
// The native side of a Java AWT component on which frames are shown. It owns the back
// buffer that the library draws into and presents it in the component's window: through
// X11 on Linux, through GDI on Windows, through Core Graphics in the component's Cocoa view
// on the Mac (VANTREL_MAC, canvas_mac.mm).
#include <jni.h>

#include <cstddef>

#include "util/types.h"

class toolkit;

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(VANTREL_MAC)
#include <ApplicationServices/ApplicationServices.h>
#else
// Types only: every X11 and MIT-SHM function is reached through pointers bound at run time.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#endif

class canvas {
public:
    // Sizes a canvas accepts: X requests carry 16-bit signed coordinates.
    static const s32 max_size = 32767;

    // The bytes of each buffer of a w x h canvas; IllegalArgumentException for a size beyond
    // max_size or a buffer of 2^31 bytes or more.
    static size_t check_size(int w, int h);
#if defined(_WIN32) || defined(VANTREL_MAC)
    // Checks the size, sets it and allocates both buffers from the heap (OutOfMemoryError
    // through free_backbuffer when either is missing); returns the bytes of each.
    size_t allocate_buffers(int w, int h);
#endif

    // IllegalStateException for a lightweight component (a Container, any Swing component):
    // it draws in its heavyweight ancestor's window and has none of its own, and JAWT would
    // take its peer for a window. An undisplayable one does not know its weight: JAWT
    // refuses it. Called before JAWT sees the component.
    static void require_own_window(JNIEnv* env, jobject component);

    canvas(JavaVM* vm, jobject awtCanvas, int w, int h);
    ~canvas();

    // Whether c is a canvas made and not yet destroyed.
    static bool is_live(const canvas* c);

    JNIEnv* get_env();
    void create_backbuffer(int w, int h);
    void free_backbuffer();
    void resized(jobject awtCanvas, int w, int h);
    void flip(s32 x, s32 y, s32 w, s32 h);
    void flip_dirtyrect(s32 x, s32 y, s32 w, s32 h, s32 dx, s32 dy);

    // Whether the toolkit draws into this canvas now.
    bool is_render_target_of(const toolkit& tk) const;

    JavaVM* vm = nullptr;
    jweak java_canvas = nullptr;
#if defined(_WIN32)
    // One colour buffer, shown by GDI as a top-down 32-bit bitmap: no double buffering.
    // The header and one colour-table entry: the bitmap that GDI reads the buffer as.
    BITMAPINFO bmi{};
#elif defined(VANTREL_MAC)
    // One colour buffer, wrapped once per back buffer in an image whose provider hands out
    // the buffer itself: every flip shows what was drawn last, and copies nothing. Both are
    // null while the back buffer is empty (0 pixels) or missing (a failed allocation).
    CGDataProviderRef provider = nullptr;
    CGImageRef image = nullptr;
#else
    // Two MIT-SHM images that alternate at every flip, or one plain image without MIT-SHM.
    bool use_shm = false;
    s32 current = 0;
    XShmSegmentInfo shm_info[2]{};
    Display* display = nullptr;
    XImage* image[2]{};
    GC gc = nullptr;  // made for the component's window, with the images
#endif
    s32 width = 0;  // also the pitch of both buffers
    s32 height = 0;
    u32* colour_buffer = nullptr;
    float* depth_buffer = nullptr;

private:
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;
#if defined(_WIN32)
    void present(s64 destX, s64 destY, s64 srcX, s64 srcY, s64 w, s64 h);
#elif defined(VANTREL_MAC)
    void present(void* cocoaView);
#else
    bool create_shared_images(Visual* visual, int shmOpcode);
    void release_shared_image(int i, bool attached);
#endif
};
