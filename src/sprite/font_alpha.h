#pragma once
// A font of coverage glyphs: a glyph byte m (0..255) blends the draw's colour over the pixel
// by m / 256; the colour's alpha byte is not read and every pixel written gets alpha 0.
#include "sprite/glyphstore.h"

class font_alpha : public glyphstore {
public:
    static const Kind_e kind = Kind_Alpha;

    explicit font_alpha(memorymanager* pool) : glyphstore(pool, kind) {}

    // At (x + x offset, y + y offset). The flag is not read.
    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag) const {
        plotletter(glyph, x, y, colour, flag, target());
    }
    // Only within the spans of the mask placed at (maskX, maskY); a null mask gives the draw
    // above.
    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const clippingmask* mask, int maskX,
                    int maskY) const {
        plotletter(glyph, x, y, colour, flag, mask, maskX, maskY, target());
    }
    // Turned a quarter anticlockwise with its top-left corner at (x, y), offsets not applied.
    void plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool flag) const {
        plotletter_upwards(glyph, x, y, colour, flag, target());
    }

    // The same draws into the given target.
    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const Sprite_c::Target_s& t) const;
    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const clippingmask* mask, int maskX, int maskY,
                    const Sprite_c::Target_s& t) const;
    void plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool flag, const Sprite_c::Target_s& t) const;
};
