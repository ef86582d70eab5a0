#pragma once
// After a callback into Java. A texture request ("SA") runs Java, which may call any export
// before it answers: the pool may allocate (moving blocks, or letting all of them go) and the
// render target may change. A drawing path that asks for textures therefore reads pool
// elements afresh through their handles after every request, never through a pointer taken
// before it, and keeps one aftercallback_c, made before its first request, that tells it
// when the buffers its instance was chosen for are no longer the bound ones.

#include "util/types.h"

class aftercallback_c {
public:
    // Watches the two live target variables (the rasterizer's, or a toolkit's) from now on.
    aftercallback_c(u32* const& colour, float* const& depth)
        : m_Colour(colour), m_Depth(depth), m_StartColour(colour), m_StartDepth(depth) {}

    // True once either buffer differs from the one bound when the drawing began: the rest of
    // the drawing is for another target, and this instance stops.
    bool target_changed() const { return m_Colour != m_StartColour || m_Depth != m_StartDepth; }

private:
    u32* const& m_Colour;
    float* const& m_Depth;
    const u32* const m_StartColour;
    const float* const m_StartDepth;
};
