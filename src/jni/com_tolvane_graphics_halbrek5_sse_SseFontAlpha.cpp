// JNI glue of the alpha-font peer (Java class "ea").
#include "peers/ea.h"

#include "jni/font_glue.h"

extern "C" {

// The symbol joins the Java class "ea" and its method "n", so renaming either side breaks the
// lookup by name. The four offset and size arrays share one type: a swapped pair would still
// compile.
JNIEXPORT void JNICALL Java_ea_n(JNIEnv* env, jobject self, jint, jobject pool, jobjectArray bitmaps,
                                 jintArray widths, jintArray heights, jintArray xOffsets, jintArray yOffsets) {
    fontglue::create<font_alpha>(env, self, pool, bitmaps, widths, heights, xOffsets, yOffsets);
}

// Has no export_guard of its own, unlike the canvas entries; the thread check and the catching of
// exceptions are left to fontglue.
JNIEXPORT void JNICALL Java_ea_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    fontglue::destroy<font_alpha>(env, self, checkThread);
}

JNIEXPORT void JNICALL Java_ea_UA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean flag) {
    fontglue::plot<font_alpha>(env, self, glyph, x, y, colour, flag);
}

// The masked plot is "P" in this class, but "MA" in the mono font and "GA" in the paletted one.
JNIEXPORT void JNICALL Java_ea_P(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean flag, jobject mask, jint maskX, jint maskY) {
    fontglue::plot_masked<font_alpha>(env, self, glyph, x, y, colour, flag, mask, maskX, maskY);
}

JNIEXPORT void JNICALL Java_ea_f(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                jboolean flag) {
    fontglue::plot_upwards<font_alpha>(env, self, glyph, x, y, colour, flag);
}

}  // extern "C"
