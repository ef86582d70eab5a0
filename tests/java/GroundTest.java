// Needs: library=heightquery
import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/** The ground peer: creation, tile building, soft shadows, height queries and bad input. */
class GroundTest {
    Peers.TestToolkit tk;
    ba pool;

    @BeforeEach void create() {
        tk = Peers.toolkit();
        pool = new ba();
        pool.sa(0, 1 << 16);
    }

    @AfterEach void destroy() {
        pool.ma(false);
        tk.ma(false);
    }

    /** An n x n grid of corners (n = tiles + 1) with corner (i, j) = f(i, j). */
    static int[][] grid(int corners, java.util.function.IntBinaryOperator f) {
        int[][] g = new int[corners][corners];
        for (int i = 0; i < corners; ++i)
            for (int j = 0; j < corners; ++j) g[i][j] = f.applyAsInt(i, j);
        return g;
    }

    i ground(int tiles, int tileSize, int[][] heights, int flags) {
        i g = new i();
        g.G(null, pool, tiles, tiles, heights, grid(tiles + 1, (a, b) -> 0), tileSize, 0, flags);
        return g;
    }

    /** Two faces covering a tile of size t, with one colour and no textures. */
    static void buildCovering(i g, int x, int z, int t, boolean caster) { buildCovering(g, x, z, t, caster, -1); }

    /** The same with one texture id on every corner. */
    static void buildCovering(i g, int x, int z, int t, boolean caster, int texture) {
        int[] vx = {0, t, t, 0, t, 0}, vz = {0, 0, t, 0, t, t};
        int[] colour = {0x1234, 0x1234, 0x1234, 0x1234, 0x1234, 0x1234}, textures = new int[6];
        java.util.Arrays.fill(textures, texture);
        g.ya(x, z, vx, null, vz, null, colour, null, textures, null, 0, 0, 0, caster);
    }

    @Test void heightsAreAnsweredToNativeCallers() {
        // 2 x 2 tiles of 128; only corner (1, 1) is raised, to 100.
        i g = ground(2, 128, grid(3, (a, b) -> a == 1 && b == 1 ? 100 : 0), 0);
        int[][] corners = {{0, 0, 0}, {1, 1, 100}, {2, 2, 0}, {1, 0, 0}, {3, 0, 0}, {-1, 1, 0}, {0, 3, 0}};
        for (int[] c : corners) assertEquals(c[2], HeightQueries.geth(g, c[0], c[1]), c[0] + "," + c[1]);
        int[][] points = {
            {64, 64, 25},     // tile (0, 0), whose far corner is 100
            {128, 128, 100},  // the corner itself
            {192, 192, 25},   // tile (1, 1), whose near corner is 100
            {128, 64, 50},    // along x 100 at the far row: (100 * 64) >> 7
            {256, 0, 0}, {0, 256, 0}, {-1, 5, 0}, {5, -1, 0},  // outside the grid
        };
        for (int[] p : points) assertEquals(p[2], HeightQueries.getavh(g, p[0], p[1]), p[0] + "," + p[1]);
        g.ma(false);
        assertThrows(NullPointerException.class, () -> HeightQueries.geth(g, 1, 1));
        assertThrows(NullPointerException.class, () -> HeightQueries.getavh(null, 1, 1));
        assertThrows(ClassCastException.class, () -> HeightQueries.getavh(new Object(), 1, 1));
    }

    @Test void groundsAndTilesGiveBackEveryByte() {
        int before = tk.za();
        i g = ground(4, 128, grid(5, (a, b) -> a * b), 0x10);
        assertNotEquals(0L, g.nativeid);
        int made = tk.za();
        assertTrue(made > before);
        for (int x = 0; x < 4; ++x) buildCovering(g, x, 2, 128, true);
        int built = tk.za();
        assertTrue(built > made);
        for (int k = 0; k < 3; ++k) buildCovering(g, 1, 2, 128, false);  // rebuilding replaces
        assertEquals(built, tk.za());
        g.LA(1, 1, 40);
        g.SA();
        assertThrows(IllegalStateException.class, () -> g.LA(1, 1, 40));
        assertThrows(IllegalStateException.class, () -> buildCovering(g, 0, 0, 128, false));
        g.ma(false);
        assertEquals(0L, g.nativeid);
        assertEquals(before, tk.za());
        g.ma(true);  // unbound: only stores 0
        assertEquals(0L, g.nativeid);
    }

    @Test void tilesSurviveASmallPoolThatCompactsAndGrows() {
        ba small = new ba();
        small.sa(0, 2048);
        i g = new i();
        g.G(null, small, 8, 8, grid(9, (a, b) -> a + b), grid(9, (a, b) -> 0), 128, 0, 0);
        for (int round = 0; round < 3; ++round)
            for (int x = 0; x < 8; ++x)
                for (int z = 0; z < 8; ++z) buildCovering(g, x, z, 128, (x + z + round) % 2 == 0);
        for (int x = 0; x <= 8; ++x) assertEquals(2 * x, HeightQueries.geth(g, x, x));
        g.ma(false);
        small.ma(false);
    }

    static void assertIndex(int index, Executable e) {
        ArrayIndexOutOfBoundsException x = assertThrows(ArrayIndexOutOfBoundsException.class, e);
        assertTrue(x.getMessage().contains(Integer.toString(index)), x.getMessage());
    }

    @Test void badGridsAreRejectedAndLeaveThePeerUnbound() {
        int before = tk.za();
        i g = new i();
        int[][] ok = grid(3, (a, b) -> 0), flat = grid(3, (a, b) -> 0);
        assertThrows(NullPointerException.class, () -> g.G(null, null, 2, 2, ok, flat, 128, 0, 0));
        assertThrows(ClassCastException.class, () -> g.G(null, new Object(), 2, 2, ok, flat, 128, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> g.G(null, pool, 2, 1, ok, flat, 128, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> g.G(null, pool, 0, 0, ok, flat, 128, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> g.G(null, pool, -3, -3, ok, flat, 128, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> g.G(null, pool, 2, 2, ok, flat, 1 << 30, 0, 0));
        assertThrows(NullPointerException.class, () -> g.G(null, pool, 2, 2, null, flat, 128, 0, 0));
        assertThrows(NullPointerException.class, () -> g.G(null, pool, 2, 2, ok, new int[][] {{0, 0, 0}, null, {0, 0, 0}}, 128, 0, 0));
        assertIndex(2, () -> g.G(null, pool, 2, 2, new int[][] {{0, 0, 0}, {0, 0, 0}}, flat, 128, 0, 0));
        assertIndex(2, () -> g.G(null, pool, 2, 2, ok, new int[][] {{0, 0, 0}, {0, 0}, {0, 0, 0}}, 128, 0, 0));
        assertEquals(0L, g.nativeid);
        assertEquals(before, tk.za());
        g.G(null, pool, 2, 2, ok, flat, 128, 0, 0);
        assertThrows(IllegalStateException.class, () -> g.G(null, pool, 2, 2, ok, flat, 128, 0, 0));
        g.ma(false);
        // A released pool.
        ba released = new ba();
        released.sa(0, 4096);
        released.ha();
        assertThrows(NullPointerException.class, () -> g.G(null, released, 2, 2, ok, flat, 128, 0, 0));
        released.ma(false);
    }

    @Test void badTilesAreRejectedAndChangeNothing() {
        i g = ground(2, 128, grid(3, (a, b) -> 0), 0);
        buildCovering(g, 1, 1, 128, false);
        int before = tk.za();
        int[] six = {0, 128, 128, 0, 128, 0}, c6 = {1, 1, 1, 1, 1, 1}, t6 = {-1, -1, -1, -1, -1, -1};
        int[] five = {1, 1, 1, 1, 1}, four = {0, 128, 128, 0};
        int[] big = new int[258], bigC = new int[258];
        java.util.Arrays.fill(bigC, 1);
        assertIndex(2, () -> g.ya(2, 0, six, null, six, null, c6, null, t6, null, 0, 0, 0, false));
        assertIndex(-1, () -> g.ya(0, -1, six, null, six, null, c6, null, t6, null, 0, 0, 0, false));
        assertIndex(5, () -> g.ya(0, 0, six, null, six, null, five, null, t6, null, 0, 0, 0, false));
        assertIndex(5, () -> g.ya(0, 0, six, five, six, null, c6, null, t6, null, 0, 0, 0, false));
        assertIndex(5, () -> g.ya(0, 0, six, null, six, null, c6, five, t6, null, 0, 0, 0, false));
        assertIndex(5, () -> g.ya(0, 0, six, null, six, null, c6, null, t6, five, 0, 0, 0, false));
        assertIndex(5, () -> g.ya(0, 0, six, null, six, five, c6, null, t6, null, 0, 1, 0, false));
        assertThrows(NullPointerException.class, () -> g.ya(0, 0, six, null, null, null, c6, null, t6, null, 0, 0, 0, false));
        assertThrows(NullPointerException.class, () -> g.ya(0, 0, six, null, six, null, null, null, t6, null, 0, 0, 0, false));
        assertThrows(NullPointerException.class, () -> g.ya(0, 0, six, null, six, null, c6, null, null, null, 0, 0, 0, false));
        assertThrows(IllegalArgumentException.class, () -> g.ya(0, 0, four, null, four, null, c6, null, t6, null, 0, 0, 0, false));
        assertThrows(IllegalArgumentException.class, () -> g.ya(0, 0, big, null, big, null, bigC, null, big, null, 0, 0, 0, false));
        assertIndex(3, () -> g.LA(3, 0, 1));
        assertIndex(-1, () -> g.LA(0, -1, 1));
        assertEquals(before, tk.za());
        g.ya(0, 0, null, null, null, null, null, null, null, null, 0, 0, 0, false);  // builds nothing
        assertEquals(before, tk.za());
    }

    @Test void aDestroyedGroundOrPoolIsReported() {
        i g = ground(2, 128, grid(3, (a, b) -> 0), 0x10);
        g.ma(false);
        assertThrows(NullPointerException.class, g::SA);
        assertThrows(NullPointerException.class, () -> buildCovering(g, 0, 0, 128, false));
        assertThrows(NullPointerException.class, () -> g.LA(0, 0, 1));
        assertThrows(NullPointerException.class, () -> g.w(0, 0, null));
        assertThrows(NullPointerException.class, () -> g.UA(new aa(), 0, 0, 0, 0, false));
        assertThrows(NullPointerException.class, () -> g.NA(null, 0, 0, 0, 0, false));

        ba own = new ba();
        own.sa(0, 1 << 14);
        i h = new i();
        h.G(null, own, 2, 2, grid(3, (a, b) -> 5), grid(3, (a, b) -> 0), 128, 0, 0);
        own.ha();
        assertThrows(IllegalStateException.class, () -> buildCovering(h, 0, 0, 128, false));
        assertEquals(0, HeightQueries.geth(h, 1, 1));
        h.ma(false);
        own.ma(false);
    }

    static void describe(ja t, int id, int type, boolean omit) {
        t.V((short) id, (short) 0x1234, 0, (byte) type, (byte) 0, 0, false, (byte) 0, (byte) 0, (byte) 0, (byte) 0,
            omit, false, false, true, true, (byte) 0, false, false, 0);
    }

    @Test void textureDescriptionsMakeTilesTranslucentOrOmitted() {
        tk.ma(false);
        tk = new Peers.TestToolkit();
        tk.q(new Object(), 20, 0);
        describe(tk, 3, 4, false);  // translucent type
        describe(tk, 5, 4, true);   // translucent, but omitted
        describe(tk, 7, 2, false);
        i g = ground(3, 128, grid(4, (a, b) -> 0), 0x08 | 0x20);
        buildCovering(g, 0, 0, 128, false, 3);
        buildCovering(g, 1, 0, 128, false, 5);
        buildCovering(g, 2, 0, 128, false, 7);
        // Only a translucent tile casts a shadow without being a caster.
        Object s = g.w(0, 0, null);
        assertInstanceOf(aa.class, s);
        assertNull(g.w(1, 0, null));
        assertNull(g.w(2, 0, null));
        // Ids are checked whole, before they are cut to the 16 bits that a tile keeps: none of
        // these is taken as texture 0, 1 or 3, or as no texture.
        int before = tk.za();
        for (int id : new int[] {20, -2, 65535, 65536 + 1, 65536 + 3, -2147483647, Integer.MIN_VALUE})
            assertIndex(id, () -> buildCovering(g, 0, 1, 128, false, id));
        assertEquals(before, tk.za());
        ((aa) s).ma(false);
        g.ma(false);
    }

    @Test void shadowMapsAndTilesNeedTheToolkit() {
        i built = ground(2, 128, grid(3, (a, b) -> 0), 0);
        tk.ma(false);
        i g = new i();
        assertThrows(IllegalStateException.class,
            () -> g.G(null, pool, 2, 2, grid(3, (a, b) -> 0), grid(3, (a, b) -> 0), 128, 0, 0x10));
        assertEquals(0L, g.nativeid);
        assertThrows(IllegalStateException.class, () -> buildCovering(built, 0, 0, 128, true));
        built.ma(false);
        tk = Peers.toolkit();
    }
}
