import java.awt.Component;
import java.awt.Frame;
import java.awt.GraphicsConfiguration;
import java.awt.Image;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Toolkit;
import java.awt.geom.AffineTransform;
import java.awt.image.BufferedImage;
import java.awt.image.MultiResolutionImage;
import java.util.Arrays;

/**
 * A canvas in a JVM of its own, for X11CanvasTest: under conditions a test cannot make for
 * its own process (no room for shared memory, a server that cannot attach it, an end without
 * destroying anything). Exits 0 when everything held.
 */
final class X11CanvasChild {
    private X11CanvasChild() {}

    static void check(boolean ok, String what) {
        if (!ok) {
            System.out.println("X11CanvasChild: " + what);
            System.exit(1);
        }
    }

    /**
     * "plain": the canvas must have fallen back to the plain image; "exit": print the segments and
     * end at once; "scaled": the display must be scaled by 2 (see {@link #scaled}).
     */
    public static void main(String[] args) throws Exception {
        if (args[0].equals("scaled")) {
            scaled();
            System.exit(0);
        }
        int w = 160, h = 120;
        long pid = ProcessHandle.current().pid();
        X11Window window = new X11Window(w, h);
        ja tk = new ja();
        tk.q(null, 0, 0);
        za canvas = new za();
        canvas.n(0, window.surface, w, h);
        tk.PA(canvas);
        if (args[0].equals("exit")) {
            System.out.println("segments " + X11Window.segments(pid).keySet());
            System.out.flush();
            Runtime.getRuntime().halt(0);
        }
        check(X11Window.segments(pid).isEmpty(), "segments left: " + X11Window.segments(pid).keySet());
        X11Window.draw(tk, w, h, 0x102030, new int[] {10, 10, 50, 50, 0xFF0000});
        canvas.H(0, 0, w, h);
        int[] b = X11Window.draw(tk, w, h, 0x405060, new int[] {30, 20, 60, 70, 0x00FF00});
        canvas.H(0, 0, w, h);
        canvas.H(0, 0, w, h);  // one image: shows the last frame again
        check(Arrays.equals(b, window.read(0, 0, w, h)), "the window does not show the last frame");
        canvas.ma(false);
        tk.ma(false);
        window.close();
        System.exit(0);
    }

    /** A component's size in device pixels: its Java size scaled by its default transform. */
    static int[] deviceSize(Component c) {
        AffineTransform t = c.getGraphicsConfiguration().getDefaultTransform();
        return new int[] {(int) Math.round(c.getWidth() * t.getScaleX()),
                          (int) Math.round(c.getHeight() * t.getScaleY())};
    }

    /** The RGB of the device pixels of c's window, as the X server shows them. */
    static int[] readDevice(Robot robot, Component c) {
        Toolkit.getDefaultToolkit().sync();
        Point p = c.getLocationOnScreen();
        int[] size = deviceSize(c);
        MultiResolutionImage shot =
                robot.createMultiResolutionScreenCapture(new Rectangle(p.x, p.y, c.getWidth(), c.getHeight()));
        for (Image i : shot.getResolutionVariants())
            if (i.getWidth(null) == size[0] && i.getHeight(null) == size[1]) {
                int[] px = ((BufferedImage) i).getRGB(0, 0, size[0], size[1], null, 0, size[0]);
                for (int k = 0; k < px.length; ++k) px[k] &= 0xFFFFFF;
                return px;
            }
        check(false, "no capture of " + size[0] + "x" + size[1] + " device pixels");
        return null;
    }

    /**
     * A canvas on a display scaled by 2, over a second one that fills the frame beneath it: made
     * at its Java size scaled by its default transform, a frame fills exactly its window (the
     * one beneath shows everywhere else); made at its Java size, a frame covers only the
     * window's top-left quarter.
     */
    static void scaled() throws Exception {
        GraphicsConfiguration gc = X11Window.defaultConfiguration(0);  // the window properties first
        AffineTransform t = gc.getDefaultTransform();
        check(t.getScaleX() == 2 && t.getScaleY() == 2, "the display is not scaled by 2: " + t);
        Frame frame = new Frame("vantrel scaled canvas", gc);
        frame.setUndecorated(true);
        frame.setLayout(null);
        frame.setBounds(400, 300, 200, 150);  // user units: clear of the parent's window
        X11Window.Surface surface = new X11Window.Surface(gc), beneath = new X11Window.Surface(gc);
        surface.setBounds(0, 0, 160, 120);
        beneath.setBounds(0, 0, 200, 150);
        frame.add(surface);  // the first added is on top
        frame.add(beneath);
        frame.setVisible(true);
        Robot robot = new Robot(gc.getDevice());
        for (int i = 0; i < 200 && !(surface.isShowing() && beneath.isShowing()); ++i) Thread.sleep(50);
        check(surface.isShowing() && beneath.isShowing(), "the canvases never came on screen");
        robot.waitForIdle();
        Toolkit.getDefaultToolkit().sync();

        int w = surface.getWidth(), h = surface.getHeight();
        int[] size = deviceSize(surface), outer = deviceSize(beneath);
        int dw = size[0], dh = size[1], ow = outer[0], oh = outer[1];
        check(dw == 2 * w && dh == 2 * h, "device size " + dw + "x" + dh + " of a " + w + "x" + h + " canvas");
        ja tk = new ja();
        tk.q(null, 0, 0);
        za under = new za(), canvas = new za();
        under.n(0, beneath, ow, oh);
        tk.PA(under);
        int grey = 0x808080;
        X11Window.draw(tk, ow, oh, grey);
        under.H(0, 0, ow, oh);

        canvas.n(0, surface, dw, dh);
        tk.PA(canvas);
        int[] scaled = X11Window.draw(tk, dw, dh, 0x102030, new int[] {10, 10, 50, 50, 0xFF0000},
                new int[] {dw - 40, dh - 30, 40, 30, 0x00FF00}, new int[] {0, dh - 1, dw, 1, 0x0000FF},
                new int[] {dw - 1, 0, 1, dh, 0xFFFF00});
        canvas.H(0, 0, dw, dh);
        int[] expected = new int[ow * oh];
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) expected[y * ow + x] = x < dw && y < dh ? scaled[y * dw + x] : grey;
        check(Arrays.equals(expected, readDevice(robot, beneath)),
                "a canvas of the scaled size does not fill its " + dw + "x" + dh + " window exactly");

        // Every colour unlike the scaled frame's: what the window still shows of that is told apart.
        canvas.wa(surface, w, h);
        tk.PA(canvas);
        int[] unscaled = X11Window.draw(tk, w, h, 0x405060, new int[] {30, 20, 60, 70, 0x00FFFF});
        canvas.H(0, 0, dw, dh);  // the window's whole rectangle: only the buffer's part is shown
        for (int y = 0; y < h; ++y) System.arraycopy(unscaled, y * w, expected, y * ow, w);
        check(Arrays.equals(expected, readDevice(robot, beneath)),
                "a canvas of the Java size does not cover exactly the top-left quarter of its window");

        tk.PA(null);
        canvas.ma(false);
        under.ma(false);
        tk.ma(false);
        frame.dispose();
    }
}
