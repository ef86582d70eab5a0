// The scaled sprite draw: nearest-neighbour sampling of the full size stretched to a
// destination rectangle, its depth-tested form and its depth-only form.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "sprite/Sprite.h"
#include "sprite_surface.h"

namespace {

typedef Sprite_c S;
const u32 Sentinel = 0xDEADBEEF;

S::RenderParams_s params(s32 x, s32 y, s32 w, s32 h, u32 colour = 0, float z = 0.0f) {
    S::RenderParams_s p{};
    p.X = x;
    p.Y = y;
    p.Z = z;
    p.Colour = colour;
    p.Width = w;
    p.Height = h;
    return p;
}

void scaled(const S& s, int op, int mode, const S::RenderParams_s& p, const S::Target_s& t, bool zTest = false,
            bool colourWrite = true) {
    S::Renderer_t fn = S::ScaledRenderer(op, mode, colourWrite, zTest);
    ASSERT_NE(fn, nullptr);
    (s.*fn)(p, t);
}

}  // namespace

// One stored row stretched: the stored column each destination column of row y shows.
TEST(SpriteScaled, WorkedColumnSequences) {
    struct Case {
        const char* what;
        s32 stored, left, right, width, x, clipLeft;
        s32 first;  // first screen column drawn
        std::vector<s32> columns;
    } cases[] = {
        {"trims 2 and 2, 6 columns to 25", 6, 2, 2, 25, 100, 0, 105, {0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5}},
        {"the same clipped at 108", 6, 2, 2, 25, 100, 108, 108, {1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5}},
        {"7 columns to 3", 7, 0, 0, 3, 10, 0, 10, {0, 2, 4}},
        {"3 columns to 7", 3, 0, 0, 7, 10, 0, 10, {0, 0, 0, 1, 1, 2, 2}},
        {"trims 1 and 1 at 2.5: stored pixels from offset 2", 2, 1, 1, 10, 10, 0, 12, {0, 0, 0, 1, 1, 1}},
        {"trims 3 and 3 at 2.5: stored pixels from offset 7", 4, 3, 3, 25, 10, 0, 17, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        S sprite;
        coded(sprite, c.stored, 1);
        sprite.m_OffsetX = c.left;
        sprite.m_PadRight = c.right;
        SpriteSurface screen(140, 3, Sentinel);
        scaled(sprite, S::ColourOp_None, S::BlendMode_Replace, params(c.x, 1, c.width, 1),
               screen.clipped(c.clipLeft, 0, 140, 3));
        for (s32 y = 0; y < 3; ++y)
            for (s32 x = 0; x < 140; ++x) {
                s32 i = x - c.first;
                bool in = y == 1 && i >= 0 && i < (s32)c.columns.size();
                EXPECT_EQ(screen.at(x, y), in ? code(c.columns[i], 0) : Sentinel) << c.what << " at " << x << "," << y;
            }
    }
}

// Wide draws go in passes of columns; the mapping is the same as in one: groups of four from
// accumulated lanes, the leftover pixels by division (a plain scalar reference).
TEST(SpriteScaled, WideDrawsKeepTheColumnMapping) {
    const s32 stored = 37, width = 2502;
    S sprite;
    coded(sprite, stored, 1);
    SpriteSurface screen(width + 4, 1, Sentinel);
    scaled(sprite, S::ColourOp_None, S::BlendMode_Replace, params(2, 0, width, 1), screen.target());
    const float Dx = (float)width / (float)stored, rx = 1.0f / Dx, step = 4.0f * rx;
    std::vector<s32> want;
    float lane[4] = {0.0f * rx, 1.0f * rx, 2.0f * rx, 3.0f * rx};
    for (s32 g = 0; g < width / 4; ++g)
        for (int k = 0; k < 4; ++k) {
            want.push_back((s32)lane[k]);
            lane[k] += step;
        }
    for (s32 j = width / 4 * 4; j < width; ++j) want.push_back((s32)((float)j / Dx));
    for (s32 x = 0; x < width + 4; ++x) {
        s32 i = x - 2;
        u32 px = i >= 0 && i < width ? code(want[i] < stored ? want[i] : stored - 1, 0) : Sentinel;
        ASSERT_EQ(screen.at(x, 0), px) << x;
    }
    // Depth-tested in passes: the depth of each pass is that of its columns.
    SpriteSurface tested(width + 4, 1, Sentinel, 3.4e38f);
    for (s32 x = 1500; x < 1600; ++x) tested.depth[x] = 0.0f;
    scaled(sprite, S::ColourOp_None, S::BlendMode_Replace, params(2, 0, width, 1, 0, 1.0f), tested.target(), true);
    for (s32 x = 0; x < width + 4; ++x)
        ASSERT_EQ(tested.at(x, 0), x >= 1500 && x < 1600 ? Sentinel : screen.at(x, 0)) << x;
    // The forms of the alpha blend follow the whole row, not the passes.
    S flat;
    flat.Allocate(3, 1);
    for (s32 i = 0; i < 3; ++i) flat.m_pPixels[i] = 0x80C8C8C8;
    SpriteSurface row(1030, 1, 0xFF646464);
    scaled(flat, S::ColourOp_None, S::BlendMode_Alpha, params(0, 0, 1030, 1), row.target());
    for (s32 x = 0; x < 1030; ++x) ASSERT_EQ(row.at(x, 0), x < 1028 ? 0xBF969696u : 0xBE959595u) << x;
}

TEST(SpriteScaled, RowsRepeatLikeColumns) {
    S sprite;
    coded(sprite, 3, 3);
    SpriteSurface screen(9, 9, Sentinel);
    scaled(sprite, S::ColourOp_None, S::BlendMode_Replace, params(1, 1, 7, 7), screen.target());
    const s32 repeat[7] = {0, 0, 0, 1, 1, 2, 2};
    for (s32 y = 0; y < 9; ++y)
        for (s32 x = 0; x < 9; ++x) {
            bool in = x >= 1 && x < 8 && y >= 1 && y < 8;
            EXPECT_EQ(screen.at(x, y), in ? code(repeat[x - 1], repeat[y - 1]) : Sentinel) << x << "," << y;
        }
}

// At its full size the scaled draw is the unscaled one: same pixels, same quad and single
// forms, for every pair, clipped on every side.
TEST(SpriteScaled, FullSizeIsTheUnscaledDraw) {
    std::mt19937 rng(99);
    for (int op = 0; op < 5; ++op)
        for (int mode = 0; mode < 3; ++mode) {
            S sprite;
            sprite.Allocate(11, 6);
            for (s32 i = 0; i < 66; ++i) sprite.m_pPixels[i] = rng();
            sprite.m_OffsetX = 2;
            sprite.m_OffsetY = 1;
            sprite.m_PadRight = 3;
            sprite.m_PadBottom = 2;
            SpriteSurface a(20, 10, 0), b(20, 10, 0);
            for (size_t i = 0; i < a.colour.size(); ++i) a.colour[i] = b.colour[i] = rng();
            u32 colour = rng();
            S::RenderParams_s p = params(-1, 0, 16, 9, colour);
            scaled(sprite, op, mode, p, a.clipped(2, 2, 14, 8));
            (sprite.*S::UnscaledRenderer(op, mode))(p, b.clipped(2, 2, 14, 8));
            ASSERT_EQ(a.colour, b.colour) << "op " << op << " mode " << mode;
        }
}

// None of these has anything to draw, or a size to divide by; none may read a pixel.
TEST(SpriteScaled, NothingToDraw) {
    struct Case {
        const char* what;
        s32 stored, height, left, right, x, y, width, h;
    } cases[] = {
        {"width 0", 4, 4, 0, 0, 2, 2, 0, 4},
        {"height 0", 4, 4, 0, 0, 2, 2, 4, 0},
        {"negative width", 4, 4, 0, 0, 2, 2, -4, 4},
        {"no stored columns", 0, 4, 2, 2, 2, 2, 4, 4},
        {"no stored rows", 4, 0, 0, 0, 2, 2, 4, 4},
        {"full width 0", 4, 4, -2, -2, 2, 2, 4, 4},
        {"full width negative", 4, 4, -9, 0, 2, 2, 4, 4},
        {"trims put the stored pixels right of the clip", 4, 4, 40, 0, 2, 2, 44, 4},
        {"wholly left of the clip", 4, 4, 0, 0, -10, 2, 4, 4},
        {"wholly below the clip", 4, 4, 0, 0, 2, 9, 4, 4},
        {"far left, huge", 4, 4, 0, 0, INT_MIN, 2, INT_MAX, 4},
    };
    for (const Case& c : cases) {
        S sprite;
        sprite.Allocate(c.stored, c.height);
        for (s32 i = 0; i < c.stored * c.height; ++i) sprite.m_pPixels[i] = 0xFF00FF00;
        sprite.m_OffsetX = c.left;
        sprite.m_PadRight = c.right;
        SpriteSurface screen(12, 8, Sentinel);
        for (bool zTest : {false, true})
            scaled(sprite, S::ColourOp_None, S::BlendMode_Replace, params(c.x, c.y, c.width, c.h), screen.clipped(1, 1, 10, 7),
                   zTest);
        for (u32 px : screen.colour) ASSERT_EQ(px, Sentinel) << c.what;
    }
}

// Huge sizes stay inside the clip: the first stored column of a draw clipped deep inside a
// 2^30-wide destination rounds up to the sprite's width in single precision, and reads the
// last column instead.
TEST(SpriteScaled, HugeDestinationsReadInsideTheSprite) {
    const s32 n = 1 << 22;
    S wide, tall;
    wide.Allocate(n, 1);
    tall.Allocate(1, n);
    for (s32 i = 0; i < n; ++i) wide.m_pPixels[i] = tall.m_pPixels[i] = (u32)i;
    SpriteSurface screen(4, 4, Sentinel);
    const s32 big = 1 << 30;
    scaled(wide, S::ColourOp_None, S::BlendMode_Replace, params(-(big - 1), 0, big, 1), screen.target());
    scaled(tall, S::ColourOp_None, S::BlendMode_Replace, params(1, -(big - 1), 1, big), screen.target());
    EXPECT_EQ(screen.at(0, 0), (u32)n - 1);
    EXPECT_EQ(screen.at(1, 0), (u32)n - 1);
    for (s32 y = 0; y < 4; ++y)
        for (s32 x = 0; x < 4; ++x)
            if (y != 0 || x > 1) {
                EXPECT_EQ(screen.at(x, y), Sentinel) << x << "," << y;
            }
    // INT_MAX wide from the left edge: every column of the clip, and no further.
    S one;
    coded(one, 2, 1);
    SpriteSurface row(8, 1, Sentinel);
    scaled(one, S::ColourOp_None, S::BlendMode_Replace, params(0, 0, INT_MAX, INT_MAX), row.clipped(0, 0, 6, 1));
    for (s32 x = 0; x < 8; ++x) EXPECT_EQ(row.at(x, 0), x < 6 ? code(0, 0) : Sentinel) << x;
}

// Depth per column of a 13-pixel row: groups of four that pass wholly, partly and not at
// all, then the single pixels. The sprite is at depth 2.
TEST(SpriteScaled, DepthTestedDrawsWhereZIsNearerOrEqual) {
    const float depth[13] = {3, 2, 1, 5, 1, 1, 1, 1, 2, 3.4e38f, 1.9f, 2.0f, 2.1f};
    std::mt19937 rng(5);
    for (int op = 0; op < 5; ++op)
        for (int mode = 0; mode < 3; ++mode) {
            S sprite;
            sprite.Allocate(5, 2);
            for (s32 i = 0; i < 10; ++i) sprite.m_pPixels[i] = rng();
            SpriteSurface plain(13, 2, 0), tested(13, 2, 0);
            for (size_t i = 0; i < plain.colour.size(); ++i) plain.colour[i] = tested.colour[i] = rng();
            const std::vector<u32> before = tested.colour;
            for (s32 y = 0; y < 2; ++y)
                for (s32 x = 0; x < 13; ++x) tested.depth[y * 13 + x] = depth[x];
            const std::vector<float> depthBefore = tested.depth;
            S::RenderParams_s p = params(0, 0, 13, 2, rng(), 2.0f);
            scaled(sprite, op, mode, p, plain.target());
            scaled(sprite, op, mode, p, tested.target(), true);
            for (s32 i = 0; i < 26; ++i)
                ASSERT_EQ(tested.colour[i], depth[i % 13] >= 2.0f ? plain.colour[i] : before[i])
                    << "op " << op << " mode " << mode << " pixel " << i;
            EXPECT_EQ(tested.depth, depthBefore);
        }
}

TEST(SpriteScaled, ClearedDepthPassesEverywhere) {
    S sprite;
    coded(sprite, 3, 3);
    SpriteSurface screen(9, 9, Sentinel, 3.4e38f);
    scaled(sprite, S::ColourOp_None, S::BlendMode_Replace, params(1, 1, 7, 7, 0, 1e30f), screen.target(), true);
    for (s32 y = 1; y < 8; ++y)
        for (s32 x = 1; x < 8; ++x) EXPECT_NE(screen.at(x, y), Sentinel) << x << "," << y;
    for (float d : screen.depth) EXPECT_EQ(d, 3.4e38f);
}

TEST(SpriteScaled, DepthOnlyChangesNothing) {
    S sprite;
    coded(sprite, 3, 3);
    for (int op = 0; op < 5; ++op)
        for (int mode = 0; mode < 3; ++mode) {
            SpriteSurface screen(9, 9, Sentinel, 3.4e38f);
            scaled(sprite, op, mode, params(1, 1, 7, 7, 0xFFFFFFFF, 0.0f), screen.target(), true, false);
            for (u32 px : screen.colour) ASSERT_EQ(px, Sentinel);
            for (float d : screen.depth) ASSERT_EQ(d, 3.4e38f);
        }
    EXPECT_EQ(S::ScaledRenderer(1, 0, false, false), nullptr);
    EXPECT_EQ(S::ScaledRenderer(5, 0, true, false), nullptr);
    EXPECT_EQ(S::ScaledRenderer(0, 3, true, true), nullptr);
}
