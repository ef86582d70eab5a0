// JNI glue of the offscreen copies (Java class "o", which owns no native object). The
// toolkit, sprite and depth buffer arrive as native addresses; a sprite or depth buffer whose
// part of the copy does not run may be 0.
#include "peers/o.h"

#include "core/objconvert.h"
#include "sprite/OffscreenSurface.h"
#include "sprite/Sprite.h"
#include "toolkit/DepthBuffer.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace {

toolkit& toolkit_at(jlong address) {
    toolkit* tk = objconvert::from_jlong<toolkit>(address);
    if (!tk) throw new NullPointerException();
    if (!toolkit::is_live(tk)) throw new IllegalStateException("toolkit destroyed");
    return *tk;
}

Sprite_c* sprite_or_null(jlong address) { return address ? Sprite_c::from_address(address) : nullptr; }

DepthBuffer_c* depth_or_null(jlong address) { return address ? DepthBuffer_c::from_address(address) : nullptr; }

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_o_BA(JNIEnv* env, jobject, jlong tk, jlong sprite, jlong depthBuffer, jint sx,
                                 jint sy, jint w, jint h, jint dx, jint dy, jboolean colour, jboolean depth) {
    export_guard(env, [&] {
        OffscreenSurface_c::BlitToFramebuffer(toolkit_at(tk), sprite_or_null(sprite), depth_or_null(depthBuffer),
                                              sx, sy, w, h, dx, dy, colour == JNI_TRUE, depth == JNI_TRUE);
    });
}

JNIEXPORT void JNICALL Java_o_AA(JNIEnv* env, jobject, jlong tk, jlong sprite, jlong depthBuffer, jint sx,
                                 jint sy, jint w, jint h, jint dx, jint dy, jboolean colour, jboolean depth) {
    export_guard(env, [&] {
        OffscreenSurface_c::BlitFromFramebuffer(toolkit_at(tk), sprite_or_null(sprite),
                                                depth_or_null(depthBuffer), sx, sy, w, h, dx, dy,
                                                colour == JNI_TRUE, depth == JNI_TRUE);
    });
}

}  // extern "C"
