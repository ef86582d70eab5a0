// The parallelogram members: fifteen unmasked, and the masked copy and alpha blend.
#include "sprite/SpriteRender.h"

VANTREL_SPRITE_PAIRS(VANTREL_SPRITE_PARALLELOGRAM, false)
VANTREL_SPRITE_PARALLELOGRAM(ColourOp_None, BlendMode_Replace, true)
VANTREL_SPRITE_PARALLELOGRAM(ColourOp_None, BlendMode_Alpha, true)
