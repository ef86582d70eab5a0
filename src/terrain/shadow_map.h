#pragma once
// Per shadow cell of a ground, how many placed shadows cover it. The map has a one-cell
// border that no shadow reaches: ground cell (i, j) is map cell (i + 1, j + 1).
#include "util/array/sharedarray.h"
#include "util/types.h"

class memorymanager;
class ground;
class shadow;

class shadow_map {
public:
    // Cells of the ground at shadow shift s: ((tilesize * width) >> s) + 2 along x, the
    // same along z, tilecells = tilesize >> s; counts all 0.
    shadow_map(memorymanager* manager, ground* owner, int shift);

    // The mask at world cell (cx + x0, cz + z0) for its first byte, clipped to the map
    // without its border, added to or taken from the counts; the tiles whose cells changed
    // are marked for a new shadow texture.
    void addshadow(shadow& s, int cx, int cz);
    void delshadow(shadow& s, int cx, int cz);

    // The byte loops: height rows of width cells, counts wrapping in 8 bits.
    static void addshadow(unsigned char* counts, const unsigned char* mask, int maskoffset, int mapoffset,
                          int width, int height, int mapskip, int maskskip);
    static void delshadow(unsigned char* counts, const unsigned char* mask, int maskoffset, int mapoffset,
                          int width, int height, int mapskip, int maskskip);

    // Marks the tiles that hold the map cells of the rectangle (border included in the
    // numbering).
    void dirtymeshes(int column, int row, int width, int height);

    memorymanager* manager;
    ground* owner;
    s32 width;
    s32 height;
    s32 tilecells;
    sharedarray<unsigned char> counts;

private:
    template <bool Add> void place(shadow& s, int cx, int cz);
    shadow_map(const shadow_map&) = delete;
    shadow_map& operator=(const shadow_map&) = delete;
};
