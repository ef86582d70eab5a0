import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class ToolkitTest {
    Peers.TestToolkit tk;

    @BeforeEach void create() { tk = Peers.toolkit(); }
    @AfterEach void destroy() { if (tk != null) tk.ma(false); }

    static <T extends Throwable> T expect(Class<T> cls, String message, Executable call) {
        T e = assertThrows(cls, call);
        if (message != null) assertEquals(message, e.getMessage());
        return e;
    }

    @Test void createBindsAndDestroyStoresZero() {
        assertNotEquals(0L, tk.nativeid);
        tk.ma(false);
        assertEquals(0L, tk.nativeid);
        tk.ma(true);  // unbound: only stores 0
        assertEquals(0L, tk.nativeid);
        tk = null;
        ja never = new ja();
        never.ma(false);
        assertEquals(0L, never.nativeid);
    }

    /** A destroyed toolkit's address, written back or copied before the destroy, is not deleted again. */
    @Test void addressOfNoLiveToolkitIsRefused() {
        long address = tk.nativeid;
        ja copy = new ja();
        copy.nativeid = address;
        tk.ma(false);
        tk.nativeid = address;
        for (ja peer : new ja[] {tk, copy}) {
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> peer.ma(false));
            assertEquals("not a toolkit", e.getMessage());
            assertEquals(address, peer.nativeid);
            peer.nativeid = 0;
        }
        tk = null;
    }

    @Test void exportsWithoutAToolkitRaiseIllegalState() {
        tk.ma(false);
        tk = null;
        ja other = new ja();
        Executable[] calls = {
            () -> other.k(), () -> other.A(0, 0, 1, 1), () -> other.r(0, 0, 1, 1), () -> other.L(),
            () -> other.qa(new int[4]), () -> other.AA(new float[16]), () -> other.c(0, 0, 0),
            () -> other.m(0, 1, 1, 0, -1, 0), () -> other.Q(0, null, null), () -> other.J(8),
            () -> other.RA(true), () -> other.da(), () -> other.n(new ba()),
            () -> new ba().sa(0, 1000),
        };
        for (Executable call : calls) expect(IllegalStateException.class, "no toolkit", call);
        assertEquals(0, other.j());
        other.N(1, 2, 3, 4, 5, 6, 7, 8, 9);
    }

    @Test void secondToolkitBecomesTheSingletonAndBothDestroyCleanly() {
        Peers.TestToolkit second = Peers.toolkit();
        second.r(0, 0, 10, 10);
        second.ma(false);
        // The first one lives on but is no longer the singleton.
        assertNotEquals(0L, tk.nativeid);
        expect(IllegalStateException.class, "no toolkit", () -> tk.L());
    }

    @Test void clipStartsEmptyAndIsKeptInsideTheEmptyTarget() {
        int[] clip = {9, 9, 9, 9};
        tk.qa(clip);
        assertArrayEquals(new int[] {0, 0, 0, 0}, clip);
        tk.r(-5, -5, 10000, 10000);
        tk.qa(clip);
        assertArrayEquals(new int[] {0, 0, 0, 0}, clip);
        tk.r(300, 0, 200, 480);  // inverted stays inverted
        tk.qa(clip);
        assertArrayEquals(new int[] {300, 0, 0, 0}, clip);
        tk.L();
        tk.qa(clip);
        assertArrayEquals(new int[] {0, 0, 0, 0}, clip);
    }

    @Test void viewportIsKeptInsideTheTarget() {
        int[] vp = {9, 9, 9, 9};
        tk.A(10, 20, 300, 200);  // no render target yet: nothing to draw into
        tk.xa(vp);
        assertArrayEquals(new int[] {0, 0, 0, 0}, vp);
        tk.GA(0.0f, 1.0f);
        tk.k();
        tk.xa(vp);
        assertArrayEquals(new int[] {0, 0, 0, 0}, vp);
    }

    /** A 2D picture of every kind of primitive on a sprite and depth target, read back. */
    static int[] picture(ja t, a tr) {
        t.ba(3, 0xFF101010);
        t.B(2, 2, 9, 5, 0xFF00FF00, 0);
        t.CA(16, 12, 5, 0x80FF0000, 1);
        t.YA(0, 23, 23, 0, 0xFF0000FF, 2);
        tr.K(tr.nativeid, 0, 3, 20, 20, 14, 0xFFFFFF00, 3, 0);
        tr.ra(0L, 1f, 1f, 22f, 6f, 8f, 21f, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF);
        return t.E(0, 0, 24, 24);
    }

    // What the state setters set is read by models and terrain; on what a client can see here
    // they must leave their mark nowhere: not on the 2D picture, the viewport or the clip.
    @Test void settersAcceptWellFormedInput() {
        fa sprite = new fa();
        sprite.UA(0, 24, 24);
        oa depth = new oa();
        depth.g(24, 24);
        a tr = new a();
        tr.ha(0L, 0, 0, 0);
        try {
            tk.d(sprite.nativeid, depth.nativeid);
            tk.A(1, 2, 20, 19);
            tk.o(0, 1, 23, 22);
            int[] before = picture(tk, tr);
            int[] viewport = new int[4], clip = new int[4];
            tk.xa(viewport);
            tk.qa(clip);

            float[] identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            float[] projection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0};
            tk.AA(identity);
            tk.wa(projection);
            tk.c(0xFF808080, 200, 0);
            tk.m(0xFFFFFF, 0.7f, 1.2f, 0, -1, 0);
            tk.IA(1.1f);
            tk.Q(2, new int[] {0, 0, 0, 10, 0xFF0000, 5, 5, 5, 20, 0x00FF00}, new float[] {1, 0.5f});
            tk.Q(0, null, null);
            tk.M(100, 0x102030, 50, 0);
            tk.JA(90, 0x102030, 40, 0);
            tk.O();
            tk.J(16);
            tk.RA(false);
            tk.da();

            int[] v = new int[4], c = new int[4];
            tk.xa(v);
            tk.qa(c);
            assertArrayEquals(viewport, v);
            assertArrayEquals(clip, c);
            assertArrayEquals(before, picture(tk, tr), "the z-write switch and the 3D state change no 2D drawing");
            tk.RA(true);
            assertArrayEquals(before, picture(tk, tr));
        } finally {
            tk.d(0L, 0L);
            tr.R(tr.nativeid, false);
            depth.za(depth.nativeid, false);
            sprite.M(sprite.nativeid, false);
        }
    }

    // The Java toolkit has been collected while its native toolkit lives on: a full pool does
    // not call "h" on it (the JVM would abort on the cleared reference) but grows, as when
    // "h" frees nothing.
    @Test void aCollectedToolkitPeerIsNotCalledBack() throws InterruptedException {
        tk.ma(false);
        tk = null;
        ja ja0 = new ja();
        ja0.q(null, 0, 0);
        java.lang.ref.WeakReference<ja> peer = new java.lang.ref.WeakReference<>(ja0);
        ja0 = new ja();
        for (int i = 0; i < 100 && peer.get() != null; i++) {
            System.gc();
            Thread.sleep(10);
        }
        assertNull(peer.get(), "the toolkit peer was not collected");
        ba ba0 = new ba();
        ba0.sa(0, 48);
        wa wa0 = new wa();
        int allocated = ja0.za();
        wa0.l(0, ba0, 0, 0, new int[40], new int[40]);
        assertNotEquals(0L, wa0.nativeid);
        assertTrue(ja0.za() > allocated);
        wa0.ma(false);
        ba0.ma(false);
    }

    @Test void shortOrMissingArraysRaiseBeforeAnythingIsRead() {
        AIOOBE(15, () -> tk.AA(new float[15]));
        AIOOBE(0, () -> tk.wa(new float[0]));
        AIOOBE(3, () -> tk.qa(new int[3]));
        AIOOBE(2, () -> tk.xa(new int[2]));
        AIOOBE(9, () -> tk.Q(2, new int[9], new float[2]));
        AIOOBE(3, () -> tk.Q(7, new int[20], new float[3]));
        expect(NullPointerException.class, "", () -> tk.AA(null));
        expect(NullPointerException.class, "", () -> tk.qa(null));
        expect(NullPointerException.class, "", () -> tk.Q(1, null, new float[1]));
        int[] untouched = {1, 2, 3};
        AIOOBE(3, () -> tk.qa(untouched));
        assertArrayEquals(new int[] {1, 2, 3}, untouched);
    }

    static void AIOOBE(int index, Executable call) {
        ArrayIndexOutOfBoundsException e = assertThrows(ArrayIndexOutOfBoundsException.class, call);
        assertEquals(new ArrayIndexOutOfBoundsException(index).getMessage(), e.getMessage());
    }

    @Test void currentPoolNeedsAPoolPeer() {
        ba pool = new ba();
        pool.sa(0, 100000);
        tk.n(pool);
        expect(NullPointerException.class, "", () -> tk.n(null));
        expect(ClassCastException.class, null, () -> tk.n(new Object()));
        expect(ClassCastException.class, null, () -> tk.n(tk));
        pool.ma(false);
    }
}
