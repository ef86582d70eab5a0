import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class DepthBufferTest {
    Peers.TestToolkit tk;

    @BeforeEach void create() { tk = Peers.toolkit(); }
    @AfterEach void destroy() { tk.ma(false); }

    @Test void createBindsAndDestroyStoresZero() {
        oa db = new oa();
        db.g(640, 480);
        long address = db.nativeid;
        assertNotEquals(0L, address);
        db.za(address, false);
        assertEquals(0L, db.nativeid);
        db.za(0, true);  // address 0: only stores 0
        assertEquals(0L, db.nativeid);

        oa empty = new oa();
        empty.g(0, 0);
        assertNotEquals(0L, empty.nativeid);
        empty.za(empty.nativeid, false);
    }

    @Test void badSizesRaiseAndLeaveThePeerUnbound() {
        int[][] sizes = {{-1, 10}, {10, -1}, {-2147483648, -2147483648}, {65536, 65536}, {2147483647, 2147483647}};
        for (int[] s : sizes) {
            oa db = new oa();
            assertThrows(IllegalArgumentException.class, () -> db.g(s[0], s[1]), s[0] + "x" + s[1]);
            assertEquals(0L, db.nativeid);
        }
    }

    @Test void anAddressThatNamesNoDepthBufferIsRejected() {
        oa db = new oa();
        db.g(8, 8);
        long address = db.nativeid;
        db.za(address, false);
        oa other = new oa();
        assertThrows(IllegalArgumentException.class, () -> other.za(address, false));  // already destroyed
        assertThrows(IllegalArgumentException.class, () -> other.za(12345678L, false));
    }
}
