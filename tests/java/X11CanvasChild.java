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

    /** "plain": the canvas must have fallen back to the plain image; "exit": print the segments and end at once. */
    public static void main(String[] args) throws Exception {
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
}
