// The unscaled members of the sprite drawing family and the masked member.
#include "sprite/SpriteRender.h"

#define VANTREL_SPRITE_UNSCALED(Op)                                   \
    VANTREL_SPRITE_RENDER(Op, BlendMode_Replace, false, false, true, false) \
    VANTREL_SPRITE_RENDER(Op, BlendMode_Alpha, false, false, true, false)   \
    VANTREL_SPRITE_RENDER(Op, BlendMode_Add, false, false, true, false)
VANTREL_SPRITE_UNSCALED(ColourOp_Modulate)
VANTREL_SPRITE_UNSCALED(ColourOp_None)
VANTREL_SPRITE_UNSCALED(ColourOp_Fade)
VANTREL_SPRITE_UNSCALED(ColourOp_Add)
VANTREL_SPRITE_UNSCALED(ColourOp_Subtract)
#undef VANTREL_SPRITE_UNSCALED

VANTREL_SPRITE_RENDER(ColourOp_None, BlendMode_Alpha, false, true, true, false)

Sprite_c::Renderer_t Sprite_c::UnscaledRenderer(int colourOp, int blendMode) {
#define VANTREL_UNSCALED_ROW(Op)                                                  \
    {&Sprite_c::Render<Op, BlendMode_Replace, false, false, true, false>,        \
     &Sprite_c::Render<Op, BlendMode_Alpha, false, false, true, false>,          \
     &Sprite_c::Render<Op, BlendMode_Add, false, false, true, false>}
    // Rows by colour operation, columns by blend mode, in the order of the Java numbers.
    static const Renderer_t table[5][3] = {
        VANTREL_UNSCALED_ROW(ColourOp_Modulate), VANTREL_UNSCALED_ROW(ColourOp_None),
        VANTREL_UNSCALED_ROW(ColourOp_Fade), VANTREL_UNSCALED_ROW(ColourOp_Add),
        VANTREL_UNSCALED_ROW(ColourOp_Subtract)};
#undef VANTREL_UNSCALED_ROW
    if (colourOp < 0 || colourOp > 4 || blendMode < 0 || blendMode > 2) return nullptr;
    return table[colourOp][blendMode];
}
