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

const void* glyphstore::last_found = nullptr;
glyphstore::Kind_e glyphstore::last_kind = glyphstore::Kind_Alpha;

glyphstore::glyphstore(memorymanager* p, Kind_e kind) : pool(p), glyphs(0), ink(0) { live_stores()[this] = kind; }

glyphstore::~glyphstore() {
    live_stores().erase(this);
    if (last_found == this) last_found = nullptr;
}

glyphstore* glyphstore::find_live(const void* address, Kind_e kind) {
    const glyphstore* p = static_cast<const glyphstore*>(address);
    if (!p) throw new NullPointerException();
    auto it = live_stores().find(p);
    if (it == live_stores().end() || it->second != kind) throw new IllegalArgumentException("not a font");
    last_found = p;
    last_kind = kind;
    return const_cast<glyphstore*>(p);
}

Sprite_c::Target_s glyphstore::target() { return Sprite_c::Target_s::of(toolkit::instance()); }

void glyphstore::raise_bad_glyph(s16 glyph) const {
    if (glyph < 0 || glyph >= glyphs.count) throw new ArrayIndexOutOfBoundsException(glyph, glyphs.count);
    throw new IllegalStateException("font pool released");
}

void glyphstore::load(JNIEnv* env, jobjectArray bitmaps, const copied_jintArrayRO& w, const copied_jintArrayRO& h,
                      const copied_jintArrayRO& xo, const copied_jintArrayRO& yo) {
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
    index_glyphs();
}

void glyphstore::index_glyphs() {
    simplearray<Ink_s> table((u32)glyphs.count);
    for (s32 g = 0; g < glyphs.count; ++g) {
        const s32 w = widths[g], h = heights[g];
        const u8* bytes = glyphs[g].elements();
        Ink_s k = {w > 0 ? w : 0, h > 0 ? h : 0, 0, 0, 0};
        for (s32 j = 0; w > 0 && j < h; ++j)
            for (s32 i = 0; i < w; ++i) {
                u8 b = bytes[(s64)j * w + i];
                if (!b) continue;
                k.Left = i < k.Left ? i : k.Left;
                k.Right = i + 1 > k.Right ? i + 1 : k.Right;
                k.Top = j < k.Top ? j : k.Top;
                k.Bottom = j + 1;
                k.Highest = b > k.Highest ? b : k.Highest;
            }
        // Whole groups of four columns where the glyph is wide enough: the row loops draw a
        // group at once and single pixels only for the rest.
        if (k.Left < k.Right) {
            s32 wanted = (k.Right - k.Left + 3) & ~3;
            k.Right = k.Left + wanted < w ? k.Left + wanted : w;
            k.Left = k.Right - wanted > 0 ? k.Right - wanted : 0;
        }
        table[g] = k;
    }
    ink.swap(table);
}
