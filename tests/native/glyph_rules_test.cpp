// What a glyph byte does to the pixel it lands on, for each font kind and each of the three
// draws: the worked values as literals, one pixel at a time.
#include "glyph_fixture.h"

#include "toolkit/clippingmask.h"

using namespace glyphtest;

namespace {

enum Draw { Placed, Masked, Upwards };
const Draw AllDraws[] = {Placed, Masked, Upwards};
const char* const DrawNames[] = {"placed", "masked", "upwards"};

// A font of 256 one-pixel glyphs: glyph b holds the byte b.
template <class F>
struct OnePixelFont {
    explicit OnePixelFont(const std::vector<u32>& palette = {})
        : pool(65536), font(&pool), mask(&pool, 0, 0, copied_jintArrayRO(nullptr), copied_jintArrayRO(nullptr)) {
        std::vector<Glyph> glyphs;
        for (int b = 0; b < 256; ++b) glyphs.push_back({1, 1, 0, 0, {(u8)b}});
        if constexpr (std::is_same<F, font_paletted>::value) fill(font, pool, glyphs, palette);
        else fill(font, pool, glyphs);
        mask.starts = sharedarray<int>(&pool, 1);
        mask.lengths = sharedarray<int>(&pool, 1);
        mask.starts[0] = 0;
        mask.lengths[0] = 1;
    }

    // The pixel that was dest after drawing byte b with the given draw.
    u32 draw(Draw d, u8 b, u32 colour, bool flag, u32 dest) {
        u32 pixel = dest;
        Sprite_c::Target_s t{&pixel, nullptr, 1, 0, 0, 1, 1};
        if (d == Placed) font.plotletter(b, 0, 0, colour, flag, t);
        if (d == Masked) font.plotletter(b, 0, 0, colour, flag, &mask, 0, 0, t);
        if (d == Upwards) font.plotletter_upwards(b, 0, 0, colour, flag, t);
        return pixel;
    }

    memorymanager pool;
    F font;
    clippingmask mask;
};

u32 grey(u32 alpha, u32 level) { return alpha << 24 | level * 0x010101u; }

}  // namespace

// Each channel: (d * (256 - m)) >> 8 + (c * m) >> 8, alpha 0; m = 0 leaves the pixel.
TEST(GlyphRules, AlphaCoverageBlend) {
    OnePixelFont<font_alpha> f;
    struct Case {
        u8 m;
        u32 colour, dest, expected;
    } cases[] = {
        {128, grey(0xFF, 255), grey(0xFF, 0), grey(0, 127)},
        {255, grey(0xFF, 255), grey(0xFF, 37), grey(0, 254)},
        {255, grey(0xFF, 0), grey(0xFF, 255), grey(0, 0)},
        {1, grey(0xFF, 255), grey(0xFF, 255), grey(0, 254)},
        {64, grey(0xFF, 200), grey(0xFF, 100), grey(0, 125)},
        {64, 0xFFC81E64, 0xFF64FF00, 0x007DC619},  // channels apart: R 100/200, G 255/30, B 0/100
        {0, grey(0xFF, 255), 0x80123456, 0x80123456},
        {255, 0xFF0000FF, 0xFF000000, 0x000000FE},
        {255, 0x000000FF, 0xFF000000, 0x000000FE},  // the colour's alpha is not read
        {200, grey(0x00, 10), 0x7F000000, grey(0, 7)},
    };
    for (Draw d : AllDraws)
        for (const Case& c : cases)
            for (bool flag : {false, true})
                EXPECT_EQ(f.draw(d, c.m, c.colour, flag, c.dest), c.expected)
                    << DrawNames[d] << " m " << (int)c.m << " flag " << flag;
}

// By the colour's alpha A: 255 stores the word, 0 nothing, others blend with 255 - A; any
// non-zero byte is ink and carries no weight.
TEST(GlyphRules, MonoPlacedAndMaskedDraws) {
    OnePixelFont<font_mono> f;
    struct Case {
        u8 ink;
        u32 colour, dest, expected;
    } cases[] = {
        {1, grey(128, 255), grey(0xFF, 0), grey(0, 127)},
        {255, grey(128, 255), grey(0xFF, 0), grey(0, 127)},
        {1, grey(128, 0), grey(0xFF, 255), grey(0, 126)},
        {1, grey(128, 200), grey(0xFF, 100), grey(0, 149)},
        {1, grey(1, 255), grey(0xFF, 255), grey(0, 253)},
        {1, grey(254, 255), grey(0xFF, 255), grey(0, 253)},
        {1, 0x80FF0000, 0x12000080, 0x007F003F},
        {7, 0xFF123456, 0x00ABCDEF, 0xFF123456},
        {1, 0x00FFFFFF, 0x11223344, 0x11223344},
        {0, 0xFF123456, 0x11223344, 0x11223344},
        {0, grey(128, 255), 0x11223344, 0x11223344},
    };
    for (Draw d : {Placed, Masked})
        for (const Case& c : cases)
            EXPECT_EQ(f.draw(d, c.ink, c.colour, true, c.dest), c.expected)
                << DrawNames[d] << " ink " << (int)c.ink << " colour " << std::hex << c.colour;
}

TEST(GlyphRules, MonoUpwardsDrawStoresTheColourForAnyAlpha) {
    OnePixelFont<font_mono> f;
    for (u32 colour : {0x80C8C8C8u, 0x00ABCDEFu, 0xFF010203u}) {
        EXPECT_EQ(f.draw(Upwards, 1, colour, false, 0x11223344), colour);
        EXPECT_EQ(f.draw(Upwards, 0, colour, false, 0x11223344), 0x11223344u);
    }
}

// Four in a group and one more: every ink pixel of the row is drawn.
TEST(GlyphRules, MonoRowOfFiveInkBytes) {
    memorymanager pool(4096);
    font_mono font(&pool);
    fill(font, pool, {{5, 1, 0, 0, {1, 2, 3, 4, 255}}, {1, 5, 0, 0, {1, 2, 3, 4, 255}}});
    for (u32 colour : {0xFF102030u, 0x80FFFFFFu}) {
        const u32 ink = colour >> 24 == 0xFF ? colour : 0x007F7F7F;
        std::vector<u32> row(7, 0xFF000000), expected(7, 0xFF000000);
        for (int i = 1; i <= 5; ++i) expected[i] = ink;
        font.plotletter(0, 1, 0, colour, false, Sprite_c::Target_s{row.data(), nullptr, 7, 0, 0, 7, 1});
        EXPECT_EQ(row, expected) << std::hex << colour;
    }
    std::vector<u32> row(7, 0xFF000000), expected(7, 0xFF000000);
    for (int i = 1; i <= 5; ++i) expected[i] = 0x00FFFFFF;
    font.plotletter_upwards(1, 1, 0, 0x00FFFFFF, false, Sprite_c::Target_s{row.data(), nullptr, 7, 0, 0, 7, 1});
    EXPECT_EQ(row, expected);
}

// With the flag false, palette words are stored whole (0x80 red unblended) and the colour is
// not read; with it true, the colour word replaces every non-zero byte.
TEST(GlyphRules, PalettedWordsStoredWholeAndSingleColour) {
    OnePixelFont<font_paletted> f({0xFFFFFFFF, 0xFF00FF00, 0x80FF0000});
    const u32 dest = 0xFF646464;
    struct Case {
        u8 b;
        bool single;
        u32 colour, expected;
    } cases[] = {
        {0, false, 0xFF123456, dest}, {1, false, 0xFF123456, 0xFF00FF00}, {2, false, 0xFF123456, 0x80FF0000},
        {1, false, 0x00000000, 0xFF00FF00}, {2, false, 0x7F7F7F7F, 0x80FF0000},
        {0, true, 0x40123456, dest}, {1, true, 0x40123456, 0x40123456}, {2, true, 0x40123456, 0x40123456},
    };
    for (Draw d : AllDraws)
        for (const Case& c : cases)
            EXPECT_EQ(f.draw(d, c.b, c.colour, c.single, dest), c.expected)
                << DrawNames[d] << " byte " << (int)c.b << " single " << c.single;
}

// A byte beyond the palette raises in the palette form before any pixel changes; the
// single-colour form never reads the palette, so a font without one draws in it.
TEST(GlyphRules, PaletteIndicesBeyondThePaletteRaise) {
    OnePixelFont<font_paletted> f({0, 0xFF00FF00, 0x80FF0000});
    for (Draw d : AllDraws) {
        u32 pixel = 0x11223344;
        EXPECT_EQ(expect_raises<ArrayIndexOutOfBoundsException>([&] { pixel = f.draw(d, 3, 0, false, pixel); }), 3);
        EXPECT_EQ(expect_raises<ArrayIndexOutOfBoundsException>([&] { pixel = f.draw(d, 255, 0, false, pixel); }), 255);
        EXPECT_EQ(pixel, 0x11223344u);
        EXPECT_EQ(f.draw(d, 255, 0xFF0000FF, true, pixel), 0xFF0000FFu);
    }
    OnePixelFont<font_paletted> none;
    for (Draw d : AllDraws) {
        EXPECT_EQ(none.draw(d, 9, 0xFF0000FF, true, 0x11223344), 0xFF0000FFu);
        EXPECT_EQ(none.draw(d, 0, 0xFF0000FF, false, 0x11223344), 0x11223344u);
        EXPECT_EQ(expect_raises<ArrayIndexOutOfBoundsException>([&] { none.draw(d, 9, 0, false, 0); }), 9);
    }
}

// Only the bytes a draw reads count: bytes past width x height may hold any index.
TEST(GlyphRules, PaletteCheckCoversTheGlyphsOwnBytes) {
    memorymanager pool(4096);
    font_paletted font(&pool);
    fill(font, pool, {{2, 1, 0, 0, {1, 0, 200}}, {0, 4, 0, 0, {9}}}, {0, 0xFF00FF00});
    std::vector<u32> row(2, 0);
    Sprite_c::Target_s t{row.data(), nullptr, 2, 0, 0, 2, 1};
    font.plotletter(0, 0, 0, 0, false, t);
    font.plotletter(1, 0, 0, 0, false, t);
    EXPECT_EQ(row, (std::vector<u32>{0xFF00FF00, 0}));
}
