// Sprites and depth buffers as the render target, and the copies between them and the target.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include "jni/peer.h"
#include "raster/Rasterizer.h"
#include "sprite/OffscreenSurface.h"
#include "sprite/Sprite.h"
#include "toolkit/DepthBuffer.h"
#include "toolkit/toolkit.h"
#include "toolkit_fixture.h"
#include "util/exception.h"

namespace {

// Checks sprites and depth buffers as the toolkit's render target, and the rectangle copies
// between such buffers and that target. start_offscreen_render binds the buffers in both the
// toolkit and the static Rasterizer_n state, and the OffscreenSurface_c copies then work on
// whatever is bound. pattern() stores values that encode coordinates, so a misplaced copy shows up
// as a wrong number. Destroying a bound sprite or reallocating a bound depth buffer empties that
// half of the target, so a test has to bind again afterwards.
class Offscreen : public ToolkitFixture {
protected:
    // Colour pixel (x, y) of a sprite is base + x + 256 y; depth value (x, y) likewise as float.
    static void pattern(Sprite_c& s, s32 w, s32 h, u32 base) {
        // Rows are written w apart, matching the stride Allocate sets. While x stays below 256, x
        // + 256 y is different for each pixel: (63, 31) gets base + 7999.
        s.Allocate(w, h);
        for (s32 y = 0; y < h; ++y)
            for (s32 x = 0; x < w; ++x) s.m_pPixels[y * w + x] = base + x + 256 * y;
    }
    static void pattern(DepthBuffer_c& d, u32 w, u32 h, float base) {
        // The values are small integers plus at most a half, which a float holds exactly, so the
        // tests can compare with == instead of a tolerance.
        d.Allocate(w, h);
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) d.data[y * w + x] = base + (float)(x + 256 * y);
    }

    // Passes only if body throws an Exception pointer, which is freed here. The failure is
    // non-fatal, so the checks after the call still run and can show what a refused call left
    // behind.
    template <class Body> static void expect_throws(Body body, const char* what) {
        try {
            body();
            ADD_FAILURE() << what;
        } catch (Exception* e) {
            delete e;
        }
    }

};

// Asserts that toolkit and rasterizer agree on the buffers, and that clip and viewport cover the
// whole target. The pitch is a separate argument because it does not always equal the width: with
// no buffers bound the size stays but the pitch is 0.
void expect_target(const toolkit& tk, const u32* colour, const float* depth, s32 w, s32 h, s32 pitch) {
    EXPECT_EQ(tk.m_pColourBuffer, colour);
    EXPECT_EQ(tk.m_pDepthBuffer, depth);
    EXPECT_EQ(tk.m_Width, w);
    EXPECT_EQ(tk.m_Height, h);
    int clip[4];
    tk.getclipping(clip);
    const int whole[4] = {0, 0, w, h};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(clip[i], whole[i]) << i;
    EXPECT_EQ(Rasterizer_n::m_pColourBuffer, colour);
    EXPECT_EQ(Rasterizer_n::m_pDepthBuffer, depth);
    EXPECT_EQ(Rasterizer_n::m_ScreenPitch, pitch);
    const Rasterizer_n::Viewport_s* v = Rasterizer_n::GetViewport();
    EXPECT_EQ(v->X, 0);
    EXPECT_EQ(v->Y, 0);
    EXPECT_EQ(v->Width, w);
    EXPECT_EQ(v->Height, h);
}

}  // namespace

TEST_F(Offscreen, SpriteAndDepthBecomeTheTargetUncleared) {
    Sprite_c sprite;
    DepthBuffer_c depth;
    pattern(sprite, 64, 32, 0x11000000);
    pattern(depth, 64, 32, 0.0f);
    // Set before binding to show that a new target replaces the viewport's position and size but
    // keeps its depth range.
    tk->setviewportdepth(0.25f, 0.75f);
    tk->start_offscreen_render(&sprite, &depth);
    expect_target(*tk, sprite.m_pPixels, depth.data, 64, 32, 64);
    EXPECT_EQ(tk->m_pOffscreenSprite, &sprite);
    EXPECT_EQ(tk->m_pOffscreenDepth, &depth);
    EXPECT_EQ(Rasterizer_n::GetViewport()->MinZ, 0.25f);
    EXPECT_EQ(Rasterizer_n::GetViewport()->MaxZ, 0.75f);
    // The last pixel still holds its pattern value, so binding did not clear the buffer.
    EXPECT_EQ(sprite.m_pPixels[31 * 64 + 63], 0x11000000u + 63 + 256 * 31);
    EXPECT_EQ(depth.data[5], 5.0f);

    DepthBuffer_c alone;
    alone.Allocate(100, 50);
    // With no sprite, the depth buffer supplies the size and the pitch.
    tk->start_offscreen_render(nullptr, &alone);
    expect_target(*tk, nullptr, alone.data, 100, 50, 100);

    tk->start_offscreen_render(nullptr, nullptr);  // no buffers; the size stays
    expect_target(*tk, nullptr, nullptr, 100, 50, 0);
}

TEST_F(Offscreen, DepthBufferThatDoesNotFitTheSpriteIsRefused) {
    Sprite_c sprite, other;
    DepthBuffer_c narrow, shallow, deeper;
    pattern(sprite, 64, 32, 0);
    pattern(other, 16, 16, 0);
    // One column too few, one row too few, and the right width with rows to spare; only the last
    // is accepted for a 64 x 32 sprite.
    narrow.Allocate(63, 32);
    shallow.Allocate(64, 31);
    deeper.Allocate(64, 40);
    // A valid target is bound first, so the checks after the two refusals can tell that they left
    // it in place.
    tk->start_offscreen_render(&other, nullptr);
    expect_throws([&] { tk->start_offscreen_render(&sprite, &narrow); }, "narrower depth");
    expect_throws([&] { tk->start_offscreen_render(&sprite, &shallow); }, "shallower depth");
    expect_target(*tk, other.m_pPixels, nullptr, 16, 16, 16);
    EXPECT_EQ(tk->m_pOffscreenSprite, &other);
    tk->start_offscreen_render(&sprite, &deeper);
    // The size comes from the sprite: 32 rows, not the depth buffer's 40.
    expect_target(*tk, sprite.m_pPixels, deeper.data, 64, 32, 64);
}

// Saving a region and putting it back restores colour and depth exactly.
TEST_F(Offscreen, SaveAndRestoreARegion) {
    Sprite_c screen, saved;
    DepthBuffer_c screenDepth, savedDepth;
    pattern(screen, 32, 16, 0xAA000000);
    pattern(screenDepth, 32, 16, 0.5f);
    pattern(saved, 8, 8, 0);
    pattern(savedDepth, 8, 8, -1.0f);
    tk->start_offscreen_render(&screen, &screenDepth);
    // Arguments are the source corner (10, 4), the size 6 x 5 and the destination corner (1, 2);
    // the flags at the end select colour and depth.
    OffscreenSurface_c::BlitFromFramebuffer(*tk, &saved, &savedDepth, 10, 4, 6, 5, 1, 2, true, true);
    for (s32 y = 0; y < 8; ++y)
        for (s32 x = 0; x < 8; ++x) {
            // Saved pixel (x, y) comes from screen (x + 9, y + 2), so (1, 2) holds screen (10, 4).
            // Outside the rectangle the saved buffers keep their own pattern.
            bool in = x >= 1 && x < 7 && y >= 2 && y < 7;
            u32 c = in ? 0xAA000000u + (x + 9) + 256 * (y + 2) : (u32)(x + 256 * y);
            float d = in ? 0.5f + (float)(x + 9 + 256 * (y + 2)) : -1.0f + (float)(x + 256 * y);
            EXPECT_EQ(saved.m_pPixels[y * 8 + x], c) << x << "," << y;
            EXPECT_EQ(savedDepth.data[y * 8 + x], d) << x << "," << y;
        }
    for (s32 i = 0; i < 32 * 16; ++i) {
        // Wiping both screen buffers means that pattern values found afterwards can only have come
        // from the saved copy.
        screen.m_pPixels[i] = 0;
        screenDepth.data[i] = 3.4e38f;
    }
    // The two corners trade places compared with the save, which puts the region back where it
    // was.
    OffscreenSurface_c::BlitToFramebuffer(*tk, &saved, &savedDepth, 1, 2, 6, 5, 10, 4, true, true);
    for (s32 y = 0; y < 16; ++y)
        for (s32 x = 0; x < 32; ++x) {
            bool in = x >= 10 && x < 16 && y >= 4 && y < 9;
            EXPECT_EQ(screen.m_pPixels[y * 32 + x], in ? 0xAA000000u + x + 256 * y : 0u) << x << "," << y;
            EXPECT_EQ(screenDepth.data[y * 32 + x], in ? 0.5f + (float)(x + 256 * y) : 3.4e38f) << x << "," << y;
        }
}

// Each part runs only where the target has its buffer; a part that does not run needs no
// object, one that runs does.
TEST_F(Offscreen, PartsFollowTheTargetsBuffers) {
    Sprite_c sprite;
    DepthBuffer_c source, target;
    pattern(sprite, 8, 4, 0x100);
    pattern(source, 8, 4, 1.0f);
    pattern(target, 8, 4, 0.0f);
    tk->start_offscreen_render(nullptr, &target);
    // Colour is requested but the target has no colour buffer, so that part is skipped and the
    // null sprite does no harm.
    OffscreenSurface_c::BlitToFramebuffer(*tk, nullptr, &source, 0, 0, 8, 4, 0, 0, true, true);
    for (s32 i = 0; i < 32; ++i) EXPECT_EQ(target.data[i], 1.0f + (float)(i % 8 + 256 * (i / 8))) << i;
    pattern(target, 8, 4, 0.0f);  // a new array: the target lets go of the old one
    EXPECT_EQ(tk->m_pDepthBuffer, nullptr);
    tk->start_offscreen_render(nullptr, &target);
    // Colour has no buffer to go to and depth is switched off, so neither part runs and both
    // objects may be null.
    OffscreenSurface_c::BlitToFramebuffer(*tk, nullptr, nullptr, 0, 0, 8, 4, 0, 0, true, false);
    // A width of 0 or a height of -1 copies nothing and does not throw, even with valid objects.
    OffscreenSurface_c::BlitToFramebuffer(*tk, &sprite, &source, 0, 0, 0, 4, 0, 0, true, true);
    OffscreenSurface_c::BlitToFramebuffer(*tk, &sprite, &source, 0, 0, 8, -1, 0, 0, true, true);
    for (s32 i = 0; i < 32; ++i) EXPECT_EQ(target.data[i], (float)(i % 8 + 256 * (i / 8))) << i;
    expect_throws([&] { OffscreenSurface_c::BlitToFramebuffer(*tk, &sprite, nullptr, 0, 0, 8, 4, 0, 0, false, true); },
                  "depth part without a depth buffer");
    Sprite_c screen;
    pattern(screen, 8, 4, 0);
    tk->start_offscreen_render(&screen, &target);
    expect_throws([&] { OffscreenSurface_c::BlitFromFramebuffer(*tk, nullptr, &source, 0, 0, 8, 4, 0, 0, true, false); },
                  "colour part without a sprite");
    DepthBuffer_c wide;
    // One column wider than the sprite. The 8 x 4 rectangle would fit in both, yet a copy of both
    // parts is refused because the row widths differ.
    wide.Allocate(9, 4);
    expect_throws([&] { OffscreenSurface_c::BlitFromFramebuffer(*tk, &sprite, &wide, 0, 0, 8, 4, 0, 0, true, true); },
                  "depth rows of another width than the sprite's");
}

// Rectangles reaching out of the sprite, the depth buffer or the target are cut to all three.
TEST_F(Offscreen, CopiesAreClippedToEveryBuffer) {
    // Each case holds source corner, size and destination corner. Copying into the 16 x 8 target,
    // {3, 3, 4, 4, 13, 6} leaves one pixel, source (3, 3) to (13, 6), as the 4 x 4 sprite ends
    // there. In {-2, -1, 4, 3, 14, 7}, cutting the source also moves the destination, to (16, 8),
    // so nothing is left.
    struct { int sx, sy, w, h, dx, dy; } cases[] = {
        {-2, -1, 4, 3, 14, 7}, {2, 2, 100, 100, 0, 0}, {0, 0, 4, 4, -3, -3}, {INT32_MIN, 0, INT32_MAX, 4, 0, 0},
        {0, 0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, {3, 3, 4, 4, 13, 6},
    };
    // Whether destination (x, y) of a dw x dh buffer takes source (u, v) of a sw x sh one.
    auto copied = [](const auto& c, s32 x, s32 y, s64 sw, s64 sh, s64& u, s64& v) {
        // The sums need 64 bits: INT32_MAX + INT32_MAX is 4294967294, which would wrap to -2 in 32
        // bits and make a far-off rectangle look near.
        u = (s64)x - c.dx + c.sx;
        v = (s64)y - c.dy + c.sy;
        return x >= c.dx && (s64)x < (s64)c.dx + c.w && y >= c.dy && (s64)y < (s64)c.dy + c.h && u >= 0 &&
               u < sw && v >= 0 && v < sh;
    };
    for (auto& c : cases) {
        Sprite_c screen, small;
        DepthBuffer_c screenDepth, smallDepth;  // the small depth buffer is deeper than its sprite
        pattern(screen, 16, 8, 0xCC000000);
        pattern(screenDepth, 16, 8, 0.0f);
        pattern(small, 4, 4, 0x1000);
        pattern(smallDepth, 4, 6, 1000.0f);
        tk->start_offscreen_render(&screen, &screenDepth);
        OffscreenSurface_c::BlitToFramebuffer(*tk, &small, &smallDepth, c.sx, c.sy, c.w, c.h, c.dx, c.dy, true, true);
        for (s32 y = 0; y < 8; ++y)
            for (s32 x = 0; x < 16; ++x) {
                s64 u, v;
                // The source limit is 4 x 4 for depth as well, so the two extra rows of the small
                // depth buffer must not be copied.
                bool in = copied(c, x, y, 4, 4, u, v);
                u32 want = in ? 0x1000u + (u32)(u + 256 * v) : 0xCC000000u + x + 256 * y;
                float depth = in ? 1000.0f + (float)(u + 256 * v) : (float)(x + 256 * y);
                ASSERT_EQ(screen.m_pPixels[y * 16 + x], want) << c.sx << "," << c.sy << " at " << x << "," << y;
                ASSERT_EQ(screenDepth.data[y * 16 + x], depth) << c.sx << "," << c.sy << " at " << x << "," << y;
            }
        pattern(screen, 16, 8, 0xCC000000);
        pattern(screenDepth, 16, 8, 0.0f);
        // The patterns above allocated the buffers anew, so the target has to be bound again
        // before the copy in the other direction.
        tk->start_offscreen_render(&screen, &screenDepth);
        OffscreenSurface_c::BlitFromFramebuffer(*tk, &small, &smallDepth, c.sx, c.sy, c.w, c.h, c.dx, c.dy, true,
                                                true);
        for (s32 y = 0; y < 6; ++y)
            for (s32 x = 0; x < 4; ++x) {
                s64 u, v;
                // Here the screen is the source, hence 16 x 8. Rows 4 and 5 exist only in the
                // depth buffer and must keep their pattern, since the sprite's height limits both
                // parts.
                bool in = y < 4 && copied(c, x, y, 16, 8, u, v);
                if (y < 4) {
                    ASSERT_EQ(small.m_pPixels[y * 4 + x], in ? 0xCC000000u + (u32)(u + 256 * v) : 0x1000u + x + 256 * y)
                        << c.sx << "," << c.sy << " at " << x << "," << y;
                }
                ASSERT_EQ(smallDepth.data[y * 4 + x], in ? (float)(u + 256 * v) : 1000.0f + (float)(x + 256 * y))
                    << c.sx << "," << c.sy << " at " << x << "," << y;
            }
    }
}

// A sprite that is about to be destroyed leaves the render target; the depth half stays.
TEST_F(Offscreen, DestroyedSpriteLeavesTheTarget) {
    // Allocated on the heap so that the test decides when the destructor runs, while the target is
    // still bound to it.
    Sprite_c* sprite = new Sprite_c;
    DepthBuffer_c depth;
    pattern(*sprite, 8, 8, 0);
    depth.Allocate(8, 8);
    tk->start_offscreen_render(sprite, &depth);
    EXPECT_TRUE(Sprite_c::is_live(sprite));
    delete sprite;
    EXPECT_FALSE(Sprite_c::is_live(sprite));
    EXPECT_EQ(tk->m_pOffscreenSprite, nullptr);
    EXPECT_EQ(tk->m_pColourBuffer, nullptr);
    EXPECT_EQ(Rasterizer_n::m_pColourBuffer, nullptr);
    EXPECT_EQ(tk->m_pDepthBuffer, depth.data);
    EXPECT_EQ(tk->m_pOffscreenDepth, &depth);
    // Another sprite's departure changes nothing.
    Sprite_c other;
    pattern(other, 8, 8, 0);
    tk->start_offscreen_render(&other, &depth);
    {
        // Never bound, so its destructor at the end of this scope must leave the target's colour
        // pointers alone.
        Sprite_c bystander;
        pattern(bystander, 8, 8, 0);
    }
    EXPECT_EQ(tk->m_pColourBuffer, other.m_pPixels);
    EXPECT_EQ(Rasterizer_n::m_pColourBuffer, other.m_pPixels);
}

TEST_F(Offscreen, AddressesFromJava) {
    Sprite_c sprite;
    // An address passed as a 64-bit integer comes back as the same sprite pointer while the sprite
    // is live.
    EXPECT_EQ(peer::at<Sprite_c>((s64)(intptr_t)&sprite), &sprite);
    expect_throws([] { peer::at<Sprite_c>(0); }, "address 0");
    int other = 0;
    // Being non-null is not enough: the address of an int is refused because no sprite lives
    // there.
    expect_throws([&] { peer::at<Sprite_c>((s64)(intptr_t)&other); }, "not a sprite");
}
