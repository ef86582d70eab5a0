// The run-time choice of a sprite drawing member by the Java numbers of its colour operation
// and blend mode. The members are instantiated in the Sprite_render_*.cpp files.
#include "sprite/Sprite.h"

namespace {
// Guards the subscripts of the 5 by 3 tables below: each lookup depends on it, as a colourOp of 5
// or a blendMode of -1 would read outside the array.
bool in_range(int colourOp, int blendMode) { return colourOp >= 0 && colourOp <= 4 && blendMode >= 0 && blendMode <= 2; }
}  // namespace

// Rows by colour operation, columns by blend mode, in the order of the Java numbers.
#define VANTREL_TABLE(Member, ...)                                                                     \
    {{&Sprite_c::Member<Sprite_c::ColourOp_Modulate, Sprite_c::BlendMode_Replace, ##__VA_ARGS__>,     \
      &Sprite_c::Member<Sprite_c::ColourOp_Modulate, Sprite_c::BlendMode_Alpha, ##__VA_ARGS__>,       \
      &Sprite_c::Member<Sprite_c::ColourOp_Modulate, Sprite_c::BlendMode_Add, ##__VA_ARGS__>},        \
     {&Sprite_c::Member<Sprite_c::ColourOp_None, Sprite_c::BlendMode_Replace, ##__VA_ARGS__>,         \
      &Sprite_c::Member<Sprite_c::ColourOp_None, Sprite_c::BlendMode_Alpha, ##__VA_ARGS__>,           \
      &Sprite_c::Member<Sprite_c::ColourOp_None, Sprite_c::BlendMode_Add, ##__VA_ARGS__>},            \
     {&Sprite_c::Member<Sprite_c::ColourOp_Fade, Sprite_c::BlendMode_Replace, ##__VA_ARGS__>,         \
      &Sprite_c::Member<Sprite_c::ColourOp_Fade, Sprite_c::BlendMode_Alpha, ##__VA_ARGS__>,           \
      &Sprite_c::Member<Sprite_c::ColourOp_Fade, Sprite_c::BlendMode_Add, ##__VA_ARGS__>},            \
     {&Sprite_c::Member<Sprite_c::ColourOp_Add, Sprite_c::BlendMode_Replace, ##__VA_ARGS__>,          \
      &Sprite_c::Member<Sprite_c::ColourOp_Add, Sprite_c::BlendMode_Alpha, ##__VA_ARGS__>,            \
      &Sprite_c::Member<Sprite_c::ColourOp_Add, Sprite_c::BlendMode_Add, ##__VA_ARGS__>},             \
     {&Sprite_c::Member<Sprite_c::ColourOp_Subtract, Sprite_c::BlendMode_Replace, ##__VA_ARGS__>,     \
      &Sprite_c::Member<Sprite_c::ColourOp_Subtract, Sprite_c::BlendMode_Alpha, ##__VA_ARGS__>,       \
      &Sprite_c::Member<Sprite_c::ColourOp_Subtract, Sprite_c::BlendMode_Add, ##__VA_ARGS__>}}

// Gives nullptr when either number is out of range, so the result must be tested before it is
// called through. For example colourOp 1 with blendMode 2 gives ColourOp_None with BlendMode_Add.
Sprite_c::Renderer_t Sprite_c::UnscaledRenderer(int colourOp, int blendMode) {
    // The flags after the pair stand for scaled, masked, colour write and depth test; they must
    // match an instantiation in Sprite_render_unscaled.cpp.
    static const Renderer_t table[5][3] = VANTREL_TABLE(Render, false, false, true, false);
    return in_range(colourOp, blendMode) ? table[colourOp][blendMode] : nullptr;
}

Sprite_c::Renderer_t Sprite_c::ScaledRenderer(int colourOp, int blendMode, bool colourWrite, bool zTest) {
    static const Renderer_t colour[5][3] = VANTREL_TABLE(Render, true, false, true, false);
    static const Renderer_t tested[5][3] = VANTREL_TABLE(Render, true, false, true, true);
    static const Renderer_t depthOnly[5][3] = VANTREL_TABLE(Render, true, false, false, true);
    // With neither colour written nor depth tested there is no member to give, so that pair of
    // flags is answered like a number out of range.
    if (!in_range(colourOp, blendMode) || (!colourWrite && !zTest)) return nullptr;
    // Past the check above, !zTest implies colourWrite, so the colour table needs no second test.
    // With colourWrite false, zTest true, colourOp 3 and blendMode 1 the result is
    // depthOnly[3][1].
    const Renderer_t(&table)[5][3] = !zTest ? colour : colourWrite ? tested : depthOnly;
    return table[colourOp][blendMode];
}

Sprite_c::TiledRenderer_t Sprite_c::TiledRenderer(int colourOp, int blendMode) {
    // RenderTiled takes no flags beyond the pair; the ## in VANTREL_TABLE drops the comma before
    // the empty argument list.
    static const TiledRenderer_t table[5][3] = VANTREL_TABLE(RenderTiled);
    return in_range(colourOp, blendMode) ? table[colourOp][blendMode] : nullptr;
}

Sprite_c::ParallelogramRenderer_t Sprite_c::ParallelogramRenderer(int colourOp, int blendMode) {
    // The false selects the unmasked members, which exist for all fifteen pairs; the masked ones
    // are instantiated for just two.
    static const ParallelogramRenderer_t table[5][3] = VANTREL_TABLE(RenderParallelogram, false);
    return in_range(colourOp, blendMode) ? table[colourOp][blendMode] : nullptr;
}
