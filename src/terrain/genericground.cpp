#include "terrain/genericground.h"

#include "terrain/ground.h"
#include "terrain/shadow.h"
#include "terrain/shadow_map.h"
#include "toolkit/toolkit.h"

genericground::genericground(u8 flags)
    : shadow_tex_column(0), shadow_tex_data(nullptr), shadow_tex_shift(0), tileflags(flags), pldata_index(0) {}

// The arrays let go of their blocks in reverse order of declaration.
genericground::~genericground() {}

shadow* genericground::getshadow(ground& g, int x, int z, shadow* reuse) {
    if (tileflags == 0) return nullptr;
    const s32 s = toolkit::instance().m_ShadowShift;
    const s32 d = s >= 0 && s < 31 ? g.tilesize >> s : 0;
    shadow* m;
    if (reuse && reuse->canreuse(d, d)) {
        reuse->clear();
        m = reuse;
    } else {
        m = new shadow(g.manager, d, d);
    }
    m->setbounds(0, 0, d, d);
    try {
        generateshadow(g, x, z, m);
    } catch (...) {
        // The toolkit went while the pool asked Java for room: no mask is left behind.
        if (m != reuse) delete m;
        throw;
    }
    return m;
}

namespace {
s32 log2_of(s32 n) {
    s32 l = 0;
    while ((n >> (l + 1)) != 0) ++l;
    return l;
}
}  // namespace

void genericground::update_shadow_tex(ground& g, int x, int z) {
    const shadow_map* map = g.shadowmap;
    // Texture coordinates 0..127 across the tile, shifted, run over the tile's n cells. The
    // shift follows the map's cells, fixed when the ground was built, so a later change of
    // the toolkit's shadow resolution cannot sample outside the texture.
    if (!g.get_shadow_tex_dirty(x, z)) {
        if (shadow_tex.elements() && map) {
            shadow_tex_data = shadow_tex.elements() + shadow_tex_column;
            shadow_tex_shift = (u32)(7 - log2_of(map->tilecells));
        } else {
            shadow_tex_data = nullptr;
            shadow_tex_shift = 0;
        }
        return;
    }
    g.check_pool();
    ground::use_c inuse(g);
    g.set_shadow_tex_dirty(x, z, false);
    if (!shadow_tex.handle.block) g.allocate_shadow_tex(shadow_tex, shadow_tex_column);
    const s32 n = map->tilecells;
    shadow_tex_shift = (u32)(7 - log2_of(n));
    shadow_tex_data = shadow_tex.elements() + shadow_tex_column;

    // Texel = 255 - 9 k, k the shadowed cells among the one under it and its four edge
    // neighbours; the map's border makes every neighbour a cell of the map.
    const u8* C = map->counts.elements();
    const s32 W = map->width;
    for (s32 i = 0; i < n; ++i)
        for (s32 j = 0; j < n; ++j) {
            const s32 m = (z * n + 1 + i) * W + (x * n + 1 + j);
            const s32 k = (C[m] != 0) + (C[m - 1] != 0) + (C[m + 1] != 0) + (C[m - W] != 0) + (C[m + W] != 0);
            shadow_tex_data[i * 256 + j] = (u8)(255 - 9 * k);
        }
}
