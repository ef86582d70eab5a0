// JNI glue of the alpha-font peer (Java class "ea").
#include "peers/ea.h"

#include <memory>

#include "jni/peer.h"

extern "C" {

JNIEXPORT void JNICALL Java_ea_n(JNIEnv* env, jobject self, jint, jobject pool, jobjectArray bitmaps,
                                 jintArray widths, jintArray heights, jintArray xOffsets, jintArray yOffsets) {
    export_guard(env, [&] {
        peer::create<font_alpha>(env, self, [&] {
            // A pool peer that holds no pool was released or destroyed.
            std::unique_ptr<font_alpha> font(new font_alpha(&peer::find<memorymanager>(env, pool)));
            copied_jintArrayRO w(widths), h(heights), xo(xOffsets), yo(yOffsets);
            font->load(env, bitmaps, w, h, xo, yo);
            return font.release();
        });
    });
}

JNIEXPORT void JNICALL Java_ea_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        delete peer::find_or_null<font_alpha>(env, self);
        peer::unbind<font_alpha>(env, self);
    });
}

JNIEXPORT void JNICALL Java_ea_UA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                  jboolean flag) {
    export_guard(env, [&] {
        const font_alpha& font = peer::self<font_alpha>(env, self);
        font.plotletter(glyph, x, y, (u32)colour, flag == 1);
    });
}

JNIEXPORT void JNICALL Java_ea_P(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean flag, jobject mask, jint maskX, jint maskY) {
    export_guard(env, [&] {
        const font_alpha& font = peer::self<font_alpha>(env, self);
        const clippingmask* m = peer::find_or_null<clippingmask>(env, mask);
        font.plotletter(glyph, x, y, (u32)colour, flag == 1, m, maskX, maskY);
    });
}

JNIEXPORT void JNICALL Java_ea_f(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean flag) {
    export_guard(env, [&] {
        const font_alpha& font = peer::self<font_alpha>(env, self);
        font.plotletter_upwards(glyph, x, y, (u32)colour, flag == 1);
    });
}

}  // extern "C"
