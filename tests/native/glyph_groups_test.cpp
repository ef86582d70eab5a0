// The row loops draw four columns at a time where they can and single pixels elsewhere; both
// forms must give the pixels of a plain scalar reference, in every draw, for every kind.
#include "glyph_fixture.h"

#include <random>

#include "toolkit/clippingmask.h"

using namespace glyphtest;

namespace {

u32 channel(u32 p, int i) { return (p >> (8 * i)) & 0xFF; }

// The pixel rules, one channel at a time.
u32 coverage(u8 m, u32 c, u32 d) {
    if (!m) return d;
    u32 out = 0;
    for (int i = 0; i < 3; ++i) out |= ((channel(d, i) * (256 - m)) / 256 + (channel(c, i) * m) / 256) << (8 * i);
    return out;
}
u32 mono(u8 b, u32 c, u32 d) {
    u32 a = c >> 24;
    if (!b || a == 0) return d;
    if (a == 255) return c;
    u32 out = 0;
    for (int i = 0; i < 3; ++i) out |= ((channel(d, i) * (255 - a)) / 256 + (channel(c, i) * a) / 256) << (8 * i);
    return out;
}

const s32 GW = 11, GH = 7, TW = GW + 2, TH = GW + 2;  // room for the glyph turned upwards

struct Case {
    std::vector<u8> bytes;
    std::vector<u32> dest;
    u32 colour;
};

Case random_case(std::mt19937& rng) {
    Case c;
    for (s32 i = 0; i < GW * GH; ++i) c.bytes.push_back(rng() % 5 < 2 ? 0 : (u8)(rng() % 255 + 1));
    // Blank borders of random widths: the draws keep to the rectangle of non-zero bytes.
    s32 left = rng() % 3, right = rng() % 5, top = rng() % 2, bottom = rng() % 3;
    for (s32 j = 0; j < GH; ++j)
        for (s32 i = 0; i < GW; ++i)
            if (i < left || i >= GW - right || j < top || j >= GH - bottom) c.bytes[j * GW + i] = 0;
    for (s32 i = 0; i < TW * TH; ++i) c.dest.push_back((u32)rng());
    c.colour = (u32)rng();
    return c;
}

// Draws the case's glyph at (1, 1) in each of the three draws: placed and through a mask that
// covers it against reference(byte, dest), upwards against upwards(byte, dest).
template <class F, class Reference, class Upwards>
void check(F& font, memorymanager& pool, const Case& c, u32 colour, bool flag, Reference reference,
           Upwards upwards) {
    clippingmask mask(&pool, 0, 0, copied_jintArrayRO(nullptr), copied_jintArrayRO(nullptr));
    mask.starts = sharedarray<int>(&pool, TH);
    mask.lengths = sharedarray<int>(&pool, TH);
    for (s32 r = 0; r < TH; ++r) {
        mask.starts[r] = 0;
        mask.lengths[r] = TW;
    }
    for (int draw = 0; draw < 3; ++draw) {
        std::vector<u32> pixels = c.dest;
        Sprite_c::Target_s t{pixels.data(), nullptr, TW, 0, 0, TW, TH};
        if (draw == 0) font.plotletter(0, 1, 1, colour, flag, t);
        if (draw == 1) font.plotletter(0, 1, 1, colour, flag, &mask, 0, 0, t);
        if (draw == 2) font.plotletter_upwards(0, 1, 1, colour, flag, t);
        for (s32 y = 0; y < TH; ++y)
            for (s32 x = 0; x < TW; ++x) {
                s32 i = x - 1, j = y - 1;  // glyph column and row of the pixel
                if (draw == 2) {
                    i = GW - 1 - (y - 1);
                    j = x - 1;
                }
                bool inside = i >= 0 && i < GW && j >= 0 && j < GH;
                u32 d = c.dest[y * TW + x];
                u8 b = inside ? c.bytes[j * GW + i] : 0;
                u32 want = !inside ? d : draw == 2 ? upwards(b, d) : reference(b, d);
                ASSERT_EQ(pixels[y * TW + x], want) << "draw " << draw << " at " << x << "," << y;
            }
    }
}

}  // namespace

TEST(GlyphGroups, EveryKindMatchesItsScalarRule) {
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        Case c = random_case(rng);
        memorymanager pool(65536);
        const std::vector<Glyph> glyphs = {{GW, GH, 0, 0, c.bytes}};

        font_alpha alpha(&pool);
        fill(alpha, pool, glyphs);
        auto blend = [&](u8 b, u32 d) { return coverage(b, c.colour, d); };
        check(alpha, pool, c, c.colour, false, blend, blend);

        font_mono m(&pool);
        fill(m, pool, glyphs);
        for (u32 a : {0u, 1u, 0x80u, 254u, 255u}) {
            u32 colour = (c.colour & 0x00FFFFFF) | a << 24;
            check(m, pool, c, colour, false, [&](u8 b, u32 d) { return mono(b, colour, d); },
                  [&](u8 b, u32 d) { return b ? colour : d; });
        }

        std::vector<u32> palette;
        for (int i = 0; i < 256; ++i) palette.push_back((u32)rng());
        font_paletted p(&pool);
        fill(p, pool, glyphs, palette);
        auto words = [&](u8 b, u32 d) { return b ? palette[b] : d; };
        auto single = [&](u8 b, u32 d) { return b ? c.colour : d; };
        check(p, pool, c, c.colour, false, words, words);
        check(p, pool, c, c.colour, true, single, single);
    }
}
