// Canvas of a Java AWT component. Linux presents through X11 with MIT-SHM shared images
// (double-buffered) or one plain image; Windows through GDI from one colour buffer; the Mac
// through Core Graphics from one colour buffer (canvas_mac.mm, Objective-C++).
#include "canvas/canvas.h"

#include <jawt.h>
#include <jawt_md.h>

#include <cstring>

#include "raster/Rasterizer.h"
#include "toolkit/toolkit.h"
#include "util/array/simplearray.h"
#include "util/exception.h"
#include "util/liveregistry.h"

namespace {

// Java hands canvases back as addresses in the peers' "nativeid".
typedef LiveRegistry_c<canvas> live_canvases;

// What creation and resize say of a component that has no window of its own, and how to
// get one.
const char* const lightweight_component =
    "the component is lightweight and has no window of its own: pass a java.awt.Canvas (which may sit inside a "
    "JFrame)";

// The part of [start, start + length) inside [0, limit): the first index, how far it moved
// and the count; false when nothing of it is inside. 64-bit sums.
[[maybe_unused]] bool clip_span(s64 start, s64 length, s64 limit, s64& from, s64& moved, s64& count) {
    s64 a = start < 0 ? 0 : start;
    s64 b = start + length > limit ? limit : start + length;
    if (b <= a) return false;
    from = a;
    moved = a - start;
    count = b - a;
    return true;
}

}  // namespace

#if defined(_WIN32)
namespace {

bool fits_int(s64 v) { return v >= INT32_MIN && v <= INT32_MAX; }

// jawt.dll and GDI are linked: nothing to bind at run time.
void bind_presentation(JNIEnv*) {}

}  // namespace

void canvas::create_backbuffer(int w, int h) {
    allocate_buffers(w, h);
    std::memset(&bmi, 0, sizeof bmi);
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;  // top-down: the first stored row is the top row
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
}

void canvas::free_backbuffer() {
    // Nothing may draw into the buffers once they are gone: no toolkit and no rasterizer.
    toolkit::forget_buffers(colour_buffer, depth_buffer);
    _aligned_free(colour_buffer);
    colour_buffer = nullptr;
    _aligned_free(depth_buffer);
    depth_buffer = nullptr;
}

void canvas::flip(s32 x, s32 y, s32 w, s32 h) {
    VANTREL_CHECK_AT(java_canvas, "../canvas", 194);
    present(0, 0, x, y, w, h);
}

void canvas::flip_dirtyrect(s32 x, s32 y, s32 w, s32 h, s32 dx, s32 dy) {
    present(x, y, (s64)x + dx, (s64)y + dy, w, h);
}

// Shows the w x h rectangle of the buffer whose top-left pixel is (srcX, srcY), rows
// counted from the top, at the component's (destX, destY). The rectangle is clipped to
// the buffer first, so GDI is only ever asked for pixels that exist.
void canvas::present(s64 destX, s64 destY, s64 srcX, s64 srcY, s64 w, s64 h) {
    // A canvas whose last resize failed has no buffer until the next one succeeds.
    if (!colour_buffer || !java_canvas) return;
    s64 sx, sy, mx, my, cw, ch;
    if (!clip_span(srcX, w, width, sx, mx, cw) || !clip_span(srcY, h, height, sy, my, ch)) return;
    destX += mx;
    destY += my;
    if (!fits_int(destX) || !fits_int(destY)) return;
    JNIEnv* env = get_env();
    JAWT awt;
    std::memset(&awt, 0, sizeof awt);
    awt.version = JAWT_VERSION_1_3;
    if (!JAWT_GetAWT(env, &awt) || env->ExceptionCheck()) return;
    // A strong reference for the call: the weak one may be cleared at any moment.
    jobject component = env->NewLocalRef(java_canvas);
    if (!component) return;
    if (JAWT_DrawingSurface* ds = awt.GetDrawingSurface(env, component)) {
        jint lock = ds->Lock(ds);
        if (!(lock & JAWT_LOCK_ERROR)) {
            if (JAWT_DrawingSurfaceInfo* dsi = ds->GetDrawingSurfaceInfo(ds)) {
                const JAWT_Win32DrawingSurfaceInfo* win = static_cast<JAWT_Win32DrawingSurfaceInfo*>(dsi->platformInfo);
                // The source's Y counts from the bitmap's bottom row; GDI gets every row.
                if (win && win->hdc)
                    SetDIBitsToDevice(win->hdc, (int)destX, (int)destY, (DWORD)cw, (DWORD)ch, (int)sx,
                                      (int)(height - sy - ch), 0, (UINT)height, colour_buffer, &bmi,
                                      DIB_RGB_COLORS);
                ds->FreeDrawingSurfaceInfo(dsi);
            }
            ds->Unlock(ds);
        }
        awt.FreeDrawingSurface(ds);
    }
    env->DeleteLocalRef(component);
}

#elif defined(VANTREL_MAC)
namespace {

// JAWT, Cocoa and Core Graphics are linked: nothing to bind at run time.
void bind_presentation(JNIEnv*) {}

}  // namespace

#else
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <string>

namespace {

// The X11 and MIT-SHM entry points, bound from the libraries that AWT has loaded: linking
// them would load X11 into headless VMs too.
struct x11_functions {
    decltype(&XCreateImage) CreateImage;
    decltype(&XPutImage) PutImage;
    decltype(&XFree) Free;
    decltype(&XQueryExtension) QueryExtension;
    decltype(&XListPixmapFormats) ListPixmapFormats;
    decltype(&XGetVisualInfo) GetVisualInfo;
    decltype(&XCreateGC) CreateGC;
    decltype(&XFreeGC) FreeGC;
    decltype(&XSync) Sync;
    decltype(&XSetErrorHandler) SetErrorHandler;
    decltype(&XShmQueryVersion) ShmQueryVersion;
    decltype(&XShmCreateImage) ShmCreateImage;
    decltype(&XShmAttach) ShmAttach;
    decltype(&XShmDetach) ShmDetach;
    decltype(&XShmPutImage) ShmPutImage;
};

x11_functions x11;
bool x11_bound = false;

typedef jboolean(JNICALL* get_awt_function)(JNIEnv*, JAWT*);
get_awt_function get_awt = nullptr;

const jint jawt_1_3 = 0x00010003;
const jint jawt_1_4 = 0x00010004;

template <class F>
bool lookup(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));
    return f != nullptr;
}

void bind_x11() {
    if (x11_bound) return;
    // The handles stay open: they keep the libraries loaded for as long as we use them.
    void* xlib = dlopen("libX11.so.6", RTLD_NOLOAD | RTLD_LAZY);
    void* xext = dlopen("libXext.so.6", RTLD_NOLOAD | RTLD_LAZY);
    if (!xlib || !xext) {
        if (xlib) dlclose(xlib);
        if (xext) dlclose(xext);
        throw new IllegalStateException("X11 is not loaded (headless AWT)");
    }
    x11_functions f;
    bool found = lookup(xlib, "XCreateImage", f.CreateImage) && lookup(xlib, "XPutImage", f.PutImage) &&
                 lookup(xlib, "XFree", f.Free) && lookup(xlib, "XQueryExtension", f.QueryExtension) &&
                 lookup(xlib, "XListPixmapFormats", f.ListPixmapFormats) &&
                 lookup(xlib, "XGetVisualInfo", f.GetVisualInfo) && lookup(xlib, "XCreateGC", f.CreateGC) &&
                 lookup(xlib, "XFreeGC", f.FreeGC) &&
                 lookup(xlib, "XSync", f.Sync) && lookup(xlib, "XSetErrorHandler", f.SetErrorHandler) &&
                 lookup(xext, "XShmQueryVersion", f.ShmQueryVersion) &&
                 lookup(xext, "XShmCreateImage", f.ShmCreateImage) && lookup(xext, "XShmAttach", f.ShmAttach) &&
                 lookup(xext, "XShmDetach", f.ShmDetach) && lookup(xext, "XShmPutImage", f.ShmPutImage);
    if (!found) throw new IllegalStateException("X11 functions not found");
    x11 = f;
    x11_bound = true;
}

// JAWT comes from the runtime that runs us: the copy already loaded, else the one in the
// directory of its libjvm.so. No path from outside is ever used.
void bind_jawt(JNIEnv* env) {
    if (get_awt) return;
    void* library = dlopen("libjawt.so", RTLD_NOLOAD | RTLD_LAZY);
    Dl_info info;
    if (!library && dladdr(reinterpret_cast<void*>(env->functions->GetVersion), &info) && info.dli_fname &&
        info.dli_fname[0] == '/') {
        // .../lib/server/libjvm.so -> .../lib/libjawt.so
        std::string path(info.dli_fname);
        size_t vmdir = path.rfind('/');
        size_t libdir = vmdir > 0 ? path.rfind('/', vmdir - 1) : std::string::npos;
        if (libdir != std::string::npos)
            library = dlopen((path.substr(0, libdir) + "/libjawt.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
    }
    if (!library) throw new IllegalStateException("JAWT not found");
    get_awt_function f = nullptr;
    if (!lookup(library, "JAWT_GetAWT", f)) throw new IllegalStateException("JAWT_GetAWT not found");
    get_awt = f;
}

// Before the first X call: a headless VM has no X11 to bind.
void bind_presentation(JNIEnv* env) {
    bind_x11();
    bind_jawt(env);
}

// What creation and resize say of a component whose window does not exist (yet, or any more).
const char* const not_displayable =
    "the component is not displayable: add it to a window that has been packed or shown";

// The component's drawing surface, locked, with the X11 display, drawable and visual of this
// call. With holdAwtLock the AWT lock is held too, for the whole life of the object. Every
// step taken is undone in reverse order, on every path.
class drawing_surface {
public:
    drawing_surface(JNIEnv* env, jweak component, jint version, bool holdAwtLock)
        : failure(nullptr), display(nullptr), drawable(0), visual(0), depth(0), m_Env(env), m_Target(nullptr),
          m_AwtLocked(false), m_Surface(nullptr), m_SurfaceLocked(false), m_Info(nullptr) {
        std::memset(&m_Awt, 0, sizeof m_Awt);
        m_Awt.version = version;
        if (!get_awt || !get_awt(env, &m_Awt) || env->ExceptionCheck()) {
            failure = "JAWT is not available";
            return;
        }
        if (holdAwtLock) {
            m_Awt.Lock(env);
            m_AwtLocked = true;
        }
        m_Target = env->NewLocalRef(component);
        if (!m_Target) {
            failure = "the component is gone";
            return;
        }
        // None for an object that is not a Component, or when JAWT has no memory for one.
        m_Surface = m_Awt.GetDrawingSurface(env, m_Target);
        if (!m_Surface || env->ExceptionCheck()) {
            failure = "no drawing surface";
            return;
        }
        // Lightweight components are refused before this: the lock fails only for a
        // component without a peer.
        jint state = m_Surface->Lock(m_Surface);
        if ((state & JAWT_LOCK_ERROR) || env->ExceptionCheck()) {
            failure = not_displayable;
            return;
        }
        m_SurfaceLocked = true;
        m_Info = m_Surface->GetDrawingSurfaceInfo(m_Surface);
        const JAWT_X11DrawingSurfaceInfo* x = m_Info ? static_cast<JAWT_X11DrawingSurfaceInfo*>(m_Info->platformInfo) : nullptr;
        if (!x || !x->display || env->ExceptionCheck()) {
            failure = "no drawing surface information";
            return;
        }
        display = x->display;
        drawable = x->drawable;
        visual = x->visualID;
        depth = x->depth;
    }

    ~drawing_surface() {
        if (m_Info) m_Surface->FreeDrawingSurfaceInfo(m_Info);
        if (m_SurfaceLocked) m_Surface->Unlock(m_Surface);
        if (m_Surface) m_Awt.FreeDrawingSurface(m_Surface);
        if (m_Target) m_Env->DeleteLocalRef(m_Target);
        if (m_AwtLocked) m_Awt.Unlock(m_Env);
    }

    const char* failure;  // null when the surface is bound
    Display* display;
    Drawable drawable;
    VisualID visual;  // the window's own, and its depth
    int depth;

private:
    drawing_surface(const drawing_surface&) = delete;
    drawing_surface& operator=(const drawing_surface&) = delete;
    JNIEnv* m_Env;
    jobject m_Target;
    JAWT m_Awt;
    bool m_AwtLocked;
    JAWT_DrawingSurface* m_Surface;
    bool m_SurfaceLocked;
    JAWT_DrawingSurfaceInfo* m_Info;
};

// AWT's toolkit thread shares the display connection: every X call outside a locked
// drawing surface is made under the AWT lock.
class awt_lock {
public:
    explicit awt_lock(JNIEnv* env) : m_Env(env), m_Locked(false) {
        std::memset(&m_Awt, 0, sizeof m_Awt);
        m_Awt.version = jawt_1_4;
        if (get_awt && !env->ExceptionCheck() && get_awt(env, &m_Awt)) {
            m_Awt.Lock(env);
            m_Locked = true;
        }
    }
    ~awt_lock() {
        if (m_Locked) m_Awt.Unlock(m_Env);
    }

private:
    awt_lock(const awt_lock&) = delete;
    awt_lock& operator=(const awt_lock&) = delete;
    JNIEnv* m_Env;
    JAWT m_Awt;
    bool m_Locked;
};

// Errors of our own ShmAttach requests while creation waits for the server; every other
// error goes on to the handler installed before (AWT's). Used only under the AWT lock.
const int shm_attach_request = 1;  // minor opcode of ShmAttach in the MIT-SHM protocol
int attach_opcode;
unsigned long attach_serial[2];
bool attach_failed[2];
XErrorHandler previous_handler;

int trap_attach_errors(Display* d, XErrorEvent* e) {
    if (e->request_code == attach_opcode && e->minor_code == shm_attach_request) {
        for (int i = 0; i < 2; ++i)
            if (e->serial == attach_serial[i]) attach_failed[i] = true;
        return 0;
    }
    return previous_handler ? previous_handler(d, e) : 0;
}

// The visual of the window of a bound surface. The colour buffer's words reach the server
// unconverted, as pixels of a depth-24 image: only a window of a 24-bit TrueColor visual with
// 32 bits per pixel and bytes R, G, B in the low three bytes of the word shows them (any other
// rejects every put with BadMatch). The window's visual, not the screen's: a translucent
// window is 32-bit on a 24-bit screen, and a window on another screen has that screen's.
Visual* require_32bit_truecolor(const drawing_surface& surface) {
    XVisualInfo v;
    std::memset(&v, 0, sizeof v);
    v.visualid = surface.visual;
    v.depth = surface.depth;  // for the message, should the server not know the visual
    int count = 0;
    if (XVisualInfo* found = x11.GetVisualInfo(surface.display, VisualIDMask, &v, &count)) {
        if (count > 0) v = found[0];
        x11.Free(found);
    }
    int bits = 0;
    if (XPixmapFormatValues* formats = x11.ListPixmapFormats(surface.display, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == v.depth) bits = formats[i].bits_per_pixel;
        x11.Free(formats);
    }
    bool rgb = v.red_mask == 0xFF0000 && v.green_mask == 0xFF00 && v.blue_mask == 0xFF;
    if (v.visual && v.depth == 24 && bits == 32 && v.c_class == TrueColor && rgb) return v.visual;
    const char* kind = v.c_class != TrueColor ? "not TrueColor"
                       : rgb                   ? "TrueColor"
                                               : "TrueColor of other channel masks";
    char text[160];
    throw new IllegalStateException(
        Exception::format(text, sizeof text,
                          "the canvas needs a 24-bit TrueColor window with 32 bits per pixel; "
                          "this one has depth %d, %d bits per pixel, %s",
                          v.depth, bits, kind));
}

}  // namespace

void canvas::create_backbuffer(int w, int h) {
    size_t bytes = check_size(w, h);
    width = w;
    height = h;
    use_shm = false;
    current = 0;
    image[0] = image[1] = nullptr;
    gc = nullptr;
    colour_buffer = nullptr;
    for (XShmSegmentInfo& s : shm_info) {
        std::memset(&s, 0, sizeof s);
        s.shmid = -1;
    }
    depth_buffer = static_cast<float*>(_aligned_malloc(bytes, 64));
    try {
        drawing_surface surface(get_env(), java_canvas, jawt_1_4, true);
        if (surface.failure) throw new IllegalStateException(surface.failure);
        display = surface.display;
        Visual* visual = require_32bit_truecolor(surface);
        // Of the window's root and depth: the default one of a screen may be neither.
        gc = x11.CreateGC(display, surface.drawable, 0, nullptr);
        if (!gc) throw new IllegalStateException("no graphics context for the window");
        int opcode, event, error, major, minor;
        Bool pixmaps;
        if (x11.QueryExtension(display, "MIT-SHM", &opcode, &event, &error) &&
            x11.ShmQueryVersion(display, &major, &minor, &pixmaps))
            use_shm = create_shared_images(visual, opcode);
        if (use_shm) {
            colour_buffer = reinterpret_cast<u32*>(image[0]->data);
        } else {
            colour_buffer = static_cast<u32*>(_aligned_malloc(bytes, 64));
            // The image does not own its pixels: it is freed with XFree, the pixels by us.
            image[0] = x11.CreateImage(display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(colour_buffer),
                                       (unsigned)w, (unsigned)h, 32, 0);
            if (!image[0]) throw new IllegalStateException("no image for the back buffer");
        }
    } catch (...) {
        // Nothing throws once the shared images exist: only heap blocks can be left here.
        free_backbuffer();
        width = height = 0;
        throw;
    }
}

bool canvas::create_shared_images(Visual* visual, int shmOpcode) {
    size_t bytes = (size_t)((u64)(u32)width * (u64)(u32)height * 4);
    int made = 0;
    for (; made < 2; ++made) {
        XShmSegmentInfo& s = shm_info[made];
        image[made] = x11.ShmCreateImage(display, visual, 24, ZPixmap, nullptr, &s, (unsigned)width, (unsigned)height);
        if (!image[made]) break;
        // Owner only: no other local user may read or change the frames.
        s.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (s.shmid < 0) break;
        void* at = shmat(s.shmid, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) break;
        s.readOnly = False;
        s.shmaddr = image[made]->data = static_cast<char*>(at);
    }
    bool attached[2] = {false, false};
    if (made == 2) {
        // A server that cannot attach (other user, other machine) answers with an error,
        // which only a round trip brings back.
        attach_opcode = shmOpcode;
        attach_failed[0] = attach_failed[1] = false;
        previous_handler = x11.SetErrorHandler(trap_attach_errors);
        for (int i = 0; i < 2; ++i) {
            attach_serial[i] = NextRequest(display);
            attached[i] = x11.ShmAttach(display, &shm_info[i]);
        }
        x11.Sync(display, False);
        x11.SetErrorHandler(previous_handler);
        previous_handler = nullptr;
        for (int i = 0; i < 2; ++i) {
            attached[i] = attached[i] && !attach_failed[i];
            // Marked now, a segment goes with its last detach, also when the process ends
            // without destroying the canvas.
            if (attached[i]) shmctl(shm_info[i].shmid, IPC_RMID, nullptr);
        }
        if (attached[0] && attached[1]) return true;
    }
    for (int i = 0; i < 2 && i <= made; ++i) release_shared_image(i, attached[i]);
    if (attached[0] || attached[1]) x11.Sync(display, False);
    return false;
}

void canvas::release_shared_image(int i, bool attached) {
    XShmSegmentInfo& s = shm_info[i];
    if (attached) x11.ShmDetach(display, &s);
    // The shared image's own destroy function frees the record, not the shared pixels.
    if (image[i]) XDestroyImage(image[i]);
    image[i] = nullptr;
    if (s.shmaddr) shmdt(s.shmaddr);
    // An attached segment was marked when it was attached; its id may belong to another
    // segment by now.
    if (!attached && s.shmid >= 0) shmctl(s.shmid, IPC_RMID, nullptr);
    s.shmaddr = nullptr;
    s.shmid = -1;
}

void canvas::free_backbuffer() {
    // Nothing may draw into the buffers once they are gone: no toolkit and no rasterizer.
    toolkit::forget_buffers(colour_buffer, depth_buffer);
    if (use_shm) toolkit::forget_buffers(reinterpret_cast<u32*>(image[current ^ 1]->data), nullptr);
    _aligned_free(depth_buffer);
    depth_buffer = nullptr;
    if (use_shm || gc) {
        // X requests, outside a locked drawing surface.
        awt_lock lock(get_env());
        if (gc) x11.FreeGC(display, gc);
        gc = nullptr;
        if (use_shm) {
            for (int i = 0; i < 2; ++i) release_shared_image(i, true);
            // The server lets go of the segments before the canvas is gone.
            x11.Sync(display, False);
        }
    }
    if (!use_shm) {
        _aligned_free(colour_buffer);
        if (image[0]) x11.Free(image[0]);
        image[0] = nullptr;
    }
    use_shm = false;
    colour_buffer = nullptr;
}

void canvas::flip(s32 x, s32 y, s32 w, s32 h) {
    VANTREL_CHECK_AT(java_canvas, "../canvas", 194);
    drawing_surface surface(get_env(), java_canvas, jawt_1_3, false);
    // A canvas whose last resize failed has no image until the next one succeeds.
    if (surface.failure || !image[current]) return;
    s64 sx = 0, sy = 0, dx = 0, dy = 0, cw = 0, ch = 0;
    // The server rejects a source rectangle outside the image, and AWT's error handler
    // would end the process; destinations are 16-bit signed coordinates.
    bool visible = clip_span(x, w, width, sx, dx, cw) && clip_span(y, h, height, sy, dy, ch) &&
                   dx <= max_size && dy <= max_size;
    if (use_shm) {
        if (visible)
            x11.ShmPutImage(surface.display, surface.drawable, gc, image[current], (int)sx, (int)sy, (int)dx, (int)dy,
                            (unsigned)cw, (unsigned)ch, False);
        u32* shown = colour_buffer;
        current ^= 1;
        colour_buffer = reinterpret_cast<u32*>(image[current]->data);
        // Only a target made of this canvas follows it: another target keeps its own buffers.
        toolkit* tk = toolkit::m_pInstance;
        if (tk && tk->m_pColourBuffer == shown) {
            tk->m_pColourBuffer = colour_buffer;
            Rasterizer_n::m_pColourBuffer = colour_buffer;
            toolkit::target_changed();
        }
    } else if (visible) {
        x11.PutImage(surface.display, surface.drawable, gc, image[0], (int)sx, (int)sy, (int)dx, (int)dy, (unsigned)cw,
                     (unsigned)ch);
    }
}

void canvas::flip_dirtyrect(s32, s32, s32, s32, s32, s32) {
    drawing_surface surface(get_env(), java_canvas, jawt_1_3, false);
}

#endif

size_t canvas::check_size(int w, int h) {
    u64 bytes = (u64)(u32)w * (u64)(u32)h * 4;  // w * h * 4 can exceed 2^31
    if (w < 0 || h < 0 || w > max_size || h > max_size || bytes > (u64)INT32_MAX)
        throw new IllegalArgumentException("canvas size out of range");
    return (size_t)bytes;
}

#if defined(_WIN32) || defined(VANTREL_MAC)
size_t canvas::allocate_buffers(int w, int h) {
    size_t bytes = check_size(w, h);
    width = w;
    height = h;
    // The runtime's allocator returns null on failure; never hand a missing buffer on.
    // At least one aligned block, so that an empty canvas is told from a failed one.
    size_t block = bytes ? bytes : 64;
    colour_buffer = static_cast<u32*>(_aligned_malloc(block, 64));
    depth_buffer = static_cast<float*>(_aligned_malloc(block, 64));
    if (!colour_buffer || !depth_buffer) {
        free_backbuffer();
        width = height = 0;
        throw new OutOfMemory("canvas back buffer");
    }
    return bytes;
}
#endif

void canvas::require_own_window(JNIEnv* env, jobject component) {
    jclass type = env->FindClass("java/awt/Component");
    throw_if_java_exception(env);
    bool lightweight = false;
    if (env->IsInstanceOf(component, type)) {
        jmethodID isLightweight = env->GetMethodID(type, "isLightweight", "()Z");
        throw_if_java_exception(env);
        lightweight = env->CallBooleanMethod(component, isLightweight) != JNI_FALSE;
    }
    env->DeleteLocalRef(type);
    throw_if_java_exception(env);
    if (lightweight) throw new IllegalStateException(lightweight_component);
}

bool canvas::is_live(const canvas* c) { return live_canvases::Contains(c); }

JNIEnv* canvas::get_env() {
    JNIEnv* env = nullptr;
    vm->GetEnv(reinterpret_cast<void**>(&env), 0x00010001);
    return env;
}

bool canvas::is_render_target_of(const toolkit& tk) const {
    return (colour_buffer && tk.m_pColourBuffer == colour_buffer) ||
           (depth_buffer && tk.m_pDepthBuffer == depth_buffer);
}

canvas::canvas(JavaVM* v, jobject awtCanvas, int w, int h) : vm(v) {
    JNIEnv* env = get_env();
    bind_presentation(env);
    java_canvas = env->NewWeakGlobalRef(awtCanvas);
    if (!java_canvas) {
        throw_if_java_exception(env);
        throw new NullPointerException();
    }
    try {
        create_backbuffer(w, h);
    } catch (...) {
        env->DeleteWeakGlobalRef(java_canvas);
        java_canvas = nullptr;
        throw;
    }
    live_canvases::Add(this);
}

canvas::~canvas() {
    live_canvases::Remove(this);
    free_backbuffer();
    get_env()->DeleteWeakGlobalRef(java_canvas);
    java_canvas = nullptr;
}

void canvas::resized(jobject awtCanvas, int w, int h) {
    check_size(w, h);  // a size refused keeps the canvas as it is
    JNIEnv* env = get_env();
    jweak component = env->NewWeakGlobalRef(awtCanvas);
    if (!component) {
        throw_if_java_exception(env);
        throw new NullPointerException();
    }
    // The current toolkit's render target moves with the canvas to its new buffers; every
    // other toolkit that drew into it only lets go of the old ones.
    toolkit* tk = toolkit::m_pInstance;
    bool target = tk && is_render_target_of(*tk);
    free_backbuffer();
    env->DeleteWeakGlobalRef(java_canvas);
    java_canvas = component;
    create_backbuffer(w, h);
    if (target) tk->set_active_canvas(this);
}

// The toolkit member that makes a canvas the render target.
void toolkit::set_active_canvas(canvas* c) {
    m_pOffscreenSprite = nullptr;
    if (!c) {
        // The size and the clip rectangle stay for the next target.
        m_pColourBuffer = nullptr;
        m_pDepthBuffer = nullptr;
        setup_backbuffer(nullptr, nullptr, 0, 0, 0);
        return;
    }
    m_pColourBuffer = c->colour_buffer;
    m_pDepthBuffer = c->depth_buffer;
    m_Width = c->width;
    m_Height = c->height;
    resetclipping();
    setup_backbuffer(m_pColourBuffer, m_pDepthBuffer, m_Width, m_Height, m_Width);
    cls(0);
    zbuffer_clear(0, 0, m_Width, m_Height, 3.4e38f);
}
