// Sprites mapped onto a parallelogram: the worked placements pixel for pixel, the masked
// members, and corners that have no usable mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "sprite/Sprite.h"
#include "sprite_surface.h"
#include "toolkit/clippingmask.h"
#include "util/memorymanager/memorymanager.h"

namespace {

typedef Sprite_c S;
const u32 Sentinel = 0xDEADBEEF;
const s32 W = 24, H = 20;

S::ParallelogramRenderParams_s corners(float x0, float y0, float x1, float y1, float x2, float y2, u32 colour = 0) {
    S::ParallelogramRenderParams_s p{};
    p.X[0] = x0;
    p.X[1] = x1;
    p.X[2] = x2;
    p.Y[0] = y0;
    p.Y[1] = y1;
    p.Y[2] = y2;
    p.Colour = colour;
    return p;
}

void draw(const S& s, int op, int mode, const S::ParallelogramRenderParams_s& p, const S::Target_s& t) {
    S::ParallelogramRenderer_t fn = S::ParallelogramRenderer(op, mode);
    ASSERT_NE(fn, nullptr);
    (s.*fn)(p, t);
}

// The stored pixel (column, row) that screen pixel (x, y) shows, or false for none.
typedef std::function<bool(s32 x, s32 y, s32& c, s32& r)> Expected;

void expect_screen(const SpriteSurface& screen, const Expected& want, const char* what) {
    for (s32 y = 0; y < screen.height; ++y)
        for (s32 x = 0; x < screen.width; ++x) {
            s32 c = 0, r = 0;
            u32 px = want(x, y, c, r) ? code(c, r) : Sentinel;
            ASSERT_EQ(screen.at(x, y), px) << what << " at " << x << "," << y;
        }
}

// Within [x0, x0 + n) x [y0, y0 + m), with the stored pixel given by f.
Expected box(s32 x0, s32 y0, s32 n, s32 m, std::function<void(s32, s32, s32&, s32&)> f) {
    return [=](s32 x, s32 y, s32& c, s32& r) {
        if (x < x0 || x >= x0 + n || y < y0 || y >= y0 + m) return false;
        f(x - x0, y - y0, c, r);
        return true;
    };
}

}  // namespace

TEST(SpriteParallelogram, WorkedPlacements) {
    struct Case {
        const char* what;
        s32 size, trim;
        float corner[6];
        Expected want;
    } cases[] = {
        {"1:1", 4, 0, {10, 10, 14, 10, 10, 14}, box(10, 10, 4, 4, [](s32 i, s32 j, s32& c, s32& r) { c = i, r = j; })},
        {"mirrored", 4, 0, {14, 10, 10, 10, 14, 14}, box(10, 10, 4, 4, [](s32 i, s32 j, s32& c, s32& r) { c = 3 - i, r = j; })},
        {"a quarter turn clockwise", 4, 0, {14, 10, 14, 14, 10, 10},
         box(10, 10, 4, 4, [](s32 i, s32 j, s32& c, s32& r) { c = j, r = 3 - i; })},
        {"doubled", 4, 0, {10, 10, 18, 10, 10, 18}, box(10, 10, 8, 8, [](s32 i, s32 j, s32& c, s32& r) { c = i / 2, r = j / 2; })},
        {"3 x 3, centre on a pixel edge", 3, 0, {10, 10, 13, 10, 10, 13},
         box(10, 10, 3, 3, [](s32 i, s32 j, s32& c, s32& r) { c = i, r = j; })},
        {"half a pixel right", 4, 0, {10.5f, 10, 14.5f, 10, 10.5f, 14},
         box(10, 10, 4, 4, [](s32 i, s32 j, s32& c, s32& r) { c = i, r = j; })},
        {"mirrored and sheared", 4, 0, {14, 10, 10, 10, 16, 14},
         [](s32 x, s32 y, s32& c, s32& r) {
             const s32 start[4] = {10, 11, 11, 12};
             if (y < 10 || y > 13 || x < start[y - 10] || x >= start[y - 10] + 4) return false;
             c = 3 - (x - start[y - 10]), r = y - 10;
             return true;
         }},
        {"2 x 2 stored, trims of 1", 2, 1, {10, 10, 14, 10, 10, 14},
         box(11, 11, 2, 2, [](s32 i, s32 j, s32& c, s32& r) { c = i, r = j; })},
        {"cut by the clip at the top-left", 4, 0, {-2, -2, 2, -2, -2, 2},
         box(0, 0, 2, 2, [](s32 i, s32 j, s32& c, s32& r) { c = i + 2, r = j + 2; })},
    };
    for (const Case& c : cases) {
        S sprite;
        coded(sprite, c.size, c.size);
        sprite.m_OffsetX = sprite.m_OffsetY = sprite.m_PadRight = sprite.m_PadBottom = c.trim;
        SpriteSurface screen(W, H, Sentinel);
        const float* k = c.corner;
        draw(sprite, S::ColourOp_None, S::BlendMode_Replace, corners(k[0], k[1], k[2], k[3], k[4], k[5]), screen.target());
        expect_screen(screen, c.want, c.what);
        for (float d : screen.depth) ASSERT_EQ(d, 0.5f) << c.what;
    }
}

// Every pixel takes the single-pixel form: an alpha-0 source leaves (255 d) >> 8, and fade
// adds its colour term under replace as under the others.
TEST(SpriteParallelogram, SinglePixelArithmeticEverywhere) {
    struct Case {
        const char* what;
        int op, mode;
        u32 colour, src, dst, want;
    } cases[] = {
        {"alpha 0 still writes (255 d) >> 8", 1, 1, 0, 0x00FFFFFF, 0x80402010, 0x7F3F1F0F},
        {"alpha 128 single form: 149", 1, 1, 0, 0x80C8C8C8, 0xFF646464, 0xBE959595},
        {"fade under replace", 2, 0, 0x80282828, 0xFFC8C8C8, 0x12345678, 0xBE777777},
        {"fade under add", 2, 2, 0x80282828, 0xFFC8C8C8, 0x01010101, 0xBF787878},
        {"modulate and add", 0, 2, 0xFFFFFFFF, 0x80808080, 0x10101010, 0x8F8F8F8F},
    };
    for (const Case& c : cases) {
        S sprite;
        sprite.Allocate(8, 2);
        for (s32 i = 0; i < 16; ++i) sprite.m_pPixels[i] = c.src;
        SpriteSurface screen(W, H, c.dst);
        draw(sprite, c.op, c.mode, corners(2, 3, 10, 3, 2, 5, c.colour), screen.target());
        for (s32 y = 0; y < H; ++y)
            for (s32 x = 0; x < W; ++x) {
                bool in = x >= 2 && x < 10 && y >= 3 && y < 5;
                ASSERT_EQ(screen.at(x, y), in ? c.want : c.dst) << c.what << " at " << x << "," << y;
            }
    }
}

// None of these may write a pixel or read outside the stored image.
TEST(SpriteParallelogram, NoUsableMapping) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        s32 trim;
        float k[6];
    } cases[] = {
        {"zero area", 0, {10, 10, 14, 14, 12, 12}},
        {"all corners equal", 0, {10, 10, 10, 10, 10, 10}},
        {"a NaN corner", 0, {10, 10, nan, 10, 10, 14}},
        {"an infinite corner", 0, {10, 10, 14, 10, 10, inf}},
        {"far away", 0, {1e30f, 1e30f, 1.0001e30f, 1e30f, 1e30f, 1.0001e30f}},
        {"wholly outside the clip", 0, {30, 10, 34, 10, 30, 14}},
        {"less than a pixel wide after the clip", 0, {10, 10, 10.5f, 10, 10, 14}},
        {"a sliver along the diagonal: steps beyond 32 bits", 0, {10, 10, 18, 18, 10, 10.000005f}},
        {"full width 0 with a trim down", 0, {10, 10, 14, 10, 10, 14}},
    };
    for (const Case& c : cases) {
        S sprite;
        coded(sprite, 4, 4);
        if (c.what[0] == 'f' && c.what[1] == 'u') {
            sprite.m_OffsetX = -2;
            sprite.m_PadRight = -2;  // full width 0: the corner steps divide by zero
            sprite.m_OffsetY = 1;
        }
        SpriteSurface screen(W, H, Sentinel);
        for (int mode = 0; mode < 3; ++mode)
            draw(sprite, S::ColourOp_None, mode, corners(c.k[0], c.k[1], c.k[2], c.k[3], c.k[4], c.k[5]),
                 screen.clipped(0, 0, 20, H));
        for (u32 px : screen.colour) ASSERT_EQ(px, Sentinel) << c.what;
    }
    S empty;
    SpriteSurface screen(W, H, Sentinel);
    draw(empty, S::ColourOp_None, S::BlendMode_Replace, corners(10, 10, 14, 10, 10, 14), screen.target());
    for (u32 px : screen.colour) ASSERT_EQ(px, Sentinel) << "no stored pixels";
    EXPECT_EQ(S::ParallelogramRenderer(5, 0), nullptr);
    EXPECT_EQ(S::ParallelogramRenderer(1, 3), nullptr);
}

// Huge corners whose centre is on the screen magnify the centre pixel over the clip (at
// 1e30 the area overflows to infinity and the steps become 0, the same picture).
TEST(SpriteParallelogram, FarCornersAroundTheScreen) {
    for (float far : {1e9f, 1e30f}) {
        S sprite;
        coded(sprite, 4, 4);
        SpriteSurface screen(W, H, Sentinel);
        draw(sprite, S::ColourOp_None, S::BlendMode_Replace, corners(-far, -far, far, -far, -far, far),
             screen.clipped(2, 3, 8, 9));
        expect_screen(screen, box(2, 3, 6, 6, [](s32, s32, s32& c, s32& r) { c = 2, r = 2; }), "magnified");
    }
}

// Rows start at y0 * pitch + x0 in integers: with a target of more than 2^23 pixels a float
// sum of y0 * pitch and xs = 3.5 would round to the next column.
TEST(SpriteParallelogram, StartIndexOnLargeTargets) {
    const s32 pitch = 4096, rows = 2051;
    std::vector<u32> colour((size_t)pitch * rows, Sentinel);
    S::Target_s t{colour.data(), nullptr, pitch, 0, 0, pitch, rows};
    S sprite;
    coded(sprite, 4, 4);
    draw(sprite, S::ColourOp_None, S::BlendMode_Replace, corners(3.5f, 2049, 7.5f, 2049, 3.5f, 2053), t);
    for (s32 y = 2048; y < rows; ++y)
        for (s32 x = 0; x < 10; ++x) {
            bool in = y >= 2049 && x >= 3 && x < 7;
            EXPECT_EQ(colour[(size_t)y * pitch + x], in ? code(x - 3, y - 2049) : Sentinel) << x << "," << y;
        }
}

namespace {

struct Mask {
    Mask(memorymanager& pool, s32 height, std::vector<int> starts, std::vector<int> lengths)
        : mask(&pool, 0, 0, copied_jintArrayRO(nullptr), copied_jintArrayRO(nullptr)) {
        mask.width = 0;  // the parallelogram reads only the rows
        mask.height = height;
        mask.starts = sharedarray<int>(&pool, (u32)starts.size());
        mask.lengths = sharedarray<int>(&pool, (u32)lengths.size());
        for (size_t i = 0; i < starts.size(); ++i) mask.starts[(s32)i] = starts[i];
        for (size_t i = 0; i < lengths.size(); ++i) mask.lengths[(s32)i] = lengths[i];
    }
    clippingmask mask;
};

}  // namespace

// The 1:1 4 x 4 sprite at (10, 10) through a mask at (8, 11): rows above the mask and from
// its height on stay untouched, spans are cut to the run.
TEST(SpriteParallelogram, MaskedRowsAndSpans) {
    memorymanager pool(4096);
    struct Case {
        const char* what;
        s32 height;
        std::vector<int> starts, lengths;
        s32 runs[4][2];  // per sprite row 0..3 (screen 10..13): first screen column and count
    } cases[] = {
        {"span from the left of the run, length 0, past the run", 3, {0, 0, 3}, {4, 0, 30},
         {{0, 0}, {10, 2}, {0, 0}, {11, 3}}},
        {"height 5 with 2 entries: rows without one are not read", 5, {3, 2}, {1, 4}, {{0, 0}, {11, 1}, {10, 4}, {0, 0}}},
        {"height 1", 1, {0, 0, 0}, {20, 20, 20}, {{0, 0}, {10, 4}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        Mask m(pool, c.height, c.starts, c.lengths);
        S sprite;
        coded(sprite, 4, 4);
        for (bool opaque : {true, false}) {
            SpriteSurface screen(W, H, Sentinel);
            S::ParallelogramRenderParams_s p = corners(10, 10, 14, 10, 10, 14);
            p.pMask = &m.mask;
            p.MaskX = 8;
            p.MaskY = 11;
            if (opaque)
                sprite.RenderParallelogram<S::ColourOp_None, S::BlendMode_Replace, true>(p, screen.target());
            else
                sprite.RenderParallelogram<S::ColourOp_None, S::BlendMode_Alpha, true>(p, screen.target());
            for (s32 y = 0; y < H; ++y)
                for (s32 x = 0; x < W; ++x) {
                    const s32* run = y >= 10 && y < 14 ? c.runs[y - 10] : nullptr;
                    bool in = run && x >= run[0] && x < run[0] + run[1];
                    u32 s = code(x - 10, y - 10);
                    // code() has alpha 0xA5: the single-pixel blend of s over the sentinel.
                    u32 blended = 0;
                    for (int b = 0; b < 32; b += 8) {
                        u32 sb = (s >> b) & 0xFF, db = (Sentinel >> b) & 0xFF;
                        blended |= (((0xA5 * sb) >> 8) + (((255 - 0xA5) * db) >> 8)) << b;
                    }
                    ASSERT_EQ(screen.at(x, y), in ? (opaque ? s : blended) : Sentinel)
                        << c.what << (opaque ? " opaque" : " blended") << " at " << x << "," << y;
                }
        }
    }
}
