import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Tiles through the thread-resource peer into a 64 x 64 offscreen sprite with a depth buffer,
 * read back. The camera turns world x into screen y and world z into screen x, and the
 * projection makes a 128-unit tile 32 pixels, at depth 0.5 for height 0.
 */
class ThreadResourceTileTest {
    static final int W = 64, H = 64, BACKGROUND = 0xFF000000;

    Stage s;
    i ground;

    @BeforeEach void create() {
        s = new Stage(W, H, true, 1 << 16, -1);
        s.tk.GA(0f, 1f);
        s.tk.AA(new float[] {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1});
        s.tk.wa(new float[] {1f / 128, 0, 0, 0, 0, 1f / 128, 0, 0, 0, 0, 1f / 64, 0, -1, -1, 0, 1});
        s.tk.m(0xFFFFFF, 1f, 1f, 0f, -1f, 0f);
        s.tk.IA(0.5f);
        s.tk.ba(3, BACKGROUND);
        ground = new i();
        ground.G(null, s.pool, 2, 2, new int[3][3], new int[3][3], 128, 0, 0);
    }

    @AfterEach void destroy() {
        if (ground.nativeid != 0) ground.ma(false);
        s.close();
    }

    /** Two untextured faces covering tile (x, z). */
    void build(int x, int z, int colour) {
        int[] vx = {0, 128, 128, 0, 128, 0}, vz = {0, 0, 128, 0, 128, 128};
        int[] c = new int[6], plan = new int[6], textures = new int[6];
        java.util.Arrays.fill(c, colour);
        java.util.Arrays.fill(textures, -1);
        ground.ya(x, z, vx, null, vz, null, c, plan, textures, null, 0, 0, 0, false);
    }

    /**
     * The colour at the centre of the tile square at screen (sx, sy), 32 pixels wide, after
     * checking that the square is covered (when its centre is) and the rest is background.
     * Colours are Gouraud-shaded from the corner normals, so they vary a little across the
     * square; the alpha byte that faces leave is not compared.
     */
    static int tileColour(int[] p, int sx, int sy) {
        int inside = p[(sy + 16) * W + sx + 16] & 0xFFFFFF;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                boolean in = x >= sx && x < sx + 32 && y >= sy && y < sy + 32;
                // The square's edges belong to one tile or the other by the fill rule.
                boolean edge = x == sx || y == sy || x == sx + 31 || y == sy + 31;
                if (edge) continue;
                int rgb = p[y * W + x] & 0xFFFFFF;
                if (in && inside != 0) assertNotEquals(0, rgb, x + "," + y);
                else assertEquals(0, rgb, x + "," + y);
            }
        return inside;
    }

    @Test void aTileFillsItsSquareWithAndWithoutADepthBuffer() {
        build(1, 0, 0x7F7F);
        s.tr.v(s.tr.nativeid, ground.nativeid, 1, 0);
        int lit = tileColour(s.pixels(), 0, 32);
        int[] colourAndDepth = s.pixels();  // world x 128..256: screen rows 32..63
        assertNotEquals(BACKGROUND & 0xFFFFFF, lit);
        // Colour only: the same pixels.
        s.tk.d(s.screen.nativeid, 0L);
        s.tk.ba(1, BACKGROUND);
        s.tr.v(s.tr.nativeid, ground.nativeid, 1, 0);
        assertEquals(lit, tileColour(s.pixels(), 0, 32));
        assertArrayEquals(colourAndDepth, s.pixels());
        // Neither buffer: nothing happens.
        s.tk.d(0L, 0L);
        s.tr.v(s.tr.nativeid, ground.nativeid, 1, 0);
    }

    /** A second ground, its corners all at height h, with tile (0, 1) built. */
    i raised(int h) {
        int[][] heights = new int[3][3];
        for (int[] row : heights) java.util.Arrays.fill(row, h);
        i g = new i();
        g.G(null, s.pool, 2, 2, heights, new int[3][3], 128, 0, 0);
        int[] vx = {0, 128, 128, 0, 128, 0}, vz = {0, 0, 128, 0, 128, 128}, c = new int[6], t = new int[6];
        java.util.Arrays.fill(c, 0x7F7F);
        java.util.Arrays.fill(t, -1);
        g.ya(0, 1, vx, null, vz, null, c, new int[6], t, null, 0, 0, 0, false);
        return g;
    }

    // Depth only, the flat tile at depth 0.5; then in colour the same tile 32 units above
    // and below it: only the nearer one passes the depth test.
    @Test void depthOnlyWritesTheDepthThatTheColourPassTests() {
        build(0, 1, 0x7F7F);
        i above = raised(32), below = raised(-32);
        try {
            s.tk.d(0L, s.depth.nativeid);
            s.tr.v(s.tr.nativeid, ground.nativeid, 0, 1);
            s.tk.d(s.screen.nativeid, s.depth.nativeid);
            assertEquals(BACKGROUND & 0xFFFFFF, tileColour(s.pixels(), 32, 0));
            s.tr.v(s.tr.nativeid, above.nativeid, 0, 1);
            assertEquals(BACKGROUND & 0xFFFFFF, tileColour(s.pixels(), 32, 0));
            s.tr.v(s.tr.nativeid, below.nativeid, 0, 1);
            assertNotEquals(BACKGROUND & 0xFFFFFF, tileColour(s.pixels(), 32, 0));
            // With the depth cleared the farther tile draws too.
            s.tk.ba(3, BACKGROUND);
            s.tr.v(s.tr.nativeid, above.nativeid, 0, 1);
            assertNotEquals(BACKGROUND & 0xFFFFFF, tileColour(s.pixels(), 32, 0));
        } finally {
            above.ma(false);
            below.ma(false);
        }
    }

    @Test void emptyHiddenAndOutsidePositions() {
        build(0, 0, 0x7F7F);
        s.tr.v(s.tr.nativeid, ground.nativeid, 1, 1);  // never built: nothing drawn
        assertEquals(BACKGROUND & 0xFFFFFF, tileColour(s.pixels(), 0, 0));
        long t = s.tr.nativeid, g = ground.nativeid;
        for (int[] p : new int[][] {{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {Integer.MIN_VALUE, 0}})
            assertThrows(ArrayIndexOutOfBoundsException.class, () -> s.tr.v(t, g, p[0], p[1]), p[0] + "," + p[1]);
        assertThrows(NullPointerException.class, () -> s.tr.v(t, 0L, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> s.tr.v(t, g + 8, 0, 0));
        assertEquals(BACKGROUND & 0xFFFFFF, tileColour(s.pixels(), 0, 0));
    }
}
