// Rectangles, clears and the masked fill: pixels inside the clip rectangle by the blend
// type, sentinels everywhere else.
#include <random>
#include <vector>

#include "primitives2d_fixture.h"
#include "toolkit/clippingmask.h"
#include "util/memorymanager/memorymanager.h"

namespace {

// Checks rectangle fills, colour and depth clears and the masked fill against per-pixel
// expectations. A test prepares a target, sets a clip where it needs one, draws, and then gives
// expect_image a function that returns the value due at each position. Pixels that must stay
// untouched are expected to hold the sentinel or a value saved beforehand. Further tests cover the
// cases where nothing may be drawn: an empty clip, a missing buffer, or a mask whose pool has been
// released.
class Fill : public Target2D {};

// Left and top belong to the rectangle, right and bottom do not, matching the bounds given to
// setclipping.
bool inside(int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; }

}  // namespace

TEST_F(Fill, BlendTypesOnOnePixel) {
    target(4, 1);
    // In the type 1 rows the result's top byte is that of the source colour. In the type 2 row the
    // bytes are added: F0 + 20 stops at FF, while the top byte 80 + 90 = 110 keeps just its low
    // part, 10.
    struct { u32 type, colour, before, after; } cases[] = {
        {0, 0x12345678, 0xFFFFFFFF, 0x12345678},
        {1, 0x80FF0000, 0xFF0000FF, 0x807F007F},
        {1, 0x80FF0000, 0x00000000, 0x807F0000},
        {1, 0x00123456, 0xFFABCDEF, 0x00ABCDEF},  // alpha 0 keeps the colour bytes, clears the top
        {1, 0xFF123456, 0x00ABCDEF, 0xFF123456},  // alpha 255 replaces
        {2, 0x80F01020, 0x90203040, 0x10FF4060},
    };
    for (auto& c : cases) {
        px(1, 0) = c.before;
        tk->rect_fill(1, 0, 1, 1, c.colour, c.type);
        EXPECT_EQ(px(1, 0), c.after) << std::hex << c.colour << " over " << c.before;
    }
    // The drawn pixel is compared with itself, so this checks that its three neighbours kept the
    // sentinel through all the cases.
    expect_image([&](int x, int) { return x == 1 ? px(1, 0) : Sentinel; });
}

// Rows that start at every alignment, with single words, groups of four and tails, over
// random pixels: each pixel as the scalar reference gives it.
TEST_F(Fill, BlendTypesOverRandomPixels) {
    // The fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    const u32 colours[] = {0x80FF0000, 0x3C19E7A2, 0x00FFFFFF, 0xFF00FF00, 0xC0808080};
    for (u32 type = 0; type < 3; ++type)
        for (u32 colour : colours) {
            target(37, 9);
            // Blending reads the old pixel, so the values are saved before the fill overwrites
            // them.
            std::vector<u32> before((size_t)37 * 9);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 37; ++x) px(x, y) = before[(size_t)y * 37 + x] = rng();
            // A clipped row is 33 words, from column 2 to 34. As 37 is one more than a multiple of
            // four, each row starts one word further along within a group of four, so the seven
            // rows go through all four alignments.
            tk->setclipping(2, 1, 35, 8);
            tk->rect_fill(-3, 0, 100, 100, colour, type);
            expect_image([&](int x, int y) {
                u32 d = before[(size_t)y * 37 + x];
                return inside(x, y, 2, 1, 35, 8) ? reference_blend(type, colour, d) : d;
            });
        }
}

TEST_F(Fill, RectangleIsClippedAndTypeCheckedBeforeWriting) {
    target(640, 480);
    tk->rect_fill(-5, -5, 20, 20, 0x11223344, 0);
    expect_image([](int x, int y) { return x < 15 && y < 15 ? 0x11223344u : Sentinel; });

    target(64, 48);
    // The bad type must be refused before the first write, which the sentinel image afterwards
    // confirms.
    try {
        tk->rect_fill(0, 0, 10, 10, 0x11223344, 7);
        FAIL() << "type 7 accepted";
    } catch (IllegalArgumentException* e) {
        EXPECT_STREQ(e->message(), "");
        delete e;
    }
    expect_image([](int, int) { return Sentinel; });

    target(64, 48, false, true);
    tk->rect_fill(0, 0, 10, 10, 0x11223344, 7);  // no colour buffer: neither writes nor raises
    expect_depth_untouched();
}

TEST_F(Fill, RectanglesOutsideOrEmptyWriteNothing) {
    target(32, 16);
    tk->setclipping(4, 2, 28, 14);
    // The first three miss the clip, two of them by starting exactly on its right or bottom edge.
    // The others have no area or have edges that overflow: 2147483647 + 2147483647 would wrap to
    // -2 in 32 bits, and -2147483648 + -1 to a large positive edge.
    struct { int x, y, w, h; } cases[] = {
        {-100, -100, 50, 50}, {28, 2, 10, 10}, {4, 14, 5, 5}, {10, 5, 0, 4}, {10, 5, 4, -3},
        {2147483647, 5, 2147483647, 3}, {-2147483647 - 1, -2147483647 - 1, -1, -1}, {5, 5, -2147483647 - 1, 3},
    };
    for (auto& c : cases) tk->rect_fill(c.x, c.y, c.w, c.h, 0x55555555, 0);
    expect_image([](int, int) { return Sentinel; });
    tk->rect_fill(-1000, -1000, 2147483647, 2147483647, 0x55555555, 2);
    expect_image([](int x, int y) { return inside(x, y, 4, 2, 28, 14) ? reference_blend(2, 0x55555555, Sentinel) : Sentinel; });
}

TEST_F(Fill, ClearKeepsToTheClipUntilReset) {
    target(33, 7);
    tk->setclipping(3, 1, 30, 5);
    tk->cls(0xFF102030);
    expect_image([](int x, int y) { return inside(x, y, 3, 1, 30, 5) ? 0xFF102030u : Sentinel; });
    tk->resetclipping();
    tk->cls(0x01020304);
    expect_image([](int, int) { return 0x01020304u; });
}

TEST_F(Fill, DepthClearWritesTheFloatBitsWithinTheClip) {
    const float far = 3.4e38f;
    u32 bits;
    std::memcpy(&bits, &far, 4);
    // Pins the exact bits of the constant, so the depth comparisons below can use plain equality.
    ASSERT_EQ(bits, 0x7F7FC99Eu);
    target(21, 6);
    tk->setclipping(1, 1, 20, 5);
    tk->zbuffer_clear(0, 0, 21, 6, far);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 21; ++x) EXPECT_EQ(depth(x, y), inside(x, y, 1, 1, 20, 5) ? far : DepthSentinel);
    tk->resetclipping();
    tk->zbuffer_clear(0, 0, 21, 6, 1.25f);
    // The guard words sit directly before and after the 21 * 6 depth values; a clear that ran over
    // either end would change them.
    for (int i = 0; i < Guard; ++i) {
        EXPECT_EQ(depth_store[i], DepthSentinel);
        EXPECT_EQ(depth_store[Guard + 21 * 6 + i], DepthSentinel);
    }
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 21; ++x) EXPECT_EQ(depth(x, y), 1.25f);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 21; ++x) EXPECT_EQ(px(x, y), Sentinel);

    target(21, 6, true, false);
    tk->zbuffer_clear(0, 0, 21, 6, 1.25f);  // no depth buffer: nothing
    expect_image([](int, int) { return Sentinel; });
}

TEST_F(Fill, NothingIsDrawnWhileTheClipIsEmpty) {
    target(16, 16);
    tk->setclipping(0, 0, 0, 0);
    tk->cls(0);
    tk->rect_fill(0, 0, 16, 16, 0, 1);
    tk->line(0, 0, 15, 15, 0, 0);
    tk->line_h(0, 3, 16, 0, 0);
    tk->line_v(3, 0, 16, 0, 0);
    tk->circle_fill(8, 8, 0, 5, 0, 0);
    // Right minus left is -5 here, which has to count as empty and not as a huge unsigned width.
    tk->setclipping(10, 0, 5, 16);  // inverted
    tk->cls(0);
    tk->circle_fill(8, 8, 0, 5, 0, 0);
    expect_image([](int, int) { return Sentinel; });
}

// A mask whose spans the test sets directly in a pool, as the create export would copy them.
struct Mask {
    // The mask is built empty from null arrays, then both span arrays are replaced: s[i] is the
    // start column of row i and l[i] its length, so the two need equal sizes. The storage comes
    // from pool, which must outlive the mask.
    Mask(memorymanager& pool, std::vector<int> s, std::vector<int> l)
        : mask(&pool, 0, 0, copied_jintArrayRO(nullptr), copied_jintArrayRO(nullptr)) {
        mask.starts = sharedarray<int>(&pool, (u32)s.size());
        for (size_t i = 0; i < s.size(); ++i) mask.starts[(s32)i] = s[i];
        mask.lengths = sharedarray<int>(&pool, (u32)l.size());
        for (size_t i = 0; i < l.size(); ++i) mask.lengths[(s32)i] = l[i];
    }
    clippingmask mask;
};

TEST_F(Fill, MaskedFillCoversTheSpansWithinTheClip) {
    memorymanager pool(4096);
    Mask m(pool, {2, 0}, {3, 5});
    target(32, 32);
    // Mask row i lands on target row 20 + i, with its start counted from column 10: row 0 covers
    // 12 to 14 and row 1 covers 10 to 14.
    tk->cls_masked(0xABCDEF01, m.mask, 10, 20);
    expect_image([](int x, int y) {
        return (y == 20 && x >= 12 && x <= 14) || (y == 21 && x >= 10 && x <= 14) ? 0xABCDEF01u : Sentinel;
    });

    // Rows above the clip, spans reaching past both sides, empty and negative lengths.
    Mask wide(pool, {-5, 0, 3, 7, -100, 20}, {40, 100, 0, -4, 105, 2147483647});
    target(32, 12);
    tk->setclipping(2, 4, 30, 12);
    // Mask row 0 falls on row 3, above the clip. Row 4 starts at 1 - 100 = -99 and ends before
    // column 6, leaving 2 to 5. Row 5 starts at 21, and its end must not overflow, so it runs to
    // the clip edge at 30.
    tk->cls_masked(0x01010101, wide.mask, 1, 3);
    expect_image([](int x, int y) {
        bool on = (y == 4 && x >= 2 && x < 30) || (y == 7 && x >= 2 && x < 6) || (y == 8 && x >= 21 && x < 30);
        return on ? 0x01010101u : Sentinel;
    });
    tk->cls_masked(0x02020202, wide.mask, 1, 11);  // only row 0 reaches row 11
    tk->cls_masked(0x02020202, wide.mask, 1, 12);  // below the clip
    tk->cls_masked(0x02020202, wide.mask, 1, -3);  // every row above the clip
    // The target was not reset, so the first fill must still show, with row 11 added to it.
    expect_image([](int x, int y) {
        bool on = (y == 4 && x >= 2 && x < 30) || (y == 7 && x >= 2 && x < 6) || (y == 8 && x >= 21 && x < 30);
        if (y == 11 && x >= 2 && x < 30) return 0x02020202u;
        return on ? 0x01010101u : Sentinel;
    });
}

TEST_F(Fill, MaskOfAReleasedPoolCoversNothing) {
    memorymanager pool(4096);
    Mask m(pool, {0, 0}, {8, 8});
    // The mask object outlives its storage here; from now on it must report no rows and not read
    // the released spans.
    pool.release_resources();
    EXPECT_EQ(m.mask.rows(), 0);
    target(16, 4);
    tk->cls_masked(0x1, m.mask, 0, 0);
    // A mask without rows hides the whole line; it does not count as drawing without a mask.
    tk->line(0, 0, 15, 1, 0x1, 0, m.mask, 0, 0);
    expect_image([](int, int) { return Sentinel; });
}

TEST_F(Fill, NoColourBufferDrawsNothing) {
    memorymanager pool(4096);
    Mask m(pool, {0}, {8});
    target(16, 4, false, true);
    tk->cls(0);
    // Blend type 9 is outside the 0 to 2 used for drawing. An exception would fail the test, so
    // these calls must return for the missing buffer without raising over the type.
    tk->rect_fill(0, 0, 4, 4, 0, 9);
    tk->line_h(0, 0, 4, 0, 9);
    tk->line_v(0, 0, 4, 0, 9);
    tk->line(0, 0, 3, 2, 0, 9);
    tk->line(0, 0, 3, 2, 0, 9, m.mask, 0, 0);
    tk->circle_fill(3, 3, 0, 2, 0, 9);
    tk->cls_masked(0, m.mask, 0, 0);
    expect_depth_untouched();
}
