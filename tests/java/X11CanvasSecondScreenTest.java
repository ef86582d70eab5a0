// Needs: screen=16,24
import java.awt.GraphicsConfiguration;
import org.junit.jupiter.api.Test;

/**
 * The canvas in a window on the second screen, the only one of 24 bits: its images, visual
 * and graphics context are those of its window's screen, with MIT-SHM.
 */
class X11CanvasSecondScreenTest extends X11CanvasCase {
    @Override boolean shm() { return true; }
    @Override GraphicsConfiguration configuration() { return X11Window.defaultConfiguration(1); }

    /** A window on the first screen, of 16 bits, is refused. */
    @Test void windowOnTheFirstScreenIsRefused() throws Exception {
        windowIsRefused(X11Window.defaultConfiguration(0), visualRefused(16, 16, "TrueColor of other channel masks"));
    }
}
