// Needs: library=stackprobe
import static org.junit.jupiter.api.Assertions.*;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Particles through the thread-resource peer into a 64 x 64 offscreen sprite with a depth
 * buffer, read back. The camera is the identity and the projection maps world x and y to
 * pixels (s = x + 32 * ox) and z to depth s.z = (z / 64 + bz) / 2 + 1 / 2 over the depth
 * range 0..1, so that every screen value below is exact.
 */
class ThreadResourceParticleTest {
    static final int W = 64, H = 64, BACKGROUND = 0xFF000000, ONE = 4096;
    static final short CIRCLE = -1;
    static final int TEXTURE = 5;
    static final int[] WHITE = filled(0xFFFFFFFF);

    Stage s;
    fa white;  // the white texture as a sprite: the reference of textured particles

    static int[] filled(int texel) {
        int[] t = new int[128 * 128];
        Arrays.fill(t, texel);
        return t;
    }

    static void upload(ja t, int id, int[] texels) {
        t.F((short) id, texels, (short) 0, 0, (byte) 0, (byte) 0, 0, false, (byte) 0, (byte) 0, (byte) 0,
            (byte) 0, false, false, false, false, false, (byte) 0, false, false, 0);
    }

    @BeforeEach void create() {
        s = new Stage(W, H, true, 0, 65536);
        white = new fa();
        white.RA(0, WHITE, 0, 128, 128, 128, false);
        s.tk.GA(0f, 1f);
        s.tk.AA(new float[] {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        project(0f, 0f, 0f);
        s.tk.ba(3, BACKGROUND);
    }

    @AfterEach void destroy() {
        white.M(white.nativeid, false);
        s.close();
    }

    /** Screen x = world x + 32 ox, y likewise, depth from z / 64 + bz. */
    void project(float ox, float oy, float bz) {
        s.tk.wa(new float[] {1f / 32, 0, 0, 0, 0, 1f / 32, 0, 0, 0, 0, 1f / 64, 0, -1 + ox, -1 + oy, bz, 1});
    }

    /** One particle at world (x, y, z) in 20.12 fixed point, its diameter in world units. */
    void particle(int x, int y, int z, int diameter, int colour, short texture) {
        s.tr.b(s.tr.nativeid, 0, new int[] {x, y, z}, new int[] {colour}, new int[] {diameter * 2048},
             new short[] {texture}, 1);
    }

    /** The pixels after draw, done with the library's other primitives; then the target is put back. */
    int[] reference(Runnable draw) {
        int[] before = s.pixels();
        draw.run();
        int[] after = s.pixels();
        s.tk.BA(0, 0, W, H, before, 0, W);
        return after;
    }

    /** What the toolkit's own alpha-blended disc draws at (x, y) with radius r. */
    int[] disc(int x, int y, int r, int colour) { return reference(() -> s.tk.CA(x, y, r, colour, 1)); }

    /** The white texture as the scaled sprite draw puts it: side x side at (x, y), modulated, blended. */
    int[] stretched(int x, int y, int side, int colour) {
        return reference(() -> white.ha(white.nativeid, x, y, side, side, 0, colour, 1, 0));
    }

    static int[] background() {
        int[] p = new int[W * H];
        Arrays.fill(p, BACKGROUND);
        return p;
    }

    // Only the integer part of a 20.12 position counts, rounded toward minus infinity.
    @Test void fixedPointPositionsDropTheirFraction() {
        int[][] cases = {  // x in 20.12, the column drawn (-1: culled, being left of 0)
            {4095, 0}, {-1, -1}, {10 * ONE, 10}, {10 * ONE + 4095, 10}, {10 * ONE - 1, 9}, {-ONE, -1}};
        for (int[] c : cases) {
            s.tk.ba(1, BACKGROUND);
            particle(c[0], 20 * ONE, 0, 3, 0xFFFFFFFF, CIRCLE);
            int[] expected = c[1] < 0 ? background() : disc(c[1], 20, 1, 0xFFFFFFFF);
            assertArrayEquals(expected, s.pixels(), "x " + c[0]);
        }
    }

    // The centre is accepted from 0 to the viewport's far edge, both inclusive, after rounding
    // to nearest with ties to even; the lower bounds are 0, not the viewport's corner.
    @Test void cullBoundsOnTheScreen() {
        float[][] cases = {  // world x, world y, screen offset ox * 32, viewport x/y/w/h, drawn centre
            {64, 20, 0, 0, 0, 64, 64, 64, 20}, {65, 20, 0, 0, 0, 64, 64, -1, 0},
            {20, 64, 0, 0, 0, 64, 64, 20, 64}, {20, 65, 0, 0, 0, 64, 64, -1, 0},
            {0, 20, -0.5f, 0, 0, 64, 64, 0, 20}, {0, 20, -0.625f, 0, 0, 64, 64, -1, 0},
            {-1, 20, 0, 0, 0, 64, 64, -1, 0},
            // viewport 16..48: screen x = world x / 2 + 16, accepted from 0 up to 48
            {-16, 20, 0, 16, 16, 32, 32, 8, 26}, {64, 20, 0, 16, 16, 32, 32, 48, 26},
            {66, 20, 0, 16, 16, 32, 32, -1, 0}, {-34, 20, 0, 16, 16, 32, 32, -1, 0}};
        for (float[] c : cases) {
            s.tk.A((int) c[3], (int) c[4], (int) c[5], (int) c[6]);
            project(c[2] / 32, 0, 0);
            s.tk.ba(1, BACKGROUND);
            int diameter = c[5] == 64 ? 5 : 10;  // 5 pixels on the screen either way
            particle((int) c[0] * ONE, (int) c[1] * ONE, 0, diameter, 0xFF40C0FF, CIRCLE);
            int[] expected = c[7] < 0 ? background() : disc((int) c[7], (int) c[8], 2, 0xFF40C0FF);
            assertArrayEquals(expected, s.pixels(), Arrays.toString(c));
        }
    }

    // Depth z * 32767 rounded is accepted from above MinZ * 32767 up to MaxZ * 32767.
    @Test void cullBoundsInDepth() {
        float[][] cases = {  // max depth, bz, drawn (1) or culled (0)
            {1, -1, 0}, {1, -1 + 0x1p-13f, 1}, {1, -1.5f, 0}, {1, 1, 1}, {1, 1.5f, 1},
            {0.5f, 1, 0}, {0.5f, 1 - 0x1p-10f, 1}, {0.5f, 0, 1}};
        for (float[] c : cases) {
            s.tk.GA(0f, c[0]);
            project(0, 0, c[1]);
            s.tk.ba(3, BACKGROUND);
            particle(30 * ONE, 30 * ONE, 0, 3, 0xFFFFFFFF, CIRCLE);
            int[] expected = c[2] == 0 ? background() : disc(30, 30, 1, 0xFFFFFFFF);
            assertArrayEquals(expected, s.pixels(), Arrays.toString(c));
        }
    }

    // The diameter projected and rounded to nearest: under half a pixel (or exactly half,
    // ties to even) draws nothing, 1 a circle of radius 0 or a 2 x 2 square at the centre.
    @Test void widthsZeroAndOne() {
        upload(s.tk, TEXTURE, WHITE);
        int[][] cases = {{1023}, {1024}, {-1024}};
        for (int[] c : cases)
            for (short texture : new short[] {CIRCLE, TEXTURE}) {
                s.tr.b(s.tr.nativeid, 0, new int[] {30 * ONE, 30 * ONE, 0}, new int[] {-1}, new int[] {c[0]},
                     new short[] {texture}, 1);
                assertArrayEquals(background(), s.pixels(), "size " + c[0] + " texture " + texture);
            }
        particle(30 * ONE, 20 * ONE, 0, 1, 0xFFFFFFFF, CIRCLE);
        assertArrayEquals(disc(30, 20, 0, 0xFFFFFFFF), s.pixels(), "circle of radius 0");
        s.tk.ba(1, BACKGROUND);
        s.tr.b(s.tr.nativeid, 0, new int[] {30 * ONE + 2000, 20 * ONE, 0}, new int[] {-1}, new int[] {-2048},
             new short[] {TEXTURE}, 1);
        assertArrayEquals(stretched(30, 20, 2, -1), s.pixels(), "2 x 2 from the truncated centre");
        assertEquals(BACKGROUND, s.pixels()[20 * W + 29]);
        assertNotEquals(BACKGROUND, s.pixels()[21 * W + 31]);
    }

    // A texture is the whole 128 x 128 entry stretched to w + 1 pixels from r left of and above
    // the centre, modulated by the colour and blended by the modulated alpha.
    @Test void texturesStretchAndBlendByTheModulatedAlpha() {
        upload(s.tk, TEXTURE, WHITE);
        particle(30 * ONE, 30 * ONE, 0, 8, 0x80FFFFFF, (short) TEXTURE);
        // texel 255 x colour alpha 0x80 >> 8 = 127; over black each channel is (254 x 127) >> 8
        int[] p = s.pixels();
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                boolean inside = x >= 26 && x < 35 && y >= 26 && y < 35;
                assertEquals(inside ? 0x7E7E7E : 0, p[y * W + x] & 0xFFFFFF, x + "," + y);
            }
        assertTrue(s.tk.requested.isEmpty());

        // The same as the scaled sprite draw of the same texels at that size.
        fa sprite = new fa();
        int[] pattern = new int[128 * 128];
        for (int i = 0; i < pattern.length; i++) pattern[i] = 0xFF000000 | (i % 128 < 64 ? 0x00C08040 : 0x004080C0);
        sprite.RA(0, pattern, 0, 128, 128, 128, false);
        try {
            // The blur on upload changes texels 62 to 65 only; 17 columns sample 60 and 67.
            upload(s.tk, TEXTURE + 1, pattern);
            s.tk.ba(1, BACKGROUND);
            int[] expected = reference(() -> sprite.ha(sprite.nativeid, 12, 16, 17, 17, 0, 0xC0FFA0FF, 1, 0));
            particle(20 * ONE, 24 * ONE, 0, 16, 0xC0FFA0FF, (short) (TEXTURE + 1));
            assertArrayEquals(expected, s.pixels());
        } finally {
            sprite.M(sprite.nativeid, false);
        }
    }

    // -1 draws a circle and asks for nothing; -2 asks Java for texture (short) -2, which it
    // uploads from inside the request while the particle arrays are held.
    @Test void textureIdsReachTheRequest() {
        particle(10 * ONE, 10 * ONE, 0, 7, 0xFF00FF00, CIRCLE);
        assertArrayEquals(disc(10, 10, 3, 0xFF00FF00), s.pixels());
        assertTrue(s.tk.requested.isEmpty());

        s.tk.ba(1, BACKGROUND);
        particle(10 * ONE, 10 * ONE, 0, 7, 0xFFFFFFFF, (short) -2);
        assertEquals(Arrays.asList((short) -2), s.tk.requested, "asked for 65534");
        assertArrayEquals(background(), s.pixels(), "refused: nothing drawn");

        s.tk.onRequest = id -> {
            upload(s.tk, id & 0xFFFF, WHITE);
            return true;
        };
        s.tk.requested.clear();
        particle(10 * ONE, 10 * ONE, 0, 7, 0xFFFFFFFF, (short) -2);
        particle(10 * ONE, 10 * ONE, 0, 7, 0xFFFFFFFF, (short) -2);
        assertEquals(Arrays.asList((short) -2), s.tk.requested, "uploaded once, then in the cache");
        assertArrayEquals(stretched(7, 7, 8, -1), s.pixels());
    }

    // A batch in array order, later particles over earlier ones; culled and missing ones skipped.
    @Test void batchesDrawInArrayOrder() {
        upload(s.tk, TEXTURE, WHITE);
        int[] positions = {10 * ONE, 10 * ONE, 0, 12 * ONE, 10 * ONE, 0, -5 * ONE, 0, 0, 40 * ONE, 40 * ONE, 0};
        int[] colours = {0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF, 0xFFFFFFFF};
        int[] sizes = {9 * 2048, 4 * 2048, 9 * 2048, 9 * 2048};
        short[] textures = {CIRCLE, (short) TEXTURE, CIRCLE, 77};
        int[] given = positions.clone();
        int[] expected = reference(() -> {
            s.tk.CA(10, 10, 4, 0xFFFF0000, 1);
            white.ha(white.nativeid, 10, 8, 5, 5, 0, 0xFF0000FF, 1, 0);
        });
        s.tr.b(s.tr.nativeid, 0, positions, colours, sizes, textures, 4);
        assertArrayEquals(expected, s.pixels());
        assertEquals(Arrays.asList((short) 77), s.tk.requested);
        assertArrayEquals(given, positions, "read, never written");
    }

    // With a depth buffer cleared to its farthest everything draws; with a colour buffer alone
    // the same; with only a depth buffer nothing changes (textures are still fetched).
    @Test void theBuffersOfTheTarget() {
        upload(s.tk, TEXTURE, WHITE);
        int[] positions = {10 * ONE, 10 * ONE, 0, 40 * ONE, 40 * ONE, 0};
        int[] colours = {0xFFFFFFFF, 0xFFFFFFFF};
        int[] sizes = {5 * 2048, 5 * 2048};
        short[] textures = {CIRCLE, (short) TEXTURE};
        s.tr.b(s.tr.nativeid, 0, positions, colours, sizes, textures, 2);
        int[] both = s.pixels();
        assertNotEquals(BACKGROUND, both[10 * W + 10]);
        assertNotEquals(BACKGROUND, both[40 * W + 40]);

        s.tk.d(s.screen.nativeid, 0L);
        s.tk.ba(1, BACKGROUND);
        s.tr.b(s.tr.nativeid, 0, positions, colours, sizes, textures, 2);
        assertArrayEquals(both, s.pixels(), "colour only");

        s.tk.ba(1, BACKGROUND);
        s.tk.d(0L, s.depth.nativeid);
        textures[1] = 99;
        s.tr.b(s.tr.nativeid, 0, positions, colours, sizes, textures, 2);
        assertEquals(Arrays.asList((short) 99), s.tk.requested);
        s.tk.d(s.screen.nativeid, s.depth.nativeid);
        assertArrayEquals(background(), s.pixels(), "depth only: nothing drawn");
        s.tk.d(0L, 0L);
        s.tr.b(s.tr.nativeid, 0, positions, colours, sizes, textures, 2);  // no target: nothing at all
    }

    // A request may change the render target: the draws after it follow the new one.
    @Test void requestsThatChangeTheTarget() {
        upload(s.tk, TEXTURE, WHITE);
        s.tk.onRequest = id -> {
            s.depth.za(s.depth.nativeid, false);
            upload(s.tk, id, WHITE);
            return true;
        };
        int[] positions = {10 * ONE, 10 * ONE, 0, 40 * ONE, 40 * ONE, 0, 20 * ONE, 40 * ONE, 0};
        int[] expected = reference(() -> {
            white.ha(white.nativeid, 8, 8, 6, 6, 0, -1, 1, 0);
            s.tk.CA(40, 40, 2, -1, 1);
            white.ha(white.nativeid, 18, 38, 6, 6, 0, -1, 1, 0);
        });
        s.tr.b(s.tr.nativeid, 0, positions, new int[] {-1, -1, -1}, new int[] {5 * 2048, 5 * 2048, 5 * 2048},
             new short[] {(short) 7, CIRCLE, (short) TEXTURE}, 3);
        assertArrayEquals(expected, s.pixels(), "drawn on into the colour buffer left");
        // An upload takes the least recently used slot: 7 went where 5 was, never fetched since.
        assertEquals(Arrays.asList((short) 7, (short) 5), s.tk.requested);

        s.tk.onRequest = id -> {
            s.tk.d(0L, 0L);
            return false;
        };
        s.tr.b(s.tr.nativeid, 0, positions, new int[] {-1, -1, -1}, new int[] {5 * 2048, 5 * 2048, 5 * 2048},
             new short[] {(short) 8, CIRCLE, (short) TEXTURE}, 3);
        s.tk.d(s.screen.nativeid, 0L);
    }

    @Test void aJavaExceptionInTheRequestEndsTheDraw() {
        s.tk.onRequest = id -> { throw new IllegalStateException("from the client"); };
        int[] positions = {10 * ONE, 10 * ONE, 0, 40 * ONE, 40 * ONE, 0};
        IllegalStateException e = assertThrows(IllegalStateException.class,
            () -> s.tr.b(s.tr.nativeid, 0, positions, new int[] {-1, -1}, new int[] {2048 * 5, 2048 * 5},
                       new short[] {(short) 3, CIRCLE}, 2));
        assertEquals("from the client", e.getMessage());
        assertArrayEquals(background(), s.pixels(), "the circle after it is not drawn");
    }

    @Test void theThreadResourceOutlivesARequestThatDestroysIt() {
        long id = s.tr.nativeid;
        s.tk.onRequest = t -> { s.tr.R(id, false); return false; };
        assertThrows(IllegalStateException.class,
            () -> s.tr.b(id, 0, new int[] {10 * ONE, 10 * ONE, 0}, new int[] {-1}, new int[] {2048 * 5},
                       new short[] {(short) 3}, 1));
        assertEquals(id, s.tr.nativeid, "still bound");
        s.tk.onRequest = t -> false;
        s.tr.b(id, 0, new int[] {10 * ONE, 10 * ONE, 0}, new int[] {-1}, new int[] {2048 * 5}, new short[] {CIRCLE}, 1);
        assertNotEquals(BACKGROUND, s.pixels()[10 * W + 10], "draws on");
    }

    // The texture view of a batch is no sprite that Java can name. Asked for a texture after
    // the view has drawn a cached one, Java hands a sprite export every address of the native
    // stack from the request's own frame up past the frame of the draw, where the view lies:
    // none names a sprite (destroying such a "sprite" would free the cache's texels).
    @Test void theTextureViewIsNoSpriteThatJavaCanName() {
        final long window = 1 << 16;  // some thirty times the frames between the draw and here
        upload(s.tk, TEXTURE, WHITE);
        List<String> accepted = new ArrayList<>();
        s.tk.onRequest = id -> {
            int step = StackProbe.pointerSize();
            long from = StackProbe.here() & -step;  // native objects lie at multiples of it
            for (long at = from; at < from + window; at += step) {
                try {
                    int width = s.screen.da(at);
                    accepted.add(String.format("0x%x (here + %d): width %d", at, at - from, width));
                } catch (IllegalArgumentException notASprite) {
                }
            }
            return false;
        };
        s.tr.b(s.tr.nativeid, 0, new int[] {10 * ONE, 10 * ONE, 0, 40 * ONE, 40 * ONE, 0}, new int[] {-1, -1},
             new int[] {5 * 2048, 5 * 2048}, new short[] {(short) TEXTURE, (short) 9}, 2);
        assertEquals(Arrays.asList((short) 9), s.tk.requested);
        assertNotEquals(BACKGROUND, s.pixels()[10 * W + 10], "the view drew before the request");
        assertEquals(new ArrayList<String>(), accepted, "addresses taken for sprites");
    }

    static void assertIndexOutOfRange(int index, org.junit.jupiter.api.function.Executable call) {
        ArrayIndexOutOfBoundsException e = assertThrows(ArrayIndexOutOfBoundsException.class, call);
        assertEquals("Array index out of range: " + index, e.getMessage());
    }

    // Bad input raises before anything is drawn; counts of 0 or less draw nothing.
    @Test void badInput() {
        int[] p = {10 * ONE, 10 * ONE, 0, 20 * ONE, 20 * ONE, 0};
        int[] c = {-1, -1}, sizes = {2048 * 5, 2048 * 5};
        short[] t = {CIRCLE, CIRCLE};
        long id = s.tr.nativeid;
        assertIndexOutOfRange(5, () -> s.tr.b(id, 0, Arrays.copyOf(p, 5), c, sizes, t, 2));
        assertIndexOutOfRange(0, () -> s.tr.b(id, 0, new int[0], c, sizes, t, 2));
        assertIndexOutOfRange(1, () -> s.tr.b(id, 0, p, new int[1], sizes, t, 2));
        assertIndexOutOfRange(1, () -> s.tr.b(id, 0, p, c, new int[1], t, 2));
        assertIndexOutOfRange(1, () -> s.tr.b(id, 0, p, c, sizes, new short[1], 2));
        assertIndexOutOfRange(6, () -> s.tr.b(id, 0, p, c, sizes, t, Integer.MAX_VALUE));
        assertIndexOutOfRange(6, () -> s.tr.b(id, 0, p, c, sizes, t, 0x55555556));  // 3 x count past 2^32
        assertThrows(NullPointerException.class, () -> s.tr.b(id, 0, null, c, sizes, t, 2));
        assertThrows(NullPointerException.class, () -> s.tr.b(id, 0, p, null, sizes, t, 2));
        assertThrows(NullPointerException.class, () -> s.tr.b(id, 0, p, c, null, t, 2));
        assertThrows(NullPointerException.class, () -> s.tr.b(id, 0, p, c, sizes, null, 2));
        assertThrows(NullPointerException.class, () -> s.tr.b(0L, 0, p, c, sizes, t, 2));
        assertThrows(IllegalArgumentException.class, () -> s.tr.b(12345678L, 0, p, c, sizes, t, 2));
        assertArrayEquals(background(), s.pixels());
        s.tr.b(id, 0, p, c, sizes, t, 0);
        s.tr.b(id, 0, p, c, sizes, t, -1);
        s.tr.b(id, 0, null, null, null, null, Integer.MIN_VALUE);
        assertArrayEquals(background(), s.pixels());
        s.tr.b(id, 0, p, c, sizes, t, 1);  // arrays longer than count: the rest is not read
        assertArrayEquals(disc(10, 10, 2, -1), s.pixels());
    }

    // Non-finite projections (a camera of NaN, a clip w of 0) cull the particle.
    @Test void nonFiniteProjectionsDrawNothing() {
        int[] p = {10 * ONE, 10 * ONE, 0};
        s.tk.AA(new float[] {Float.NaN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        s.tr.b(s.tr.nativeid, 0, p, new int[] {-1}, new int[] {2048 * 5}, new short[] {CIRCLE}, 1);
        s.tk.AA(new float[] {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        s.tk.wa(new float[] {1f / 32, 0, 0, 0, 0, 1f / 32, 0, 0, 0, 0, 1f / 64, 0, -1, -1, 0, 0});
        s.tr.b(s.tr.nativeid, 0, p, new int[] {-1}, new int[] {2048 * 5}, new short[] {CIRCLE}, 1);
        // Only the size's edge at infinity: x = 10 has w = 1, its edge x = 10 + 2^20 has w = 0.
        s.tk.wa(new float[] {1f / 32, 0, 0, -1f / 1048576, 0, 1f / 32, 0, 0, 0, 0, 1f / 64, 0, -1, -1, 0,
                           1 + 10f / 1048576});
        s.tr.b(s.tr.nativeid, 0, p, new int[] {-1}, new int[] {Integer.MAX_VALUE}, new short[] {CIRCLE}, 1);
        assertArrayEquals(background(), s.pixels());
    }

    @Test void theThreadResourceAndItsToolkit() {
        int[] p = {10 * ONE, 10 * ONE, 0};
        long id = s.tr.nativeid;
        s.tk.d(0L, 0L);
        s.tk.ma(false);
        assertThrows(IllegalStateException.class,
                     () -> s.tr.b(id, 0, p, new int[] {-1}, new int[] {2048 * 5}, new short[] {CIRCLE}, 1));
        s.tr.R(id, false);
        assertThrows(IllegalArgumentException.class,
                     () -> s.tr.b(id, 0, p, new int[] {-1}, new int[] {2048 * 5}, new short[] {CIRCLE}, 1));
        s.tk = Peers.toolkit();  // for the clean-up
        s.tk.d(s.screen.nativeid, 0L);
    }

    @Test void texturesNeedATextureCache() {
        s.tk.d(0L, 0L);
        s.tk.ma(false);
        s.tk = Peers.toolkit();
        a other = new a();
        other.ha(0L, 0, 0, 0);
        try {
            s.tk.d(s.screen.nativeid, 0L);
            s.tk.GA(0f, 1f);
            s.tk.wa(new float[] {1f / 32, 0, 0, 0, 0, 1f / 32, 0, 0, 0, 0, 1f / 64, 0, -1, -1, 0, 1});
            s.tk.ba(1, BACKGROUND);
            int[] p = {10 * ONE, 10 * ONE, 0, 40 * ONE, 40 * ONE, 0};
            IllegalStateException e = assertThrows(IllegalStateException.class,
                () -> other.b(other.nativeid, 0, p, new int[] {-1, -1}, new int[] {2048 * 5, 2048 * 5},
                              new short[] {CIRCLE, (short) 3}, 2));
            assertEquals("no texture cache", e.getMessage());
            assertArrayEquals(background(), s.pixels(), "nothing drawn");
            other.b(other.nativeid, 0, p, new int[] {-1, -1}, new int[] {2048 * 5, 2048 * 5},
                    new short[] {CIRCLE, CIRCLE}, 2);
            assertNotEquals(BACKGROUND, s.pixels()[10 * W + 10], "circles need none");
        } finally {
            other.R(other.nativeid, false);
        }
    }
}
