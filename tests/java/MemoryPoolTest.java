import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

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
}
