// JNI glue of the paletted-font peer (Java class "ia").
#include "peers/ia.h"

#include <memory>

#include "jni/peer.h"

extern "C" {

JNIEXPORT void JNICALL Java_ia_EA(JNIEnv* env, jobject self, jint, jobject pool, jobjectArray bitmaps,
                                  jintArray palette, jintArray widths, jintArray heights, jintArray xOffsets,
                                  jintArray yOffsets) {
    export_guard(env, [&] {
        peer::create<font_paletted>(env, self, [&] {
            // A pool peer that holds no pool was released or destroyed.
            std::unique_ptr<font_paletted> font(new font_paletted(&peer::find<memorymanager>(env, pool)));
            copied_jintArrayRO p(palette), w(widths), h(heights), xo(xOffsets), yo(yOffsets);
            font->load(env, bitmaps, p, w, h, xo, yo);
            return font.release();
        });
    });
}

JNIEXPORT void JNICALL Java_ia_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        delete peer::find_or_null<font_paletted>(env, self);
        peer::unbind<font_paletted>(env, self);
    });
}

JNIEXPORT void JNICALL Java_ia_UA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                  jboolean singleColour) {
    export_guard(env, [&] {
        const font_paletted& font = peer::self<font_paletted>(env, self);
        font.plotletter(glyph, x, y, (u32)colour, singleColour == 1);
    });
}

JNIEXPORT void JNICALL Java_ia_GA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                  jboolean singleColour, jobject mask, jint maskX, jint maskY) {
    export_guard(env, [&] {
        const font_paletted& font = peer::self<font_paletted>(env, self);
        const clippingmask* m = peer::find_or_null<clippingmask>(env, mask);
        font.plotletter(glyph, x, y, (u32)colour, singleColour == 1, m, maskX, maskY);
    });
}

JNIEXPORT void JNICALL Java_ia_f(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean singleColour) {
    export_guard(env, [&] {
        const font_paletted& font = peer::self<font_paletted>(env, self);
        font.plotletter_upwards(glyph, x, y, (u32)colour, singleColour == 1);
    });
}

}  // extern "C"
