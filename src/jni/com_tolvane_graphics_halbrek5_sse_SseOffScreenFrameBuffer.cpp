// JNI glue of the offscreen copies (Java class "o", which owns no native object). The
// toolkit, sprite and depth buffer arrive as native addresses; a sprite or depth buffer whose
// part of the copy does not run may be 0.
#include "peers/o.h"

#include "jni/peer.h"
#include "sprite/OffscreenSurface.h"
#include "sprite/Sprite.h"
#include "toolkit/DepthBuffer.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

extern "C" {

JNIEXPORT void JNICALL Java_o_BA(JNIEnv* env, jobject, jlong tk, jlong sprite, jlong depthBuffer, jint sx,
                                 jint sy, jint w, jint h, jint dx, jint dy, jboolean colour, jboolean depth) {
    export_guard(env, [&] {
        OffscreenSurface_c::BlitToFramebuffer(*peer::at<toolkit>(tk), peer::at_or_null<Sprite_c>(sprite),
                                              peer::at_or_null<DepthBuffer_c>(depthBuffer),
                                              sx, sy, w, h, dx, dy, colour == JNI_TRUE, depth == JNI_TRUE);
    });
}

JNIEXPORT void JNICALL Java_o_AA(JNIEnv* env, jobject, jlong tk, jlong sprite, jlong depthBuffer, jint sx,
                                 jint sy, jint w, jint h, jint dx, jint dy, jboolean colour, jboolean depth) {
    export_guard(env, [&] {
        OffscreenSurface_c::BlitFromFramebuffer(*peer::at<toolkit>(tk), peer::at_or_null<Sprite_c>(sprite),
                                                peer::at_or_null<DepthBuffer_c>(depthBuffer), sx, sy, w, h, dx, dy,
                                                colour == JNI_TRUE, depth == JNI_TRUE);
    });
}

}  // extern "C"
