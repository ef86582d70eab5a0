// JNI glue of the canvas peer (Java class "za").
#include "peers/za.h"

#include "canvas/canvas.h"
#include "jni/peer.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

extern "C" {

// Creates the native canvas for this peer. The size check, the null check and the window check
// come before the constructor, so a null awtCanvas raises with no canvas built. The unnamed jint
// is not read.
JNIEXPORT void JNICALL Java_za_n(JNIEnv* env, jobject self, jint, jobject awtCanvas, jint width,
                                 jint height) {
    export_guard(env, [&] {
        peer::create<canvas>(env, self, [&] {
            toolkit& tk = toolkit::instance();
            canvas::check_size(width, height);
            if (!awtCanvas) throw new NullPointerException();
            canvas::require_own_window(env, awtCanvas);
            return new canvas(tk.m_pJavaVM, awtCanvas, width, height);
        });
    });
}

// The boolean says whether the thread check runs (x64 Windows); elsewhere it is not read.
JNIEXPORT void JNICALL Java_za_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        // The pointer is read through the peer before unbind clears the way to it. Deleting null
        // does nothing, so a peer with no canvas bound needs no special case.
        delete peer::find_or_null<canvas>(env, self);
        peer::unbind<canvas>(env, self);
    });
}

// Repeats the checks of the constructor call. They stand before resized, so a null awtCanvas
// leaves the canvas with its former window and size.
JNIEXPORT void JNICALL Java_za_wa(JNIEnv* env, jobject self, jobject awtCanvas, jint width,
                                  jint height) {
    export_guard(env, [&] {
        canvas& c = peer::find<canvas>(env, self);
        canvas::check_size(width, height);
        if (!awtCanvas) throw new NullPointerException();
        canvas::require_own_window(env, awtCanvas);
        c.resized(awtCanvas, width, height);
    });
}

JNIEXPORT void JNICALL Java_za_H(JNIEnv* env, jobject self, jint x, jint y, jint w, jint h) {
    export_guard(env, [&] { peer::find<canvas>(env, self).flip(x, y, w, h); });
}

JNIEXPORT void JNICALL Java_za_CA(JNIEnv* env, jobject self, jint x, jint y, jint w, jint h,
                                  jint dx, jint dy) {
    // The rectangle and the offsets go on just as Java gave them; any clipping is up to the
    // canvas.
    export_guard(env, [&] { peer::find<canvas>(env, self).flip_dirtyrect(x, y, w, h, dx, dy); });
}

}  // extern "C"
