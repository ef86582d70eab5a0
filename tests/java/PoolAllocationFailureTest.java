// Needs: failing-allocations
import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** Runs with aligned allocations of 100,000,000 bytes or more failing. */
class PoolAllocationFailureTest {
    Peers.TestToolkit tk;

    @BeforeEach void create() { tk = Peers.toolkit(); }
    @AfterEach void destroy() { tk.ma(false); }

    @Test void poolBufferThatCannotBeHadRaisesTheSystemText() {
        ba pool = new ba();
        RuntimeException e = assertThrows(RuntimeException.class, () -> pool.sa(0, 200_000_000));
        assertEquals(RuntimeException.class, e.getClass());
        assertEquals("Cannot allocate memory", e.getMessage());
        assertEquals(0L, pool.nativeid);
        pool.sa(0, 90_000_000);  // below the limit: fine
        assertNotEquals(0L, pool.nativeid);
        pool.ma(false);
    }
}
