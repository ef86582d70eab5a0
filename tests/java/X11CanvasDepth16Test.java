// Needs: screen=16
import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.Test;

/** The canvas on a 16-bit screen, whose pixels the colour buffer's words are not. */
class X11CanvasDepth16Test {
    @Test void creationRaisesAndMakesNothing() throws Exception {
        X11Window window = new X11Window(64, 48);
        Peers.TestToolkit tk = Peers.toolkit();
        try {
            long pid = ProcessHandle.current().pid();
            java.util.Set<Integer> before = X11Window.segments(pid).keySet();
            za canvas = new za();
            IllegalStateException e = assertThrows(IllegalStateException.class,
                    () -> canvas.n(0, window.surface, 64, 48));
            assertEquals(X11CanvasCase.visualRefused(16, 16, "TrueColor of other channel masks"), e.getMessage());
            assertEquals(0L, canvas.nativeid);
            assertEquals(before, X11Window.segments(pid).keySet());
            // The refused peer is unbound: destroying it only stores 0, and it can try again.
            canvas.ma(false);
            assertThrows(IllegalStateException.class, () -> canvas.n(0, window.surface, 64, 48));
        } finally {
            tk.ma(false);
            window.close();
        }
    }
}
