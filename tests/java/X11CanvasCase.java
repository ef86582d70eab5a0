import static org.junit.jupiter.api.Assertions.*;

import java.awt.Component;
import java.awt.Container;
import java.awt.GraphicsConfiguration;
import java.util.Map;
import javax.swing.JPanel;
import javax.swing.JRootPane;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * The canvas peer in a real window. Subclasses run against an X server with MIT-SHM and
 * against one without; they say which, and the expectations follow.
 */
abstract class X11CanvasCase {
    static final int W = 320, H = 240;
    static final long PID = ProcessHandle.current().pid();

    // Two frames unlike each other everywhere; the top bytes differ too, and are not shown.
    static final int[][] RECTS1 = {{20, 30, 100, 60, 0x80C0FFEE}, {150, 100, 120, 90, 0x00FF0000}, {0, 0, 7, 5, 0xFF00FF00}};
    static final int[][] RECTS2 = {{5, 10, 200, 40, 0x12345678}, {60, 80, 30, 150, 0xFF0000FF}, {300, 200, 20, 40, 0x7FFFFF00}};
    static final int BG1 = 0xFF102030, BG2 = 0x00406080;

    /** Whether the X server of this class offers MIT-SHM. */
    abstract boolean shm();

    /** The screen and visual of the window the canvas is shown in. */
    GraphicsConfiguration configuration() { return X11Window.defaultConfiguration(0); }

    /** What creation and resize say of a component that has no window of its own. */
    static final String LIGHTWEIGHT =
            "the component is lightweight and has no window of its own: "
            + "pass a java.awt.Canvas (which may sit inside a JFrame)";
    /** What creation and resize say of a component whose window does not exist. */
    static final String NOT_DISPLAYABLE =
            "the component is not displayable: add it to a window that has been packed or shown";

    /** What creation and resize say of a window whose pixels the colour buffer's words are not. */
    static String visualRefused(int depth, int bits, String kind) {
        return "the canvas needs a 24-bit TrueColor window with 32 bits per pixel; this one has depth " + depth + ", "
                + bits + " bits per pixel, " + kind;
    }

    X11Window window;
    Peers.TestToolkit tk;
    za canvas;
    Map<Integer, long[]> before;

    @BeforeEach void open() throws Exception {
        window = new X11Window(W, H, configuration());
        tk = Peers.toolkit();
        before = X11Window.segments(PID);
        canvas = new za();
        canvas.n(0, window.surface, W, H);
        tk.PA(canvas);
    }

    @AfterEach void close() {
        if (canvas != null) canvas.ma(false);
        if (tk != null) tk.ma(false);
        window.close();
    }

    int[] frame1() { return X11Window.draw(tk, W, H, BG1, RECTS1); }
    int[] frame2() { return X11Window.draw(tk, W, H, BG2, RECTS2); }

    /** Segments this process made since the test began: id -> {permissions, size}. */
    Map<Integer, long[]> newSegments() throws Exception {
        Map<Integer, long[]> now = X11Window.segments(PID);
        now.keySet().removeAll(before.keySet());
        return now;
    }

    @Test void flipShowsExactlyTheFrame() {
        int[] expected = frame1();
        canvas.H(0, 0, W, H);
        assertArrayEquals(expected, window.read(0, 0, W, H));
    }

    @Test void activationClearsTheCanvasToBlack() {
        canvas.H(0, 0, W, H);
        assertArrayEquals(new int[W * H], window.read(0, 0, W, H));
    }

    /** Without a render target nothing is drawn; the viewport keeps the last target's size. */
    @Test void noTargetDrawsNothing() {
        int[] a = frame1();
        tk.PA(null);
        int[] viewport = new int[4];
        tk.xa(viewport);
        assertArrayEquals(new int[] {0, 0, W, H}, viewport);
        frame2();
        canvas.H(0, 0, W, H);
        assertArrayEquals(a, window.read(0, 0, W, H));
    }

    /** With MIT-SHM the back buffer after a flip is the other image, holding the frame before last. */
    @Test void backBufferAfterAFlip() {
        int[] a = frame1();
        canvas.H(0, 0, W, H);
        int[] b = frame2();
        canvas.H(0, 0, W, H);
        assertArrayEquals(b, window.read(0, 0, W, H));
        // Flips without drawing: each shows what the back buffer holds now.
        int[][] shown = shm() ? new int[][] {a, b, a} : new int[][] {b, b, b};
        for (int[] expected : shown) {
            canvas.H(0, 0, W, H);
            assertArrayEquals(expected, window.read(0, 0, W, H));
        }
    }

    /** The back buffer's rectangle lands at the window's top-left corner, clipped to the buffer. */
    @Test void flipOfARectangle() {
        int[][] cases = {
            {10, 20, 100, 50}, {-5, -7, W + 100, H + 100}, {W - 30, H - 20, 100, 100}, {0, 0, 0, 0},
            {0, 0, -5, 10}, {W, 0, 10, 10}, {Integer.MIN_VALUE, 0, Integer.MAX_VALUE, H},
            {Integer.MAX_VALUE, Integer.MAX_VALUE, Integer.MAX_VALUE, Integer.MAX_VALUE},
            {-40000, -40000, 40100, 40100},
        };
        for (int[] c : cases) {
            int[] old = frame1();
            canvas.H(0, 0, W, H);
            int[] next = frame2();
            canvas.H(c[0], c[1], c[2], c[3]);
            int[] expected = new int[W * H];
            for (int j = 0; j < H; ++j)
                for (int i = 0; i < W; ++i) {
                    long sx = (long) c[0] + i, sy = (long) c[1] + j;
                    boolean shown = i < c[2] && j < c[3] && sx >= 0 && sx < W && sy >= 0 && sy < H;
                    expected[j * W + i] = shown ? next[(int) sy * W + (int) sx] : old[j * W + i];
                }
            assertArrayEquals(expected, window.read(0, 0, W, H), java.util.Arrays.toString(c));
        }
    }

    @Test void flipOfADirtyRectangleChangesNothing() {
        int[] a = frame1();
        canvas.H(0, 0, W, H);
        int[] b = frame2();
        canvas.CA(0, 0, W, H, 0, 0);
        assertArrayEquals(a, window.read(0, 0, W, H));
        // The back buffers were not swapped: the next flip shows what was drawn.
        canvas.H(0, 0, W, H);
        assertArrayEquals(b, window.read(0, 0, W, H));
    }

    @Test void segmentsAreTheOwnersOnly() throws Exception {
        Map<Integer, long[]> made = newSegments();
        assertEquals(shm() ? 2 : 0, made.size());
        for (long[] s : made.values()) {
            assertEquals(0600, s[0]);
            assertEquals(W * H * 4, s[1]);
        }
    }

    /** A resized canvas that is the render target stays the target, at its new size. */
    @Test void resizeDrawsAtTheNewSize() throws Exception {
        frame1();
        canvas.H(0, 0, W, H);  // an odd number of flips: the first new image is the back buffer
        int w = 400, h = 300;
        window.resize(w, h);
        canvas.wa(window.surface, w, h);
        int[] viewport = new int[4], clip = new int[4];
        tk.xa(viewport);
        tk.qa(clip);
        assertArrayEquals(new int[] {0, 0, w, h}, viewport);
        assertArrayEquals(new int[] {0, 0, w, h}, clip);
        Map<Integer, long[]> made = newSegments();
        assertEquals(shm() ? 2 : 0, made.size());
        for (long[] s : made.values()) assertEquals((long) w * h * 4, s[1]);

        int[] a = X11Window.draw(tk, w, h, BG1, RECTS1[0], new int[] {350, 250, 50, 50, 0xFFFF00});
        canvas.H(0, 0, w, h);
        assertArrayEquals(a, window.read(0, 0, w, h));
        int[] b = X11Window.draw(tk, w, h, BG2, RECTS2);
        canvas.H(0, 0, w, h);
        canvas.H(0, 0, w, h);
        assertArrayEquals(shm() ? a : b, window.read(0, 0, w, h));
    }

    /** A size whose buffers would reach 2^31 bytes is refused before anything is made or freed. */
    @Test void refusedSizeKeepsTheCanvas() throws Exception {
        int[][] sizes = {{30000, 30000}, {32767, 16385}, {16385, 32767}, {32767, 32767}};
        for (int[] s : sizes) {
            za other = new za();
            IllegalArgumentException e =
                    assertThrows(IllegalArgumentException.class, () -> other.n(0, window.surface, s[0], s[1]));
            assertEquals("canvas size out of range", e.getMessage());
            assertEquals(0L, other.nativeid);
            e = assertThrows(IllegalArgumentException.class, () -> canvas.wa(window.surface, s[0], s[1]));
            assertEquals("canvas size out of range", e.getMessage());
        }
        Map<Integer, long[]> made = newSegments();
        assertEquals(shm() ? 2 : 0, made.size());
        for (long[] s : made.values()) assertEquals(W * H * 4, s[1]);
        int[] viewport = new int[4];
        tk.xa(viewport);
        assertArrayEquals(new int[] {0, 0, W, H}, viewport);
        int[] a = frame1();
        canvas.H(0, 0, W, H);
        assertArrayEquals(a, window.read(0, 0, W, H));
    }

    /** Destroying the target leaves no target, and no segment behind. */
    @Test void destroyLeavesNoSegmentAndNoTarget() throws Exception {
        canvas.ma(false);
        assertEquals(0L, canvas.nativeid);
        assertEquals(0, newSegments().size());
        // The toolkit no longer names the freed buffers: these draw nothing (the sanitizer run
        // would see a write into freed memory).
        frame1();
        canvas.ma(false);
        assertEquals(0L, canvas.nativeid);
        canvas = null;
    }

    /**
     * A canvas whose component has no window (never added to one, removed from it, its frame
     * disposed; a Swing component that is not displayable does not know it is lightweight)
     * cannot be made; a resize to one leaves the canvas without a back buffer, showing nothing,
     * until a resize succeeds.
     */
    @Test void createOnAComponentWithoutAWindowRaises() throws Exception {
        X11Window.Surface removed = new X11Window.Surface();
        removed.setBounds(W, 0, 64, 48);
        window.frame.add(removed);
        window.settle(removed);
        window.frame.remove(removed);
        X11Window disposed = new X11Window(64, 48, configuration());
        disposed.close();
        Component[] windowless = {new X11Window.Surface(), removed, disposed.surface, new JPanel()};
        for (Component c : windowless) {
            assertFalse(c.isDisplayable(), c.toString());
            za other = new za();
            IllegalStateException e = assertThrows(IllegalStateException.class, () -> other.n(0, c, 64, 64));
            assertEquals(NOT_DISPLAYABLE, e.getMessage(), c.toString());
            assertEquals(0L, other.nativeid);
        }
        assertEquals(shm() ? 2 : 0, newSegments().size());
        for (Component c : windowless) {
            IllegalStateException e = assertThrows(IllegalStateException.class, () -> canvas.wa(c, 64, 48));
            assertEquals(NOT_DISPLAYABLE, e.getMessage(), c.toString());
            assertEquals(0, newSegments().size());
            canvas.H(0, 0, W, H);
        }
        canvas.wa(window.surface, W, H);
        tk.PA(canvas);
        int[] a = frame1();
        canvas.H(0, 0, W, H);
        assertArrayEquals(a, window.read(0, 0, W, H));
    }

    /**
     * A window of configuration gc, whose pixels the colour buffer's words are not, would reject
     * every image put into it: it is refused, at creation and at a resize, with nothing made;
     * the canvas then takes a window it can show in again.
     */
    void windowIsRefused(GraphicsConfiguration gc, String refusal) throws Exception {
        X11Window other = new X11Window(64, 48, gc);
        try {
            za refused = new za();
            IllegalStateException e =
                    assertThrows(IllegalStateException.class, () -> refused.n(0, other.surface, 64, 48));
            assertEquals(refusal, e.getMessage());
            assertEquals(0L, refused.nativeid);
            e = assertThrows(IllegalStateException.class, () -> canvas.wa(other.surface, 64, 48));
            assertEquals(refusal, e.getMessage());
            // No back buffer until a resize succeeds: a flip meanwhile shows nothing.
            assertEquals(0, newSegments().size());
            canvas.H(0, 0, W, H);
        } finally {
            other.close();
        }
        canvas.wa(window.surface, W, H);
        tk.PA(canvas);
        int[] a = frame1();
        canvas.H(0, 0, W, H);
        assertArrayEquals(a, window.read(0, 0, W, H));
    }

    /** A translucent window has a 32-bit ARGB visual. */
    @Test void translucentWindowIsRefused() throws Exception {
        windowIsRefused(X11Window.translucent(configuration()), visualRefused(32, 32, "TrueColor"));
    }

    /**
     * A lightweight component (a Container, any Swing component) draws in its heavyweight
     * ancestor's window and has no window of its own: refused before anything is
     * made or freed.
     */
    @Test void lightweightComponentIsRefused() throws Exception {
        Component[] lightweights = {new Container(), new JPanel(), new JRootPane()};
        int x = W;
        for (Component c : lightweights) {
            c.setBounds(x, 0, 64, 48);
            x += 64;
            window.frame.add(c);
            window.settle(c);
        }
        for (Component c : lightweights) {
            za other = new za();
            IllegalStateException e = assertThrows(IllegalStateException.class, () -> other.n(0, c, 64, 48));
            assertEquals(LIGHTWEIGHT, e.getMessage(), c.toString());
            assertEquals(0L, other.nativeid);
            e = assertThrows(IllegalStateException.class, () -> canvas.wa(c, 64, 48));
            assertEquals(LIGHTWEIGHT, e.getMessage(), c.toString());
        }
        assertEquals(shm() ? 2 : 0, newSegments().size());
        int[] a = frame1();
        canvas.H(0, 0, W, H);
        assertArrayEquals(a, window.read(0, 0, W, H));
    }

    /**
     * "nativeid" is public: an address that names no live canvas (one inside a live canvas; a
     * destroyed one, written back or copied into another peer before the destroy) is refused,
     * not shown, resized, made the target or freed again.
     */
    @Test void addressOfNoLiveCanvasIsRefused() throws Exception {
        za inside = new za();
        inside.nativeid = canvas.nativeid + 8;
        refusedAsNoCanvas(inside);
        za copy = new za();
        copy.nativeid = canvas.nativeid;
        long stale = canvas.nativeid;
        canvas.ma(false);
        canvas.nativeid = stale;
        refusedAsNoCanvas(copy);
        refusedAsNoCanvas(canvas);
        canvas = null;
        assertEquals(0, newSegments().size());
    }

    /** Every use of the peer raises IllegalArgumentException and leaves "nativeid" as it is; then 0. */
    void refusedAsNoCanvas(za peer) {
        long held = peer.nativeid;
        Executable[] calls = {() -> peer.H(0, 0, W, H), () -> peer.CA(0, 0, W, H, 0, 0),
                              () -> peer.wa(window.surface, W, H), () -> tk.PA(peer), () -> peer.ma(false)};
        for (Executable call : calls) {
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class, call);
            assertEquals("not a canvas", e.getMessage());
            assertEquals(held, peer.nativeid);
        }
        peer.nativeid = 0;
    }

    /** A flip whose drawing surface cannot be locked shows nothing and swaps nothing. */
    @Test void flipWithoutAWindowChangesNothing() throws Exception {
        frame1();
        canvas.H(0, 0, W, H);
        int[] b = frame2();
        window.detach();
        canvas.H(0, 0, W, H);
        canvas.CA(0, 0, W, H, 0, 0);
        window.attach();
        canvas.H(0, 0, W, H);
        assertArrayEquals(b, window.read(0, 0, W, H));
    }

    /** An empty canvas is a target with nothing to draw or show; a resize makes it whole. */
    @Test void emptyCanvasGrowsByAResize() throws Exception {
        int[] a = frame1();
        canvas.H(0, 0, W, H);
        za empty = new za();
        empty.n(0, window.surface, 0, 0);
        try {
            tk.PA(empty);
            X11Window.draw(tk, 0, 0, BG2, RECTS2);
            empty.H(0, 0, W, H);
            assertArrayEquals(a, window.read(0, 0, W, H));
            empty.wa(window.surface, W, H);
            int[] b = frame2();
            empty.H(0, 0, W, H);
            assertArrayEquals(b, window.read(0, 0, W, H));
        } finally {
            empty.ma(false);
        }
    }

    /** Two canvases: flipping the one that is not the target leaves the target alone. */
    @Test void flipOfAnotherCanvasKeepsTheTarget() throws Exception {
        za second = new za();
        second.n(0, window.surface, 64, 48);
        try {
            second.H(0, 0, 64, 48);
            second.H(0, 0, 64, 48);
            second.H(0, 0, 64, 48);
            int[] a = frame1();
            canvas.H(0, 0, W, H);
            assertArrayEquals(a, window.read(0, 0, W, H));
        } finally {
            second.ma(false);
        }
    }

    // --- lifetimes: a canvas peer holds one canvas; a released back buffer leaves every toolkit ---

    @Test void createOnABoundPeerKeepsTheCanvas() throws Exception {
        long bound = canvas.nativeid;
        IllegalStateException e = assertThrows(IllegalStateException.class, () -> canvas.n(0, window.surface, 64, 48));
        assertEquals("the peer already holds a native object", e.getMessage());
        assertEquals(bound, canvas.nativeid);
        assertEquals(shm() ? 2 : 0, newSegments().size());
        int[] a = frame1();
        canvas.H(0, 0, W, H);
        assertArrayEquals(a, window.read(0, 0, W, H));
    }

    static a threadResource() {
        a tr = new a();
        tr.ha(0, 0, 0, 0);
        return tr;
    }

    /** A triangle over the whole back buffer through the rasterizer's buffers. */
    static void triangle(a tr) { tr.ra(0, -10, -10, 3 * W, -10, -10, 3 * H, -1, -1, -1); }

    /**
     * A toolkit that is not the current one lets go of a canvas destroyed or resized under
     * the newer one: its copies through its address have no buffers left to run on (with
     * them they would need a sprite), and the rasterizer keeps none either.
     */
    @Test void releasedBuffersLeaveAnOlderToolkit() throws Exception {
        final o copies = new o();
        a tr = threadResource();
        Peers.TestToolkit newer = Peers.toolkit();
        try {
            window.resize(400, 300);
            canvas.wa(window.surface, 400, 300);
            copies.AA(tk.nativeid, 0, 0, 0, 0, 8, 8, 0, 0, true, true);
            copies.BA(tk.nativeid, 0, 0, 0, 0, 8, 8, 0, 0, true, true);
            triangle(tr);
            tk.ma(false);  // not the current one: the newer toolkit and its state stay
            tk = newer;
            newer = null;
            tk.PA(canvas);
            canvas.ma(false);
            canvas = null;
            triangle(tr);  // would write the freed back buffer
        } finally {
            tr.R(tr.nativeid, false);
            if (newer != null) newer.ma(false);
        }
    }

    /** Destroying the toolkit first leaves the rasterizer without the canvas's buffers. */
    @Test void toolkitDestroyedBeforeTheCanvas() throws Exception {
        a tr = threadResource();
        tk.ma(false);
        tk = null;
        canvas.ma(false);
        canvas = null;
        triangle(tr);  // would write the freed back buffer
        tr.R(tr.nativeid, false);
        assertEquals(0, newSegments().size());
    }
}
