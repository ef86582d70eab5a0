#pragma once
// The store that the three font kinds share: one byte bitmap and four metrics per glyph, all
// blocks of one pool, and the three ways of placing a glyph in the render target (placed,
// masked by a clipping mask's spans, turned upwards). A kind adds only its pixel rule, what
// a glyph byte does to the pixel it lands on; the bodies of the draws are in GlyphRender.h.
//
// A glyph bitmap holds width x height bytes, row by row from the top: byte (i, j) is at
// j * width + i. Glyphs never test or write depth.
#include <jni.h>

#include "sprite/Sprite.h"
#include "util/array/copiedjniarray.h"
#include "util/array/sharedarray.h"
#include "util/array/simplearray.h"
#include "util/types.h"

class clippingmask;
class memorymanager;

class glyphstore {
public:
    enum Kind_e { Kind_Alpha, Kind_Mono, Kind_Paletted };

    // An empty store bound to the pool: no glyphs, empty metric arrays.
    glyphstore(memorymanager* pool, Kind_e kind);
    ~glyphstore();

    // Fills the empty store from the create export's arrays, in this order of allocation:
    // widths, heights, y offsets, x offsets, then one pool array per glyph. A null metric
    // array stands for an empty one, a null bitmap for 0 bytes. A null bitmap array raises
    // NullPointerException; a metric array with fewer entries than there are glyphs, or a
    // bitmap shorter than its width x height, ArrayIndexOutOfBoundsException.
    void load(JNIEnv* env, jobjectArray bitmaps, const copied_jintArrayRO& widths,
              const copied_jintArrayRO& heights, const copied_jintArrayRO& xOffsets,
              const copied_jintArrayRO& yOffsets);

    // Notes each glyph's ink from its first width x height bytes; load calls it last.
    void index_glyphs();

    // The live store of the given kind at an address held by a peer: null raises
    // NullPointerException, an address that names none of that kind IllegalArgumentException.
    static glyphstore* find(const void* address, Kind_e kind) {
        // Text draws many glyphs of one font in a row: the store found last is checked first.
        if (address && address == last_found && kind == last_kind)
            return static_cast<glyphstore*>(const_cast<void*>(address));
        return find_live(address, kind);
    }

    // A glyph that a draw may read: an index outside the font raises
    // ArrayIndexOutOfBoundsException, a font whose pool was released IllegalStateException.
    void require_glyph(s16 glyph) const {
        // A font with glyphs has a block for each metric array; releasing the pool empties them.
        if (glyph < 0 || glyph >= glyphs.count || !widths.elements()) raise_bad_glyph(glyph);
    }

    memorymanager* pool;                              // holds every block below; not owned
    simplearray<sharedarray<unsigned char> > glyphs;  // one bitmap per glyph (heap table)
    sharedarray<int> widths;
    sharedarray<int> heights;
    sharedarray<int> yoffsets;  // added to y by the placed and masked draws
    sharedarray<int> xoffsets;  // added to x by the placed and masked draws

    // A glyph's non-zero bytes lie in columns Left..Right - 1 and rows Top..Bottom - 1 (an empty
    // rectangle when it has none), widened within the glyph to whole groups of four columns;
    // Highest is its largest byte. A byte 0 changes no pixel in any kind, so the draws keep to
    // this rectangle.
    struct Ink_s {
        s32 Left, Top, Right, Bottom;
        u8 Highest;
    };
    simplearray<Ink_s> ink;  // per glyph, plain heap memory beside the pool

protected:
    // The render target as the draw starts.
    static Sprite_c::Target_s target();

    // The three draws with a kind's pixel rule. Rule(u32& pixel, u8 byte) changes the pixel
    // that glyph byte lands on; it is handed every byte of the clipped glyph, 0 included.
    template <class Rule>
    void plotletter(const Rule& rule, s16 glyph, int x, int y, const Sprite_c::Target_s& t) const;
    template <class Rule>
    void plotletter(const Rule& rule, s16 glyph, int x, int y, const clippingmask& mask, int maskX, int maskY,
                    const Sprite_c::Target_s& t) const;
    template <class Rule>
    void plotletter_upwards(const Rule& rule, s16 glyph, int x, int y, const Sprite_c::Target_s& t) const;

private:
    glyphstore(const glyphstore&) = delete;
    [[noreturn]] void raise_bad_glyph(s16 glyph) const;
    static glyphstore* find_live(const void* address, Kind_e kind);
    static const void* last_found;  // cleared when that store is destroyed
    static Kind_e last_kind;
    glyphstore& operator=(const glyphstore&) = delete;

    // Where the placed and masked draws start, once clipped.
    struct Run_s {
        s64 Byte;    // first glyph byte
        s64 Pixel;   // first destination pixel
        s64 Column;  // screen column and row of the first clipped pixel
        s64 Row;
        s64 Columns;  // clipped size, both at least 1
        s64 Rows;
        s64 DstSkip;  // added after a row's columns
        s64 SrcSkip;
    };
    bool place(s16 glyph, int x, int y, const Sprite_c::Target_s& t, Run_s& run) const;

    // Row loops: no bounds test inside; the entries hand them ready indices.
    template <class Rule>
    static void plotletter(const Rule& rule, const u8* bitmap, u32* dst, s64 byte, s64 pixel, s64 columns,
                           s64 rows, s64 dstSkip, s64 srcSkip);
    template <class Rule>
    static void plotletter(const Rule& rule, const u8* bitmap, u32* dst, s64 byte, s64 pixel, s64 columns,
                           s64 rows, s64 dstSkip, s64 srcSkip, s64 column, s64 row, const clippingmask& mask,
                           int maskX, int maskY);
    template <class Rule>
    static void plotletter_upwards(const Rule& rule, const u8* bitmap, u32* dst, s64 byte, s64 pixel, s64 step,
                                   s64 columns, s64 rows, s64 dstSkip, s64 srcAdvance);
};

// A font kind over the store: its draws into the render target as the draw starts, each
// forwarded to the kind's draw that takes a target, which Font declares.
template <class Font, glyphstore::Kind_e Kind>
class glyphfont_c : public glyphstore {
public:
    static constexpr Kind_e kind = Kind;

    explicit glyphfont_c(memorymanager* pool) : glyphstore(pool, Kind) {}

    // At (x + x offset, y + y offset).
    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag) const {
        font().plotletter(glyph, x, y, colour, flag, target());
    }
    // Only within the spans of the mask placed at (maskX, maskY); a null mask gives the draw
    // above.
    void plotletter(s16 glyph, int x, int y, u32 colour, bool flag, const clippingmask* mask, int maskX,
                    int maskY) const {
        font().plotletter(glyph, x, y, colour, flag, mask, maskX, maskY, target());
    }
    // Turned a quarter anticlockwise with its top-left corner at (x, y), offsets not applied.
    void plotletter_upwards(s16 glyph, int x, int y, u32 colour, bool flag) const {
        font().plotletter_upwards(glyph, x, y, colour, flag, target());
    }

private:
    const Font& font() const { return static_cast<const Font&>(*this); }
};
