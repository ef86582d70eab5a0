import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Terrain through the thread-resource peer: the map view of a ground into a 32 x 32 offscreen
 * sprite, read back, and the ground's point lights through the ground peer.
 */
class ThreadResourceTerrainTest {
    static final int W = 32, H = 32, BACKGROUND = 0xFF000000;

    Stage s;
    i ground;

    @BeforeEach void create() {
        s = new Stage(W, H, false, 1 << 16, -1);
        s.clear(BACKGROUND);
        ground = new i();
        ground.G(null, s.pool, 3, 3, new int[4][4], new int[4][4], 128, 0, 0);
    }

    @AfterEach void destroy() {
        if (ground.nativeid != 0) ground.ma(false);
        s.close();
    }

    /** Two untextured faces covering tile (x, z), in the map colour planColour. */
    void build(int x, int z, int planColour) {
        int[] vx = {0, 128, 128, 0, 128, 0}, vz = {0, 0, 128, 0, 128, 128};
        int[] colour = new int[6], plan = new int[6], textures = new int[6];
        java.util.Arrays.fill(colour, 0x1234);
        java.util.Arrays.fill(plan, planColour);
        java.util.Arrays.fill(textures, -1);
        ground.ya(x, z, vx, null, vz, null, colour, plan, textures, null, 0, 0, 0, false);
    }

    static boolean[][] rows(int nx, int nz, boolean value) {
        boolean[][] r = new boolean[nx][nz];
        for (boolean[] row : r) java.util.Arrays.fill(row, value);
        return r;
    }

    int pixel(int x, int y) { return s.tk.E(x, y, 1, 1)[0]; }

    // 8 pixels a tile from (4, 4): Y0 = 4 + 2 * 8, tile (x, z) covers x 4 + 8x .. and the rows
    // up to 20 - 8z, tile z growing upwards.
    @Test void tilesAreLaidOutWithZUpwards() {
        build(0, 0, 0x2345);
        build(1, 0, 0x6789);
        build(0, 1, 0x2345);
        boolean[][] r = rows(2, 2, true);
        r[0][1] = false;  // tile (0, 1) not selected
        s.tr.i(s.tr.nativeid, ground.nativeid, 4, 4, 8 << 8, 0, 0, 2, 2, r);
        int a = pixel(6, 16), b = pixel(14, 16);
        assertNotEquals(BACKGROUND, a);
        assertNotEquals(BACKGROUND, b);
        for (int y = 13; y < 19; ++y)
            for (int x = 5; x < 11; ++x) {
                assertEquals(a, pixel(x, y), x + "," + y);
                assertEquals(b, pixel(x + 8, y), x + 8 + "," + y);
            }
        assertEquals(BACKGROUND, pixel(6, 8));   // unselected
        assertEquals(BACKGROUND, pixel(14, 8));  // (1, 1) was never built
        assertEquals(BACKGROUND, pixel(6, 24));
    }

    // Step 1.5 pixels (0x0180): one whole pixel a tile, the fraction in the origin only.
    @Test void aFractionalStepMovesOnlyTheOrigin() {
        build(0, 0, 0x2345);
        build(0, 1, 0x6789);
        s.tr.i(s.tr.nativeid, ground.nativeid, 4, 4, 0x0180, 0, 0, 1, 2, rows(1, 2, true));
        // d = 1 and Y0 = 4 + 2 * 384 / 256 = 7: tile (0, 0) fills row 6, tile (0, 1) row 5, both
        // in column 4. (A whole step of 1 would start at 6; 1.5 throughout would reach row 4.)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                boolean tile = x == 4 && (y == 5 || y == 6);
                assertEquals(tile, pixel(x, y) != BACKGROUND, x + "," + y);
            }
    }

    @Test void badRowsAndAddressesRaise() {
        build(0, 0, 0x2345);
        long t = s.tr.nativeid, g = ground.nativeid;
        assertThrows(NullPointerException.class, () -> s.tr.i(t, g, 0, 0, 256, 0, 0, 2, 2, null));
        ArrayIndexOutOfBoundsException e = assertThrows(ArrayIndexOutOfBoundsException.class,
            () -> s.tr.i(t, g, 0, 0, 256, 0, 0, 2, 2, rows(1, 2, true)));
        assertTrue(e.getMessage().contains("1"), e.getMessage());
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> s.tr.i(t, g, 0, 0, 256, 0, 0, 2, 2, rows(2, 1, true)));
        assertThrows(NullPointerException.class, () -> s.tr.i(t, g, 0, 0, 256, 0, 0, 2, 2, new boolean[2][]));
        assertThrows(NullPointerException.class, () -> s.tr.i(t, 0L, 0, 0, 256, 0, 0, 1, 1, rows(1, 1, true)));
        assertThrows(IllegalArgumentException.class, () -> s.tr.i(t, g + 8, 0, 0, 256, 0, 0, 1, 1, rows(1, 1, true)));
        // A rectangle beyond the grid draws the tiles inside it only.
        // Y0 = -16 + 8 * 8: tile (0, 0) at x 16..23, rows 24..31.
        s.tr.i(t, g, 0, -16, 8 << 8, -2, -2, 6, 6, rows(8, 8, true));
        assertNotEquals(BACKGROUND, pixel(20, 28));
        assertEquals(BACKGROUND, pixel(12, 28));
        s.tr.i(t, g, 0, 0, 256, 1, 0, 0, 0, null);  // nothing to draw: x0 >= x1
    }

    @Test void lightsTakeTheirMaskAndIntensities() {
        build(1, 1, 0x2345);
        // r = 200 - 64 = 136 around (192, 192): tiles 0..2 along both axes, 9 entries.
        int[] mask = {1, 1, 1, 1, 2, 1, 1, 1, 1};
        assertThrows(NullPointerException.class, () -> ground.A(1, 192, -50, 192, 200, 0xFFFFFF, null));
        ArrayIndexOutOfBoundsException e = assertThrows(ArrayIndexOutOfBoundsException.class,
            () -> ground.A(1, 192, -50, 192, 200, 0xFFFFFF, new int[8]));
        assertTrue(e.getMessage().contains("8"), e.getMessage());
        ground.A(1, 192, -50, 192, 200, 0xFFFFFF, mask);
        ground.A(2, -5000, 0, -5000, 10, 0xFF, null);  // reaches no tile: no mask needed
        ground.t(new float[] {0.5f, -1f});
        ground.t(new float[] {2f});
        ground.t(null);
        ground.d(1);
        ground.d(1);  // gone already
        ground.d(77);
        i none = new i();
        assertThrows(NullPointerException.class, () -> none.A(1, 0, 0, 0, 1, 0, mask));
        assertThrows(NullPointerException.class, () -> none.d(1));
        assertThrows(NullPointerException.class, () -> none.t(new float[1]));
    }
}
