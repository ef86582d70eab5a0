#pragma once
// A font of one-bit glyphs: a byte 0 is no ink, any other value ink. The placed and masked
// draws choose by the colour's alpha A: 255 stores the colour word, 0 draws nothing, others
// blend each channel as (d * (255 - A)) >> 8 + (c * A) >> 8 with alpha 0. The upwards draw
// stores the colour word for any A.
#include "sprite/glyphstore.h"

class font_mono : public glyphfont_c<font_mono, glyphstore::Kind_Mono> {
public:
    using glyphfont_c::glyphfont_c;
    using glyphfont_c::plotletter;
    using glyphfont_c::plotletter_upwards;

    // The draws into the given target. The flag is not read.
    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const Sprite_c::Target_s& t) const;
    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const clippingmask* mask, int maskX, int maskY,
                    const Sprite_c::Target_s& t) const;
    void plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool flag, const Sprite_c::Target_s& t) const;
};
