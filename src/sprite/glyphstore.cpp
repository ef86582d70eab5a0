#include "sprite/glyphstore.h"

#include <unordered_map>

#include "toolkit/toolkit.h"
#include "util/exception.h"

// Stores constructed and not yet destroyed, with their kind: "nativeid" is a public Java
// field, so an address from it is trusted only once found here.
static std::unordered_map<const glyphstore*, glyphstore::Kind_e>& live_stores() {
    static std::unordered_map<const glyphstore*, glyphstore::Kind_e> map;
    return map;
}

glyphstore::glyphstore(memorymanager* p, Kind_e kind) : pool(p), glyphs(0) { live_stores()[this] = kind; }

glyphstore::~glyphstore() { live_stores().erase(this); }

glyphstore* glyphstore::find(const void* address, Kind_e kind) {
    if (!address) throw new NullPointerException();
    auto it = live_stores().find(static_cast<const glyphstore*>(address));
    if (it == live_stores().end() || it->second != kind) throw new IllegalArgumentException("not a font");
    return const_cast<glyphstore*>(it->first);
}

Sprite_c::Target_s glyphstore::target() { return Sprite_c::Target_s::of(toolkit::instance()); }

void glyphstore::require_glyph(s16 glyph) const {
    if (glyph < 0 || glyph >= glyphs.count) throw new ArrayIndexOutOfBoundsException(glyph, glyphs.count);
    // A font with glyphs has a block for each metric array; releasing the pool empties them.
    if (!widths.elements()) throw new IllegalStateException("font pool released");
}

void glyphstore::load(JNIEnv* env, jobjectArray bitmaps, const copied_jintArrayRO& w,
                      const copied_jintArrayRO& h, const copied_jintArrayRO& xo,
                      const copied_jintArrayRO& yo) {
    if (!bitmaps) throw new NullPointerException();
    const s32 count = env->GetArrayLength(bitmaps);
    for (const copied_jintArrayRO* metric : {&w, &h, &xo, &yo}) {
        s32 n = metric->length();
        if (n < count) throw new ArrayIndexOutOfBoundsException(n, n);
    }
    widths = w.toSharedarray<int>(pool);
    heights = h.toSharedarray<int>(pool);
    yoffsets = yo.toSharedarray<int>(pool);
    xoffsets = xo.toSharedarray<int>(pool);

    simplearray<sharedarray<unsigned char> > table((u32)count);
    glyphs.swap(table);
    for (s32 i = 0; i < count; ++i) {
        jbyteArray bitmap = static_cast<jbyteArray>(env->GetObjectArrayElement(bitmaps, i));
        s32 length = bitmap ? env->GetArrayLength(bitmap) : 0;
        // The draws read width x height bytes of a glyph that has both; product in 64 bits.
        s64 needed = w.elements[i] > 0 && h.elements[i] > 0 ? (s64)w.elements[i] * h.elements[i] : 0;
        if (length < needed) {
            env->DeleteLocalRef(bitmap);
            throw new ArrayIndexOutOfBoundsException(length, length);
        }
        try {
            glyphs[i] = sharedarray<unsigned char>(pool, (u32)length);
        } catch (...) {
            env->DeleteLocalRef(bitmap);
            throw;
        }
        // The element pointer is read after the allocation, which may have moved the pool.
        if (length > 0) env->GetByteArrayRegion(bitmap, 0, length, reinterpret_cast<jbyte*>(glyphs[i].elements()));
        env->DeleteLocalRef(bitmap);
    }
}

bool glyphstore::place(s16 glyph, int x, int y, const Sprite_c::Target_s& t, Run_s& run) const {
    require_glyph(glyph);
    if (!t.pColour) return false;
    // Positions in 64 bits: offsets and positions are any Java ints.
    const s64 W = widths[glyph], H = heights[glyph];
    const s64 x0 = (s64)x + xoffsets[glyph], y0 = (s64)y + yoffsets[glyph];
    if (W <= 0 || H <= 0) return false;
    const s64 left = x0 > t.ClipLeft ? x0 : t.ClipLeft, right = x0 + W < t.ClipRight ? x0 + W : t.ClipRight;
    const s64 top = y0 > t.ClipTop ? y0 : t.ClipTop, bottom = y0 + H < t.ClipBottom ? y0 + H : t.ClipBottom;
    if (left >= right || top >= bottom) return false;
    run.Column = left;
    run.Row = top;
    run.Columns = right - left;
    run.Rows = bottom - top;
    run.Byte = (top - y0) * W + (left - x0);
    run.Pixel = top * t.Pitch + left;
    run.SrcSkip = W - run.Columns;
    run.DstSkip = t.Pitch - run.Columns;
    return true;
}
