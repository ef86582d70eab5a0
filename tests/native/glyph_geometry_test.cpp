// Where glyphs land: the placed, masked and upwards draws of the glyph store, clipped to the
// clip rectangle. A paletted font whose bytes count up shows which glyph byte went where.
#include "glyph_fixture.h"

#include "toolkit/clippingmask.h"

using namespace glyphtest;

namespace {

// Eight strings of ten characters, top row first, the shape Screen::picture returns, so a whole
// screen is compared at once.
typedef std::vector<std::string> Picture;

// The clip rectangle of every case below: columns 2..7, rows 1..5.
const s32 L = 2, T = 1, R = 8, B = 6;

// The pool is declared before the font because members are built in declaration order and
// destroyed in reverse: the font takes the pool's address and its arrays live there, so the pool
// has to outlast it.
struct Font {
    explicit Font(const std::vector<Glyph>& glyphs) : pool(4096), font(&pool) {
        // With the counting palette, byte 1 is stored as 0xFF000001 and reads back as 'a', byte 27
        // as 'A'. Zero bytes draw nothing, which is why the glyphs count from 1.
        fill(font, pool, glyphs, counting_palette());
    }
    memorymanager pool;
    font_paletted font;
};

// A mask in the pool with the given rows.
struct Mask {
    // The mask is built from null array wrappers, so no Java array is involved, and its row arrays
    // are then replaced. The two are sized separately so that a test can give them different
    // lengths.
    Mask(memorymanager& pool, std::vector<int> starts, std::vector<int> lengths)
        : mask(&pool, 0, 0, copied_jintArrayRO(nullptr), copied_jintArrayRO(nullptr)) {
        mask.starts = sharedarray<int>(&pool, (u32)starts.size());
        mask.lengths = sharedarray<int>(&pool, (u32)lengths.size());
        for (size_t i = 0; i < starts.size(); ++i) mask.starts[(s32)i] = starts[i];
        for (size_t i = 0; i < lengths.size(); ++i) mask.lengths[(s32)i] = lengths[i];
    }
    clippingmask mask;
};

}  // namespace

// A 4 x 3 glyph with offsets (1, -1) at (x, y) lands at (x + 1, y - 1).
TEST(GlyphGeometry, PlacedGlyphIsCutAtEachEdgeOfTheClip) {
    Font f({counting(4, 3, 1, -1)});
    // With the offsets, "inside" starts at column 4, row 2. At y = 1 the glyph's top is row 0,
    // above the clip, so "abcd" goes and "efgh" stays on row 1. At x = 5 it covers columns 6 to 9,
    // of which 6 and 7 remain. The last two cases end at column 0 and start at row 6, just outside
    // the clip.
    struct Case {
        const char* what;
        s32 x, y;
        Picture expected;
    } cases[] = {
        {"inside", 3, 3,
         {"..........", "..........", "....abcd..", "....efgh..", "....ijkl..", "..........", "..........", ".........."}},
        {"top rows dropped, lower rows in place", 3, 1,
         {"..........", "....efgh..", "....ijkl..", "..........", "..........", "..........", "..........", ".........."}},
        {"right edge exclusive", 5, 3,
         {"..........", "..........", "......ab..", "......ef..", "......ij..", "..........", "..........", ".........."}},
        {"left columns dropped", 0, 3,
         {"..........", "..........", "..bcd.....", "..fgh.....", "..jkl.....", "..........", "..........", ".........."}},
        {"bottom edge exclusive", 3, 5,
         {"..........", "..........", "..........", "..........", "....abcd..", "....efgh..", "..........", ".........."}},
        {"wholly left", -4, 3, Picture(8, "..........")},
        {"wholly below", 3, 7, Picture(8, "..........")},
    };
    for (const Case& c : cases) {
        Screen s;
        f.font.plotletter(0, c.x, c.y, 0, false, s.clip(L, T, R, B));
        EXPECT_EQ(s.picture(), c.expected) << c.what;
    }
}

TEST(GlyphGeometry, GlyphLargerThanTheClipIsCutOnAllFourSides) {
    Font f({counting(8, 6)});
    Screen s;
    // The first pixel kept is column 2, row 1, which is glyph column 1, row 1: byte index 1 * 8 +
    // 1 = 9, the letter 'j'. Six of the eight bytes in a row are drawn, so the source must still
    // step by the full width: the next row starts at index 17, 'r'.
    f.font.plotletter(0, 1, 0, 0, false, s.clip(L, T, R, B));
    const Picture expected = {"..........", "..jklmno..", "..rstuvw..", "..zABCDE..", "..HIJKLM..",
                              "..PQRSTU..", "..........", ".........."};
    EXPECT_EQ(s.picture(), expected);
}

TEST(GlyphGeometry, EmptyOrNegativeSizesAndNoColourBufferDrawNothing) {
    Font f({counting(0, 3), counting(3, 0), {-2, 3, 0, 0, {}}, {3, -1, 0, 0, {}}, counting(2, 2)});
    // Glyphs 0 to 3 each have a width or height of zero or less. They are drawn well inside the
    // whole screen, so clipping cannot be what keeps the picture blank.
    for (s16 g = 0; g < 4; ++g) {
        Screen s;
        f.font.plotletter(g, 3, 3, 0, false, s.whole());
        f.font.plotletter_upwards(g, 3, 3, 0, false, s.whole());
        EXPECT_EQ(s.picture(), Picture(8, "..........")) << "glyph " << g;
    }
    // Glyph 4 is a drawable 2 x 2 inside this rectangle, so only the null colour buffer can stop
    // the draw. There are no pixels to compare; the calls just have to return.
    Sprite_c::Target_s none{nullptr, nullptr, 10, 0, 0, 10, 8};
    f.font.plotletter(4, 3, 3, 0, false, none);
    f.font.plotletter_upwards(4, 3, 3, 0, false, none);
}

// Turned a quarter anticlockwise: the glyph's rows become screen columns from the left, its
// last column the top screen row. Offsets are not applied.
TEST(GlyphGeometry, UpwardsDrawReadsTheGlyphColumnByColumn) {
    // Offsets of 5 would push the glyph well away from the expected place if the upwards draw
    // applied them.
    Font f({counting(3, 2, 5, 5)});  // rows "abc", "def"
    // Screen column x + j shows glyph row j, and screen row y + k shows glyph column 2 - k. At (1,
    // 0) the first column, "abc", falls left of the clip and the top row, "cf", above it, leaving
    // 'e' over 'd'. At (7, 4) only the "abc" column fits, and its 'a' would be on row 6, below the
    // clip.
    struct Case {
        const char* what;
        s32 x, y;
        Picture expected;
    } cases[] = {
        {"3 wide, 2 tall: 2 columns, 3 rows", 3, 2,
         {"..........", "..........", "...cf.....", "...be.....", "...ad.....", "..........", "..........", ".........."}},
        {"cut at the left and top edges", 1, 0,
         {"..........", "..e.......", "..d.......", "..........", "..........", "..........", "..........", ".........."}},
        {"cut at the right and bottom edges", 7, 4,
         {"..........", "..........", "..........", "..........", ".......c..", ".......b..", "..........", ".........."}},
    };
    for (const Case& c : cases) {
        Screen s;
        f.font.plotletter_upwards(0, c.x, c.y, 0, false, s.clip(L, T, R, B));
        EXPECT_EQ(s.picture(), c.expected) << c.what;
    }
}

// An 8 x 6 glyph at (1, 1); mask rows on screen rows 2..4 with spans in screen columns
// maskX + start up to maskX + start + length.
TEST(GlyphGeometry, MaskedDrawKeepsToTheSpansInScreenColumns) {
    Font f({counting(8, 6)});
    // Relative to maskX, the spans cover columns 2 to 4, -1 to 2 and 5 to 14. The second starts
    // left of the screen and the third runs past its right edge, so both must be cut to the
    // glyph's columns 1 to 8.
    Mask m(f.pool, {2, -1, 5}, {3, 4, 10});
    // For maskY = 2, screen row 2 is glyph row 1, "ijklmnop" from column 1, so columns 2 to 4 give
    // "jkl". Moving the clip's left edge to 3 drops 'j' but must not shift 'k' and 'l'. With maskY
    // = -1 the first two mask rows miss the glyph and the third meets its top row: columns 5 to 8
    // give "efgh".
    struct Case {
        const char* what;
        s32 clipLeft, maskX, maskY;
        Picture expected;
    } cases[] = {
        {"spans cut to the glyph", 0, 0, 2,
         {"..........", "..........", "..jkl.....", ".qr.......", ".....CDEF.", "..........", "..........", ".........."}},
        {"a clip left of 3 keeps the same columns", 3, 0, 2,
         {"..........", "..........", "...kl.....", "..........", ".....CDEF.", "..........", "..........", ".........."}},
        {"the mask moved by maskX", 0, 1, 2,
         {"..........", "..........", "...klm....", ".qrs......", "......DEF.", "..........", "..........", ".........."}},
        {"mask rows above the glyph's top", 0, 0, -1,
         {"..........", ".....efgh.", "..........", "..........", "..........", "..........", "..........", ".........."}},
        {"mask wholly below the glyph", 0, 0, 7, Picture(8, "..........")},
    };
    for (const Case& c : cases) {
        Screen s;
        f.font.plotletter(0, 1, 1, 0, false, &m.mask, c.maskX, c.maskY, s.clip(c.clipLeft, 0, 10, 8));
        EXPECT_EQ(s.picture(), c.expected) << c.what;
    }
}

TEST(GlyphGeometry, MaskedDrawWithoutAMaskIsThePlacedDraw) {
    Font f({counting(4, 3, 1, -1)});
    Screen placed, masked;
    // At x = 0 the glyph starts at column 1 and loses its first column to the clip, so the two
    // draws must agree on offsets and clipping as well as on bytes.
    f.font.plotletter(0, 0, 3, 0, false, placed.clip(L, T, R, B));
    f.font.plotletter(0, 0, 3, 0, false, nullptr, 0, 0, masked.clip(L, T, R, B));
    EXPECT_EQ(masked.picture(), placed.picture());
}

// Rows are bounded by both mask arrays: a lengths array shorter than starts ends the mask.
TEST(GlyphGeometry, MaskRowsEndWithTheShorterArray) {
    Font f({counting(8, 6)});
    // Four starts but two lengths: from maskY = 1 only screen rows 1 and 2 are drawn, although the
    // glyph reaches row 6.
    Mask m(f.pool, {0, 0, 0, 0}, {10, 10});
    Screen s;
    f.font.plotletter(0, 1, 1, 0, false, &m.mask, 0, 1, s.whole());
    const Picture expected = {"..........", ".abcdefgh.", ".ijklmnop.", "..........", "..........",
                              "..........", "..........", ".........."};
    EXPECT_EQ(s.picture(), expected);
}

// Text is laid out by the caller: each glyph at the pen position, which moves on by the
// glyph's width; the offsets move only the glyph.
TEST(GlyphGeometry, GlyphsOfAStringAdvanceByTheirWidths) {
    Font f({counting(2, 2), counting(3, 1, 0, 1), counting(1, 3, 1, 0)});
    Screen s;
    s32 pen = 0;
    // The pen stands at 0, 2, 5 and 7. Glyph 1 drops one row through its y offset, and glyph 2
    // appears in column 8, one right of its pen; neither offset changes where the next glyph
    // starts.
    for (s16 g : {0, 1, 0, 2}) {
        f.font.plotletter(g, pen, 1, 0, false, s.whole());
        pen += f.font.widths[g];
    }
    const Picture expected = {"..........", "ab...ab.a.", "cdabccd.b.", "........c.", "..........",
                              "..........", "..........", ".........."};
    EXPECT_EQ(s.picture(), expected);
}

TEST(GlyphGeometry, BadGlyphIndexOrAReleasedPoolRaisesBeforeDrawing) {
    Font f({counting(2, 2), counting(2, 2)});
    // One past the end, negative, and the largest s16. The raised index must equal g, and the
    // single-colour flag keeps the palette out of it, so the index comes from the glyph lookup.
    for (s16 g : {(s16)2, (s16)-1, (s16)0x7FFF}) {
        Screen s;
        EXPECT_EQ(expect_raises<ArrayIndexOutOfBoundsException>(
                      [&] { f.font.plotletter(g, 0, 0, 0, true, s.whole()); }),
                  g);
        EXPECT_EQ(expect_raises<ArrayIndexOutOfBoundsException>(
                      [&] { f.font.plotletter_upwards(g, 0, 0, 0, true, s.whole()); }),
                  g);
        EXPECT_EQ(expect_raises<ArrayIndexOutOfBoundsException>(
                      [&] { f.font.plotletter(g, 0, 0, 0, true, nullptr, 0, 0, s.whole()); }),
                  g);
        EXPECT_EQ(s.picture(), Picture(8, ".........."));
    }
    // Glyph 1 is a valid index, so what raises here is the released pool, with the flag set or
    // not.
    f.pool.release_resources();
    Screen s;
    expect_raises<IllegalStateException>([&] { f.font.plotletter(1, 0, 0, 0, true, s.whole()); });
    expect_raises<IllegalStateException>([&] { f.font.plotletter_upwards(1, 0, 0, 0, false, s.whole()); });
    EXPECT_EQ(s.picture(), Picture(8, ".........."));
}
