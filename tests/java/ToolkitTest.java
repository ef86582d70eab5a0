import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class ToolkitTest {
    Peers.TestToolkit tk;

    @BeforeEach void create() { tk = Peers.toolkit(); }
    @AfterEach void destroy() { if (tk != null) tk.ma(false); }

    @Test void createBindsAndDestroyStoresZero() {
        assertNotEquals(0L, tk.nativeid);
        tk.ma(false);
        assertEquals(0L, tk.nativeid);
        tk.ma(false);  // unbound: only stores 0
        assertEquals(0L, tk.nativeid);
        tk = null;
    }

    @Test void clipStartsEmpty() {
        int[] clip = {9, 9, 9, 9};
        tk.qa(clip);
        assertArrayEquals(new int[] {0, 0, 0, 0}, clip);
    }
}
