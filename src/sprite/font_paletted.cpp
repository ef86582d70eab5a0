/*
 * Draws glyphs whose bytes index a palette, or in one flat colour when singleColour is set. load
 * fills both the palette and the glyph data, and must come before a palette draw. Such a draw gets
 * its colours through palette_for, which first checks the glyph against the palette.
 */
#include "sprite/font_paletted.h"

#include "sprite/GlyphRender.h"

void font_paletted::load(JNIEnv* env, jobjectArray bitmaps, const copied_jintArrayRO& p,
                         const copied_jintArrayRO& widths, const copied_jintArrayRO& heights,
                         const copied_jintArrayRO& xOffsets, const copied_jintArrayRO& yOffsets) {
    palette = p.toSharedarray<unsigned int>(pool);
    glyphstore::load(env, bitmaps, widths, heights, xOffsets, yOffsets);
}

const u32* font_paletted::palette_for(s16 glyph) const {
    // Comes before ink[glyph] is read, since the number is the caller's.
    require_glyph(glyph);
    // Index 0 is transparent and never read.
    const s32 top = ink[glyph].Highest;
    // One test of the highest index covers the whole glyph: with 16 entries 15 passes and 16
    // throws. A top of 0 passes even with an empty palette.
    if (top > 0 && top >= palette.count()) throw new ArrayIndexOutOfBoundsException(top, palette.count());
    return palette.elements();
}

void font_paletted::plotletter(s16 glyph, int x, int y, u32 colour, bool singleColour,
                               const Sprite_c::Target_s& t) const {
    // The palette is not consulted on this path, so its size cannot make a flat draw throw.
    if (singleColour) return glyphstore::plotletter(GlyphRule_n::Store_s(colour), glyph, x, y, t);
    glyphstore::plotletter(GlyphRule_n::Palette_s(palette_for(glyph)), glyph, x, y, t);
}

void font_paletted::plotletter(s16 glyph, int x, int y, u32 colour, bool singleColour, const clippingmask* mask,
                               int maskX, int maskY, const Sprite_c::Target_s& t) const {
    if (!mask) return plotletter(glyph, x, y, colour, singleColour, t);
    if (singleColour)
        return glyphstore::plotletter(GlyphRule_n::Store_s(colour), glyph, x, y, *mask, maskX, maskY, t);
    // palette_for runs while the arguments are formed, so a throw leaves the target untouched.
    glyphstore::plotletter(GlyphRule_n::Palette_s(palette_for(glyph)), glyph, x, y, *mask, maskX, maskY, t);
}

void font_paletted::plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool singleColour,
                                       const Sprite_c::Target_s& t) const {
    if (singleColour) return glyphstore::plotletter_upwards(GlyphRule_n::Store_s(colour), glyph, x, y, t);
    glyphstore::plotletter_upwards(GlyphRule_n::Palette_s(palette_for(glyph)), glyph, x, y, t);
}
