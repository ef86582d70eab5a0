// Colour operations, blend modes and the unscaled sprite draw, into small targets whose
// untouched pixels are checked as well.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "sprite/Sprite.h"
#include "sprite_surface.h"

namespace {

// Draws small sprites through the member functions that UnscaledRenderer returns and compares
// whole targets with expected pixels. The scalar model reference() is first checked against a
// table of worked values, then used to judge random sprites for the colour operations and blend
// modes; the later tests use fixed patterns for trims, placement and clipping. In the alpha blend,
// pixels drawn in groups of four weigh the destination by 256 - A and leftover ones by 255 - A, so
// the expected value depends on a pixel's column within the clipped row.
typedef Sprite_c S;
const u32 Sentinel = 0xDEADBEEF;

typedef SpriteSurface Surface;

void fill(S& s, s32 w, s32 h, u32 value) {
    s.Allocate(w, h);
    for (s32 i = 0; i < w * h; ++i) s.m_pPixels[i] = value;
}

void draw(const S& s, int op, int mode, s32 x, s32 y, u32 colour, const S::Target_s& t) {
    // Value-initialised, so the parameters not set below, such as the mask pointer, are zero.
    S::RenderParams_s p{};
    p.X = x;
    p.Y = y;
    p.Colour = colour;
    S::Renderer_t fn = S::UnscaledRenderer(op, mode);
    // A fatal assertion returns from this helper only: a null member is not called, but the
    // calling test goes on.
    ASSERT_NE(fn, nullptr) << op << " " << mode;
    (s.*fn)(p, t);
}

// Plain scalar reference of one pixel: the colour operation, then the blend mode; quad picks
// the destination weight 256 - A of pixels drawn four at a time, else 255 - A.
u32 reference(int op, int mode, u32 s, u32 d, u32 c, bool quad) {
    auto byte = [](u32 p, int i) { return (p >> (8 * i)) & 0xFF; };
    u32 a = c >> 24, sp[4], out = 0;
    for (int i = 0; i < 4; ++i) {
        u32 sb = byte(s, i), cb = byte(c, i);
        switch (op) {
            case 0: sp[i] = (sb * cb) >> 8; break;
            case 1: sp[i] = sb; break;
            // Both products are floored before they are added. With s 200, c 40 and a 128 that is
            // 100 + 19 = 119. The sum cannot pass 255, because the two weights add up to 255, so
            // no clamp is needed.
            case 2: sp[i] = ((sb * a) >> 8) + ((cb * (255 - a)) >> 8); break;
            case 3: sp[i] = sb + cb > 255 ? 255 : sb + cb; break;
            default: sp[i] = sb > cb ? sb - cb : 0; break;
        }
    }
    // The weight is the alpha after the colour operation, not the stored one: 255 modulated by
    // 0x80 is (255 x 128) >> 8 = 127.
    u32 A = sp[3];
    for (int i = 0; i < 4; ++i) {
        u32 db = byte(d, i), r;
        switch (mode) {
            case 0: r = sp[i]; break;
            // With A 128, source 200 and destination 100, the quad form gives 100 + (128 x 100 >>
            // 8) = 150 and the single form 100 + (127 x 100 >> 8) = 149.
            case 1: r = ((A * sp[i]) >> 8) + ((((quad ? 256 : 255) - A) * db) >> 8); break;
            default: r = db + sp[i] > 255 ? 255 : db + sp[i]; break;
        }
        // The branches above keep r within 0 to 255, so a byte cannot spill into its neighbour.
        out |= r << (8 * i);
    }
    return out;
}

}  // namespace

// A 5-pixel row: pixels 1 to 4 are one group of four, pixel 5 the single one.
TEST(SpriteBlend, WorkedValues) {
    struct Case {
        const char* what;
        int op, mode;
        u32 colour, src, dst, quad, single;
    } cases[] = {
        {"modulate by 255 floors, 128 x 255 = 127", 0, 0, 0xFFFFFFFF, 0xFF80FF01, 0, 0xFE7FFE00, 0xFE7FFE00},
        {"modulate by 0 clears alpha too", 0, 0, 0x00000000, 0xFFFFFFFF, 1, 0, 0},
        {"fade 0x80: 200 toward 40 = 119, alpha 255 = 190", 2, 0, 0x80282828, 0xFFC8C8C8, 0, 0xBE777777, 0xBE777777},
        {"fade 0 gives (c x 255) >> 8", 2, 0, 0x00102030, 0xFFFFFFFF, 0, 0x000F1F2F, 0x000F1F2F},
        {"fade 255 gives (s x 255) >> 8", 2, 0, 0xFF102030, 0x80C86432, 0, 0x7FC76331, 0x7FC76331},
        {"add saturates, alpha 0 keeps alpha", 3, 0, 0x00808080, 0x40C0C0C0, 0, 0x40FFFFFF, 0x40FFFFFF},
        {"subtract saturates at 0", 4, 0, 0x10101010, 0x08080808, 7, 0, 0},
        {"alpha 128: 150 quad, 149 single", 1, 1, 0, 0x80C8C8C8, 0xFF646464, 0xBF969696, 0xBE959595},
        {"alpha 0: quad keeps d, single (255 d) >> 8", 1, 1, 0, 0x00FFFFFF, 0x80402010, 0x80402010, 0x7F3F1F0F},
        {"alpha 255", 1, 1, 0, 0xFF102030, 0x12345678, 0xFE0F1F2F, 0xFE0F1F2F},
        {"additive blend saturates alpha too", 1, 2, 0, 0x80F01020, 0x90203040, 0xFFFF4060, 0xFFFF4060},
        {"modulated alpha 127 is the weight", 0, 1, 0x80FFFFFF, 0xFF000000, 0xFF646464, 0xBF323232, 0xBE323232},
    };
    for (const Case& c : cases) {
        S sprite;
        fill(sprite, 5, 1, c.src);
        // The 5 x 1 sprite goes to (1, 1) of a 7 x 3 target, which leaves a border of one pixel on
        // every side to reveal stray writes.
        Surface screen(7, 3, c.dst);
        draw(sprite, c.op, c.mode, 1, 1, c.colour, screen.target());
        for (s32 y = 0; y < 3; ++y)
            for (s32 x = 0; x < 7; ++x) {
                u32 want = y != 1 || x < 1 || x > 5 ? c.dst : x < 5 ? c.quad : c.single;
                EXPECT_EQ(screen.at(x, y), want) << c.what << " at " << x << "," << y;
            }
        // The same constants check the model itself, which the random test below relies on.
        EXPECT_EQ(reference(c.op, c.mode, c.src, c.dst, c.colour, true), c.quad) << c.what;
        EXPECT_EQ(reference(c.op, c.mode, c.src, c.dst, c.colour, false), c.single) << c.what;
    }
}

TEST(SpriteBlend, EveryPairAgainstTheReference) {
    // A fixed seed makes a failing combination come up again on the next run.
    std::mt19937 rng(12345);
    for (int op = 0; op < 5; ++op)
        for (int mode = 0; mode < 3; ++mode)
            for (s32 w = 1; w <= 9; ++w) {
                S sprite;
                sprite.Allocate(w, 2);
                for (s32 i = 0; i < w * 2; ++i) sprite.m_pPixels[i] = rng();
                Surface screen(w + 3, 4, 0);
                for (u32& p : screen.colour) p = rng();
                // Blending overwrites its own input, so the old destination must be saved before
                // the draw.
                const std::vector<u32> before = screen.colour;
                u32 colour = rng();
                draw(sprite, op, mode, 2, 1, colour, screen.target());
                for (s32 y = 0; y < 4; ++y)
                    for (s32 x = 0; x < w + 3; ++x) {
                        u32 old = before[y * screen.width + x], want = old;
                        // Back to sprite coordinates. Columns below w / 4 * 4 belong to groups:
                        // with w 7, columns 0 to 3 use the quad form and 4 to 6 the single one.
                        s32 c = x - 2, r = y - 1;
                        if (c >= 0 && c < w && r >= 0 && r < 2)
                            want = reference(op, mode, sprite.m_pPixels[r * w + c], old, colour, c < w / 4 * 4);
                        ASSERT_EQ(screen.at(x, y), want)
                            << "op " << op << " mode " << mode << " w " << w << " at " << x << "," << y;
                    }
                EXPECT_TRUE(screen.depth_untouched());
            }
}

TEST(SpriteBlend, OutOfRangeNumbersHaveNoMember) {
    // Operations run from 0 to 4 and modes from 0 to 2; the pairs step just past each end.
    const int pairs[][2] = {{5, 0}, {0, 3}, {-1, 0}, {0, -1}};
    for (auto& p : pairs) EXPECT_EQ(S::UnscaledRenderer(p[0], p[1]), nullptr) << p[0] << " " << p[1];
}

// Stored pixel (c, r) is 0xAA00rrcc: the copy keeps the alpha byte.
TEST(SpriteDraw, TrimsPlaceAndClipCutsTheStoredPixels) {
    S sprite;
    sprite.Allocate(6, 2);
    for (s32 r = 0; r < 2; ++r)
        for (s32 c = 0; c < 6; ++c) sprite.m_pPixels[r * 6 + c] = 0xAA000000u | r << 8 | c;
    sprite.m_OffsetX = 3;
    sprite.m_OffsetY = 1;
    sprite.m_PadRight = 50;  // the right and bottom trims play no part
    sprite.m_PadBottom = 50;
    // The trim moves the sprite's first column to 10 + 3 = 13. Clipping at 15 must then start with
    // stored column 2, not shift column 0 to the clip edge.
    for (s32 clipLeft : {0, 15}) {
        Surface screen(32, 5, Sentinel);
        draw(sprite, S::ColourOp_None, S::BlendMode_Replace, 10, 0, 0, screen.clipped(clipLeft, 0, 32, 5));
        for (s32 y = 0; y < 5; ++y)
            for (s32 x = 0; x < 32; ++x) {
                s32 c = x - 13, r = y - 1;
                bool in = c >= 0 && c < 6 && r >= 0 && r < 2 && x >= clipLeft;
                EXPECT_EQ(screen.at(x, y), in ? 0xAA000000u | r << 8 | c : Sentinel)
                    << "clip left " << clipLeft << " at " << x << "," << y;
            }
    }
}

TEST(SpriteDraw, OutsideTheClipOrEmptyChangesNothing) {
    struct Case {
        s32 x, y, w, h, offsetX, offsetY;
    } cases[] = {
        {-8, 2, 8, 2, 0, 0},  {20, 2, 8, 2, 0, 0},   {4, -2, 8, 2, 0, 0},   {4, 10, 8, 2, 0, 0},
        {4, 2, 0, 2, 0, 0},   {4, 2, 8, 0, 0, 0},    {8, 2, 8, 2, -14, 0}, {4, 2, 8, 2, 0, 8},
        // Position plus trim beyond 32 bits: wrapped, these would land on the target.
        {INT_MAX, 2, 8, 2, INT_MAX, 0}, {INT_MIN, INT_MIN, 8, 2, INT_MIN, INT_MIN},
    };
    // The clip spans columns 2 to 19 and rows 1 to 5. A sprite at -8, 8 wide, ends before column
    // 0, and one at 20 starts on the exclusive right edge. Wrapped to 32 bits, INT_MAX + INT_MAX
    // would be -2 and INT_MIN + INT_MIN would be 0, both overlapping the clip.
    for (const Case& c : cases) {
        S sprite;
        fill(sprite, c.w, c.h, 0xFF00FF00);
        sprite.m_OffsetX = c.offsetX;
        sprite.m_OffsetY = c.offsetY;
        Surface screen(24, 8, Sentinel);
        // The three modes draw onto one target without a reset, so a change made by any of them is
        // still there for the check.
        for (int mode = 0; mode < 3; ++mode)
            draw(sprite, S::ColourOp_None, mode, c.x, c.y, 0, screen.clipped(2, 1, 20, 6));
        for (s32 y = 0; y < 8; ++y)
            for (s32 x = 0; x < 24; ++x)
                ASSERT_EQ(screen.at(x, y), Sentinel) << c.x << "," << c.y << " at " << x << "," << y;
    }
}

// Four at a time counts from the first clipped pixel of each row, whatever the alignment.
TEST(SpriteDraw, GroupsCountFromTheFirstClippedPixel) {
    const u32 d = 0xFF646464, quad = 0xBF969696, single = 0xBE959595;
    struct Case {
        s32 x, spriteWidth, clipLeft, clipRight;
        const char* row;  // per column: '.' unchanged, 'q' quad form, 's' single-pixel form
    } cases[] = {
        {0, 9, 2, 16, "..qqqqsss......."},
        {1, 9, 0, 16, ".qqqqqqqqs......"},
        {3, 5, 0, 16, "...qqqqs........"},
        {0, 8, 0, 5, "qqqqs..........."},
    };
    // In the first case a sprite of 9 columns loses two to the clip; the seven left, columns 2 to
    // 8, make one group and three singles.
    for (const Case& c : cases) {
        S sprite;
        fill(sprite, c.spriteWidth, 1, 0x80C8C8C8);
        Surface screen(16, 1, d);
        draw(sprite, S::ColourOp_None, S::BlendMode_Alpha, c.x, 0, 0, screen.clipped(c.clipLeft, 0, c.clipRight, 1));
        for (s32 x = 0; x < 16; ++x) {
            u32 want = c.row[x] == 'q' ? quad : c.row[x] == 's' ? single : d;
            EXPECT_EQ(screen.at(x, 0), want) << c.row << " at " << x;
        }
    }
    // A transparent source clipped to 5 columns: four stay, the fifth is (255 d) >> 8.
    S clear;
    // A source of 0 adds nothing, so only the destination weight shows: (256 x 0x80) >> 8 stays
    // 0x80, while (255 x 0x80) >> 8 falls to 0x7F.
    fill(clear, 8, 1, 0);
    Surface screen(8, 1, 0x80402010);
    draw(clear, S::ColourOp_None, S::BlendMode_Alpha, 0, 0, 0, screen.clipped(0, 0, 5, 1));
    const u32 want[8] = {0x80402010, 0x80402010, 0x80402010, 0x80402010, 0x7F3F1F0F,
                         0x80402010, 0x80402010, 0x80402010};
    for (s32 x = 0; x < 8; ++x) EXPECT_EQ(screen.at(x, 0), want[x]) << x;
}
