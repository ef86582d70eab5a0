// Needs: screen=24,16
import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.Test;

/**
 * A second screen of 16 bits beside a first of 24: a window there is refused, as the
 * canvas's images could not be put into it; a window on the first screen is shown.
 */
class X11CanvasSecondScreen16Test {
    @Test void windowOnTheSecondScreenIsRefused() throws Exception {
        // X11Window's set-up (no XRender pipeline) must come before anything starts AWT's
        // graphics environment: it is read once, and RENDER pictures of the 16-bit screen's
        // windows fail with BadMatch, which AWT's error handler reports by misusing JNI.
        X11Window first = new X11Window(64, 48, X11Window.defaultConfiguration(0));
        assertEquals(2, java.awt.GraphicsEnvironment.getLocalGraphicsEnvironment().getScreenDevices().length);
        X11Window second = new X11Window(64, 48, X11Window.defaultConfiguration(1));
        Peers.TestToolkit tk = Peers.toolkit();
        za canvas = new za();
        try {
            String refusal = X11CanvasCase.visualRefused(16, 16, "TrueColor of other channel masks");
            IllegalStateException e =
                    assertThrows(IllegalStateException.class, () -> canvas.n(0, second.surface, 64, 48));
            assertEquals(refusal, e.getMessage());
            assertEquals(0L, canvas.nativeid);
            canvas.n(0, first.surface, 64, 48);
            e = assertThrows(IllegalStateException.class, () -> canvas.wa(second.surface, 64, 48));
            assertEquals(refusal, e.getMessage());
            canvas.wa(first.surface, 64, 48);
            tk.PA(canvas);
            int[] a = X11Window.draw(tk, 64, 48, 0x102030, new int[] {10, 5, 30, 20, 0xC0FFEE});
            canvas.H(0, 0, 64, 48);
            assertArrayEquals(a, first.read(0, 0, 64, 48));
        } finally {
            canvas.ma(false);
            tk.ma(false);
            second.close();
            first.close();
        }
    }
}
