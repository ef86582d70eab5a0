#pragma once
// A font of multicoloured glyphs: a byte is an index into the font's palette of 0xAARRGGBB
// words, 0 being transparent. With the single-colour flag every non-zero byte stores the
// draw's colour word instead. Nothing blends: the stored word replaces the pixel whole.
#include "sprite/glyphstore.h"

class font_paletted : public glyphstore {
public:
    static const Kind_e kind = Kind_Paletted;

    explicit font_paletted(memorymanager* pool) : glyphstore(pool, kind) {}

    // The palette (each Java int as its 32-bit word; null is empty) goes into the pool
    // before the glyph store's arrays.
    void load(JNIEnv* env, jobjectArray bitmaps, const copied_jintArrayRO& palette,
              const copied_jintArrayRO& widths, const copied_jintArrayRO& heights,
              const copied_jintArrayRO& xOffsets, const copied_jintArrayRO& yOffsets);
    // singleColour: store the colour word, else the palette words (the colour is not read);
    // a glyph with an index beyond the palette then raises ArrayIndexOutOfBoundsException.
    void plotletter(s16 glyph, int x, int y, u32 colour, bool singleColour) const {
        plotletter(glyph, x, y, colour, singleColour, target());
    }
    void plotletter(s16 glyph, int x, int y, u32 colour, bool singleColour, const clippingmask* mask, int maskX,
                    int maskY) const {
        plotletter(glyph, x, y, colour, singleColour, mask, maskX, maskY, target());
    }
    void plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool singleColour) const {
        plotletter_upwards(glyph, x, y, colour, singleColour, target());
    }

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
