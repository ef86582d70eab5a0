import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.Test;

class ThreadResourceTest {
    @Test void lifeCycle() {
        Peers.TestToolkit tk = Peers.toolkit();
        try {
            a first = new a();
            a second = new a();
            first.ha(0L, 0, 1, 2);
            second.ha(0L, 0, 3, 4);
            assertNotEquals(0L, first.nativeid);
            assertNotEquals(first.nativeid, second.nativeid);
            first.JA(first.nativeid);
            first.UA(first.nativeid);
            first.JA(0L);  // nothing, for any address
            long address = first.nativeid;
            first.R(address, false);
            assertEquals(0L, first.nativeid);
            assertThrows(IllegalArgumentException.class, () -> second.R(address, true));  // already destroyed
            assertNotEquals(0L, second.nativeid);
            first.R(0L, false);  // address 0: only stores 0
            assertEquals(0L, first.nativeid);
            second.R(second.nativeid, false);
            assertEquals(0L, second.nativeid);
        } finally {
            tk.ma(false);
        }
    }

    @Test void creationNeedsAToolkit() {
        a tr = new a();
        assertThrows(IllegalStateException.class, () -> tr.ha(0L, 0, 1, 2));
        assertEquals(0L, tr.nativeid);
    }

    // Without a render target the drawing exports draw nothing and raise nothing: the sprite
    // that was the target before keeps its pixels. A thick line names a live thread resource.
    @Test void drawingWithoutATarget() {
        Peers.TestToolkit tk = Peers.toolkit();
        fa sprite = new fa();
        sprite.UA(0, 16, 16);
        try {
            a tr = new a();
            tr.ha(0L, 0, 0, 0);
            tk.d(sprite.nativeid, 0L);
            tk.ba(1, 0xFF123456);
            int[] before = tk.E(0, 0, 16, 16);
            tk.d(0L, 0L);
            tr.K(tr.nativeid, 0, 0, 0, 10, 10, 0xFFFFFFFF, 3, 7);
            tr.ra(0L, 0f, 0f, 10f, 0f, 0f, 10f, -1, -1, -1);
            Exception none = assertThrows(Exception.class, () -> tk.E(0, 0, 1, 1));
            assertEquals("No colour buffer", none.getMessage());
            tk.d(sprite.nativeid, 0L);
            assertArrayEquals(before, tk.E(0, 0, 16, 16));
            tk.d(0L, 0L);
            assertThrows(NullPointerException.class, () -> tr.K(0L, 0, 0, 0, 10, 10, 0, 3, 0));
            long address = tr.nativeid;
            tr.R(address, false);
            assertThrows(IllegalArgumentException.class, () -> tr.K(address, 0, 0, 0, 10, 10, 0, 3, 0));
        } finally {
            tk.d(0L, 0L);
            sprite.M(sprite.nativeid, false);
            tk.ma(false);
        }
    }
}
