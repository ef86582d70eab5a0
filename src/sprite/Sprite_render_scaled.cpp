// The scaled members that test no depth (colour) and the depth-only ones.
#include "sprite/SpriteRender.h"

VANTREL_SPRITE_PAIRS(VANTREL_SPRITE_RENDER, true, false, true, false)
VANTREL_SPRITE_PAIRS(VANTREL_SPRITE_RENDER, true, false, false, true)
