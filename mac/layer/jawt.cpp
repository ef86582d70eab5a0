// JAWT for the Linux build of the Mac form: every component's drawing surface carries the
// Cocoa view that the test set, and every step can be made to fail. Each call is counted,
// so that tests see every lock undone.
#include <jawt_md.h>

#include <cstring>

#include "layer.h"

namespace {

maclayer::jawt_state& state() { return maclayer::jawt(); }

JAWT_MacOSXDrawingSurfaceInfo platform;
JAWT_DrawingSurfaceInfo info;
JAWT_DrawingSurface surface;

jint JNICALL Lock(JAWT_DrawingSurface*) {
    ++state().locks;
    return state().mode == maclayer::jawt_lock_error ? JAWT_LOCK_ERROR | JAWT_LOCK_CLIP_CHANGED
                                                     : JAWT_LOCK_BOUNDS_CHANGED;
}
void JNICALL Unlock(JAWT_DrawingSurface*) { ++state().unlocks; }
JAWT_DrawingSurfaceInfo* JNICALL GetDrawingSurfaceInfo(JAWT_DrawingSurface*) {
    if (state().mode == maclayer::jawt_no_info) return nullptr;
    ++state().infos;
    platform.cocoaViewRef = state().view;
    std::memset(&info, 0, sizeof info);
    info.platformInfo = &platform;
    info.ds = &surface;
    return &info;
}
void JNICALL FreeDrawingSurfaceInfo(JAWT_DrawingSurfaceInfo*) { ++state().infos_freed; }
JAWT_DrawingSurface* JNICALL GetDrawingSurface(JNIEnv* env, jobject target) {
    if (state().mode == maclayer::jawt_no_surface || !target) return nullptr;
    ++state().surfaces;
    surface.env = env;
    surface.target = target;
    surface.Lock = Lock;
    surface.Unlock = Unlock;
    surface.GetDrawingSurfaceInfo = GetDrawingSurfaceInfo;
    surface.FreeDrawingSurfaceInfo = FreeDrawingSurfaceInfo;
    return &surface;
}
void JNICALL FreeDrawingSurface(JAWT_DrawingSurface*) { ++state().surfaces_freed; }

}  // namespace

namespace maclayer {
jawt_state& jawt() {
    static jawt_state s;
    return s;
}
}  // namespace maclayer

extern "C" JNIEXPORT jboolean JNICALL JAWT_GetAWT(JNIEnv*, JAWT* awt) {
    ++state().awts;
    state().version = awt->version;
    if (state().mode == maclayer::jawt_no_awt) return JNI_FALSE;
    awt->GetDrawingSurface = GetDrawingSurface;
    awt->FreeDrawingSurface = FreeDrawingSurface;
    return JNI_TRUE;
}
