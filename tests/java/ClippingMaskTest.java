import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class ClippingMaskTest {
    Peers.TestToolkit tk;
    ba pool;

    @BeforeEach void create() {
        tk = Peers.toolkit();
        pool = new ba();
        pool.sa(0, 4096);
    }

    @AfterEach void destroy() {
        pool.ma(false);
        tk.ma(false);
    }

    static wa mask(ba pool, int[] starts, int[] lengths) {
        wa m = new wa();
        m.l(0, pool, 4, 2, starts, lengths);
        return m;
    }

    @Test void createCopiesBothArraysAndDestroyFreesThem() {
        int before = tk.za();
        int[] starts = {2, 0}, lengths = {3, 5};
        wa m = mask(pool, starts, lengths);
        assertNotEquals(0L, m.nativeid);
        assertEquals(before + 16, tk.za());
        assertArrayEquals(new int[] {2, 0}, starts);  // read only
        assertArrayEquals(new int[] {3, 5}, lengths);
        m.ma(false);
        assertEquals(0L, m.nativeid);
        assertEquals(before, tk.za());
        m.ma(true);  // unbound: only stores 0
        assertEquals(0L, m.nativeid);

        wa none = mask(pool, null, null);  // no rows
        assertNotEquals(0L, none.nativeid);
        wa noStarts = mask(pool, null, new int[] {1, 2});
        none.ma(false);
        noStarts.ma(false);
    }

    @Test void badInputRaisesAndLeavesThePeerUnbound() {
        wa m = new wa();
        assertThrows(NullPointerException.class, () -> m.l(0, null, 4, 2, new int[] {1}, new int[] {1}));
        ArrayIndexOutOfBoundsException e = assertThrows(ArrayIndexOutOfBoundsException.class,
            () -> m.l(0, pool, 4, 2, new int[] {1, 2, 3}, new int[] {4, 5}));
        assertTrue(e.getMessage().contains("2"), e.getMessage());
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> m.l(0, pool, 4, 2, new int[] {1}, null));
        assertThrows(IllegalArgumentException.class, () -> m.l(0, pool, -1, 2, new int[] {1}, new int[] {1}));
        assertThrows(IllegalArgumentException.class, () -> m.l(0, pool, 4, -2, new int[] {1}, new int[] {1}));
        assertThrows(ClassCastException.class, () -> m.l(0, new Object(), 4, 2, new int[] {1}, new int[] {1}));
        assertEquals(0L, m.nativeid);

        ba released = new ba();
        released.sa(0, 1000);
        released.ha();
        assertThrows(NullPointerException.class, () -> m.l(0, released, 4, 2, new int[] {1}, new int[] {1}));
        assertEquals(0L, m.nativeid);
    }

    @Test void masksOutliveTheirPool() {
        ba other = new ba();
        other.sa(0, 1000);
        wa m = mask(other, new int[] {0, 1}, new int[] {2, 3});
        other.ma(false);
        m.ma(false);
        assertEquals(0L, m.nativeid);
    }

    // A full pool calls "h" once; what Java destroys there is compacted away before the pool
    // grows, and the new mask fits.
    @Test void fullPoolCallsJavaOnceCompactsAndGrows() {
        int before = tk.za();
        wa[] first = {mask(pool, new int[256], new int[256])};  // 2 x 1024 bytes
        wa second = mask(pool, new int[] {2, 0}, new int[] {3, 5});
        wa filler = mask(pool, new int[200], new int[200]);
        tk.onGc = () -> first[0].ma(false);
        wa third = mask(pool, new int[300], new int[300]);
        assertEquals(1, tk.gcCalls);
        assertEquals(0L, first[0].nativeid);
        assertNotEquals(0L, third.nativeid);
        assertEquals(before + 16 + 1600 + 2400, tk.za());

        // Nothing to free: for its one block (no starts, 100000 lengths) the pool grows by a
        // tenth as often as it must, and asks only once.
        tk.onGc = () -> {};
        wa big = mask(pool, null, new int[100000]);
        assertEquals(2, tk.gcCalls);
        assertEquals(before + 16 + 1600 + 2400 + 400000, tk.za());
        for (wa m : new wa[] {second, filler, third, big}) m.ma(false);
        assertEquals(before, tk.za());
    }

    @Test void anExceptionInTheCallbackEndsTheCreate() {
        wa full = mask(pool, new int[500], new int[500]);
        tk.onGc = () -> { throw new IllegalStateException("from h"); };
        wa m = new wa();
        IllegalStateException e = assertThrows(IllegalStateException.class,
            () -> m.l(0, pool, 4, 2, new int[600], new int[600]));
        assertEquals("from h", e.getMessage());
        assertEquals(0L, m.nativeid);
        assertEquals(1, tk.gcCalls);
        full.ma(false);
    }

    // The pool's "h" runs Java in the middle of a create: a create of the same peer made
    // there keeps its mask, and the outer create frees its own and raises.
    @Test void aPeerBoundFromTheCallbackKeepsThatMask() {
        wa full = mask(pool, new int[500], new int[500]);
        ba other = new ba();
        other.sa(0, 1000);
        wa m = new wa();
        int before = tk.za();
        tk.onGc = () -> {
            tk.onGc = () -> {};
            m.l(0, other, 4, 2, new int[] {2, 0}, new int[] {3, 5});
        };
        IllegalStateException e = assertThrows(IllegalStateException.class,
            () -> m.l(0, pool, 4, 2, new int[600], new int[600]));
        assertEquals("the peer already holds a native object", e.getMessage());
        assertTrue(tk.gcCalls > 0);
        assertNotEquals(0L, m.nativeid);
        assertEquals(before + 16, tk.za());  // the inner mask; the outer one is freed
        m.ma(false);
        assertEquals(before, tk.za());
        full.ma(false);
        other.ma(false);
    }

    // "nativeid" is public: an address that names no live mask is refused, not drawn through
    // or freed.
    @Test void aMaskPeerHoldingNoLiveMaskIsRefused() {
        wa m = mask(pool, new int[] {0, 0}, new int[] {4, 4});
        long id = m.nativeid;
        wa junk = new wa();
        junk.nativeid = id + 8;
        assertThrows(IllegalArgumentException.class, () -> tk.DA(0xFF00FF00, junk, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> tk.R(0, 0, 3, 1, 0xFF00FF00, 0, junk, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> junk.ma(false));
        assertEquals(id + 8, junk.nativeid);
        m.ma(false);
        junk.nativeid = id;  // now stale
        assertThrows(IllegalArgumentException.class, () -> tk.DA(0xFF00FF00, junk, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> junk.ma(false));
        junk.nativeid = 0;
    }
}
