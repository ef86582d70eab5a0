#pragma once
// A font of coverage glyphs: a glyph byte m (0..255) blends the draw's colour over the pixel
// by m / 256; the colour's alpha byte is not read and every pixel written gets alpha 0.
#include "sprite/glyphstore.h"

class font_alpha : public glyphfont_c<font_alpha, glyphstore::Kind_Alpha> {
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
