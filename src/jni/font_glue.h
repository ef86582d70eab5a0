#pragma once
// The exports of the three font peers ("ea", "m", "ia") have one shape each: a font is made
// in the pool its create call names and loaded from the Java arrays, destroyed through its
// own peer, and draws a glyph placed, within a clipping mask, or turned upwards. Each glue
// file names its exports and calls these.
#include <jni.h>

#include <memory>

#include "jni/peer.h"

namespace fontglue {

// Creates the peer's font in the pool, loaded from the bitmaps and the int arrays in the
// order that Font::load takes them after the bitmaps.
template <class Font, class... IntArrays>
void create(JNIEnv* env, jobject self, jobject pool, jobjectArray bitmaps, IntArrays... arrays) {
    export_guard(env, [&] {
        peer::create<Font>(env, self, [&] {
            // A pool peer that holds no pool was released or destroyed.
            std::unique_ptr<Font> font(new Font(&peer::find<memorymanager>(env, pool)));
            font->load(env, bitmaps, copied_jintArrayRO(arrays)...);
            return font.release();
        });
    });
}

template <class Font>
void destroy(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        delete peer::find_or_null<Font>(env, self);
        peer::unbind<Font>(env, self);
    });
}

template <class Font>
void plot(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour, jboolean flag) {
    export_guard(env, [&] { peer::self<Font>(env, self).plotletter(glyph, x, y, (u32)colour, flag == 1); });
}

template <class Font>
void plot_masked(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour, jboolean flag, jobject mask,
                 jint maskX, jint maskY) {
    export_guard(env, [&] {
        const Font& font = peer::self<Font>(env, self);
        const clippingmask* m = peer::find_or_null<clippingmask>(env, mask);
        font.plotletter(glyph, x, y, (u32)colour, flag == 1, m, maskX, maskY);
    });
}

template <class Font>
void plot_upwards(JNIEnv* env, jobject self, jshort glyph, jint x, jint y, jint colour, jboolean flag) {
    export_guard(env, [&] { peer::self<Font>(env, self).plotletter_upwards(glyph, x, y, (u32)colour, flag == 1); });
}

}  // namespace fontglue
