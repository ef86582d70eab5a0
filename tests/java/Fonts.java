import static org.junit.jupiter.api.Assertions.*;

import java.util.Arrays;
import java.util.function.Supplier;

/**
 * What the three font test classes share: a toolkit whose render target is a W x H sprite read
 * back through the toolkit, the font peers seen through one interface, and the checks of bad
 * input that every font kind must pass alike.
 */
final class Fonts {
    private Fonts() {}

    static final int W = 16, H = 8;

    /** A font peer of any kind; the paletted one brings its palette along. */
    interface Font {
        void create(Object pool, byte[][] bitmaps, int[] widths, int[] heights, int[] xOffsets, int[] yOffsets);
        void destroy();
        long id();
        void placed(int glyph, int x, int y, int colour, boolean flag);
        void masked(int glyph, int x, int y, int colour, boolean flag, Object mask, int maskX, int maskY);
        void upwards(int glyph, int x, int y, int colour, boolean flag);
    }

    /** The stage the font tests draw on: a toolkit, a memory pool and a W x H sprite as the target. */
    static Stage stage() { return new Stage(W, H, false, 1 << 16, -1); }

    static byte[] bytes(int... values) {
        byte[] b = new byte[values.length];
        for (int i = 0; i < values.length; i++) b[i] = (byte) values[i];
        return b;
    }

    static byte[] filledBytes(int n, int value) {
        byte[] b = new byte[n];
        Arrays.fill(b, (byte) value);
        return b;
    }

    static int[] filled(int n, int value) {
        int[] a = new int[n];
        Arrays.fill(a, value);
        return a;
    }

    /** Expected screen: one character per pixel, '.' the background, others by legend. */
    static int[] image(String[] rows, int background, String keys, int... values) {
        int[] out = new int[W * H];
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                char c = rows[y].charAt(x);
                out[y * W + x] = c == '.' ? background : values[keys.indexOf(c)];
            }
        return out;
    }

    static void assertPixels(int[] want, int[] got, String what) {
        assertEquals(want.length, got.length, what);
        for (int i = 0; i < want.length; i++)
            if (want[i] != got[i])
                fail(String.format("%s: pixel (%d,%d) is %08X, want %08X", what, i % W, i / W, got[i], want[i]));
    }

    static void assertIndex(int index, Throwable e) {
        assertTrue(e.getMessage() != null && e.getMessage().contains(Integer.toString(index)), e.getMessage());
    }

    /** Bytes allocated in all pools for the font: four metric arrays and the bitmaps. */
    static int poolBytes(int glyphs, int bitmapBytes) { return 4 * 4 * glyphs + bitmapBytes; }

    /** Creation binds, allocates in the pool, and destruction gives it all back. */
    static void lifecycle(Stage s, Supplier<Font> kind, int extraBytes) {
        int before = s.tk.za();
        Font f = kind.get();
        f.create(s.pool, new byte[][] {bytes(1, 2, 3, 4), null}, new int[] {2, 0}, new int[] {2, 5},
                 new int[] {0, 0}, new int[] {0, 0});
        assertNotEquals(0L, f.id());
        assertEquals(before + poolBytes(2, 4) + extraBytes, s.tk.za());
        IllegalStateException again = assertThrows(IllegalStateException.class,
            () -> f.create(s.pool, new byte[0][], null, null, null, null));
        assertNotNull(again.getMessage());
        assertEquals(before + poolBytes(2, 4) + extraBytes, s.tk.za());
        f.placed(1, 0, 0, -1, true);  // the 0-byte glyph is 0 wide: nothing to draw
        f.destroy();
        assertEquals(0L, f.id());
        assertEquals(before, s.tk.za());
        f.destroy();  // unbound: only stores 0
        assertEquals(0L, f.id());
        assertThrows(NullPointerException.class, () -> f.placed(0, 0, 0, -1, true));
        assertThrows(NullPointerException.class, () -> f.upwards(0, 0, 0, -1, true));
    }

    /** Bad creation input raises and leaves the peer unbound and the pool as it was. */
    static void badCreation(Stage s, Supplier<Font> kind) {
        int before = s.tk.za();
        byte[][] two = {bytes(1, 1, 1, 1), bytes(1, 1)};
        int[] w = {2, 1}, h = {2, 2}, zero = {0, 0};
        Font f = kind.get();
        assertThrows(NullPointerException.class, () -> f.create(null, two, w, h, zero, zero));
        assertThrows(ClassCastException.class, () -> f.create(new Object(), two, w, h, zero, zero));
        assertThrows(NullPointerException.class, () -> f.create(s.pool, null, w, h, zero, zero));
        assertIndex(1, assertThrows(ArrayIndexOutOfBoundsException.class,
            () -> f.create(s.pool, two, new int[] {2}, h, zero, zero)));
        assertIndex(0, assertThrows(ArrayIndexOutOfBoundsException.class,
            () -> f.create(s.pool, two, w, h, zero, null)));
        assertIndex(1, assertThrows(ArrayIndexOutOfBoundsException.class,
            () -> f.create(s.pool, two, w, h, new int[] {0}, zero)));
        // A bitmap shorter than its width x height: 2 x 2 needs 4 bytes.
        assertIndex(3, assertThrows(ArrayIndexOutOfBoundsException.class,
            () -> f.create(s.pool, new byte[][] {bytes(1, 1, 1), bytes(1, 1)}, w, h, zero, zero)));
        assertIndex(0, assertThrows(ArrayIndexOutOfBoundsException.class,
            () -> f.create(s.pool, new byte[][] {bytes(1, 1, 1, 1), null}, w, h, zero, zero)));
        assertEquals(0L, f.id());
        assertEquals(before, s.tk.za());

        ba released = new ba();
        released.sa(0, 1000);
        released.ha();
        assertThrows(NullPointerException.class, () -> f.create(released, two, w, h, zero, zero));
        released.ma(false);
        assertEquals(0L, f.id());
    }

    /** Bad draw input raises before anything is drawn. */
    static void badDraws(Stage s, Supplier<Font> kind) {
        Font f = kind.get();
        f.create(s.pool, new byte[][] {bytes(1, 1, 1, 1), bytes(1, 1)}, new int[] {2, 1}, new int[] {2, 2},
                 new int[] {0, 0}, new int[] {0, 0});
        s.clear(0x11223344);
        wa m = s.mask(new int[] {0, 0}, new int[] {16, 16});
        for (int g : new int[] {2, -1, 32767}) {
            assertIndex(g, assertThrows(ArrayIndexOutOfBoundsException.class, () -> f.placed(g, 0, 0, -1, true)));
            assertIndex(g, assertThrows(ArrayIndexOutOfBoundsException.class,
                () -> f.masked(g, 0, 0, -1, true, m, 0, 0)));
            assertIndex(g, assertThrows(ArrayIndexOutOfBoundsException.class, () -> f.upwards(g, 0, 0, -1, true)));
        }
        assertThrows(NullPointerException.class, () -> f.masked(0, 0, 0, -1, true, null, 0, 0));
        assertThrows(ClassCastException.class, () -> f.masked(0, 0, 0, -1, true, new Object(), 0, 0));
        assertPixels(filled(W * H, 0x11223344), s.pixels(), "nothing drawn");
        m.ma(false);
        f.destroy();

        // Releasing the pool empties the font's arrays: its draws raise, destroying it works.
        ba own = new ba();
        own.sa(0, 1000);
        Font g = kind.get();
        g.create(own, new byte[][] {bytes(1)}, new int[] {1}, new int[] {1}, new int[] {0}, new int[] {0});
        own.ha();
        assertThrows(IllegalStateException.class, () -> g.placed(0, 0, 0, -1, true));
        assertThrows(IllegalStateException.class, () -> g.upwards(0, 0, 0, -1, true));
        assertPixels(filled(W * H, 0x11223344), s.pixels(), "nothing drawn from a released pool");
        own.ma(false);
        g.destroy();
        assertEquals(0L, g.id());
    }

    /**
     * A full pool calls Java, compacts and grows while the glyphs are copied: they stay whole.
     * Each 64 x 64 glyph has one ink byte, its last, drawn with the colour to give pixel.
     */
    static void glyphsSurviveAGrowingPool(Stage s, Supplier<Font> kind, int ink, int colour, int pixel) {
        ba small = new ba();
        small.sa(0, 64);
        int n = 40;
        byte[][] bitmaps = new byte[n][];
        int[] w = filled(n, 64), h = filled(n, 64), zero = new int[n];
        for (int i = 0; i < n; i++) {
            bitmaps[i] = new byte[4096 + i];
            bitmaps[i][4095] = (byte) ink;
        }
        int calls = s.tk.gcCalls;
        Font f = kind.get();
        f.create(small, bitmaps, w, h, zero, zero);
        assertTrue(s.tk.gcCalls > calls, "the pool asked Java for space");
        s.clear(0);
        for (int i = 0; i < n; i++) f.placed(i, -63 + (i % W), -63 + i / W, colour, true);
        int[] want = new int[W * H];
        for (int i = 0; i < n; i++) want[(i / W) * W + i % W] = pixel;
        assertPixels(want, s.pixels(), "the last byte of every glyph");
        f.destroy();
        small.ma(false);
    }
}
