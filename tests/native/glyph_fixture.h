#pragma once
// Fonts built in a pool without Java, and a small render target surrounded by sentinels that
// reads back as a picture: '.' for an untouched pixel, a letter for a palette word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sprite/font_alpha.h"
#include "sprite/font_mono.h"
#include "sprite/font_paletted.h"
#include "util/memorymanager/memorymanager.h"

namespace glyphtest {

const u32 Sentinel = 0xDEADBEEF;

struct Glyph {
    s32 width, height, xoffset, yoffset;
    std::vector<u8> bytes;
};

// What the create export makes, made natively: metrics, then one pool array per glyph.
inline void fill(glyphstore& font, memorymanager& pool, const std::vector<Glyph>& glyphs) {
    const u32 n = (u32)glyphs.size();
    font.widths = sharedarray<int>(&pool, n);
    font.heights = sharedarray<int>(&pool, n);
    font.yoffsets = sharedarray<int>(&pool, n);
    font.xoffsets = sharedarray<int>(&pool, n);
    simplearray<sharedarray<unsigned char> > table(n);
    font.glyphs.swap(table);
    for (u32 i = 0; i < n; ++i) {
        const Glyph& g = glyphs[i];
        font.widths[(s32)i] = g.width;
        font.heights[(s32)i] = g.height;
        font.xoffsets[(s32)i] = g.xoffset;
        font.yoffsets[(s32)i] = g.yoffset;
        font.glyphs[(s32)i] = sharedarray<unsigned char>(&pool, (u32)g.bytes.size());
        if (!g.bytes.empty()) std::memcpy(font.glyphs[(s32)i].elements(), g.bytes.data(), g.bytes.size());
    }
    font.index_glyphs();
}

inline void fill(font_paletted& font, memorymanager& pool, const std::vector<Glyph>& glyphs,
                 const std::vector<u32>& palette) {
    font.palette = sharedarray<unsigned int>(&pool, (u32)palette.size());
    for (size_t i = 0; i < palette.size(); ++i) font.palette[(s32)i] = palette[i];
    fill(static_cast<glyphstore&>(font), pool, glyphs);
}

// A glyph whose bytes count up from 1, so that the picture shows which byte went where.
inline Glyph counting(s32 w, s32 h, s32 xo = 0, s32 yo = 0) {
    Glyph g{w, h, xo, yo, {}};
    for (s32 i = 0; i < w * h; ++i) g.bytes.push_back((u8)(i + 1));
    return g;
}

// Palette word of byte b: opaque, the byte in the low bits.
inline u32 word(u32 b) { return 0xFF000000u | b; }
inline std::vector<u32> counting_palette() {
    std::vector<u32> p;
    for (u32 i = 0; i < 256; ++i) p.push_back(word(i));
    return p;
}

const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/";

struct Screen {
    static const s32 W = 10, H = 8;
    std::vector<u32> pixels = std::vector<u32>(W * H, Sentinel);

    Sprite_c::Target_s clip(s32 l, s32 t, s32 r, s32 b) {
        return Sprite_c::Target_s{pixels.data(), nullptr, W, l, t, r, b};
    }
    Sprite_c::Target_s whole() { return clip(0, 0, W, H); }

    // '.' untouched, a letter for byte b's palette word, '?' for anything else.
    std::vector<std::string> picture() const {
        std::vector<std::string> rows;
        for (s32 y = 0; y < H; ++y) {
            std::string row;
            for (s32 x = 0; x < W; ++x) {
                u32 p = pixels[y * W + x];
                const u32 b = p & 0xFF;
                row += p == Sentinel ? '.' : (p >> 8) == 0xFF0000u && b >= 1 && b <= 64 ? Letters[b - 1] : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
};

// Runs body, which must raise E; returns the exception's index for AIOOBE, else 0.
template <class E, class Body>
int expect_raises(Body body) {
    try {
        body();
    } catch (E* e) {
        int index = 0;
        if constexpr (std::is_same<E, ArrayIndexOutOfBoundsException>::value) index = e->index();
        delete e;
        return index;
    } catch (Exception* e) {
        ADD_FAILURE() << "another exception: " << (e->message() ? e->message() : "");
        delete e;
        return 0;
    }
    ADD_FAILURE() << "nothing raised";
    return 0;
}

}  // namespace glyphtest
