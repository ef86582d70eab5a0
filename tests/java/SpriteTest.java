import static org.junit.jupiter.api.Assertions.*;

import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The sprite peer through its exports, headless: a 16 x 8 sprite is the render target, and
 * what is drawn into it is read back with the area read of the toolkit.
 */
class SpriteTest {
    static final int W = 16, H = 8;
    Stage stage;
    final List<fa> sprites = new ArrayList<>();

    @BeforeEach void create() { stage = new Stage(W, H, false, 0, -1); }

    @AfterEach void destroy() {
        for (fa s : sprites) s.M(s.nativeid, false);
        stage.close();
    }

    fa blank(int w, int h) {
        fa s = new fa();
        s.UA(0, w, h);
        sprites.add(s);
        return s;
    }

    fa of(int w, int h, int... pixels) {
        fa s = new fa();
        s.RA(0, pixels, 0, w, w, h, false);
        sprites.add(s);
        return s;
    }

    static int[] filled(int n, int value) {
        int[] a = new int[n];
        java.util.Arrays.fill(a, value);
        return a;
    }

    /** The stored pixels of a sprite, read back with the sprite as the render target. */
    int[] pixelsOf(fa s) {
        stage.tk.d(s.nativeid, 0);
        try {
            return stage.tk.E(0, 0, s.da(s.nativeid), s.GA(s.nativeid));
        } finally {
            stage.tk.d(stage.screen.nativeid, 0);
        }
    }

    /** Rows of the expected screen: one character per pixel, mapped by legend. */
    static int[] image(String[] rows, char[] keys, int[] values) {
        int[] out = new int[W * H];
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                char c = rows[y].charAt(x);
                int k = 0;
                while (keys[k] != c) k++;
                out[y * W + x] = values[k];
            }
        return out;
    }

    static void assertPixels(int[] want, int[] got, String what) {
        assertEquals(want.length, got.length, what);
        for (int i = 0; i < want.length; i++)
            if (want[i] != got[i])
                fail(String.format("%s: pixel %d (%d,%d) is %08X, want %08X", what, i, i % W, i / W, got[i], want[i]));
    }

    @Test void trimsAndSizes() {
        fa s = blank(10, 20);
        s.U(s.nativeid, 2, 3, 4, 5);
        assertEquals(10, s.da(s.nativeid));
        assertEquals(20, s.GA(s.nativeid));
        assertEquals(16, s.WA(s.nativeid));
        assertEquals(28, s.ba(s.nativeid));
        int[] trims = new int[4];
        s.F(s.nativeid, trims);
        assertArrayEquals(new int[] {2, 3, 4, 5}, trims);
    }

    @Test void plainCopyAtANegativePositionKeepsAlpha() {
        int[] px = new int[64];
        for (int i = 0; i < 64; i++) px[i] = 0x80000000 | (i / 8) << 8 | (i % 8);
        fa s = of(8, 8, px);
        stage.tk.ba(1, 0x11111111);
        s.Y(s.nativeid, -5, -5, 1, 0, 0);
        int[] want = filled(W * H, 0x11111111);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 3; x++) want[y * W + x] = px[(y + 5) * 8 + x + 5];
        assertPixels(want, stage.pixels(), "copy from stored (5, 5)");
        s.Y(s.nativeid, 0, 0, 5, 0, 0);
        s.Y(s.nativeid, 0, 0, 1, 0, 3);
        s.Y(s.nativeid, 0, 0, -1, 0, 1);
        assertPixels(want, stage.pixels(), "colour operation 5, blend mode 3 draw nothing");
    }

    /** A 5 x 1 sprite at (1, 1): four pixels in the quad form, the fifth in the single form. */
    @Test void colourOperationsAndBlendModesByNumber() {
        int[][] cases = {  // op, mode, colour, source, destination, quad form, single form
            {0, 0, 0xFFFFFFFF, 0xFF80FF01, 0, 0xFE7FFE00, 0xFE7FFE00},
            {2, 0, 0x80282828, 0xFFC8C8C8, 0, 0xBE777777, 0xBE777777},
            {3, 0, 0x00808080, 0x40C0C0C0, 0, 0x40FFFFFF, 0x40FFFFFF},
            {4, 0, 0x10101010, 0x08080808, 7, 0, 0},
            {1, 1, 0, 0x80C8C8C8, 0xFF646464, 0xBF969696, 0xBE959595},
            {1, 1, 0, 0x00FFFFFF, 0x80402010, 0x80402010, 0x7F3F1F0F},
            {1, 2, 0, 0x80F01020, 0x90203040, 0xFFFF4060, 0xFFFF4060},
            {0, 1, 0x80FFFFFF, 0xFF000000, 0xFF646464, 0xBF323232, 0xBE323232},
        };
        for (int[] c : cases) {
            fa s = of(5, 1, filled(5, c[3]));
            stage.tk.ba(1, c[4]);
            s.Y(s.nativeid, 1, 1, c[0], c[2], c[1]);
            int[] want = filled(W * H, c[4]);
            for (int x = 1; x <= 5; x++) want[W + x] = x < 5 ? c[5] : c[6];
            assertPixels(want, stage.pixels(), "op " + c[0] + " mode " + c[1]);
        }
    }

    @Test void primitivesAndSpritesComposeInTheTarget() {
        stage.tk.ba(1, 0xFF000000);
        stage.tk.B(2, 1, 4, 3, 0xFF00FF00, 0);
        fa red = of(2, 2, filled(4, 0x80FF0000));
        red.Y(red.nativeid, 3, 2, 1, 0, 1);
        stage.tk.XA(0, 7, 16, 0xFFFFFFFF, 0);
        String[] rows = {
            "................",
            "..gggg..........",
            "..gbbg..........",
            "..gbbg..........",
            "................",
            "................",
            "................",
            "wwwwwwwwwwwwwwww",
        };
        // Red at alpha 128 over green, two pixels a row: the single-pixel form.
        int[] want = image(rows, new char[] {'.', 'g', 'b', 'w'},
                           new int[] {0xFF000000, 0xFF00FF00, 0xBE7F7E00, 0xFFFFFFFF});
        assertPixels(want, stage.pixels(), "rectangle, sprite, line");
    }

    @Test void spritesFromPixelsAndFromIndices() {
        int[] src = {0, 0xFF000000, 0x00000001, 0x12345678};
        fa converted = new fa();
        converted.RA(0, src, 0, 4, 4, 1, true);
        sprites.add(converted);
        assertArrayEquals(new int[] {0, 0xFF000000, 0xFF000001, 0xFF345678}, pixelsOf(converted));
        assertArrayEquals(src, pixelsOf(of(4, 1, src)));

        int[] palette = {0x12345678, 0x00ABCDEF};
        byte[] indices = {0, 1, 9, 1, 0, 9};  // 2 x 2 at stride 3
        fa opaque = new fa();
        opaque.EA(0, palette, indices, null, 0, 3, 2, 2);
        sprites.add(opaque);
        assertArrayEquals(new int[] {0, 0xFFABCDEF, 0xFFABCDEF, 0}, pixelsOf(opaque));
        fa planed = new fa();
        planed.EA(0, palette, indices, new byte[] {0x10, 0x20, 0, 0x30, (byte) 0xF0, 0}, 0, 3, 2, 2);
        sprites.add(planed);
        assertArrayEquals(new int[] {0x10345678, 0x20ABCDEF, 0x30ABCDEF, 0xF0345678}, pixelsOf(planed));
    }

    @Test void grabsFromTheColourBuffer() {
        int[] pattern = new int[W * H];
        for (int i = 0; i < W * H; i++) pattern[i] = i % 5 == 0 ? 0 : 0x00010203 * i;
        stage.tk.BA(0, 0, W, H, pattern, 0, W);
        fa grab = new fa();
        grab.K(null, null, 2, 1, 4, 3, false);
        sprites.add(grab);
        int[] want = new int[12];
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 4; x++) want[y * 4 + x] = pattern[(y + 1) * W + x + 2];
        assertArrayEquals(want, pixelsOf(grab));

        fa opaque = new fa();
        opaque.K(null, null, 2, 1, 4, 3, true);
        sprites.add(opaque);
        for (int i = 0; i < 12; i++) want[i] = want[i] == 0 ? 0 : want[i] | 0xFF000000;
        assertArrayEquals(want, pixelsOf(opaque));

        // Partly outside the target: the outside part is transparent zero.
        fa edge = new fa();
        edge.K(null, null, -1, 6, 3, 3, false);
        sprites.add(edge);
        assertArrayEquals(new int[] {0, pattern[6 * W], pattern[6 * W + 1], 0, pattern[7 * W], pattern[7 * W + 1],
                                     0, 0, 0},
                          pixelsOf(edge));

        // Screen pixels of 0 become transparent zero, all others opaque; (7, 3) is 0.
        fa into = of(3, 2, filled(6, 0x77777777));
        into.ea(into.nativeid, 1, 0, 2, 2, 6, 2);
        assertArrayEquals(new int[] {0x77777777, 0xFF000000 | pattern[2 * W + 6], 0xFF000000 | pattern[2 * W + 7],
                                     0x77777777, 0xFF000000 | pattern[3 * W + 6], 0},
                          pixelsOf(into));

        fa alpha = of(2, 1, 0x00112233, 0x44556677);
        alpha.j(alpha.nativeid, 1, 0, 0);  // alpha from red
        assertArrayEquals(new int[] {((pattern[1] >> 16) & 0xFF) << 24 | 0x112233,
                                     ((pattern[2] >> 16) & 0xFF) << 24 | 0x556677},
                          pixelsOf(alpha));
        alpha.j(alpha.nativeid, 4, 0, 3);  // non-zero test: pixel 5 is 0
        assertArrayEquals(new int[] {0xFF112233, 0x00556677}, pixelsOf(alpha));
    }

    @Test void noColourBuffer() {
        fa s = of(2, 2, filled(4, 0xFFFFFFFF));
        oa depth = new oa();
        depth.g(W, H);
        try {
            for (long d : new long[] {0, depth.nativeid}) {
                stage.tk.d(0, d);
                fa grab = new fa();
                Exception e = assertThrows(Exception.class, () -> grab.K(null, null, 0, 0, 2, 2, false));
                assertEquals(Exception.class, e.getClass());
                assertEquals("No colour buffer", e.getMessage());
                assertEquals(0L, grab.nativeid);
                e = assertThrows(Exception.class, () -> s.ea(s.nativeid, 0, 0, 2, 2, 0, 0));
                assertEquals("No colour buffer", e.getMessage());
                e = assertThrows(Exception.class, () -> s.j(s.nativeid, 0, 0, 3));
                assertEquals("No colour buffer", e.getMessage());
                s.Y(s.nativeid, 0, 0, 1, 0, 0);  // draws nothing
            }
        } finally {
            stage.tk.d(stage.screen.nativeid, 0);
            depth.za(depth.nativeid, false);
        }
        assertArrayEquals(filled(4, 0xFFFFFFFF), pixelsOf(s));
    }

    @Test void maskedDrawKeepsToTheSpans() {
        ba pool = new ba();
        pool.sa(0, 100000);
        wa mask = new wa();
        mask.l(0, pool, 7, 6, new int[] {3, 0, 0, -5, 0, 0}, new int[] {5, 0, 9, 6, 100, 100});
        try {
            fa s = of(8, 5, filled(40, 0x80C8C8C8));
            stage.tk.ba(1, 0xFF646464);
            s.o(s.nativeid, 3, 0, mask.nativeid, 2, 1);
            String[] rows = {
                "................",
                ".....qqqq.......",
                "................",
                "...qqqqss.......",
                "................",
                "................",
                "................",
                "................",
            };
            assertPixels(image(rows, new char[] {'.', 'q', 's'}, new int[] {0xFF646464, 0xBF969696, 0xBE959595}),
                         stage.pixels(), "masked");
            assertThrows(NullPointerException.class, () -> s.o(s.nativeid, 0, 0, 0, 0, 0));
        } finally {
            mask.ma(false);
            pool.ma(false);
        }
    }

    @Test void badSizesAndShortArrays() {
        fa s = new fa();
        assertThrows(IllegalArgumentException.class, () -> s.UA(0, 65536, 65536));
        assertThrows(IllegalArgumentException.class, () -> s.UA(0, -1, 4));
        assertThrows(IllegalArgumentException.class, () -> s.RA(0, new int[16], 0, -4, 4, 4, false));
        ArrayIndexOutOfBoundsException e =
            assertThrows(ArrayIndexOutOfBoundsException.class, () -> s.RA(0, new int[15], 0, 4, 4, 4, false));
        assertTrue(e.getMessage().contains("15"), e.getMessage());
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> s.RA(0, new int[21], 0, 6, 4, 4, false));
        assertThrows(NullPointerException.class, () -> s.RA(0, null, 0, 4, 4, 4, false));
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> s.EA(0, new int[256], new byte[3], null, 0, 2, 2, 2));
        assertThrows(ArrayIndexOutOfBoundsException.class,
                     () -> s.EA(0, new int[256], new byte[4], new byte[3], 0, 2, 2, 2));
        e = assertThrows(ArrayIndexOutOfBoundsException.class,
                         () -> s.EA(0, new int[2], new byte[] {0, 1, 5, 1}, null, 0, 2, 2, 2));
        assertTrue(e.getMessage().contains("5"), e.getMessage());
        assertThrows(NullPointerException.class, () -> s.EA(0, null, new byte[4], null, 0, 2, 2, 2));
        assertEquals(0L, s.nativeid);
        s.EA(0, new int[0], new byte[4], null, 0, 2, 2, 2);  // index 0 alone reads no entry
        sprites.add(s);
        assertArrayEquals(new int[4], pixelsOf(s));

        fa t = blank(4, 4);
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> t.F(t.nativeid, new int[3]));
        assertThrows(NullPointerException.class, () -> t.F(t.nativeid, null));
        assertThrows(IllegalArgumentException.class, () -> t.na(t.nativeid, 0, 0, -1, 2, new int[8], 0, 4));
        assertThrows(IllegalArgumentException.class, () -> t.na(t.nativeid, 0, 0, 2, 2, new int[8], 0, -4));
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> t.na(t.nativeid, 0, 0, 2, 2, new int[8], 3, 4));
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> t.na(t.nativeid, 0, 0, 2, 2, new int[8], -1, 4));
        assertThrows(NullPointerException.class, () -> t.na(t.nativeid, 0, 0, 2, 2, null, 0, 4));
        assertThrows(IllegalArgumentException.class, () -> t.ea(t.nativeid, 0, 0, -2, 2, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> new fa().K(null, null, 0, 0, -2, 2, false));
    }

    /** Rectangles reaching out of the sprite or the target are clipped. */
    @Test void transfersAreClipped() {
        fa t = of(4, 4, filled(16, 0x55555555));
        int[] src = new int[100];
        for (int i = 0; i < 100; i++) src[i] = 0x01000000 + i;
        // 4 x 4 at (2, -1) from a 10-wide array: only columns 2, 3 and rows 0..2 land.
        t.na(t.nativeid, 2, -1, 4, 4, src, 0, 10);
        int[] want = filled(16, 0x55555555);
        for (int y = 0; y < 3; y++)
            for (int x = 2; x < 4; x++) want[y * 4 + x] = src[(y + 1) * 10 + (x - 2)];
        assertArrayEquals(want, pixelsOf(t));
        t.na(t.nativeid, 100, 100, 4, 4, new int[0], 0, 4);  // wholly outside: nothing read

        stage.tk.ba(1, 0xFF123456);
        t.ea(t.nativeid, -1, 3, 4, 4, W - 2, H - 2);  // cut on both sides to stored (0, 3)
        want[3 * 4] = 0xFF123456;
        assertArrayEquals(want, pixelsOf(t));
        t.j(t.nativeid, W - 1, H - 1, 2);  // only stored (0, 0) has a source: blue 0x56
        want[0] = (want[0] & 0x00FFFFFF) | 0x56000000;
        assertArrayEquals(want, pixelsOf(t));
    }

    @Test void addressesThatNameNoSprite() {
        fa s = blank(2, 2);
        Runnable[] zero = {
            () -> s.da(0), () -> s.GA(0), () -> s.WA(0), () -> s.ba(0), () -> s.U(0, 1, 1, 1, 1),
            () -> s.F(0, new int[4]), () -> s.Y(0, 0, 0, 1, 0, 0), () -> s.o(0, 0, 0, 0, 0, 0),
            () -> s.na(0, 0, 0, 1, 1, new int[1], 0, 1), () -> s.ea(0, 0, 0, 1, 1, 0, 0), () -> s.j(0, 0, 0, 0),
        };
        for (int i = 0; i < zero.length; i++) assertThrows(NullPointerException.class, zero[i]::run, "export " + i);
        long stale = s.nativeid;
        s.M(s.nativeid, false);
        assertEquals(0L, s.nativeid);
        assertThrows(IllegalArgumentException.class, () -> s.Y(stale, 0, 0, 1, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> s.M(stale, false));
        assertThrows(IllegalArgumentException.class, () -> s.da(stage.tk.nativeid));
        assertThrows(IllegalArgumentException.class, () -> stage.tk.d(stage.tk.nativeid, 0));
        s.M(0, false);  // only stores 0
        assertEquals(0L, s.nativeid);
    }

    @Test void destroyingTheTargetSpriteLeavesNoTarget() {
        fa target = blank(8, 8);
        fa s = of(2, 2, filled(4, 0xFFFFFFFF));
        stage.tk.d(target.nativeid, 0);
        target.M(target.nativeid, false);
        s.Y(s.nativeid, 0, 0, 1, 0, 0);
        s.Y(s.nativeid, 0, 0, 0, -1, 1);
        stage.tk.B(0, 0, 8, 8, 0xFF00FF00, 0);
        Exception e = assertThrows(Exception.class, () -> stage.tk.E(0, 0, 8, 8));
        assertEquals("No colour buffer", e.getMessage());
        stage.tk.d(stage.screen.nativeid, 0);
    }

    @Test void drawsNeedAToolkit() {
        fa s = blank(2, 2);
        stage.tk.ma(false);
        try {
            assertThrows(IllegalStateException.class, () -> s.Y(s.nativeid, 0, 0, 1, 0, 0));
            assertThrows(IllegalStateException.class, () -> new fa().K(null, null, 0, 0, 1, 1, false));
        } finally {
            stage.tk = Peers.toolkit();
        }
    }
    /** Stored pixel (c, r) of a coded sprite: the copies show which one each screen pixel took. */
    static int code(int c, int r) { return 0xA5000000 | r << 12 | c; }

    fa coded(int w, int h) {
        int[] px = new int[w * h];
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) px[r * w + c] = code(c, r);
        return of(w, h, px);
    }

    /** A wider target for the scaled and tiled cases, made the render target; the fixture's comes back after. */
    fa target(int w, int h, int fill) {
        fa t = blank(w, h);
        stage.tk.d(t.nativeid, 0);
        stage.tk.ba(1, fill);
        return t;
    }

    /** The worked column sequences: 6 stored columns with trims 2 and 2 stretched to 25 at x = 100. */
    @Test void scaledDrawSamplesAsWorked() {
        fa s = coded(6, 1);
        s.U(s.nativeid, 2, 0, 2, 0);
        int sentinel = 0x12345678;
        int[][] cases = {  // clip left, first column drawn, stored columns
            {0, 105, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5},
            {108, 108, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5},
        };
        try {
            for (int[] c : cases) {
                target(128, 3, sentinel);
                stage.tk.r(c[0], 0, 128, 3);
                s.ha(s.nativeid, 100, 1, 25, 1, 1, 0, 0, 0);
                int[] got = stage.tk.E(0, 0, 128, 3);
                for (int i = 0; i < got.length; i++) {
                    int x = i % 128, k = x - c[1] + 2;
                    int want = i / 128 == 1 && k >= 2 && k < c.length ? code(c[k], 0) : sentinel;
                    assertEquals(want, got[i], "clip left " + c[0] + " at " + x + "," + i / 128);
                }
            }
            // 7 stored columns shrunk to 3; colour operation 5 and blend mode 3 draw nothing.
            target(8, 1, sentinel);
            fa seven = coded(7, 1);
            seven.ha(seven.nativeid, 1, 0, 3, 1, 1, 0, 0, 0);
            seven.ha(seven.nativeid, 4, 0, 3, 1, 5, 0, 0, 0);
            seven.ha(seven.nativeid, 4, 0, 3, 1, 1, 0, 3, 0);
            seven.ha(seven.nativeid, 4, 0, 0, 1, 1, 0, 0, 0);
            assertArrayEquals(new int[] {sentinel, code(0, 0), code(2, 0), code(4, 0), sentinel, sentinel, sentinel,
                                         sentinel},
                              stage.tk.E(0, 0, 8, 1));
        } finally {
            stage.tk.d(stage.screen.nativeid, 0);
        }
    }

    /** The form of the depth draw follows the buffers bound; none of them writes depth. */
    @Test void scaledDrawWithDepthPicksItsFormByTheBuffers() {
        fa s = coded(3, 3);
        oa depth = new oa();
        depth.g(W, H);
        try {
            int[] stretched = new int[W * H];
            java.util.Arrays.fill(stretched, 0x11111111);
            int[] repeat = {0, 0, 0, 1, 1, 2, 2};
            for (int y = 0; y < 7; y++)
                for (int x = 0; x < 7; x++) stretched[(y + 1) * W + x + 2] = code(repeat[x], repeat[y]);

            stage.tk.d(stage.screen.nativeid, depth.nativeid);
            stage.tk.ba(3, 0x11111111);  // colour, and depth at its farthest: every pixel passes
            s.G(s.nativeid, 2, 1, Integer.MAX_VALUE, 7, 7, 1, 0, 0, 0);
            assertPixels(stretched, stage.pixels(), "depth-tested");

            stage.tk.d(stage.screen.nativeid, 0);
            stage.tk.ba(1, 0x11111111);
            s.G(s.nativeid, 2, 1, 5, 7, 7, 1, 0, 0, 0);
            assertPixels(stretched, stage.pixels(), "colour alone");

            stage.tk.d(0, depth.nativeid);
            s.G(s.nativeid, 2, 1, 5, 7, 7, 1, 0, 0, 0);  // depth alone: nothing to change
            stage.tk.d(0, 0);
            s.G(s.nativeid, 2, 1, 5, 7, 7, 1, 0, 0, 0);  // neither
            stage.tk.d(stage.screen.nativeid, depth.nativeid);
            s.G(s.nativeid, 2, 1, 5, 7, 7, 5, 0, 0, 0);  // no such colour operation
            assertPixels(stretched, stage.pixels(), "nothing drawn after");

            // The depth buffer still holds its farthest value: a sprite at the largest int passes.
            stage.tk.ba(1, 0x11111111);
            s.G(s.nativeid, 2, 1, Integer.MAX_VALUE, 7, 7, 1, 0, 0, 0);
            assertPixels(stretched, stage.pixels(), "depth unchanged");
        } finally {
            stage.tk.d(stage.screen.nativeid, 0);
            depth.za(depth.nativeid, false);
        }
    }

    /** A 10 x 10 sprite over 25 x 25 at (3, 2) in a 32 x 32 target clipped to (1, 4, 30, 31). */
    @Test void tiledDrawCutsCopiesAndRestoresTheClip() {
        fa s = coded(10, 10);
        int sentinel = 0x0BADF00D;
        try {
            target(32, 32, sentinel);
            stage.tk.r(1, 4, 30, 31);
            s.aa(s.nativeid, 3, 2, 25, 25, 1, 0, 0);
            int[] got = stage.tk.E(0, 0, 32, 32);
            for (int i = 0; i < got.length; i++) {
                int x = i % 32, y = i / 32;
                boolean in = x >= 3 && x < 28 && y >= 4 && y < 27 && x < 30;
                assertEquals(in ? code((x - 3) % 10, (y - 2) % 10) : sentinel, got[i], "at " + x + "," + y);
            }
            int[] clip = new int[4];
            stage.tk.qa(clip);
            assertArrayEquals(new int[] {1, 4, 30, 31}, clip);

            // Nothing for a negative area, an unknown mode or a 2^31-pixel square far off; the clip stays.
            stage.tk.ba(1, sentinel);
            s.aa(s.nativeid, 0, 0, -5, 10, 1, 0, 0);
            s.aa(s.nativeid, 0, 0, 10, 10, 1, 0, 7);
            s.aa(s.nativeid, Integer.MIN_VALUE, Integer.MIN_VALUE, Integer.MAX_VALUE, Integer.MAX_VALUE, 1, 0, 0);
            assertArrayEquals(filled(32 * 32, sentinel), stage.tk.E(0, 0, 32, 32));
            stage.tk.qa(clip);
            assertArrayEquals(new int[] {1, 4, 30, 31}, clip);
        } finally {
            stage.tk.d(stage.screen.nativeid, 0);
        }
    }

    /** A 4 x 4 sprite one to one at (10, 10), mirrored and turned a quarter; unusable corners draw nothing. */
    @Test void parallelogramDrawPlacesTheStoredPixels() {
        fa s = coded(4, 4);
        int sentinel = 0x0BADF00D;
        float[][] corners = {{10, 2, 14, 2, 10, 6}, {14, 2, 10, 2, 14, 6}, {14, 2, 14, 6, 10, 2}};
        for (int k = 0; k < corners.length; k++) {
            float[] c = corners[k];
            stage.tk.ba(1, sentinel);
            s.e(s.nativeid, c[0], c[1], c[2], c[3], c[4], c[5], 1, 0, 0, 0);
            int[] want = filled(W * H, sentinel);
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < 4; x++)
                    want[(y + 2) * W + x + 10] = k == 0 ? code(x, y) : k == 1 ? code(3 - x, y) : code(y, 3 - x);
            assertPixels(want, stage.pixels(), "corners " + k);
        }
        stage.tk.ba(1, sentinel);
        s.e(s.nativeid, Float.NaN, 2, 14, 2, 10, 6, 1, 0, 0, 0);
        s.e(s.nativeid, 10, 2, Float.POSITIVE_INFINITY, 2, 10, 6, 1, 0, 0, 0);
        s.e(s.nativeid, 10, 2, 14, 6, 12, 4, 1, 0, 0, 0);  // zero area
        s.e(s.nativeid, 1e30f, 1e30f, 2e30f, 1e30f, 1e30f, 2e30f, 1, 0, 0, 0);
        s.e(s.nativeid, 10, 2, 14, 2, 10, 6, -1, 0, 0, 0);
        assertArrayEquals(filled(W * H, sentinel), stage.pixels(), "nothing drawn");
    }

    /** The masked parallelogram: opaque copies, otherwise blends by alpha (single-pixel form), within the spans. */
    @Test void maskedParallelogramKeepsToTheSpans() {
        ba pool = new ba();
        pool.sa(0, 100000);
        wa mask = new wa();
        mask.l(0, pool, 16, 2, new int[] {0, 3}, new int[] {12, 0});
        try {
            fa s = of(4, 4, filled(16, 0x80C8C8C8));
            String[] rows = {
                "................",
                "................",
                "................",
                "..........xx....",  // mask row 0 from column 0, cut to the run at 10
                "................",  // mask row 1 of length 0
                "................",  // below the mask's height
                "................",
                "................",
            };
            for (boolean opaque : new boolean[] {true, false}) {
                stage.tk.ba(1, 0xFF646464);
                s.FA(s.nativeid, 10, 2, 14, 2, 10, 6, 0, mask.nativeid, 0, 3, opaque);
                assertPixels(image(rows, new char[] {'.', 'x'}, new int[] {0xFF646464, opaque ? 0x80C8C8C8 : 0xBE959595}),
                             stage.pixels(), opaque ? "opaque" : "blended");
            }
            assertThrows(NullPointerException.class, () -> s.FA(s.nativeid, 10, 2, 14, 2, 10, 6, 0, 0, 0, 0, true));
        } finally {
            mask.ma(false);
            pool.ma(false);
        }
    }

    @Test void newDrawsRefuseAddressesThatNameNoSprite() {
        fa s = blank(2, 2);
        Runnable[] zero = {
            () -> s.ha(0, 0, 0, 4, 4, 1, 0, 0, 0), () -> s.G(0, 0, 0, 0, 4, 4, 1, 0, 0, 0),
            () -> s.aa(0, 0, 0, 4, 4, 1, 0, 0), () -> s.e(0, 0, 0, 4, 0, 0, 4, 1, 0, 0, 0),
            () -> s.FA(0, 0, 0, 4, 0, 0, 4, 0, 0, 0, 0, true),
        };
        for (int i = 0; i < zero.length; i++) assertThrows(NullPointerException.class, zero[i]::run, "draw " + i);
        long stale = s.nativeid;
        s.M(s.nativeid, false);
        assertThrows(IllegalArgumentException.class, () -> s.ha(stale, 0, 0, 4, 4, 1, 0, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> s.aa(stale, 0, 0, 4, 4, 1, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> s.e(stale, 0, 0, 4, 0, 0, 4, 1, 0, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> s.FA(stage.screen.nativeid, 0, 0, 4, 0, 0, 4, 0, stage.tk.nativeid, 0, 0, true));
    }
}
