// The tiled members.
#include "sprite/SpriteRender.h"

VANTREL_SPRITE_PAIRS(VANTREL_SPRITE_TILED, )
