#pragma once
// After a callback into Java. A texture request ("SA") runs Java, which may call any export
// before it answers: the pool may allocate (moving blocks, or letting all of them go) and the
// render target may change. A drawing path that asks for textures therefore reads pool
// elements afresh through their handles after every request, never through a pointer taken
// before it, and keeps one aftercallback_c, made before its first request, that tells it
// when the target its instance was chosen for is no longer the bound one.

#include "toolkit/toolkit.h"

class aftercallback_c {
public:
    // Watches the two live target variables (the rasterizer's, or a toolkit's) and the
    // toolkit's count of target changes from now on.
    aftercallback_c(u32* const& colour, float* const& depth)
        : m_Colour(colour), m_Depth(depth), m_StartChanges(toolkit::target_changes()), m_StartColour(colour),
          m_StartDepth(depth) {}

    // True once a target was bound, or a bound buffer freed, resized or flipped, since the
    // drawing began, or either buffer differs: the rest of the drawing is for another target,
    // and this instance stops. The count, not the addresses alone: a new target may be given
    // the very memory of the one destroyed.
    bool target_changed() const {
        return toolkit::target_changes() != m_StartChanges || m_Colour != m_StartColour || m_Depth != m_StartDepth;
    }

private:
    u32* const& m_Colour;
    float* const& m_Depth;
    const u64 m_StartChanges;
    const u32* const m_StartColour;
    const float* const m_StartDepth;
};
