// The unscaled members of the sprite drawing family and the masked member.
#include "sprite/SpriteRender.h"

VANTREL_SPRITE_PAIRS(VANTREL_SPRITE_RENDER, false, false, true, false)
VANTREL_SPRITE_RENDER(ColourOp_None, BlendMode_Alpha, false, true, true, false)
