import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The paletted-font peer through its exports, drawing into an offscreen sprite read back. With
 * the counting palette (index i gives 0xFF0000ii) and glyphs whose bytes count up from 1, a
 * picture shows which glyph byte landed on each pixel: 'a' is byte 1, 'b' byte 2, and so on.
 */
class FontPalettedTest {
    static final int W = Fonts.W, H = Fonts.H, BACK = 0xFF202020;
    static final String LETTERS = "abcdefghijklmnopqrstuvwxyz";
    Stage s;

    @BeforeEach void create() { s = Fonts.stage(); }
    @AfterEach void destroy() { s.close(); }

    static Fonts.Font peer(int[] palette) {
        ia f = new ia();
        return new Fonts.Font() {
            public void create(Object pool, byte[][] b, int[] w, int[] h, int[] xo, int[] yo) {
                f.EA(0, pool, b, palette, w, h, xo, yo);
            }
            public void destroy() { f.ma(false); }
            public long id() { return f.nativeid; }
            public void placed(int g, int x, int y, int c, boolean single) { f.UA((short) g, x, y, c, single); }
            public void masked(int g, int x, int y, int c, boolean single, Object m, int mx, int my) {
                f.GA((short) g, x, y, c, single, m, mx, my);
            }
            public void upwards(int g, int x, int y, int c, boolean single) { f.f((short) g, x, y, c, single); }
        };
    }
    static Fonts.Font peer() { return peer(new int[] {0, 0xFF00FF00, 0x80FF0000}); }

    static int[] countingPalette() {
        int[] p = new int[256];
        for (int i = 0; i < 256; i++) p[i] = 0xFF000000 | i;
        return p;
    }

    static byte[] counting(int n) {
        byte[] b = new byte[n];
        for (int i = 0; i < n; i++) b[i] = (byte) (i + 1);
        return b;
    }

    /** A font of counting glyphs with the given widths, heights and offsets (x, y). */
    static ia countingFont(ba pool, int[] widths, int[] heights, int[] xo, int[] yo) {
        byte[][] bitmaps = new byte[widths.length][];
        for (int i = 0; i < widths.length; i++) bitmaps[i] = counting(widths[i] * heights[i]);
        ia f = new ia();
        f.EA(0, pool, bitmaps, countingPalette(), widths, heights, xo, yo);
        return f;
    }

    static int[] picture(String... rows) {
        int[] words = new int[LETTERS.length()];
        for (int i = 0; i < words.length; i++) words[i] = 0xFF000000 | (i + 1);
        return Fonts.image(rows, BACK, LETTERS, words);
    }

    @Test void createAllocatesInThePoolAndDestroyFreesIt() { Fonts.lifecycle(s, FontPalettedTest::peer, 12); }
    @Test void badCreationInputRaises() { Fonts.badCreation(s, FontPalettedTest::peer); }
    @Test void badDrawInputRaises() { Fonts.badDraws(s, FontPalettedTest::peer); }
    @Test void glyphsSurviveAGrowingPool() {
        Fonts.glyphsSurviveAGrowingPool(s, FontPalettedTest::peer, 2, 0x12345678, 0x12345678);
    }

    /** Bytes 0, 1, 2 over 0xFF646464 in each draw: the palette words whole, or the colour. */
    @Test void paletteWordsOrTheSingleColourStoredWhole() {
        ia font = new ia();
        font.EA(0, s.pool, new byte[][] {Fonts.bytes(0, 1, 2)}, new int[] {0xFFFFFFFF, 0xFF00FF00, 0x80FF0000},
                new int[] {3}, new int[] {1}, new int[] {0}, new int[] {0});
        wa whole = s.mask(Fonts.filled(H, 0), Fonts.filled(H, W));
        int d = 0xFF646464;
        Object[][] cases = {  // single colour, colour, the three pixels
            {false, 0x12345678, new int[] {d, 0xFF00FF00, 0x80FF0000}},
            {false, 0, new int[] {d, 0xFF00FF00, 0x80FF0000}},
            {true, 0x40123456, new int[] {d, 0x40123456, 0x40123456}},
        };
        for (Object[] c : cases)
            for (int draw = 0; draw < 3; draw++) {
                boolean single = (Boolean) c[0];
                int colour = (Integer) c[1];
                int[] got = (int[]) c[2];
                s.clear(d);
                if (draw == 0) font.UA((short) 0, 4, 2, colour, single);
                if (draw == 1) font.GA((short) 0, 4, 2, colour, single, whole, 0, 0);
                if (draw == 2) font.f((short) 0, 4, 2, colour, single);
                int[] want = Fonts.filled(W * H, d);
                for (int i = 0; i < 3; i++) want[draw == 2 ? (4 - i) * W + 4 : 2 * W + 4 + i] = got[i];
                Fonts.assertPixels(want, s.pixels(), "single " + single + " draw " + draw);
            }
        whole.ma(false);
        font.ma(false);
    }

    @Test void indicesBeyondThePaletteRaiseAndANullPaletteDrawsInOneColour() {
        ia font = new ia();
        font.EA(0, s.pool, new byte[][] {Fonts.bytes(0, 1, 2), Fonts.bytes(3), Fonts.bytes(-1)},
                new int[] {0, 0x01020304, 0},
                new int[] {3, 1, 1}, new int[] {1, 1, 1}, new int[3], new int[3]);
        ia none = new ia();
        none.EA(0, s.pool, new byte[][] {Fonts.bytes(0, 5)}, null, new int[] {2}, new int[] {1}, new int[1],
                new int[1]);
        s.clear(BACK);
        Fonts.assertIndex(3, assertThrows(ArrayIndexOutOfBoundsException.class,
            () -> font.UA((short) 1, 0, 0, 0, false)));
        Fonts.assertIndex(255, assertThrows(ArrayIndexOutOfBoundsException.class,
            () -> font.f((short) 2, 0, 0, 0, false)));
        wa whole = s.mask(Fonts.filled(H, 0), Fonts.filled(H, W));
        Fonts.assertIndex(5, assertThrows(ArrayIndexOutOfBoundsException.class,
            () -> none.GA((short) 0, 0, 0, 0, false, whole, 0, 0)));
        Fonts.assertPixels(Fonts.filled(W * H, BACK), s.pixels(), "nothing drawn");
        font.UA((short) 0, 0, 0, 0, false);
        font.UA((short) 1, 3, 0, 0xFF0000FF, true);
        none.UA((short) 0, 4, 0, 0xFF00FFFF, true);
        String[] rows = {".gr#.c..........", "................", "................", "................",
                         "................", "................", "................", "................"};
        Fonts.assertPixels(Fonts.image(rows, BACK, "gr#c", 0x01020304, 0x00000000, 0xFF0000FF, 0xFF00FFFF),
                           s.pixels(), "in range");
        whole.ma(false);
        none.ma(false);
        font.ma(false);
    }

    /** A 4 x 3 glyph with offsets (1, -1) cut at every edge of the clip (2, 1)-(14, 6). */
    @Test void placedGlyphsAreCutAtEachEdgeOfTheClip() {
        ia font = countingFont(s.pool, new int[] {4}, new int[] {3}, new int[] {1}, new int[] {-1});
        s.clear(BACK);
        s.tk.r(2, 1, 14, 6);
        font.UA((short) 0, 0, 1, 0, false);    // at (1, 0): left and top cut
        font.UA((short) 0, 6, 3, 0, false);    // at (7, 2): inside
        font.UA((short) 0, 11, 5, 0, false);   // at (12, 4): right and bottom cut
        font.UA((short) 0, 14, 3, 0, false);   // wholly right
        assertPixels(picture(
            "................",
            "..fgh...........",
            "..jkl..abcd.....",
            ".......efgh.....",
            ".......ijkl.ab..",
            "............ef..",
            "................",
            "................"), "placed");
    }

    /** A 3 x 2 glyph "abc" over "def" turned upwards: the first row becomes the left column. */
    @Test void upwardsGlyphsReadColumnByColumn() {
        ia font = countingFont(s.pool, new int[] {3}, new int[] {2}, new int[] {7}, new int[] {7});
        s.clear(BACK);
        s.tk.r(2, 1, 14, 6);
        font.f((short) 0, 4, 2, 0, false);    // inside: top-left shows the top-right byte
        font.f((short) 0, 1, 0, 0, false);    // left and top cut
        font.f((short) 0, 13, 4, 0, false);   // right and bottom cut
        assertPixels(picture(
            "................",
            "..e.............",
            "..d.cf..........",
            "....be..........",
            "....ad.......c..",
            ".............b..",
            "................",
            "................"), "upwards");
    }

    /**
     * A 6 x 4 glyph at (2, 2) through a mask at (1, 2) whose spans let part of each row
     * through: each drawn pixel shows the byte of its own glyph row and column.
     */
    @Test void maskedGlyphsShowTheirOwnRowsInEachForm() {
        ia font = countingFont(s.pool, new int[] {6}, new int[] {4}, new int[] {0}, new int[] {0});
        wa m = s.mask(new int[] {3, 0, 5}, new int[] {2, 4, 100});
        s.clear(BACK);
        s.tk.r(3, 0, W, H);
        font.GA((short) 0, 2, 2, 0, false, m, 1, 2);
        assertPixels(picture(
            "................",
            "................",
            "....cd..........",
            "...hi...........",
            "......qr........",
            "................",
            "................",
            "................"), "masked palette form");
        s.clear(BACK);
        font.GA((short) 0, 2, 2, 0xFF000001, true, m, 1, 2);
        assertPixels(picture(
            "................",
            "................",
            "....aa..........",
            "...aa...........",
            "......aa........",
            "................",
            "................",
            "................"), "masked single colour");
        m.ma(false);
        font.ma(false);
    }

    /** The client lays text out: each glyph at the pen, which moves on by the glyph's width. */
    @Test void aStringAdvancesByTheGlyphWidths() {
        ia font = countingFont(s.pool, new int[] {2, 3, 1}, new int[] {2, 1, 3}, new int[] {0, 0, 1},
                               new int[] {0, 1, 0});
        int[] widths = {2, 3, 1};
        s.clear(BACK);
        int pen = 1;
        for (int g : new int[] {0, 1, 0, 2, 1}) {
            font.UA((short) g, pen, 1, 0, false);
            pen += widths[g];
        }
        assertPixels(picture(
            "................",
            ".ab...ab.a......",
            ".cdabccd.abc....",
            ".........c......",
            "................",
            "................",
            "................",
            "................"), "string");
        font.ma(false);
    }

    void assertPixels(int[] want, String what) { Fonts.assertPixels(want, s.pixels(), what); }
}
