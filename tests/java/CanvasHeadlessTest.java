import static org.junit.jupiter.api.Assertions.*;

import java.nio.file.Files;
import java.nio.file.Paths;
import org.junit.jupiter.api.Test;

/** The canvas peer in a headless JVM: every way in fails cleanly, and X11 is never loaded. */
class CanvasHeadlessTest {
    static boolean x11Loaded() throws Exception {
        return Files.readString(Paths.get("/proc/self/maps")).contains("libX11");
    }

    @Test void createNeedsAToolkit() {
        za c = new za();
        assertThrows(IllegalStateException.class, () -> c.n(0, new Object(), 64, 64));
        assertThrows(IllegalStateException.class, () -> new ja().PA(null));
        assertEquals(0L, c.nativeid);
    }

    @Test void createRaisesInsteadOfLoadingX11() throws Exception {
        Peers.TestToolkit tk = Peers.toolkit();
        try {
            za c = new za();
            Object component = new Object();
            assertThrows(NullPointerException.class, () -> c.n(0, null, 64, 64));
            // The last ones: buffers of 2^31 bytes or more, refused before X11 is looked for.
            int[][] badSizes = {{-1, 64}, {64, -1}, {32768, 64}, {64, 32768}, {Integer.MIN_VALUE, Integer.MAX_VALUE},
                                {30000, 30000}, {32767, 16385}, {16385, 32767}};
            for (int[] s : badSizes) {
                IllegalArgumentException e =
                        assertThrows(IllegalArgumentException.class, () -> c.n(0, component, s[0], s[1]));
                assertEquals("canvas size out of range", e.getMessage());
            }
            IllegalStateException e = assertThrows(IllegalStateException.class, () -> c.n(0, component, 64, 64));
            assertEquals("X11 is not loaded (headless AWT)", e.getMessage());
            assertEquals(0L, c.nativeid);
            assertFalse(x11Loaded());
        } finally {
            tk.ma(false);
        }
    }

    @Test void unboundCanvasRaisesOrDoesNothing() {
        Peers.TestToolkit tk = Peers.toolkit();
        try {
            za c = new za();
            assertThrows(NullPointerException.class, () -> c.wa(new Object(), 10, 10));
            assertThrows(NullPointerException.class, () -> c.H(0, 0, 10, 10));
            assertThrows(NullPointerException.class, () -> c.CA(0, 0, 10, 10, 0, 0));
            c.ma(false);
            c.ma(false);
            assertEquals(0L, c.nativeid);
            // A peer without a canvas is no render target: the same as null.
            tk.PA(c);
            tk.PA(null);
            assertThrows(ClassCastException.class, () -> tk.PA(tk));
        } finally {
            tk.ma(false);
        }
    }
}
