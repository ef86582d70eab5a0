// JNI glue of the mono-font peer (Java class "m").
#include "peers/m.h"

#include "jni/font_glue.h"

extern "C" {

// The leading unnamed jint is not read, but it must stay in the list, or each later argument would
// be taken from the wrong place.
JNIEXPORT void JNICALL Java_m_n(JNIEnv* env, jobject self, jint, jobject pool, jobjectArray bitmaps,
                                 jintArray widths, jintArray heights, jintArray xOffsets, jintArray yOffsets) {
    fontglue::create<font_mono>(env, self, pool, bitmaps, widths, heights, xOffsets, yOffsets);
}

JNIEXPORT void JNICALL Java_m_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    fontglue::destroy<font_mono>(env, self, checkThread);
}

// A jshort is signed, so a glyph code of 40000 arrives here as -25536.
JNIEXPORT void JNICALL Java_m_UA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean flag) {
    fontglue::plot<font_mono>(env, self, glyph, x, y, colour, flag);
}

// The mask goes on as a Java reference, with its own position maskX, maskY beside the glyph's x,
// y; finding the native mask is left to fontglue.
JNIEXPORT void JNICALL Java_m_MA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean flag, jobject mask, jint maskX, jint maskY) {
    fontglue::plot_masked<font_mono>(env, self, glyph, x, y, colour, flag, mask, maskX, maskY);
}

JNIEXPORT void JNICALL Java_m_f(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                jboolean flag) {
    fontglue::plot_upwards<font_mono>(env, self, glyph, x, y, colour, flag);
}

}  // extern "C"
