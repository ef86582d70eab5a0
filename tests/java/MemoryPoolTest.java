import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class MemoryPoolTest {
    Peers.TestToolkit tk;

    @BeforeEach void create() { tk = Peers.toolkit(); }
    @AfterEach void destroy() { tk.ma(false); }

    @Test void createReleaseDestroy() {
        int before = tk.za();
        ba pool = new ba();
        pool.sa(0, 1000000);
        assertNotEquals(0L, pool.nativeid);
        assertEquals(before, tk.za());  // an empty pool allocates no block
        pool.u();
        pool.ha();
        assertEquals(0L, pool.nativeid);
        pool.ma(false);  // nothing bound any more: only stores 0
        assertEquals(0L, pool.nativeid);

        ba other = new ba();
        other.sa(0, 0);
        other.ma(true);
        assertEquals(0L, other.nativeid);
    }

    @Test void badSizesRaiseAndLeaveThePeerUnbound() {
        ba pool = new ba();
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> pool.sa(0, -1));
        assertEquals("negative pool size", e.getMessage());
        assertEquals(0L, pool.nativeid);
        pool.ma(false);
        pool.ha();
        assertEquals(0L, pool.nativeid);
    }

    @Test void manyPoolsComeAndGo() {
        for (int i = 0; i < 50; i++) {
            ba pool = new ba();
            pool.sa(0, 4 << 20);
            if (i % 2 == 0) pool.ha();
            pool.ma(false);
        }
    }

    /**
     * "nativeid" is public: an address that names no live pool (one inside a live pool; a
     * destroyed one, written back or copied into another peer before the destroy) is refused
     * by every export that reads a pool, never used.
     */
    @Test void addressOfNoLivePoolIsRefused() {
        ba pool = new ba();
        pool.sa(0, 1 << 16);
        ba inside = new ba();
        inside.nativeid = pool.nativeid + 8;
        refusedAsNoPool(inside);
        ba copy = new ba();
        copy.nativeid = pool.nativeid;
        long stale = pool.nativeid;
        pool.ma(false);
        pool.nativeid = stale;
        refusedAsNoPool(copy);
        refusedAsNoPool(pool);
        // A new pool may be made at the freed address: it is live again, and only it.
        ba next = new ba();
        next.sa(0, 1 << 16);
        next.ma(true);
    }

    /** Every use of the peer raises IllegalArgumentException and leaves "nativeid" as it is; then 0. */
    void refusedAsNoPool(ba peer) {
        long held = peer.nativeid;
        int[][] flat = new int[3][3];
        byte[][] glyphs = {{1}};
        int[] one = {1}, zero = {0};
        Executable[] calls = {
            peer::ha, () -> peer.ma(false), () -> peer.ma(true), () -> tk.n(peer),
            () -> new ModelArrays().build(peer),
            () -> new i().G(null, peer, 2, 2, flat, flat, 128, 0, 0),
            () -> new wa().l(0, peer, 0, 1, zero, one),
            () -> new ea().n(0, peer, glyphs, one, one, zero, zero),
            () -> new m().n(0, peer, glyphs, one, one, zero, zero),
            () -> new ia().EA(0, peer, glyphs, one, one, one, zero, zero),
        };
        for (Executable call : calls) {
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class, call);
            assertEquals("not a memory pool", e.getMessage());
            assertEquals(held, peer.nativeid);
        }
        peer.nativeid = 0;
    }
}
