#pragma once
// Bodies of the glyph store's draws and the pixel rules that the font kinds share. Included
// only by the files of the font kinds, which instantiate the draws with their rules.
//
// Byte arithmetic is unsigned and exact: products are floored after >> 8 and the two terms
// of a blend are floored one by one. The rules work on whole words with channel masks: a
// channel times a weight of at most 255 stays below 2^16, so red-and-blue go in one product
// and green in another without reaching into the next channel.
#include "sprite/glyphstore.h"
#include "toolkit/clippingmask.h"

namespace GlyphRule_n {

inline s64 min2(s64 a, s64 b) { return a < b ? a : b; }
inline s64 max2(s64 a, s64 b) { return a > b ? a : b; }

// Each of red, green and blue of p times weight w (0..255), floored; alpha becomes 0.
inline u32 scale_rgb(u32 p, u32 w) {
    return ((((p & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu) | ((((p & 0x0000FF00u) * w) >> 8) & 0x0000FF00u);
}

// Ink stores one word whole, alpha byte included.
struct Store_s {
    explicit Store_s(u32 colour) : Colour(colour) {}
    void operator()(u32& d, u8 b) const {
        if (b) d = Colour;
    }
    u32 Colour;
};

// Ink picks its word from a palette; the caller has checked every index against it.
struct Palette_s {
    explicit Palette_s(const u32* palette) : pPalette(palette) {}
    void operator()(u32& d, u8 b) const {
        if (b) d = pPalette[b];
    }
    const u32* pPalette;
};

}  // namespace GlyphRule_n

template <class Rule>
void glyphstore::plotletter(const Rule& rule, s16 glyph, int x, int y, const Sprite_c::Target_s& t) const {
    Run_s r;
    if (!place(glyph, x, y, t, r)) return;
    plotletter(rule, glyphs[glyph].elements(), t.pColour, r.Byte, r.Pixel, r.Columns, r.Rows, r.DstSkip, r.SrcSkip);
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
               r.Pixel + below * t.Pitch, r.Columns, bottom - top, r.DstSkip, r.SrcSkip, r.Column, top, mask, maskX,
               maskY);
}

template <class Rule>
void glyphstore::plotletter_upwards(const Rule& rule, s16 glyph, int x, int y, const Sprite_c::Target_s& t) const {
    using namespace GlyphRule_n;
    require_glyph(glyph);
    if (!t.pColour) return;
    // Turned a quarter anticlockwise: H columns by W rows; screen pixel (x + c, y + r) shows
    // glyph byte c * W + (W - 1 - r). No offsets.
    const s64 W = widths[glyph], H = heights[glyph];
    if (W <= 0 || H <= 0) return;
    s64 left = max2(x, t.ClipLeft), right = min2((s64)x + H, t.ClipRight);
    s64 top = max2(y, t.ClipTop), bottom = min2((s64)y + W, t.ClipBottom);
    if (left >= right || top >= bottom) return;
    const s64 columns = right - left;
    const s64 byte = (left - x) * W + (W - 1 - (top - y));
    plotletter_upwards(rule, glyphs[glyph].elements(), t.pColour, byte, top * t.Pitch + left, W, columns,
                       bottom - top, t.Pitch - columns, -(columns * W) - 1);
}

template <class Rule>
void glyphstore::plotletter(const Rule& rule, const u8* bitmap, u32* dst, s64 byte, s64 pixel, s64 columns,
                            s64 rows, s64 dstSkip, s64 srcSkip) {
    for (s64 r = 0; r < rows; ++r, byte += srcSkip, pixel += dstSkip)
        for (s64 c = 0; c < columns; ++c, ++byte, ++pixel) rule(dst[pixel], bitmap[byte]);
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
        s64 from = max2((s64)maskX + starts[k], column);
        s64 to = min2((s64)maskX + starts[k] + lengths[k], column + columns);
        for (s64 c = from - column; c < to - column; ++c) rule(dst[pixel + c], bitmap[byte + c]);
    }
}

template <class Rule>
void glyphstore::plotletter_upwards(const Rule& rule, const u8* bitmap, u32* dst, s64 byte, s64 pixel, s64 step,
                                    s64 columns, s64 rows, s64 dstSkip, s64 srcAdvance) {
    // Along a screen row the glyph's rows go by; the next screen row reads the column left.
    for (s64 r = 0; r < rows; ++r, byte += srcAdvance, pixel += dstSkip)
        for (s64 c = 0; c < columns; ++c, byte += step, ++pixel) rule(dst[pixel], bitmap[byte]);
}
