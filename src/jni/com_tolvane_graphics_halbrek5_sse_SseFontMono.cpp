// JNI glue of the mono-font peer (Java class "m").
#include "peers/m.h"

#include "fontglue.h"
#include "sprite/font_mono.h"

namespace {
const fontglue::Getter<font_mono> get = objconvert::get_font_mono;
const fontglue::Setter<font_mono> set = objconvert::set_font_mono;

const font_mono& font(JNIEnv* env, jobject self) {
    return fontglue::bound(env, self, get, objconvert::font_mono_nativeid);
}
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_m_n(JNIEnv* env, jobject self, jint, jobject pool, jobjectArray bitmaps,
                                jintArray widths, jintArray heights, jintArray xOffsets, jintArray yOffsets) {
    export_guard(env, [&] {
        fontglue::create<font_mono>(env, self, pool, get, set, [&](font_mono& font) {
            copied_jintArrayRO w(widths), h(heights), xo(xOffsets), yo(yOffsets);
            font.load(env, bitmaps, w, h, xo, yo);
        });
    });
}

JNIEXPORT void JNICALL Java_m_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] { fontglue::destroy<font_mono>(env, self, get, set); });
}

JNIEXPORT void JNICALL Java_m_UA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean flag) {
    export_guard(env, [&] { font(env, self).plotletter(glyph, x, y, (u32)colour, flag == 1); });
}

JNIEXPORT void JNICALL Java_m_MA(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                 jboolean flag, jobject mask, jint maskX, jint maskY) {
    export_guard(env, [&] {
        font(env, self).plotletter(glyph, x, y, (u32)colour, flag == 1, fontglue::mask_of(env, mask), maskX,
                                   maskY);
    });
}

JNIEXPORT void JNICALL Java_m_f(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour,
                                jboolean flag) {
    export_guard(env, [&] { font(env, self).plotletter_upwards(glyph, x, y, (u32)colour, flag == 1); });
}

}  // extern "C"
