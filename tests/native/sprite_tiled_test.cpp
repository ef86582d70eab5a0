// The tiled sprite draw: copies at steps of the full size over a rectangle, cut at its right
// and bottom edges and to the toolkit's clip, which is the same afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>

#include "sprite/Sprite.h"
#include "sprite_surface.h"
#include "toolkit/toolkit.h"
#include "toolkit_fixture.h"

namespace {

typedef Sprite_c S;
const u32 Sentinel = 0xDEADBEEF;
const s32 Size = 32;

class SpriteTiled : public ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        screen.Allocate(Size, Size);
        for (s32 i = 0; i < Size * Size; ++i) screen.m_pPixels[i] = Sentinel;
        tk->start_offscreen_render(&screen, nullptr);
    }
    void TearDown() override {
        tk->start_offscreen_render(nullptr, nullptr);
        ToolkitFixture::TearDown();
    }

    void tile(const S& s, int op, int mode, s32 x, s32 y, s32 w, s32 h, u32 colour = 0) {
        S::RenderParams_s p{};
        p.X = x;
        p.Y = y;
        p.Width = w;
        p.Height = h;
        p.Colour = colour;
        S::TiledRenderer_t fn = S::TiledRenderer(op, mode);
        ASSERT_NE(fn, nullptr);
        (s.*fn)(p);
    }
    u32 at(s32 x, s32 y) const { return screen.m_pPixels[y * Size + x]; }
    void expect_clip(int l, int t, int r, int b) {
        int clip[4];
        tk->getclipping(clip);
        EXPECT_EQ(clip[0], l);
        EXPECT_EQ(clip[1], t);
        EXPECT_EQ(clip[2], r);
        EXPECT_EQ(clip[3], b);
    }

    S screen;
};

}  // namespace

// Screen pixel (x, y) inside the rectangle at (X, Y) and the clip shows stored pixel
// ((x - X) mod full - left trim, likewise for rows) where that lies in the stored pixels.
TEST_F(SpriteTiled, CopiesAtStepsOfTheFullSize) {
    struct Case {
        const char* what;
        s32 stored, trim, x, y, w, h;
        int clipL, clipT, clipR, clipB;
    } cases[] = {
        {"10 x 10 over 25 x 25: 3 x 3 copies, the last cut after 5", 10, 0, 3, 2, 25, 25, 0, 0, Size, Size},
        {"exactly two full widths", 10, 0, 4, 4, 20, 20, 0, 0, Size, Size},
        {"trims of 2: 4-pixel gaps, 2 at the left and top", 6, 2, 1, 1, 30, 30, 0, 0, Size, Size},
        {"the rectangle partly outside the clip", 10, 0, -4, -3, 30, 30, 3, 5, 27, 20},
        {"the rectangle past the target", 7, 0, 20, 20, 40, 40, 0, 0, Size, Size},
    };
    for (const Case& c : cases) {
        for (s32 i = 0; i < Size * Size; ++i) screen.m_pPixels[i] = Sentinel;
        S sprite;
        coded(sprite, c.stored, c.stored);
        sprite.m_OffsetX = sprite.m_OffsetY = sprite.m_PadRight = sprite.m_PadBottom = c.trim;
        tk->setclipping(c.clipL, c.clipT, c.clipR, c.clipB);
        tile(sprite, S::ColourOp_None, S::BlendMode_Replace, c.x, c.y, c.w, c.h);
        const s32 full = c.stored + 2 * c.trim;
        for (s32 y = 0; y < Size; ++y)
            for (s32 x = 0; x < Size; ++x) {
                s32 col = (x - c.x) % full - c.trim, row = (y - c.y) % full - c.trim;
                bool in = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && x >= c.clipL && x < c.clipR &&
                          y >= c.clipT && y < c.clipB && col >= 0 && col < c.stored && row >= 0 && row < c.stored;
                ASSERT_EQ(at(x, y), in ? code(col, row) : Sentinel) << c.what << " at " << x << "," << y;
            }
        expect_clip(c.clipL, c.clipT, c.clipR, c.clipB);
    }
}

// The copies go through the unscaled draw of the same pair: each row of a copy is its own
// run, grouped in fours from its first clipped pixel.
TEST_F(SpriteTiled, EachCopyBlendsAsTheUnscaledDraw) {
    S sprite;
    sprite.Allocate(5, 1);
    for (s32 i = 0; i < 5; ++i) sprite.m_pPixels[i] = 0x80C8C8C8;
    for (s32 i = 0; i < Size * Size; ++i) screen.m_pPixels[i] = 0xFF646464;
    tile(sprite, S::ColourOp_None, S::BlendMode_Alpha, 0, 0, 12, 1);
    const char* row = "qqqqsqqqqsss";  // the third copy is cut to two single pixels
    for (s32 x = 0; x < 12; ++x) EXPECT_EQ(at(x, 0), row[x] == 'q' ? 0xBF969696u : 0xBE959595u) << x;
    EXPECT_EQ(at(12, 0), 0xFF646464u);
}

TEST_F(SpriteTiled, NothingToTile) {
    S sprite, empty, negative;
    coded(sprite, 4, 4);
    coded(negative, 4, 4);
    negative.m_OffsetX = -4;  // full width 0
    tk->setclipping(1, 2, 30, 31);
    tile(sprite, S::ColourOp_None, S::BlendMode_Replace, 0, 0, 0, 20);
    tile(sprite, S::ColourOp_None, S::BlendMode_Replace, 0, 0, 20, -3);
    tile(sprite, S::ColourOp_None, S::BlendMode_Replace, 0, 0, INT_MIN, INT_MIN);
    tile(empty, S::ColourOp_None, S::BlendMode_Replace, 0, 0, 20, 20);
    tile(negative, S::ColourOp_None, S::BlendMode_Replace, 0, 0, 20, 20);
    for (s32 i = 0; i < Size * Size; ++i) ASSERT_EQ(screen.m_pPixels[i], Sentinel) << i;
    expect_clip(1, 2, 30, 31);
    EXPECT_EQ(S::TiledRenderer(5, 0), nullptr);
    EXPECT_EQ(S::TiledRenderer(0, -1), nullptr);
}

// A 1-pixel sprite over a 2^31-pixel square: 4.6e18 copies, of which only those in the clip
// are visited.
TEST_F(SpriteTiled, HugeAreasVisitOnlyTheCopiesInTheClip) {
    S dot;
    coded(dot, 1, 1);
    auto start = std::chrono::steady_clock::now();
    tile(dot, S::ColourOp_None, S::BlendMode_Replace, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    for (s32 i = 0; i < Size * Size; ++i) ASSERT_EQ(screen.m_pPixels[i], Sentinel) << i;
    tile(dot, S::ColourOp_None, S::BlendMode_Replace, -5, -7, INT_MAX, INT_MAX);
    for (s32 i = 0; i < Size * Size; ++i) ASSERT_EQ(screen.m_pPixels[i], code(0, 0)) << i;
    // Trims at the extremes of an int: copy positions beyond 32 bits.
    S far;
    coded(far, 2, 2);
    far.m_OffsetX = INT_MAX;
    far.m_PadRight = 1;
    for (s32 i = 0; i < Size * Size; ++i) screen.m_pPixels[i] = Sentinel;
    tile(far, S::ColourOp_None, S::BlendMode_Replace, INT_MIN, 0, INT_MAX, 4);
    for (s32 i = 0; i < Size * Size; ++i) ASSERT_EQ(screen.m_pPixels[i], Sentinel) << i;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    expect_clip(0, 0, Size, Size);
}
