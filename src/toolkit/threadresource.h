#pragma once
// The scratch memory of one drawing thread: transformed vertices, a value per vertex and the
// stamps of model light sharing. Linked into the toolkit's list while it lives.
#include <jni.h>

#include <cstddef>

#include "core/Matrix.h"
#include "util/list/linkable.h"
#include "util/inuse.h"
#include "util/types.h"

class toolkit;

namespace peer {
template <class T> struct binding;
}

class threadresource {
public:
    static const s32 VertexSlots = 16768;
    static const s32 StampSlots = 10000;
    // Terrain and picking take the vertices and the vertex values together as one run of
    // 16-byte slots.
    static const s32 ScratchSlots = VertexSlots + VertexSlots / 4;

    // Appends itself to the tail of the toolkit's list.
    threadresource(toolkit& tk, int first, int second);
    // Leaves the toolkit's list (an unlinked record is left alone).
    ~threadresource();

    // The toolkit, or null once it has been destroyed (its destructor unlinks every thread
    // resource, so a linked one still has its toolkit).
    toolkit* live_toolkit() const { return node.islinked() ? m_pToolkit : nullptr; }

    // Held while a draw with it may call into Java: it is neither destroyed nor drawn or
    // picked with meanwhile (the callbacks in toolkit.h).
    inuse_c drawing;

    static bool is_live(const threadresource* p);

    // Particles (src/sprite/particles.cpp). Four parallel arrays of count particles: world
    // positions x, y, z in 20.12 fixed point at 3i..3i + 2, 0xAARRGGBB colours, radii in the
    // same fixed point, and texture ids (-1: a filled circle). Projected with the toolkit's
    // camera and projection, culled against the viewport, drawn as alpha-blended circles or
    // scaled textures; depth is tested where there is a depth buffer, never written.
    // ColourWrite and ZTest say which buffers the render target has. Returns the particles
    // handled: count, or fewer when a texture request changed the target's buffers (the
    // particle at the result is then the first not drawn).
    template <bool ColourWrite, bool ZTest>
    s32 render_particles(const s32* positions, const s32* colours, const s32* sizes, const s16* textures,
                          s32 count);
    // The instance for the buffers of the toolkit's render target; none without either. The
    // arrays hold count particles. IllegalStateException when the thread resource's toolkit
    // is gone, or a particle names a texture and the toolkit has no texture cache.
    void render_particles(const s32* positions, const s32* colours, const s32* sizes, const s16* textures,
                          s32 count);

    // Aligned heap: the vertex slots are read and written as aligned 16-byte vectors.
    static void* operator new(size_t size);
    static void operator delete(void* p);

    linkable node;  // membership in the toolkit's list of thread resources
    toolkit* m_pToolkit;
    s32 second;  // kept; nothing reads them
    s32 first;
    union {
        struct {
            Vector4_s vertices[VertexSlots];
            float vertexvalues[VertexSlots];  // not cleared at creation
        };
        Vector4_s scratch[ScratchSlots];
    };
    u16 stamp;
    u16 stamps1[StampSlots];
    u16 stamps2[StampSlots];
    // Models: the sun's light level at each vertex of the model being drawn.
    s32 vertexlevels[VertexSlots];

private:
    // The only way from an address that Java hands back to the object is peer::at.
    friend struct peer::binding<threadresource>;
    // The live thread resource at a native address from Java: 0 raises
    // NullPointerException, an address that names none raises IllegalArgumentException.
    static threadresource* from_address(jlong address);
    threadresource(const threadresource&) = delete;
    threadresource& operator=(const threadresource&) = delete;
};
