#pragma once
// Bodies of the glyph store's draws and the pixel rules that the font kinds share. Included
// only by the files of the font kinds, which instantiate the draws with their rules.
//
// Byte arithmetic is unsigned and exact: products are floored after >> 8 and the two terms
// of a blend are floored one by one. The rules work on whole words with channel masks: a
// channel times a weight of at most 255 stays below 2^16, so red-and-blue go in one product
// and green in another without reaching into the next channel.
#include <emmintrin.h>

#include <cstring>

#include "core/SSEMath.h"
#include "sprite/SpriteRender.h"
#include "sprite/glyphstore.h"
#include "toolkit/clippingmask.h"

// A pixel rule has two forms that give the same pixels: operator()(pixel, byte) for one
// pixel, and Group(four pixels, their four glyph bytes) for four at once, which the row
// loops use wherever four columns remain and any of their bytes is non-zero.
namespace GlyphRule_n {

inline s64 min2(s64 a, s64 b) { return a < b ? a : b; }
inline s64 max2(s64 a, s64 b) { return a > b ? a : b; }

// Each of red, green and blue of p times weight w (0..255), floored; alpha becomes 0.
inline u32 scale_rgb(u32 p, u32 w) {
    return ((((p & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu) | ((((p & 0x0000FF00u) * w) >> 8) & 0x0000FF00u);
}

// Four glyph bytes (byte 0 lowest) in the 32-bit lanes of their pixels.
inline __m128i byte_lanes(u32 bytes) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)bytes), zero), zero);
}

// All ones in the lanes of pixels whose byte is 0: they keep their pixel.
inline __m128i no_ink(u32 bytes) { return _mm_cmpeq_epi32(byte_lanes(bytes), _mm_setzero_si128()); }

// Ink stores one word whole, alpha byte included.
struct Store_s {
    explicit Store_s(u32 colour) : Colour(colour), Colours(_mm_set1_epi32((int)colour)) {}
    void operator()(u32& d, u8 b) const {
        if (b) d = Colour;
    }
    __m128i Group(__m128i d, u32 bytes) const { return SSEMath::select(no_ink(bytes), d, Colours); }
    u32 Colour;
    __m128i Colours;
};

// Ink picks its word from a palette; the caller has checked every index against it.
struct Palette_s {
    explicit Palette_s(const u32* palette) : pPalette(palette) {}
    void operator()(u32& d, u8 b) const {
        if (b) d = pPalette[b];
    }
    __m128i Group(__m128i d, u32 bytes) const {
        const u32* p = pPalette;
        __m128i words = _mm_setr_epi32((int)p[bytes & 0xFF], (int)p[(bytes >> 8) & 0xFF],
                                       (int)p[(bytes >> 16) & 0xFF], (int)p[bytes >> 24]);
        return SSEMath::select(no_ink(bytes), d, words);
    }
    const u32* pPalette;
};

}  // namespace GlyphRule_n

inline bool glyphstore::place(s16 glyph, int x, int y, const Sprite_c::Target_s& t, Run_s& run) const {
    using namespace GlyphRule_n;
    require_glyph(glyph);
    if (!t.pColour) return false;
    // Positions in 64 bits: offsets and positions are any Java ints. Only the ink rectangle
    // can change pixels, so it is what gets clipped.
    const Ink_s& k = ink[glyph];
    const s64 W = widths[glyph];
    const s64 x0 = (s64)x + xoffsets[glyph], y0 = (s64)y + yoffsets[glyph];
    const s64 left = max2(x0 + k.Left, t.ClipLeft), right = min2(x0 + k.Right, t.ClipRight);
    const s64 top = max2(y0 + k.Top, t.ClipTop), bottom = min2(y0 + k.Bottom, t.ClipBottom);
    if (left >= right || top >= bottom) return false;
    run.Column = left;
    run.Row = top;
    run.Columns = right - left;
    run.Rows = bottom - top;
    run.Byte = (top - y0) * W + (left - x0);
    run.Pixel = top * t.Pitch + left;
    run.SrcSkip = W - run.Columns;
    run.DstSkip = t.Pitch - run.Columns;
    return true;
}

template <class Rule>
void glyphstore::plotletter(const Rule& rule, s16 glyph, int x, int y, const Sprite_c::Target_s& t) const {
    Run_s r;
    if (!place(glyph, x, y, t, r)) return;
    plotletter(rule, glyphs[glyph].elements(), t.pColour, r.Byte, r.Pixel, r.Columns, r.Rows, r.DstSkip,
               r.SrcSkip);
}

template <class Rule>
void glyphstore::plotletter(const Rule& rule, s16 glyph, int x, int y, const clippingmask& mask, int maskX,
                            int maskY, const Sprite_c::Target_s& t) const {
    using namespace GlyphRule_n;
    Run_s r;
    if (!place(glyph, x, y, t, r)) return;
    // Mask row k lies on screen row maskY + k; never past either of the mask's arrays.
    s64 top = max2(r.Row, maskY), bottom = min2(r.Row + r.Rows, (s64)maskY + mask.rows());
    if (top >= bottom) return;
    s64 below = top - r.Row;
    plotletter(rule, glyphs[glyph].elements(), t.pColour, r.Byte + below * (r.Columns + r.SrcSkip),
               r.Pixel + below * t.Pitch, r.Columns, bottom - top, r.DstSkip, r.SrcSkip, r.Column, top, mask,
               maskX, maskY);
}

template <class Rule>
void glyphstore::plotletter_upwards(const Rule& rule, s16 glyph, int x, int y, const Sprite_c::Target_s& t) const {
    using namespace GlyphRule_n;
    require_glyph(glyph);
    if (!t.pColour) return;
    // Turned a quarter anticlockwise: H columns by W rows; screen pixel (x + c, y + r) shows
    // glyph byte c * W + (W - 1 - r). No offsets. Glyph rows Top..Bottom - 1 of the ink are
    // screen columns, its columns Left..Right - 1 the screen rows W - Right..W - Left - 1.
    const Ink_s& k = ink[glyph];
    const s64 W = widths[glyph];
    s64 left = max2((s64)x + k.Top, t.ClipLeft), right = min2((s64)x + k.Bottom, t.ClipRight);
    s64 top = max2((s64)y + W - k.Right, t.ClipTop), bottom = min2((s64)y + W - k.Left, t.ClipBottom);
    if (left >= right || top >= bottom) return;
    const s64 columns = right - left;
    const s64 byte = (left - x) * W + (W - 1 - (top - y));
    plotletter_upwards(rule, glyphs[glyph].elements(), t.pColour, byte, top * t.Pitch + left, W, columns,
                       bottom - top, t.Pitch - columns, -(columns * W) - 1);
}

namespace GlyphRule_n {

// n glyph bytes, step apart from byte, onto the n pixels from pixel: in groups of four while
// four remain, skipping groups without ink, then one at a time.
template <class Rule>
inline void run(const Rule& rule, const u8* bitmap, s64 byte, s64 step, u32* dst, s64 pixel, s64 n) {
    s64 c = 0;
    for (; c + 4 <= n; c += 4, byte += 4 * step) {
        u32 bytes;
        if (step == 1) {
            std::memcpy(&bytes, bitmap + byte, 4);
        } else {
            bytes = (u32)bitmap[byte] | (u32)bitmap[byte + step] << 8 | (u32)bitmap[byte + 2 * step] << 16 |
                    (u32)bitmap[byte + 3 * step] << 24;
        }
        if (!bytes) continue;
        u32* p = dst + pixel + c;
        SpritePixel_n::store4(p, rule.Group(SpritePixel_n::load4(p), bytes));
    }
    for (; c < n; ++c, byte += step) rule(dst[pixel + c], bitmap[byte]);
}

}  // namespace GlyphRule_n

template <class Rule>
void glyphstore::plotletter(const Rule& rule, const u8* bitmap, u32* dst, s64 byte, s64 pixel, s64 columns,
                            s64 rows, s64 dstSkip, s64 srcSkip) {
    for (s64 r = 0; r < rows; ++r, byte += columns + srcSkip, pixel += columns + dstSkip)
        GlyphRule_n::run(rule, bitmap, byte, 1, dst, pixel, columns);
}

template <class Rule>
void glyphstore::plotletter(const Rule& rule, const u8* bitmap, u32* dst, s64 byte, s64 pixel, s64 columns,
                            s64 rows, s64 dstSkip, s64 srcSkip, s64 column, s64 row, const clippingmask& mask,
                            int maskX, int maskY) {
    using namespace GlyphRule_n;
    const int* starts = mask.starts.elements();
    const int* lengths = mask.lengths.elements();
    // Whatever a row lets through, the next starts a full glyph row and a pitch further on.
    for (s64 r = 0, k = row - maskY; r < rows; ++r, ++k, byte += columns + srcSkip, pixel += columns + dstSkip) {
        // The span's screen columns cut to the glyph's clipped columns.
        s64 from = max2((s64)maskX + starts[k], column) - column;
        s64 to = min2((s64)maskX + starts[k] + lengths[k], column + columns) - column;
        if (from < to) run(rule, bitmap, byte + from, 1, dst, pixel + from, to - from);
    }
}

template <class Rule>
void glyphstore::plotletter_upwards(const Rule& rule, const u8* bitmap, u32* dst, s64 byte, s64 pixel, s64 step,
                                    s64 columns, s64 rows, s64 dstSkip, s64 srcAdvance) {
    // Along a screen row the glyph's rows go by; the next screen row reads the column left.
    for (s64 r = 0; r < rows; ++r, byte += columns * step + srcAdvance, pixel += columns + dstSkip)
        GlyphRule_n::run(rule, bitmap, byte, step, dst, pixel, columns);
}
