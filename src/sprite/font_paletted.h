#pragma once
// A font of multicoloured glyphs: a byte is an index into the font's palette of 0xAARRGGBB
// words, 0 being transparent. With the single-colour flag every non-zero byte stores the
// draw's colour word instead. Nothing blends: the stored word replaces the pixel whole.
#include "sprite/glyphstore.h"

class font_paletted : public glyphfont_c<font_paletted, glyphstore::Kind_Paletted> {
public:
    using glyphfont_c::glyphfont_c;
    using glyphfont_c::plotletter;
    using glyphfont_c::plotletter_upwards;

    // The palette (each Java int as its 32-bit word; null is empty) goes into the pool
    // before the glyph store's arrays.
    void load(JNIEnv* env, jobjectArray bitmaps, const copied_jintArrayRO& palette,
              const copied_jintArrayRO& widths, const copied_jintArrayRO& heights,
              const copied_jintArrayRO& xOffsets, const copied_jintArrayRO& yOffsets);

    // The draws into the given target. singleColour: store the colour word, else the palette
    // words (the colour is not read); a glyph with an index beyond the palette then raises
    // ArrayIndexOutOfBoundsException.
    void plotletter(s16 glyph, int x, int y, u32 colour, bool singleColour, const Sprite_c::Target_s& t) const;
    void plotletter(s16 glyph, int x, int y, u32 colour, bool singleColour, const clippingmask* mask, int maskX,
                    int maskY, const Sprite_c::Target_s& t) const;
    void plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool singleColour,
                            const Sprite_c::Target_s& t) const;

    sharedarray<unsigned int> palette;

private:
    // The palette words for a draw of the glyph, every index of which they hold.
    const u32* palette_for(s16 glyph) const;
};
