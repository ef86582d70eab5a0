// A stand-in jawt.dll for the Wine tests: every component's drawing surface is the device
// context that the test program set (a memory DC over a DIB section, or a real window's),
// and every step can be made to fail. It counts the calls, so that tests see each lock
// undone.
#define _JNI_IMPLEMENTATION_
#include <jawt_md.h>

#include "jawt_standin.h"

namespace {

standin_state state;
JAWT_Win32DrawingSurfaceInfo platform;
JAWT_DrawingSurfaceInfo info;
JAWT_DrawingSurface surface;

jint JNICALL Lock(JAWT_DrawingSurface*) {
    ++state.locks;
    return state.mode == standin_lock_error ? JAWT_LOCK_ERROR | JAWT_LOCK_CLIP_CHANGED : JAWT_LOCK_BOUNDS_CHANGED;
}
void JNICALL Unlock(JAWT_DrawingSurface*) { ++state.unlocks; }
JAWT_DrawingSurfaceInfo* JNICALL GetDrawingSurfaceInfo(JAWT_DrawingSurface*) {
    if (state.mode == standin_no_info) return nullptr;
    ++state.infos;
    platform.hwnd = state.hwnd;
    platform.hdc = state.hdc;
    info.platformInfo = &platform;
    info.ds = &surface;
    return &info;
}
void JNICALL FreeDrawingSurfaceInfo(JAWT_DrawingSurfaceInfo*) { ++state.infos_freed; }
JAWT_DrawingSurface* JNICALL GetDrawingSurface(JNIEnv* env, jobject target) {
    if (state.mode == standin_no_surface || !target) return nullptr;
    ++state.surfaces;
    surface.env = env;
    surface.target = target;
    surface.Lock = Lock;
    surface.Unlock = Unlock;
    surface.GetDrawingSurfaceInfo = GetDrawingSurfaceInfo;
    surface.FreeDrawingSurfaceInfo = FreeDrawingSurfaceInfo;
    return &surface;
}
void JNICALL FreeDrawingSurface(JAWT_DrawingSurface*) { ++state.surfaces_freed; }

}  // namespace

// Exported by jawt.dll's own name for it (windows/jawt-*.def): on x86 the real one keeps the
// standard-call decoration, "_JAWT_GetAWT@8".
extern "C" jboolean JNICALL JAWT_GetAWT(JNIEnv*, JAWT* awt) {
    ++state.awts;
    state.version = awt->version;
    if (state.mode == standin_no_awt) return JNI_FALSE;
    awt->GetDrawingSurface = GetDrawingSurface;
    awt->FreeDrawingSurface = FreeDrawingSurface;
    return JNI_TRUE;
}

extern "C" __declspec(dllexport) standin_state* standin() { return &state; }
