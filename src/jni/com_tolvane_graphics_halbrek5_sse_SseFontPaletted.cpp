// JNI glue of the paletted-font peer (Java class "ia").
#include "peers/ia.h"

#include "fontglue.h"
#include "sprite/font_paletted.h"

namespace {
const fontglue::Getter<font_paletted> get = objconvert::get_font_paletted;
const fontglue::Setter<font_paletted> set = objconvert::set_font_paletted;

const font_paletted& font(JNIEnv* env, jobject self) {
    return fontglue::bound(env, self, get, objconvert::font_paletted_nativeid);
}
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_ia_EA(JNIEnv* env, jobject self, jint, jobject pool, jobjectArray bitmaps,
                                  jintArray palette, jintArray widths, jintArray heights, jintArray xOffsets,
                                  jintArray yOffsets) {
    export_guard(env, [&] {
        fontglue::create<font_paletted>(env, self, pool, get, set, [&](font_paletted& font) {
            copied_jintArrayRO p(palette), w(widths), h(heights), xo(xOffsets), yo(yOffsets);
            font.load(env, bitmaps, p, w, h, xo, yo);
        });
    });
}

JNIEXPORT void JNICALL Java_ia_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] { fontglue::destroy<font_paletted>(env, self, get, set); });
}

JNIEXPORT void JNICALL Java_ia_UA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                  jboolean singleColour) {
    export_guard(env, [&] { font(env, self).plotletter(glyph, x, y, (u32)colour, singleColour == 1); });
}

JNIEXPORT void JNICALL Java_ia_GA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                  jboolean singleColour, jobject mask, jint maskX, jint maskY) {
    export_guard(env, [&] {
        font(env, self).plotletter(glyph, x, y, (u32)colour, singleColour == 1, fontglue::mask_of(env, mask),
                                   maskX, maskY);
    });
}

JNIEXPORT void JNICALL Java_ia_f(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean singleColour) {
    export_guard(env, [&] { font(env, self).plotletter_upwards(glyph, x, y, (u32)colour, singleColour == 1); });
}

}  // extern "C"
