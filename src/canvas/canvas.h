#pragma once
// The native side of a Java AWT component on which frames are shown. It owns the back
// buffer that the library draws into and presents it in the component's window: through
// X11 on Linux, through GDI on Windows.
#include <jni.h>

#include "util/types.h"

class toolkit;

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// One colour buffer, shown by GDI as a top-down 32-bit bitmap: no double buffering.
class canvas {
public:
    // Sizes a canvas accepts; each buffer also stays below 2^31 bytes.
    static const s32 max_size = 32767;

    canvas(JavaVM* vm, jobject awtCanvas, int w, int h);
    ~canvas();

    JNIEnv* get_env();
    void create_backbuffer(int w, int h);
    void free_backbuffer();
    void resized(jobject awtCanvas, int w, int h);
    void flip(s32 x, s32 y, s32 w, s32 h);
    void flip_dirtyrect(s32 x, s32 y, s32 w, s32 h, s32 dx, s32 dy);

    // Whether the toolkit draws into this canvas now.
    bool is_render_target_of(const toolkit& tk) const;

    JavaVM* vm;
    jweak java_canvas;
    // The header and one colour-table entry: the bitmap that GDI reads the buffer as.
    BITMAPINFO bmi;
    s32 width;  // also the pitch of both buffers
    s32 height;
    u32* colour_buffer;
    float* depth_buffer;

private:
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;
    void present(s64 destX, s64 destY, s64 srcX, s64 srcY, s64 w, s64 h);
};

#else
// Types only: every X11 and MIT-SHM function is reached through pointers bound at run time.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

class canvas {
public:
    // Sizes a canvas accepts: X requests carry 16-bit signed coordinates.
    static const s32 max_size = 32767;

    canvas(JavaVM* vm, jobject awtCanvas, int w, int h);
    ~canvas();

    JNIEnv* get_env();
    void create_backbuffer(int w, int h);
    void free_backbuffer();
    void resized(jobject awtCanvas, int w, int h);
    void flip(s32 x, s32 y, s32 w, s32 h);
    void flip_dirtyrect(s32 x, s32 y, s32 w, s32 h, s32 dx, s32 dy);

    // Whether the toolkit draws into this canvas now.
    bool is_render_target_of(const toolkit& tk) const;

    JavaVM* vm;
    jweak java_canvas;
    bool use_shm;
    s32 current;
    XShmSegmentInfo shm_info[2];
    Display* display;
    XImage* image[2];
    s32 width;
    s32 height;
    u32* colour_buffer;
    float* depth_buffer;

private:
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;
    bool create_shared_images(Visual* visual, int shmOpcode);
    void release_shared_image(int i, bool attached);
};
#endif
