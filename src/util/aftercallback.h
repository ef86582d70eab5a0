#pragma once
// After a callback into Java. A texture request ("SA") runs Java, which may call any export
// before it answers: the pool may allocate (moving blocks, or letting all of them go) and the
// render target may change. A drawing path that asks for textures therefore reads pool
// elements afresh through their handles after every request, never through a pointer taken
// before it, and keeps one aftercallback_c, made before its first request, that tells it
// when the target its instance was chosen for is no longer the bound one.

#include <atomic>

#include "util/types.h"

class aftercallback_c {
public:
    // Watches the two live target variables (the rasterizer's, or a toolkit's) and the count
    // of target changes (toolkit::target_changes) from now on.
    aftercallback_c(const std::atomic<u64>& changes, u32* const& colour, float* const& depth)
        : m_Changes(changes), m_Colour(colour), m_Depth(depth), m_StartChanges(changes.load(std::memory_order_relaxed)),
          m_StartColour(colour), m_StartDepth(depth) {}

    // True once a target was bound, or a bound buffer freed or resized, since the drawing
    // began, or either buffer differs: the rest of the drawing is for another target, and
    // this instance stops. The count, not the addresses alone: a new target may be given
    // the very memory of the one destroyed.
    bool target_changed() const {
        return m_Changes.load(std::memory_order_relaxed) != m_StartChanges || m_Colour != m_StartColour ||
               m_Depth != m_StartDepth;
    }

private:
    const std::atomic<u64>& m_Changes;
    u32* const& m_Colour;
    float* const& m_Depth;
    const u64 m_StartChanges;
    const u32* const m_StartColour;
    const float* const m_StartDepth;
};
