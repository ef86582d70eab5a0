// JNI glue of the canvas peer (Java class "za").
#include "peers/za.h"

#include "canvas/canvas.h"
#include "core/objconvert.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace {
void check_size(jint width, jint height) {
    if (width < 0 || height < 0 || width > canvas::max_size || height > canvas::max_size)
        throw new IllegalArgumentException("canvas size out of range");
}

canvas& find_canvas(JNIEnv* env, jobject self) {
    canvas* c = objconvert::get_canvas(env, self);
    if (!c) throw new NullPointerException();
    return *c;
}
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_za_n(JNIEnv* env, jobject self, jint, jobject awtCanvas, jint width,
                                 jint height) {
    export_guard(env, [&] {
        objconvert::require_unbound(env, self, objconvert::get_canvas);
        toolkit& tk = toolkit::instance();
        check_size(width, height);
        if (!awtCanvas) throw new NullPointerException();
        canvas* c = new canvas(tk.m_pJavaVM, awtCanvas, width, height);
        try {
            objconvert::set_canvas(env, self, c);
        } catch (...) {
            delete c;
            throw;
        }
    });
}

// The boolean says whether the thread check runs (x64 Windows); elsewhere it is not read.
JNIEXPORT void JNICALL Java_za_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        delete objconvert::get_canvas(env, self);
        objconvert::set_canvas(env, self, nullptr);
    });
}

JNIEXPORT void JNICALL Java_za_wa(JNIEnv* env, jobject self, jobject awtCanvas, jint width,
                                  jint height) {
    export_guard(env, [&] {
        canvas& c = find_canvas(env, self);
        check_size(width, height);
        if (!awtCanvas) throw new NullPointerException();
        c.resized(awtCanvas, width, height);
    });
}

JNIEXPORT void JNICALL Java_za_H(JNIEnv* env, jobject self, jint x, jint y, jint w, jint h) {
    export_guard(env, [&] { find_canvas(env, self).flip(x, y, w, h); });
}

JNIEXPORT void JNICALL Java_za_CA(JNIEnv* env, jobject self, jint x, jint y, jint w, jint h,
                                  jint dx, jint dy) {
    export_guard(env, [&] { find_canvas(env, self).flip_dirtyrect(x, y, w, h, dx, dy); });
}

}  // extern "C"
