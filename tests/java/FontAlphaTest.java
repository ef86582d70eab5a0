import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** The alpha-font peer through its exports, drawing into an offscreen sprite read back. */
class FontAlphaTest {
    static final int W = Fonts.W, H = Fonts.H;
    Stage s;

    @BeforeEach void create() { s = Fonts.stage(); }
    @AfterEach void destroy() { s.close(); }

    static Fonts.Font peer() {
        ea f = new ea();
        return new Fonts.Font() {
            public void create(Object pool, byte[][] b, int[] w, int[] h, int[] xo, int[] yo) {
                f.n(0, pool, b, w, h, xo, yo);
            }
            public void destroy() { f.ma(false); }
            public long id() { return f.nativeid; }
            public void placed(int g, int x, int y, int c, boolean flag) { f.UA((short) g, x, y, c, flag); }
            public void masked(int g, int x, int y, int c, boolean flag, Object m, int mx, int my) {
                f.P((short) g, x, y, c, flag, m, mx, my);
            }
            public void upwards(int g, int x, int y, int c, boolean flag) { f.f((short) g, x, y, c, flag); }
        };
    }

    static int grey(int alpha, int level) { return alpha << 24 | level * 0x010101; }

    @Test void createAllocatesInThePoolAndDestroyFreesIt() { Fonts.lifecycle(s, FontAlphaTest::peer, 0); }
    @Test void badCreationInputRaises() { Fonts.badCreation(s, FontAlphaTest::peer); }
    @Test void badDrawInputRaises() { Fonts.badDraws(s, FontAlphaTest::peer); }
    @Test void glyphsSurviveAGrowingPool() {
        Fonts.glyphsSurviveAGrowingPool(s, FontAlphaTest::peer, -1, 0xFFFFFFFF, 0x00FEFEFE);
    }

    /** An exception thrown by the pool's callback ends the create and frees what it made. */
    @Test void anExceptionInThePoolCallbackEndsTheCreate() {
        ba small = new ba();
        small.sa(0, 64);
        int before = s.tk.za();
        s.tk.onGc = () -> { throw new IllegalStateException("from h"); };
        ea font = new ea();
        byte[][] bitmaps = {new byte[4096], new byte[4096]};
        IllegalStateException e = assertThrows(IllegalStateException.class,
            () -> font.n(0, small, bitmaps, new int[] {64, 64}, new int[] {64, 64}, new int[2], new int[2]));
        assertEquals("from h", e.getMessage());
        assertEquals(0L, font.nativeid);
        assertEquals(before, s.tk.za());
        s.tk.onGc = () -> {};
        small.ma(false);
    }

    /** One-pixel glyphs of the listed coverage bytes; a Java byte -1 is coverage 255. */
    @Test void coverageBlendInEachDraw() {
        int[][] cases = {  // coverage, colour, destination, result
            {128, grey(0xFF, 255), grey(0xFF, 0), grey(0, 127)},
            {255, grey(0xFF, 255), grey(0xFF, 37), grey(0, 254)},
            {255, grey(0xFF, 0), grey(0xFF, 255), grey(0, 0)},
            {1, grey(0xFF, 255), grey(0xFF, 255), grey(0, 254)},
            {64, grey(0xFF, 200), grey(0xFF, 100), grey(0, 125)},
            {0, grey(0xFF, 255), 0x80123456, 0x80123456},
            {255, 0xFF0000FF, 0xFF000000, 0x000000FE},
            {255, 0x000000FF, 0xFF000000, 0x000000FE},
        };
        byte[][] bitmaps = new byte[cases.length][];
        for (int i = 0; i < cases.length; i++) bitmaps[i] = Fonts.bytes(cases[i][0]);
        int n = cases.length;
        ea font = new ea();
        font.n(0, s.pool, bitmaps, Fonts.filled(n, 1), Fonts.filled(n, 1), Fonts.filled(n, 2), Fonts.filled(n, 1));
        wa whole = s.mask(Fonts.filled(H, 0), Fonts.filled(H, W));
        for (int i = 0; i < n; i++) {
            int[] c = cases[i];
            for (int draw = 0; draw < 6; draw++) {
                boolean flag = draw % 2 == 1;
                s.clear(c[2]);
                switch (draw / 2) {
                    case 0: font.UA((short) i, 3, 2, c[1], flag); break;     // at (3 + 2, 2 + 1)
                    case 1: font.P((short) i, 3, 2, c[1], flag, whole, 0, 0); break;
                    default: font.f((short) i, 5, 3, c[1], flag);          // no offsets
                }
                int[] want = Fonts.filled(W * H, c[2]);
                want[3 * W + 5] = c[3];
                Fonts.assertPixels(want, s.pixels(), "case " + i + " draw " + draw);
            }
        }
        whole.ma(false);
        font.ma(false);
    }

    /** White at full coverage gives 0x00FEFEFE: a glyph cut at each edge of the clip. */
    @Test void glyphsAreCutAtTheClipRectangle() {
        ea font = new ea();
        font.n(0, s.pool, new byte[][] {Fonts.bytes(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)},
               new int[] {4}, new int[] {3}, new int[] {0}, new int[] {0});
        s.clear(0xFF000000);
        s.tk.r(2, 1, 8, 6);
        font.UA((short) 0, 0, -1, -1, false);  // top-left corner
        font.UA((short) 0, 6, 4, -1, false);   // bottom-right corner
        font.f((short) 0, 10, 0, -1, false);   // upwards: 3 columns, 4 rows, wholly right
        String[] rows = {
            "................",
            "..##............",
            "................",
            "................",
            "......##........",
            "......##........",
            "................",
            "................",
        };
        Fonts.assertPixels(Fonts.image(rows, 0xFF000000, "#", 0x00FEFEFE), s.pixels(), "clipped");
        font.ma(false);
    }

    /** Coverage 40 k over black in white gives 40 k - 1: the byte each pixel shows. */
    @Test void upwardsDrawTurnsTheGlyph() {
        ea font = new ea();
        font.n(0, s.pool, new byte[][] {Fonts.bytes(40, 80, 120, 160, 200, 240)}, new int[] {3}, new int[] {2},
               new int[] {9}, new int[] {9});
        s.clear(0xFF000000);
        font.f((short) 0, 1, 1, 0xFFFFFFFF, false);
        String[] rows = {
            "................",
            ".cf.............",
            ".be.............",
            ".ad.............",
            "................",
            "................",
            "................",
            "................",
        };
        int[] levels = new int[6];
        for (int k = 0; k < 6; k++) levels[k] = grey(0, 40 * (k + 1) - 1);
        Fonts.assertPixels(Fonts.image(rows, 0xFF000000, "abcdef", levels), s.pixels(), "upwards");
        font.ma(false);
    }

    /** Spans in screen columns from maskX + start, whatever the clip's left edge. */
    @Test void maskedDrawKeepsToTheSpansAndAnUnboundMaskDrawsAsPlaced() {
        ea font = new ea();
        font.n(0, s.pool, new byte[][] {Fonts.filledBytes(6 * 4, -1)}, new int[] {6}, new int[] {4},
               new int[] {1}, new int[] {1});
        wa m = s.mask(new int[] {3, 0, 5}, new int[] {2, 4, 100});
        s.clear(0xFF000000);
        s.tk.r(3, 0, W, H);
        font.P((short) 0, 1, 1, -1, false, m, 1, 2);  // glyph at (2, 2); mask rows on screen rows 2..4
        String[] rows = {
            "................",
            "................",
            "....##..........",
            "...##...........",  // the span from column 1 cut at the clip's left edge
            "......##........",
            "................",  // no mask row
            "................",
            "................",
        };
        Fonts.assertPixels(Fonts.image(rows, 0xFF000000, "#", 0x00FEFEFE), s.pixels(), "masked");
        s.tk.L();
        s.clear(0xFF000000);
        wa unbound = new wa();
        font.P((short) 0, 1, 1, -1, false, unbound, 5, 5);
        int[] masked = s.pixels();
        s.clear(0xFF000000);
        font.UA((short) 0, 1, 1, -1, false);
        Fonts.assertPixels(s.pixels(), masked, "unbound mask");
        m.ma(false);
        font.ma(false);
    }
}
