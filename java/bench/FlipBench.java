import java.awt.Canvas;
import java.awt.Frame;
import java.awt.Graphics;
import java.awt.Robot;
import java.awt.Toolkit;

/**
 * Flips per second of a canvas in a real window. Run it under an X server with and without
 * MIT-SHM to compare the shared images with the plain image:
 *   FlipBench [width height [seconds]]   (default 1024 768 3)
 * "flip" is the flip alone, as a client's frame loop calls it; "flip+sync" waits after each
 * flip until the server has put the frame on screen.
 */
public final class FlipBench {
    private FlipBench() {}

    static final class Surface extends Canvas {
        private static final long serialVersionUID = 1L;
        @Override public void paint(Graphics g) {}
        @Override public void update(Graphics g) {}
    }

    public static void main(String[] args) throws Exception {
        System.setProperty("sun.awt.noerasebackground", "true");
        int w = args.length > 1 ? Integer.parseInt(args[0]) : 1024;
        int h = args.length > 1 ? Integer.parseInt(args[1]) : 768;
        double seconds = args.length > 2 ? Double.parseDouble(args[2]) : 3.0;

        Frame frame = new Frame("vantrel flip benchmark");
        frame.setUndecorated(true);
        frame.setLayout(null);
        frame.setBounds(0, 0, w, h);
        Surface surface = new Surface();
        surface.setBounds(0, 0, w, h);
        frame.add(surface);
        frame.setVisible(true);
        Robot robot = new Robot();
        while (!surface.isShowing()) Thread.sleep(20);
        robot.waitForIdle();

        ja tk = new ja();
        tk.q(null, 0, 0);
        za canvas = new za();
        canvas.n(0, surface, w, h);
        tk.PA(canvas);
        tk.B(w / 4, h / 4, w / 2, h / 2, 0xFF8040, 0);

        for (boolean sync : new boolean[] {false, true}) {
            for (int i = 0; i < 50; ++i) flip(canvas, w, h, sync);
            Toolkit.getDefaultToolkit().sync();
            long start = System.nanoTime(), end = start + (long) (seconds * 1e9);
            long n = 0, now;
            do {
                for (int i = 0; i < 10; ++i) flip(canvas, w, h, sync);
                n += 10;
                now = System.nanoTime();
            } while (now < end);
            // The frames queued without sync are on screen only after this.
            Toolkit.getDefaultToolkit().sync();
            now = System.nanoTime();
            System.out.printf("%dx%d %-9s %8.1f flips/s (%d flips in %.2f s)%n", w, h,
                    sync ? "flip+sync" : "flip", n / ((now - start) / 1e9), n, (now - start) / 1e9);
        }
        tk.PA(null);
        canvas.ma(false);
        tk.ma(false);
        frame.dispose();
        System.exit(0);
    }

    static void flip(za canvas, int w, int h, boolean sync) {
        canvas.H(0, 0, w, h);
        if (sync) Toolkit.getDefaultToolkit().sync();
    }
}
