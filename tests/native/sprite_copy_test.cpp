// The sprite record and its pixel copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sprite/Sprite.h"
#include "util/exception.h"

namespace {

// Checks how a Sprite_c allocates its pixel block and how its copy functions write into it: plain
// and rectangular colour copies, alpha-only copies and palette expansion. The copy tests fill a
// sprite with a known value through make(), run the copy and compare the pixels with expected
// values, so pixels a copy must leave alone are checked as well. Allocation comes first because
// the copies write into the existing block.
const u32 Sentinel = 0xDEADBEEF;

// A sprite of w x h pixels, each set to fill.
void make(Sprite_c& s, unsigned w, unsigned h, u32 fill) {
    s.Allocate(w, h);
    for (s32 i = 0; i < s.m_Width * s.m_Height; ++i) s.m_pPixels[i] = fill;
}

}  // namespace

TEST(SpriteRecord, NewAndAllocated) {
    Sprite_c s;
    EXPECT_EQ(s.m_pPixels, nullptr);
    const s32 empty[7] = {s.m_OffsetX, s.m_OffsetY, s.m_PadRight, s.m_PadBottom, s.m_Width, s.m_Height, 0};
    for (s32 v : empty) EXPECT_EQ(v, 0);
    s.Allocate(7, 3);
    EXPECT_EQ(s.m_Stride, 7);
    EXPECT_EQ(s.m_Width, 7);
    EXPECT_EQ(s.m_Height, 3);
    EXPECT_EQ((uintptr_t)s.m_pPixels % 16, 0u);
    EXPECT_EQ(s.m_OffsetX + s.m_Width + s.m_PadRight, 7);
    EXPECT_EQ(s.m_OffsetY + s.m_Height + s.m_PadBottom, 3);
    s.Allocate(0, 0);  // replaces the block
    EXPECT_EQ(s.m_Stride, 0);
    // A 0 x 0 sprite still has a block, so a null pointer cannot serve as the test for an empty
    // sprite.
    EXPECT_NE(s.m_pPixels, nullptr);
}

TEST(SpriteRecord, SizesWhoseProductLeavesTheLimitsAreRefused) {
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits; 0x80000000 is one more than an s32 side
    // can hold; 0x20000000 pixels of 4 bytes make 2^31 bytes, one past the s32 maximum.
    struct { unsigned w, h; } cases[] = {{65536, 65536}, {0x80000000u, 1}, {1, 0x80000000u}, {0x20000000, 1}};
    for (auto& c : cases) {
        Sprite_c s;
        try {
            s.Allocate(c.w, c.h);
            ADD_FAILURE() << c.w << " x " << c.h;
        } catch (IllegalArgumentException* e) {
            // The exception is thrown as a pointer, so the handler has to free it.
            delete e;
        }
        EXPECT_EQ(s.m_pPixels, nullptr);
        EXPECT_EQ(s.m_Width, 0);
    }
}

TEST(SpriteRecord, ViewResetToNullReleasesNothing) {
    alignas(16) u32 texels[256 * 128];
    {
        Sprite_c view;
        view.m_Width = 128;
        view.m_Height = 128;
        view.m_Stride = 256;
        view.m_pPixels = texels;
        // The pointer is dropped before the scope ends, so the destructor meets null and not the
        // stack array, which must not be freed.
        view.m_pPixels = nullptr;
    }
    SUCCEED();
}

TEST(SpriteCopy, AlphaFromNonZero) {
    const u32 src[4] = {0, 0xFF000000, 0x00000001, 0x12345678};
    // Only a source of exactly 0 stays transparent. Any other value has its alpha replaced by
    // 0xFF, so 0x12345678 becomes 0xFF345678.
    const u32 converted[4] = {0, 0xFF000000, 0xFF000001, 0xFF345678};
    for (bool fromNonZero : {true, false}) {
        Sprite_c s;
        make(s, 4, 1, Sentinel);
        s.Copy(src, 4, fromNonZero);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.m_pPixels[i], fromNonZero ? converted[i] : src[i]) << fromNonZero << " " << i;
    }
}

TEST(SpriteCopy, RectangleWithStridesAndEmptySizes) {
    Sprite_c s;
    make(s, 5, 4, Sentinel);
    const u32 src[] = {1, 2, 3, 9, 4, 5, 6, 9};  // two rows of three, stride 4
    s.CopyRect(1, 2, 3, 2, src, 4, false);
    s.CopyRect(0, 0, 0, 4, src, 4, false);
    s.CopyRect(0, 0, 5, 0, src, 4, false);
    for (s32 r = 0; r < 4; ++r)
        for (s32 c = 0; c < 5; ++c) {
            // The rectangle starts at column 1, row 2, so target (3, 3) takes src[1 * 4 + 2] = 6.
            // The 9s fill the stride and must not turn up.
            bool in = r >= 2 && c >= 1 && c < 4;
            u32 want = in ? src[(r - 2) * 4 + c - 1] : Sentinel;
            EXPECT_EQ(s.m_pPixels[r * 5 + c], want) << c << "," << r;
        }
}

TEST(SpriteCopy, AlphaFromEachChannel) {
    // Channels 0, 1 and 2 pick the bytes 0xAB, 0x12 and 0x34 as alpha, 3 gives 0xFF for any
    // nonzero source, and 4 leaves the target as it was.
    struct { unsigned channel; u32 src, want; } cases[] = {
        {0, 0x00AB1234, 0xAB223344}, {1, 0x00AB1234, 0x12223344}, {2, 0x00AB1234, 0x34223344},
        {3, 0x00AB1234, 0xFF223344}, {3, 0x00000000, 0x00223344}, {4, 0x00AB1234, 0x11223344},
    };
    for (auto& c : cases) {
        Sprite_c s;
        make(s, 1, 1, 0x11223344);
        s.CopyAlpha(&c.src, 1, c.channel);
        EXPECT_EQ(s.m_pPixels[0], c.want) << c.channel << " " << std::hex << c.src;
    }
}

// The four-at-a-time path and the single path give the same alpha bytes and leave every
// pixel outside the rectangle alone.
TEST(SpriteCopy, AlphaRectanglesAlignedAndNot) {
    std::vector<u32> src(16 * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = (u32)(0x01020304u * (i + 1)) ^ (i % 3 ? 0 : 0xFFFFFFFFu);
    // The one zero source pixel, needed for channel 3 to yield alpha 0; only the 8-wide rectangles
    // reach it.
    src[5] = 0;
    for (unsigned channel = 0; channel < 4; ++channel)
        for (int x : {0, 1, 4}) {
            // Less than one group of four, one group plus a single pixel, and two full groups.
            for (unsigned w : {1u, 5u, 8u}) {
                Sprite_c s;
                make(s, 16, 4, 0x55667788);
                s.CopyRectAlpha(x, 1, w, 2, src.data(), 16, channel);
                for (s32 r = 0; r < 4; ++r)
                    for (s32 c = 0; c < 16; ++c) {
                        bool in = r >= 1 && r < 3 && c >= x && c < x + (int)w;
                        u32 sp = in ? src[(r - 1) * 16 + (c - x)] : 0;
                        u32 a = channel == 3 ? (sp ? 0xFFu : 0u) : (sp >> (16 - 8 * channel)) & 0xFF;
                        u32 want = in ? 0x00667788u | a << 24 : 0x55667788u;
                        ASSERT_EQ(s.m_pPixels[r * 16 + c], want)
                            << "channel " << channel << " x " << x << " w " << w << " at " << c << "," << r;
                    }
            }
        }
}

TEST(SpriteCopy, From8BitWithAndWithoutAlphaPlane) {
    std::vector<u32> palette(256);
    for (u32 i = 0; i < 256; ++i) palette[i] = 0x5A000000u | i * 0x010101u;
    palette[0] = 0x77123456;
    const unsigned char indices[] = {0, 0xFF, 9, 7, 0, 9};  // 2 x 2, stride 3
    const unsigned char alpha[] = {0x10, 0x20, 9, 0x40, 0x50, 9};
    Sprite_c s;
    make(s, 2, 2, Sentinel);
    // Without an alpha plane index 0 gives a fully zero pixel and other indices become opaque; the
    // palette's own alpha is dropped.
    s.CopyFrom8Bit(indices, palette.data(), nullptr, 3);
    const u32 opaque[4] = {0, 0xFFFFFFFF, 0xFF070707, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.m_pPixels[i], opaque[i]) << i;
    // With a plane, index 0 keeps its colour: 0x123456 with alpha 0x10 gives 0x10123456. The plane
    // shares the stride of 3.
    s.CopyFrom8Bit(indices, palette.data(), alpha, 3);
    const u32 planed[4] = {0x10123456, 0x20FFFFFF, 0x40070707, 0x50123456};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.m_pPixels[i], planed[i]) << i;
}
