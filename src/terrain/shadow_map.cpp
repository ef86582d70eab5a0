/*
 * Keeps a count per ground cell of the shadows that cover it, so that one can be taken away
 * without disturbing others that overlap it. Adding and removing both go through place, which
 * clips the mask's rectangle, runs the byte loop over what is left and has dirtymeshes mark the
 * tiles touched. A removal must repeat the mask, bounds and position of its addition, or the
 * counts no longer balance.
 */
#include "terrain/shadow_map.h"

#include <cstring>

#include "terrain/ground.h"
#include "terrain/shadow.h"
#include "util/exception.h"

shadow_map::shadow_map(memorymanager* m, ground* g, int shift)
    : manager(m), owner(g), width(0), height(0), tilecells(0) {
    // A shift outside 0..30 gives 0 cells a tile: the map is then just its 2 x 2 border, and place
    // clips every shadow away.
    tilecells = shift >= 0 && shift < 31 ? g->tilesize >> shift : 0;
    // (tilesize * tiles) >> shift, which is tiles * tilecells for a power-of-two tile size.
    const u64 w = (u64)g->width * (u64)tilecells + 2, h = (u64)g->length * (u64)tilecells + 2;
    if (w * h > (u64)INT32_MAX) throw new IllegalArgumentException("shadow map too large");
    width = (s32)w;
    height = (s32)h;
    counts = sharedarray<unsigned char>(m, (u32)(w * h));
    std::memset(counts.elements(), 0, (size_t)(w * h));
}

template <bool Add>
void shadow_map::place(shadow& s, int cx, int cz) {
    u8* cells = counts.elements();
    const u8* mask = s.mask.elements();
    if (!cells || !mask) return;  // a pool has been released
    if (!s.inside_capacity()) throw new IllegalStateException("shadow rectangle exceeds its mask");
    const s64 W = width, H = height, w = s.width;
    // Map cell of the mask's first byte, clipped to the map without its border; in 64 bits,
    // since a caster far away lies past the int range in cells.
    s64 column = (s64)cx + s.x0 + 1, row = (s64)cz + s.z0 + 1;
    s64 cols = s.width, rows = s.height;
    s64 maskoffset = 0, mapskip = W - w, maskskip = 0;
    // With row at -2, k is 3: rows -2, -1 and 0 are dropped, and reading starts three rows of w
    // bytes into the mask.
    if (row <= 0) {
        const s64 k = 1 - row;
        row = 1;
        rows -= k;
        maskoffset = k * w;
    }
    if (row + rows >= H) rows = H - 1 - row;
    if (column <= 0) {
        const s64 k = 1 - column;
        column = 1;
        cols -= k;
        maskoffset += k;
        mapskip += k;
        maskskip = k;
    }
    // The last column a shadow may reach is W - 2. Each column cut moves into both skips, so cols
    // + mapskip stays W and cols + maskskip stays w: for W 10, w 6 and column -1, cols becomes 4,
    // mapskip 6 and maskskip 2.
    if (column + cols >= W) {
        const s64 k = column + cols - W + 1;
        cols -= k;
        mapskip += k;
        maskskip += k;
    }
    // Must come before the casts: once some cells are left, both offsets lie inside their arrays
    // and so fit an int.
    if (cols <= 0 || rows <= 0) return;
    const s64 mapoffset = row * W + column;
    if (Add)
        addshadow(cells, mask, (int)maskoffset, (int)mapoffset, (int)cols, (int)rows, (int)mapskip, (int)maskskip);
    else
        delshadow(cells, mask, (int)maskoffset, (int)mapoffset, (int)cols, (int)rows, (int)mapskip, (int)maskskip);
    dirtymeshes((int)column, (int)row, (int)cols, (int)rows);
}

void shadow_map::addshadow(shadow& s, int cx, int cz) { place<true>(s, cx, cz); }
void shadow_map::delshadow(shadow& s, int cx, int cz) { place<false>(s, cx, cz); }

namespace {
// Counts wrap in 8 bits; four cells a step, then the one to three left.
template <bool Add>
void byteloop(unsigned char* counts, const unsigned char* mask, int maskoffset, int mapoffset, int width, int height,
              int mapskip, int maskskip) {
    for (int r = 0; r < height; ++r) {
        u8* c = counts + mapoffset;
        const u8* m = mask + maskoffset;
        int i = 0;
        for (; i + 4 <= width; i += 4) {
            u32 cw, mw;
            std::memcpy(&cw, c + i, 4);
            std::memcpy(&mw, m + i, 4);
            // Per-byte add or subtract without carries across bytes.
            const u32 lo = 0x7F7F7F7Fu, hi = 0x80808080u;
            // Bit 7 is kept out of the sum and put back by exclusive or, so nothing crosses into
            // the next byte. Adding 1 to 0xFF gives 0x80 ^ 0x80 = 0; taking 1 from 0 gives 0x7F ^
            // 0x80 = 0xFF.
            u32 out = Add ? ((cw & lo) + (mw & lo)) ^ ((cw ^ mw) & hi)
                          : ((cw | hi) - (mw & lo)) ^ ((cw ^ ~mw) & hi);
            std::memcpy(c + i, &out, 4);
        }
        for (; i < width; ++i) c[i] = (u8)(Add ? c[i] + m[i] : c[i] - m[i]);
        mapoffset += width + mapskip;
        maskoffset += width + maskskip;
    }
}
}  // namespace

void shadow_map::addshadow(unsigned char* counts, const unsigned char* mask, int maskoffset, int mapoffset, int width,
                           int height, int mapskip, int maskskip) {
    byteloop<true>(counts, mask, maskoffset, mapoffset, width, height, mapskip, maskskip);
}

void shadow_map::delshadow(unsigned char* counts, const unsigned char* mask, int maskoffset, int mapoffset, int width,
                           int height, int mapskip, int maskskip) {
    byteloop<false>(counts, mask, maskoffset, mapoffset, width, height, mapskip, maskskip);
}

void shadow_map::dirtymeshes(int column, int row, int w, int h) {
    // By the map's own cells a tile, kept inside the grid.
    const s32 n = tilecells;
    if (n <= 0) return;
    auto clamp = [](s32 v, s32 hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    // The 1 taken off is the border, and the last column is column + w - 1. With n 8, column 8 and
    // w 2, ground cells 7 and 8 mark tiles 0 and 1.
    const s32 tx0 = clamp((column - 1) / n, owner->width - 1), tx1 = clamp((column + w - 2) / n, owner->width - 1);
    const s32 tz0 = clamp((row - 1) / n, owner->length - 1), tz1 = clamp((row + h - 2) / n, owner->length - 1);
    for (s32 tx = tx0; tx <= tx1; ++tx)
        for (s32 tz = tz0; tz <= tz1; ++tz) owner->set_shadow_tex_dirty(tx, tz, true);
}
