// The masked sprite draw: the unscaled alpha blend cut row by row to a clipping mask's spans.
#include <gtest/gtest.h>

#include <vector>

#include "sprite/Sprite.h"
#include "toolkit/clippingmask.h"
#include "util/memorymanager/memorymanager.h"

namespace {

typedef Sprite_c S;
const u32 D = 0xFF646464, Quad = 0xBF969696, Single = 0xBE959595;  // 0x80C8C8C8 over D

// A mask in the pool with the given rows; width and height as the create export stores them.
struct Mask {
    Mask(memorymanager& pool, s32 width, s32 height, std::vector<int> starts, std::vector<int> lengths)
        : mask(&pool, 0, 0, copied_jintArrayRO(nullptr), copied_jintArrayRO(nullptr)) {
        mask.width = width;
        mask.height = height;
        mask.starts = sharedarray<int>(&pool, (u32)starts.size());
        mask.lengths = sharedarray<int>(&pool, (u32)lengths.size());
        for (size_t i = 0; i < starts.size(); ++i) mask.starts[(s32)i] = starts[i];
        for (size_t i = 0; i < lengths.size(); ++i) mask.lengths[(s32)i] = lengths[i];
    }
    clippingmask mask;
};

// Draws a w x h sprite of 0x80C8C8C8 at (x, y) with the mask at (mx, my) into a 16 x 8 target
// of D and returns the target; the depth beside it must stay as it was.
std::vector<u32> masked(s32 w, s32 h, s32 x, s32 y, clippingmask& m, s32 mx, s32 my) {
    S sprite;
    sprite.Allocate(w, h);
    for (s32 i = 0; i < w * h; ++i) sprite.m_pPixels[i] = 0x80C8C8C8;
    std::vector<u32> colour(16 * 8, D);
    std::vector<float> depth(16 * 8, 0.5f);
    S::RenderParams_s p{};
    p.X = x;
    p.Y = y;
    p.pMask = &m;
    p.MaskX = mx;
    p.MaskY = my;
    sprite.Render<S::ColourOp_None, S::BlendMode_Alpha, false, true, true, false>(
        p, S::Target_s{colour.data(), depth.data(), 16, 0, 0, 16, 8});
    for (float d : depth) EXPECT_EQ(d, 0.5f);
    return colour;
}

// Rows of the expected target: '.' unchanged, 'q' quad form, 's' single-pixel form.
void expect_rows(const std::vector<u32>& colour, const char* const rows[8]) {
    for (s32 y = 0; y < 8; ++y)
        for (s32 x = 0; x < 16; ++x) {
            char c = rows[y][x];
            EXPECT_EQ(colour[y * 16 + x], c == 'q' ? Quad : c == 's' ? Single : D) << "at " << x << "," << y;
        }
}

}  // namespace

// Mask at (2, 1), 7 wide; the 8 x 5 sprite at (3, 0) is cut to columns 3..8 and rows 1..4.
TEST(SpriteMasked, SpansCutToSpriteClipAndMask) {
    memorymanager pool(4096);
    Mask m(pool, 7, 6, {3, 0, 0, -5, 0, 0}, {5, 0, 9, 6, 100, 100});
    const char* const rows[8] = {
        "................",
        ".....qqqq.......",  // span from mask column 3, cut at the mask's width
        "................",  // length 0
        "...qqqqss.......",  // span from the mask's left edge; the run starts at the sprite
        "................",  // span wholly left of the sprite
        "................",  // below the sprite: the mask row is not drawn
        "................",
        "................",
    };
    expect_rows(masked(8, 5, 3, 0, m.mask, 2, 1), rows);
}

TEST(SpriteMasked, SpanRightOfTheSpriteAndMaskOutsideTheClip) {
    memorymanager pool(4096);
    Mask m(pool, 16, 3, {12, 0, 0}, {4, 16, 16});
    const char* const rows[8] = {"................", "................", "qqqqqqqq........", "qqqqqqqq........",
                                 "................", "................", "................", "................"};
    expect_rows(masked(8, 8, 0, 0, m.mask, 0, 1), rows);
    const char* const none[8] = {"................", "................", "................", "................",
                                 "................", "................", "................", "................"};
    expect_rows(masked(8, 8, 0, 0, m.mask, 16, 0), none);
    expect_rows(masked(8, 8, 0, 0, m.mask, 0, -3), none);
}

// Rows past the entries of the mask's arrays are never read, whatever its height says; a
// mask whose pool has been released covers nothing.
TEST(SpriteMasked, RowsBoundedByTheArrays) {
    memorymanager pool(4096);
    Mask m(pool, 16, 8, {0, 0}, {16, 16});
    const char* const rows[8] = {"qqqqqqqq........", "qqqqqqqq........", "................", "................",
                                 "................", "................", "................", "................"};
    expect_rows(masked(8, 8, 0, 0, m.mask, 0, 0), rows);
    pool.release_resources();
    EXPECT_EQ(m.mask.starts.count(), 0);
    const char* const none[8] = {"................", "................", "................", "................",
                                 "................", "................", "................", "................"};
    expect_rows(masked(8, 8, 0, 0, m.mask, 0, 0), none);
}
