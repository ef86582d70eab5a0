#pragma once
// A font of one-bit glyphs: a byte 0 is no ink, any other value ink. The placed and masked
// draws choose by the colour's alpha A: 255 stores the colour word, 0 draws nothing, others
// blend each channel as (d * (255 - A)) >> 8 + (c * A) >> 8 with alpha 0. The upwards draw
// stores the colour word for any A.
#include "sprite/glyphstore.h"

class font_mono : public glyphstore {
public:
    static const Kind_e kind = Kind_Mono;

    explicit font_mono(memorymanager* pool) : glyphstore(pool, kind) {}

    // The flag is not read. Geometry as for the alpha font.
    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag) const {
        plotletter(glyph, x, y, colour, flag, target());
    }
    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const clippingmask* mask, int maskX,
                    int maskY) const {
        plotletter(glyph, x, y, colour, flag, mask, maskX, maskY, target());
    }
    void plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool flag) const {
        plotletter_upwards(glyph, x, y, colour, flag, target());
    }

    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const Sprite_c::Target_s& t) const;
    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const clippingmask* mask, int maskX, int maskY,
                    const Sprite_c::Target_s& t) const;
    void plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool flag, const Sprite_c::Target_s& t) const;
};
