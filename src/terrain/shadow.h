#pragma once
// A byte mask of shadow cells (1 shadowed, 0 not) and the rectangle that places it on the
// shadow-cell grid. Row z of the mask starts at byte z * width.
#include <jni.h>

#include "util/array/sharedarray.h"
#include "util/types.h"

class memorymanager;

class shadow {
public:
    // A mask of w * h zero bytes in the pool; setbounds gives the rectangle.
    shadow(memorymanager* manager, int w, int h);
    ~shadow();

    // width = x1 - x0 becomes the row pitch; the capacity is not compared.
    void setbounds(int x0, int z0, int x1, int z1);
    // Whether a w x h mask fits in the capacity (0 when the pool has been released).
    bool canreuse(int w, int h) const;
    // Zeroes the whole capacity, not only width * height.
    void clear();
    // Fills the triangle (x0, z0), (x1, z1), (x2, z2), in cells, with 1: rows first.
    void rastertriangle(int z0, int z1, int z2, int x0, int x1, int x2);

    s32 capacity() const { return mask.count(); }
    // Whether the rectangle's cells lie within the capacity.
    bool inside_capacity() const;

    static bool is_live(const shadow* s);

    memorymanager* manager;
    s32 width;
    s32 height;
    s32 x0;
    s32 z0;
    s32 x1;
    s32 z1;
    sharedarray<unsigned char> mask;

private:
    shadow(const shadow&) = delete;
    shadow& operator=(const shadow&) = delete;
};
