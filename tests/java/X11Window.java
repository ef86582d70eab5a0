import java.awt.Canvas;
import java.awt.Frame;
import java.awt.Graphics;
import java.awt.GraphicsConfiguration;
import java.awt.GraphicsEnvironment;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Toolkit;
import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/** A real AWT window holding one canvas, and the means to read back what the X server shows. */
final class X11Window {
    static {
        // The library owns the canvas's pixels: AWT must not erase them on exposure.
        System.setProperty("sun.awt.noerasebackground", "true");
        // Java2D's XRender pipeline trips over pictures of windows that earlier tests
        // disposed (RenderBadPicture), and AWT's error handler then misuses JNI.
        System.setProperty("sun.java2d.xrender", "false");
        // The robot reads the screen of its device with XGetImage: through GTK it reads
        // screen 0 whatever its device.
        System.setProperty("awt.robot.gtk", "false");
    }

    /** A canvas that never paints itself. */
    static final class Surface extends Canvas {
        private static final long serialVersionUID = 1L;
        Surface() {}
        Surface(GraphicsConfiguration gc) { super(gc); }
        @Override public void paint(Graphics g) {}
        @Override public void update(Graphics g) {}
    }

    final Frame frame;
    final Surface surface;
    final Robot robot;

    X11Window(int w, int h) throws Exception { this(w, h, defaultConfiguration(0)); }

    /** The window and its canvas in configuration gc (a screen, a visual). */
    X11Window(int w, int h, GraphicsConfiguration gc) throws Exception {
        // A canvas takes its frame's configuration when it is added.
        frame = new Frame("vantrel canvas", gc);
        surface = new Surface(gc);
        frame.setUndecorated(true);
        frame.setLayout(null);
        Rectangle screen = gc.getBounds();
        frame.setBounds(screen.x, screen.y, 480, 360);
        surface.setBounds(0, 0, w, h);
        frame.add(surface);
        frame.setVisible(true);
        robot = new Robot(gc.getDevice());
        settle();
    }

    /** The default configuration of X screen n. */
    static GraphicsConfiguration defaultConfiguration(int n) {
        return GraphicsEnvironment.getLocalGraphicsEnvironment().getScreenDevices()[n].getDefaultConfiguration();
    }

    /** A translucency-capable configuration (a 32-bit ARGB visual) of gc's screen. */
    static GraphicsConfiguration translucent(GraphicsConfiguration gc) {
        for (GraphicsConfiguration c : gc.getDevice().getConfigurations())
            if (c.isTranslucencyCapable()) return c;
        throw new IllegalStateException("the X server offers no translucent visual on " + gc.getDevice());
    }

    /** Waits until the canvas is on screen and AWT has nothing left to do. */
    void settle() throws InterruptedException { settle(surface); }

    /** Waits until c is on screen and AWT has nothing left to do. */
    void settle(java.awt.Component c) throws InterruptedException {
        for (int i = 0; i < 200 && !c.isShowing(); ++i) Thread.sleep(50);
        if (!c.isShowing()) throw new IllegalStateException("the component never came on screen");
        robot.waitForIdle();
        Toolkit.getDefaultToolkit().sync();
    }

    void resize(int w, int h) throws InterruptedException {
        surface.setSize(w, h);
        frame.validate();
        settle();
    }

    /** Takes the canvas out of its window (its X window goes) or puts it back. */
    void detach() throws InterruptedException { frame.remove(surface); settle0(); }
    void attach() throws InterruptedException { frame.add(surface); settle(); }

    private void settle0() throws InterruptedException {
        robot.waitForIdle();
        Toolkit.getDefaultToolkit().sync();
    }

    /** The RGB of the window's pixels (x .. x + w - 1, y .. y + h - 1) relative to the canvas. */
    int[] read(int x, int y, int w, int h) {
        Toolkit.getDefaultToolkit().sync();
        Point p = surface.getLocationOnScreen();
        BufferedImage image = robot.createScreenCapture(new Rectangle(p.x + x, p.y + y, w, h));
        int[] px = image.getRGB(0, 0, w, h, null, 0, w);
        for (int i = 0; i < px.length; ++i) px[i] &= 0xFFFFFF;
        return px;
    }

    void close() { frame.dispose(); }

    /** System V segments created by process pid: id -> {permissions, size}. */
    static Map<Integer, long[]> segments(long pid) throws IOException {
        Map<Integer, long[]> found = new TreeMap<>();
        List<String> lines = Files.readAllLines(Paths.get("/proc/sysvipc/shm"));
        for (String line : lines.subList(1, lines.size())) {
            String[] f = line.trim().split("\\s+");
            if (Long.parseLong(f[4]) == pid)
                found.put(Integer.parseInt(f[1]), new long[] {Long.parseLong(f[2], 8) & 0777, Long.parseLong(f[3])});
        }
        return found;
    }

    /** Clears the render target and fills rectangles {x, y, w, h, colour}; returns the RGB expected on screen. */
    static int[] draw(ja tk, int w, int h, int background, int[]... rects) {
        tk.ba(1, background);
        int[] px = new int[w * h];
        java.util.Arrays.fill(px, background & 0xFFFFFF);
        for (int[] r : rects) {
            tk.B(r[0], r[1], r[2], r[3], r[4], 0);
            for (int y = Math.max(r[1], 0); y < Math.min(r[1] + r[3], h); ++y)
                for (int x = Math.max(r[0], 0); x < Math.min(r[0] + r[2], w); ++x) px[y * w + x] = r[4] & 0xFFFFFF;
        }
        return px;
    }

    /** The rectangle (x, y, w, h) of a w0-wide picture. */
    static int[] crop(int[] px, int w0, int x, int y, int w, int h) {
        int[] out = new int[w * h];
        for (int r = 0; r < h; ++r) System.arraycopy(px, (y + r) * w0 + x, out, r * w, w);
        return out;
    }
}
