import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** The mono-font peer through its exports, drawing into an offscreen sprite read back. */
class FontMonoTest {
    static final int W = Fonts.W, H = Fonts.H;
    Stage s;

    @BeforeEach void create() { s = Fonts.stage(); }
    @AfterEach void destroy() { s.close(); }

    static Fonts.Font peer() {
        m f = new m();
        return new Fonts.Font() {
            public void create(Object pool, byte[][] b, int[] w, int[] h, int[] xo, int[] yo) {
                f.n(0, pool, b, w, h, xo, yo);
            }
            public void destroy() { f.ma(false); }
            public long id() { return f.nativeid; }
            public void placed(int g, int x, int y, int c, boolean flag) { f.UA((short) g, x, y, c, flag); }
            public void masked(int g, int x, int y, int c, boolean flag, Object mk, int mx, int my) {
                f.MA((short) g, x, y, c, flag, mk, mx, my);
            }
            public void upwards(int g, int x, int y, int c, boolean flag) { f.f((short) g, x, y, c, flag); }
        };
    }

    static int grey(int alpha, int level) { return alpha << 24 | level * 0x010101; }

    @Test void createAllocatesInThePoolAndDestroyFreesIt() { Fonts.lifecycle(s, FontMonoTest::peer, 0); }
    @Test void badCreationInputRaises() { Fonts.badCreation(s, FontMonoTest::peer); }
    @Test void badDrawInputRaises() { Fonts.badDraws(s, FontMonoTest::peer); }
    @Test void glyphsSurviveAGrowingPool() {
        Fonts.glyphsSurviveAGrowingPool(s, FontMonoTest::peer, 9, 0xFF102030, 0xFF102030);
    }

    /**
     * A 5 x 1 glyph of ink bytes 1, 255, 0, 7, 1 at (1 + 1, 1): four columns in a group and
     * one more. By the colour's alpha the placed and masked draws store, skip or blend; the
     * upwards draw (5 rows at column 2) stores the colour word whatever its alpha.
     */
    @Test void inkByTheColoursAlphaInEachDraw() {
        m font = new m();
        font.n(0, s.pool, new byte[][] {Fonts.bytes(1, -1, 0, 7, 1)}, new int[] {5}, new int[] {1},
               new int[] {1}, new int[] {0});
        wa whole = s.mask(Fonts.filled(H, 0), Fonts.filled(H, W));
        int[][] cases = {  // colour, destination, blended or stored ink
            {grey(128, 255), grey(0xFF, 0), grey(0, 127)},
            {grey(128, 0), grey(0xFF, 255), grey(0, 126)},
            {grey(128, 200), grey(0xFF, 100), grey(0, 149)},
            {grey(1, 255), grey(0xFF, 255), grey(0, 253)},
            {grey(254, 255), grey(0xFF, 255), grey(0, 253)},
            {0x80FF0000, 0x12000080, 0x007F003F},
            {0xFF123456, 0x00ABCDEF, 0xFF123456},
            {0x00FFFFFF, 0x11223344, 0x11223344},
        };
        for (int[] c : cases)
            for (int draw = 0; draw < 3; draw++) {
                s.clear(c[1]);
                if (draw == 0) font.UA((short) 0, 1, 1, c[0], false);
                if (draw == 1) font.MA((short) 0, 1, 1, c[0], true, whole, 0, 0);
                if (draw == 2) font.f((short) 0, 2, 1, c[0], false);
                int[] want = Fonts.filled(W * H, c[1]);
                for (int i = 0; i < 5; i++) {
                    if (i == 2) continue;  // no ink
                    want[draw == 2 ? (5 - i) * W + 2 : W + 2 + i] = draw == 2 ? c[0] : c[2];
                }
                Fonts.assertPixels(want, s.pixels(), String.format("colour %08X draw %d", c[0], draw));
            }
        whole.ma(false);
        font.ma(false);
    }

    @Test void clippedMaskedAndUpwardsGeometry() {
        m font = new m();
        font.n(0, s.pool, new byte[][] {Fonts.filledBytes(12, 1), Fonts.bytes(1, 1, 1, 0, 0, 1)},
               new int[] {4, 3}, new int[] {3, 2}, new int[] {0, 4}, new int[] {0, 4});
        wa m = s.mask(new int[] {1, 0}, new int[] {2, 10});
        s.clear(0xFF000000);
        s.tk.r(2, 1, 14, 6);
        font.UA((short) 0, 0, -1, 0xFFFFFFFF, false);          // cut at the left and top
        font.UA((short) 0, 12, 5, 0xFFFFFFFF, false);          // cut at the right and bottom
        font.MA((short) 0, 6, 2, 0xFFFFFFFF, false, m, 6, 3);  // rows 3 and 4 through the mask
        font.f((short) 1, 10, 2, 0xFFFFFFFF, false);           // "###" over "..#" turned upwards
        String[] rows = {
            "................",
            "..##............",
            "..........##....",
            ".......##.#.....",
            "......#####.....",
            "............##..",
            "................",
            "................",
        };
        Fonts.assertPixels(Fonts.image(rows, 0xFF000000, "#", 0xFFFFFFFF), s.pixels(), "mono geometry");
        m.ma(false);
        font.ma(false);
    }
}
