// The depth-tested scaled members.
#include "sprite/SpriteRender.h"

VANTREL_SPRITE_PAIRS(VANTREL_SPRITE_RENDER, true, false, true, true)
