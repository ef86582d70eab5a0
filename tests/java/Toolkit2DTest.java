import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class Toolkit2DTest {
    Peers.TestToolkit tk;

    @BeforeEach void create() { tk = Peers.toolkit(); }
    @AfterEach void destroy() { tk.ma(false); }

    // Before any render target: nothing is drawn and no type is tested; reading back raises.
    @Test void withoutATarget() {
        tk.ba(3, 0);
        tk.B(0, 0, 10, 10, 0, 7);
        tk.CA(5, 5, 3, 0, 7);
        tk.b(5, 5, 3, 0, 7);
        tk.XA(0, 0, 5, 0, 7);
        tk.G(0, 0, 5, 0, 7);
        tk.YA(0, 0, 5, 5, 0, 7);
        tk.VA(1, 1);
        tk.BA(0, 0, 1, 1, new int[1], 0, 1);
        Exception e = assertThrows(Exception.class, () -> tk.E(0, 0, 2, 2));
        assertEquals(Exception.class, e.getClass());
        assertEquals("No colour buffer", e.getMessage());
    }

    @Test void badArguments() {
        assertThrows(IllegalArgumentException.class, () -> tk.E(0, 0, -1, 2));
        assertThrows(IllegalArgumentException.class, () -> tk.E(0, 0, 65536, 65536));
        assertThrows(NullPointerException.class, () -> tk.R(0, 0, 5, 5, 0, 0, null, 0, 0));
        assertThrows(NullPointerException.class, () -> tk.DA(0, null, 0, 0));
        ba pool = new ba();
        pool.sa(0, 1000);
        wa mask = new wa();
        mask.l(0, pool, 1, 1, new int[] {0}, new int[] {1});
        mask.ma(false);
        assertThrows(NullPointerException.class, () -> tk.DA(0, mask, 0, 0));  // destroyed mask
        assertThrows(NullPointerException.class, () -> tk.BA(0, 0, 1, 1, null, 0, 1));
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> tk.BA(0, 0, 2, 2, new int[5], 2, 2));
        pool.ma(false);
    }

    // An offscreen sprite and depth buffer as the target: draw and read back.
    @Test void drawsIntoTheTargetAndReadsBack() {
        fa sprite = new fa();
        sprite.UA(0, 32, 16);
        oa depth = new oa();
        depth.g(32, 16);
        tk.d(sprite.nativeid, depth.nativeid);
        try {
            tk.ba(3, 0xFF0000FF);  // colour and depth (3.4e38)
            assertEquals(0, tk.E(0, 0, 0, 0).length);

            tk.B(-5, -5, 8, 7, 0x80FF0000, 1);
            IllegalArgumentException bad = assertThrows(IllegalArgumentException.class,
                () -> tk.B(0, 0, 32, 16, 0x11111111, 3));
            assertEquals("", bad.getMessage());
            int[] corner = tk.E(0, 0, 4, 3);
            for (int i = 0; i < 12; i++) {
                int x = i % 4, y = i / 4;
                assertEquals(x < 3 && y < 2 ? 0x807F007F : 0xFF0000FF, corner[i], "pixel " + x + "," + y);
            }

            // A Gouraud triangle leaves depth untouched: the disc at depth 0 still draws over it.
            a tr = new a();
            tr.ha(0L, 0, 0, 0);
            tr.ra(0L, 16f, 4f, 28f, 4f, 16f, 14f, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF);
            assertEquals(0xFFFF0000, tk.E(16, 4, 1, 1)[0]);
            tk.CA(20, 8, 1, 0xFF123456, 0);
            assertArrayEquals(new int[] {0xFF123456, 0xFF123456, 0xFF123456}, tk.E(19, 8, 3, 1));

            // A thick line: the quad (10,9) to (14,13); a masked fill: spans at (2,12).
            tk.L();
            tr.K(tr.nativeid, 0, 10, 11, 14, 11, 0xFFABCDEF, 3, 0);
            int[] row = tk.E(9, 10, 6, 1);
            assertArrayEquals(new int[] {0xFF0000FF, 0xFFABCDEF, 0xFFABCDEF, 0xFFABCDEF, 0xFFABCDEF, 0xFF0000FF}, row);
            ba pool = new ba();
            pool.sa(0, 1000);
            wa mask = new wa();
            mask.l(0, pool, 5, 2, new int[] {2, 0}, new int[] {3, 5});
            tk.DA(0xFF00FF00, mask, 2, 12);
            int[] masked = tk.E(2, 12, 6, 2);
            int g = 0xFF00FF00, b = 0xFF0000FF;
            assertArrayEquals(new int[] {b, b, g, g, g, b, g, g, g, g, g, b}, masked);

            // Area write, then a scroll of one pixel carries the last of row 0 into row 1.
            tk.BA(0, 0, 32, 1, new int[32], 0, 32);
            tk.BA(31, 0, 1, 1, new int[] {0x7777}, 0, 1);
            tk.VA(1, 0);
            assertEquals(0x7777, tk.E(0, 1, 1, 1)[0]);
            mask.ma(false);
            pool.ma(false);
            tr.R(tr.nativeid, false);

            // A destroyed depth target leaves the colour target drawing without a depth test.
            depth.za(depth.nativeid, false);
            tk.CA(5, 5, 0, 0xFF0F0F0F, 0);
            assertEquals(0xFF0F0F0F, tk.E(5, 5, 1, 1)[0]);
        } finally {
            tk.d(0, 0);
            sprite.M(sprite.nativeid, false);
            if (depth.nativeid != 0) depth.za(depth.nativeid, false);
        }
    }
}
