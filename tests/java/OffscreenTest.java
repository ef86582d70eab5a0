import static org.junit.jupiter.api.Assertions.*;

import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Offscreen render targets (ja.d) and the copies of the offscreen peer (o) between a sprite
 * and depth buffer and the render target, headless, read back with the toolkit's area read.
 */
class OffscreenTest {
    Peers.TestToolkit tk;
    final o copies = new o();
    final List<fa> sprites = new ArrayList<>();
    final List<oa> depths = new ArrayList<>();

    @BeforeEach void create() { tk = Peers.toolkit(); }

    @AfterEach void destroy() {
        for (fa s : sprites) s.M(s.nativeid, false);
        for (oa d : depths) d.za(d.nativeid, false);
        if (tk != null) tk.ma(false);
    }

    /** A w x h sprite whose pixel (x, y) is base + x + 256 y. */
    fa pattern(int w, int h, int base) {
        int[] px = new int[w * h];
        for (int i = 0; i < px.length; i++) px[i] = base + i % w + 256 * (i / w);
        fa s = new fa();
        s.RA(0, px, 0, w, w, h, false);
        sprites.add(s);
        return s;
    }

    oa depth(int w, int h) {
        oa d = new oa();
        d.g(w, h);
        depths.add(d);
        return d;
    }

    static int[] expected(int w, int h, int base) {
        int[] px = new int[w * h];
        for (int i = 0; i < px.length; i++) px[i] = base + i % w + 256 * (i / w);
        return px;
    }

    int[] clip() {
        int[] c = new int[4];
        tk.qa(c);
        return c;
    }

    int[] viewport() {
        int[] v = new int[4];
        tk.xa(v);
        return v;
    }

    @Test void spriteAndDepthBecomeTheTargetWithTheirContents() {
        fa s = pattern(64, 32, 0x11000000);
        oa d = depth(64, 32);
        tk.A(5, 5, 10, 10);
        tk.d(s.nativeid, d.nativeid);
        assertArrayEquals(new int[] {0, 0, 64, 32}, clip());
        assertArrayEquals(new int[] {0, 0, 64, 32}, viewport());
        assertArrayEquals(expected(64, 32, 0x11000000), tk.E(0, 0, 64, 32));
    }

    @Test void depthAloneOrNothing() {
        oa d = depth(100, 50);
        tk.d(0, d.nativeid);
        assertArrayEquals(new int[] {0, 0, 100, 50}, clip());
        assertArrayEquals(new int[] {0, 0, 100, 50}, viewport());
        Exception e = assertThrows(Exception.class, () -> tk.E(0, 0, 1, 1));
        assertEquals("No colour buffer", e.getMessage());
        tk.r(10, 10, 20, 20);
        tk.d(0, 0);
        assertArrayEquals(new int[] {0, 0, 100, 50}, clip());
        assertThrows(Exception.class, () -> tk.E(0, 0, 1, 1));
    }

    @Test void depthBufferThatDoesNotFitTheSpriteIsRefused() {
        fa s = pattern(16, 8, 0);
        fa other = pattern(4, 4, 0);
        tk.d(other.nativeid, 0);
        for (oa d : new oa[] {depth(15, 8), depth(16, 7)})
            assertThrows(IllegalArgumentException.class, () -> tk.d(s.nativeid, d.nativeid));
        assertArrayEquals(new int[] {0, 0, 4, 4}, clip());
        tk.d(s.nativeid, depth(16, 9).nativeid);
        assertArrayEquals(new int[] {0, 0, 16, 8}, clip());
    }

    /** Saving a region of the target and putting it back restores it exactly. */
    @Test void saveAndRestoreARegion() {
        fa screen = pattern(32, 16, 0xAA000000);
        oa screenDepth = depth(32, 16);
        fa saved = pattern(8, 8, 0);
        oa savedDepth = depth(8, 8);
        tk.d(screen.nativeid, screenDepth.nativeid);
        tk.ba(2, 0);
        copies.AA(tk.nativeid, saved.nativeid, savedDepth.nativeid, 10, 4, 6, 5, 1, 2, true, true);
        tk.B(0, 0, 32, 16, 0xFF00FF00, 0);
        copies.BA(tk.nativeid, saved.nativeid, savedDepth.nativeid, 1, 2, 6, 5, 10, 4, true, true);
        int[] want = new int[32 * 16];
        for (int i = 0; i < want.length; i++) {
            int x = i % 32, y = i / 32;
            want[i] = x >= 10 && x < 16 && y >= 4 && y < 9 ? 0xAA000000 + x + 256 * y : 0xFF00FF00;
        }
        assertArrayEquals(want, tk.E(0, 0, 32, 16));

        // The saved sprite holds the region at (1, 2), the rest as it was.
        tk.d(saved.nativeid, 0);
        int[] region = tk.E(0, 0, 8, 8);
        for (int i = 0; i < 64; i++) {
            int x = i % 8, y = i / 8;
            boolean in = x >= 1 && x < 7 && y >= 2 && y < 7;
            assertEquals(in ? 0xAA000000 + x + 9 + 256 * (y + 2) : x + 256 * y, region[i], "saved " + x + "," + y);
        }
    }

    @Test void partsFollowTheTargetsBuffers() {
        oa target = depth(8, 8);
        oa source = depth(8, 8);
        tk.d(0, target.nativeid);
        // Colour asked for on a target without colour: only depth runs, and no sprite is needed.
        copies.BA(tk.nativeid, 0, source.nativeid, 0, 0, 8, 8, 0, 0, true, true);
        copies.AA(tk.nativeid, 0, source.nativeid, 0, 0, 8, 8, 0, 0, true, true);
        copies.BA(tk.nativeid, 0, 0, 0, 0, 8, 8, 0, 0, true, false);
        assertThrows(NullPointerException.class,
                     () -> copies.BA(tk.nativeid, 0, 0, 0, 0, 8, 8, 0, 0, false, true));
        copies.BA(tk.nativeid, 0, 0, 0, 0, 0, 8, 0, 0, true, true);  // empty: nothing runs

        fa screen = pattern(8, 8, 0);
        tk.d(screen.nativeid, 0);
        assertThrows(NullPointerException.class,
                     () -> copies.AA(tk.nativeid, 0, 0, 0, 0, 8, 8, 0, 0, true, false));
        tk.d(screen.nativeid, target.nativeid);
        fa narrow = pattern(4, 8, 0);
        assertThrows(IllegalArgumentException.class,
                     () -> copies.AA(tk.nativeid, narrow.nativeid, source.nativeid, 0, 0, 4, 4, 0, 0, true, true));
    }

    /** Rectangles reaching out of the sprite or the target are clipped to both. */
    @Test void copiesAreClipped() {
        fa screen = pattern(16, 8, 0xCC000000);
        fa small = pattern(4, 4, 0x1000);
        tk.d(screen.nativeid, 0);
        copies.BA(tk.nativeid, small.nativeid, 0, -1, -1, 4, 3, 13, 5, true, false);
        int[] want = expected(16, 8, 0xCC000000);
        // The source is cut at (0, 0), which lands on (14, 6); the target's edge cuts the rest.
        want[6 * 16 + 14] = 0x1000;
        want[6 * 16 + 15] = 0x1001;
        want[7 * 16 + 14] = 0x1100;
        want[7 * 16 + 15] = 0x1101;
        assertArrayEquals(want, tk.E(0, 0, 16, 8));
        copies.BA(tk.nativeid, small.nativeid, 0, 0, 0, Integer.MAX_VALUE, Integer.MAX_VALUE, Integer.MIN_VALUE,
                  Integer.MIN_VALUE, true, false);
        copies.AA(tk.nativeid, small.nativeid, 0, Integer.MAX_VALUE, 0, 4, 4, 0, 0, true, false);
        assertArrayEquals(want, tk.E(0, 0, 16, 8));
        // Source (13, 6) holds 3 x 2 pixels: the rest of the sprite keeps its own.
        copies.AA(tk.nativeid, small.nativeid, 0, 13, 6, 100, 100, 0, 0, true, false);
        tk.d(small.nativeid, 0);
        assertArrayEquals(new int[] {want[6 * 16 + 13], want[6 * 16 + 14], want[6 * 16 + 15], 0x1003,
                                     want[7 * 16 + 13], want[7 * 16 + 14], want[7 * 16 + 15], 0x1103},
                          tk.E(0, 0, 4, 2));
    }

    @Test void badAddresses() {
        fa s = pattern(4, 4, 0);
        tk.d(s.nativeid, 0);
        assertThrows(NullPointerException.class, () -> copies.BA(0, s.nativeid, 0, 0, 0, 1, 1, 0, 0, true, false));
        assertThrows(IllegalArgumentException.class,
                     () -> copies.BA(tk.nativeid, tk.nativeid, 0, 0, 0, 1, 1, 0, 0, true, false));
        assertThrows(IllegalArgumentException.class,
                     () -> copies.BA(tk.nativeid, s.nativeid, s.nativeid, 0, 0, 1, 1, 0, 0, false, true));
        long gone = tk.nativeid;
        Peers.TestToolkit old = tk;
        tk = Peers.toolkit();
        old.ma(false);
        assertThrows(IllegalStateException.class, () -> copies.BA(gone, s.nativeid, 0, 0, 0, 1, 1, 0, 0, true, false));
    }

    /** A destroyed sprite or depth buffer that is the target stops being part of it. */
    @Test void destroyedHalvesLeaveTheTarget() {
        fa s = pattern(8, 8, 0);
        oa d = depth(8, 8);
        tk.d(s.nativeid, d.nativeid);
        d.za(d.nativeid, false);
        copies.BA(tk.nativeid, s.nativeid, 0, 0, 0, 8, 8, 0, 0, true, true);  // the depth part no longer runs
        tk.ba(3, 0x12345678);
        int[] cleared = new int[64];
        java.util.Arrays.fill(cleared, 0x12345678);
        assertArrayEquals(cleared, tk.E(0, 0, 8, 8));
        s.M(s.nativeid, false);
        tk.ba(3, 0);
        copies.AA(tk.nativeid, 0, 0, 0, 0, 8, 8, 0, 0, true, true);  // nothing left to run
        assertThrows(Exception.class, () -> tk.E(0, 0, 8, 8));
    }

    // --- a destroyed target leaves every toolkit that draws into it, and the rasterizer ---

    a threadResource() {
        a tr = new a();
        tr.ha(0, 0, 0, 0);
        return tr;
    }

    /** A 2D triangle over the whole of an 8 x 8 target, through the rasterizer's buffers. */
    static void triangle(a tr) { tr.ra(0, -10, -10, 100, -10, -10, 100, -1, -1, -1); }

    /** Destroying the toolkit first leaves the rasterizer without its target. */
    @Test void toolkitDestroyedBeforeItsTarget() {
        fa s = pattern(8, 8, 0x11000000);
        oa d = depth(8, 8);
        a tr = threadResource();
        tk.d(s.nativeid, d.nativeid);
        tk.ba(2, 0);
        tk.ma(false);
        tk = null;
        d.za(d.nativeid, false);
        triangle(tr);  // would test against the freed depth array and write the sprite
        tr.R(tr.nativeid, false);
        tk = Peers.toolkit();
        tk.d(s.nativeid, 0);
        assertArrayEquals(expected(8, 8, 0x11000000), tk.E(0, 0, 8, 8));
    }

    /** A depth buffer that an older toolkit draws into leaves it when destroyed under a newer one. */
    @Test void depthTargetOfAnOlderToolkit() {
        oa d = depth(8, 8);
        oa source = depth(8, 8);
        a tr = threadResource();
        tk.d(0, d.nativeid);
        Peers.TestToolkit newer = Peers.toolkit();
        try {
            d.za(d.nativeid, false);
            triangle(tr);  // would read the freed array
            // The older toolkit has no depth buffer: the depth parts do not run, and need none.
            copies.BA(tk.nativeid, 0, source.nativeid, 0, 0, 8, 8, 0, 0, false, true);
            copies.AA(tk.nativeid, 0, 0, 0, 0, 8, 8, 0, 0, false, true);
        } finally {
            tr.R(tr.nativeid, false);
            newer.ma(false);
        }
    }

    /** A sprite that an older toolkit draws into leaves it when destroyed under a newer one. */
    @Test void spriteTargetOfAnOlderToolkit() {
        fa s = pattern(8, 8, 0);
        fa kept = pattern(8, 8, 0x22000000);
        a tr = threadResource();
        tk.d(s.nativeid, 0);
        Peers.TestToolkit newer = Peers.toolkit();
        try {
            s.M(s.nativeid, false);
            // Through the older toolkit's address: no colour part runs, none needs a sprite.
            copies.AA(tk.nativeid, kept.nativeid, 0, 0, 0, 8, 8, 0, 0, true, false);  // would read freed pixels
            copies.BA(tk.nativeid, kept.nativeid, 0, 0, 0, 8, 8, 0, 0, true, false);  // would write them
            copies.AA(tk.nativeid, 0, 0, 0, 0, 8, 8, 0, 0, true, false);
            triangle(tr);
            newer.d(kept.nativeid, 0);
            assertArrayEquals(expected(8, 8, 0x22000000), newer.E(0, 0, 8, 8));
        } finally {
            tr.R(tr.nativeid, false);
            newer.ma(false);
        }
    }
}
