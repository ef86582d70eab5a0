// JNI glue of the paletted-font peer (Java class "ia").
#include "peers/ia.h"

#include "jni/font_glue.h"

extern "C" {

// Unlike the other two fonts, this one takes a palette, between bitmaps and widths. It is a
// jintArray like the four after it, so the compiler would not notice a wrong order.
JNIEXPORT void JNICALL Java_ia_EA(JNIEnv* env, jobject self, jint, jobject pool, jobjectArray bitmaps,
                                  jintArray palette, jintArray widths, jintArray heights, jintArray xOffsets,
                                  jintArray yOffsets) {
    fontglue::create<font_paletted>(env, self, pool, bitmaps, palette, widths, heights, xOffsets, yOffsets);
}

JNIEXPORT void JNICALL Java_ia_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    fontglue::destroy<font_paletted>(env, self, checkThread);
}

// singleColour goes on as a raw jboolean; unlike the ground entries, this layer does not compare
// it with JNI_FALSE.
JNIEXPORT void JNICALL Java_ia_UA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean singleColour) {
    fontglue::plot<font_paletted>(env, self, glyph, x, y, colour, singleColour);
}

JNIEXPORT void JNICALL Java_ia_GA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean singleColour, jobject mask, jint maskX, jint maskY) {
    fontglue::plot_masked<font_paletted>(env, self, glyph, x, y, colour, singleColour, mask, maskX, maskY);
}

// Takes the same arguments as the plain plot and differs just in the fontglue function it reaches,
// so the two entries are easily mixed up.
JNIEXPORT void JNICALL Java_ia_f(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                jboolean singleColour) {
    fontglue::plot_upwards<font_paletted>(env, self, glyph, x, y, colour, singleColour);
}

}  // extern "C"
