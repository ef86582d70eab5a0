// Needs: library=modelprobe
import static org.junit.jupiter.api.Assertions.*;

import java.util.Arrays;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * A model's shadow through {@link h#ga}: masks of the model's faces along the sun, bound to
 * the object of "WA", reused when large enough, and the refusals.
 */
class ModelShadowTest {
    static final int FM_GETSHADOW = 0x40000;
    static final String REFUSAL = "Can't getshadow if functionmask does not contain FM_GETSHADOW";

    ShadowTest.ShadowToolkit tk;
    ba pool;

    @BeforeEach void create() {
        tk = new ShadowTest.ShadowToolkit();
        tk.q(null, 0, 0);  // shadow cells of 8 units
        pool = new ba();
        pool.sa(0, 1 << 16);
    }

    @AfterEach void destroy() {
        if (pool.nativeid != 0) pool.ma(false);
        tk.ma(false);
    }

    /** Squares (x, 0, 0) .. (x + 32, 0, 32) at the given x, two faces each that cast. */
    static ModelArrays squares(int mask, int... xs) {
        ModelArrays a = new ModelArrays();
        int v = 0;
        for (int x : xs) {
            a.vertex(x, 0, 0).vertex(x + 32, 0, 0).vertex(x + 32, 0, 32).vertex(x, 0, 32);
            a.face(v, v + 1, v + 2, 0x1234).face(v, v + 2, v + 3, 0x1234);
            v += 4;
        }
        a.functionMask = mask;
        return a;
    }

    /** The rectangle's rows of a probed shadow, '1' shadowed. */
    static String cells(int[] probe) {
        StringBuilder s = new StringBuilder();
        for (int z = 0; z < probe[5]; ++z) {
            for (int x = 0; x < probe[4]; ++x) s.append(probe[7 + z * probe[4] + x] != 0 ? '1' : '.');
            s.append('\n');
        }
        return s.toString();
    }

    @Test void aShadowIsBoundToTheObjectOfWAAndReused() {
        ModelArrays a = squares(FM_GETSHADOW, 0, 32, 64);
        a.transparencies = new byte[] {0, 0, (byte) 255, (byte) 255, 0, 0};  // the middle square
        h m = a.build(pool);
        int before = tk.za();
        Object s = m.ga(null);
        assertInstanceOf(aa.class, s);
        assertEquals(1, tk.shadowCalls);
        int[] probe = ModelProbe.shadow(s);
        // Cells 0..12 by 0..4: the pitch and row count the differences, the mask 13 x 5.
        assertArrayEquals(new int[] {0, 0, 12, 4, 12, 4, 65}, Arrays.copyOf(probe, 7));
        assertEquals("1111....1111\n".repeat(4), cells(probe));
        assertTrue(tk.za() > before);

        assertSame(s, m.ga(s));  // large enough: cleared and filled again in place
        assertEquals(1, tk.shadowCalls);
        assertArrayEquals(probe, ModelProbe.shadow(s));
        ((aa) s).ma(false);
        assertEquals(before, tk.za());
        m.ma(false);
    }

    @Test void boundsAlongTheSunRoundDown() {
        tk.m(0xFFFFFF, 1.0f, 1.0f, 1.0f, 1.0f, -0.5f);  // skews 256 and -128 exactly
        ModelArrays a = new ModelArrays();
        a.vertex(-9, 0, -1).vertex(17, 16, 8).vertex(0, 0, 0).face(0, 1, 2, 0x1234);
        a.functionMask = FM_GETSHADOW;
        h m = a.build(pool);
        aa s = (aa) m.ga(null);
        // x0 = (-9 - 16) >> 3, x1 = 17 >> 3, z0 = -1 >> 3, z1 = (8 + 8) >> 3.
        assertArrayEquals(new int[] {-4, -1, 2, 2, 6, 3, 28}, Arrays.copyOf(ModelProbe.shadow(s), 7));
        tk.m(0xFFFFFF, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f);  // overhead: the extents shifted
        assertSame(s, m.ga(s));
        assertArrayEquals(new int[] {-2, -1, 2, 1, 4, 2, 28}, Arrays.copyOf(ModelProbe.shadow(s), 7));
        s.ma(false);
        m.ma(false);
    }

    @Test void aShadowTooSmallIsLeftAndANewOneMade() {
        h small = squares(FM_GETSHADOW, 0).build(pool), big = squares(FM_GETSHADOW, 0, 32).build(pool);
        aa first = (aa) small.ga(null);
        int[] kept = ModelProbe.shadow(first);
        Object second = big.ga(first);
        assertNotSame(first, second);
        assertEquals(2, tk.shadowCalls);
        assertArrayEquals(kept, ModelProbe.shadow(first));
        assertEquals("11111111\n".repeat(4), cells(ModelProbe.shadow(second)));
        assertSame(second, small.ga(second));  // the bigger mask takes the smaller shadow
        assertEquals("1111\n".repeat(4), cells(ModelProbe.shadow(second)));
        ((aa) second).ma(false);
        first.ma(false);
        // A destroyed shadow is none: a new one.
        Object third = small.ga(first);
        assertNotSame(first, third);
        ((aa) third).ma(false);
        small.ma(false);
        big.ma(false);
    }

    @Test void theMaskBitComesFirstAndNoFacesGiveNull() {
        ModelArrays none = new ModelArrays().vertex(0, 0, 0);
        h bare = none.build(pool);
        IllegalStateException e = assertThrows(IllegalStateException.class, () -> bare.ga(null));
        assertEquals(REFUSAL, e.getMessage());
        h faces = squares(0x80000 | 0x4000, 0).build(pool);
        e = assertThrows(IllegalStateException.class, () -> faces.ga(null));
        assertEquals(REFUSAL, e.getMessage());

        none.functionMask = FM_GETSHADOW;
        h noFaces = none.build(pool);
        h other = squares(FM_GETSHADOW, 0).build(pool);
        aa given = (aa) other.ga(null);
        int[] kept = ModelProbe.shadow(given);
        assertNull(noFaces.ga(given));
        assertNull(noFaces.ga(null));
        assertArrayEquals(kept, ModelProbe.shadow(given));
        assertEquals(1, tk.shadowCalls);
        given.ma(false);
        for (h m : new h[] {bare, faces, noFaces, other}) m.ma(false);
    }

    @Test void whatWAGivesIsBoundOrTheNewShadowIsFreed() {
        h m = squares(FM_GETSHADOW, 0).build(pool);
        int before = tk.za();
        // An override that hands out its own peer object.
        aa mine = new aa();
        tk.onShadow = () -> mine;
        assertSame(mine, m.ga(null));
        assertNotEquals(0L, mine.nativeid);
        int with = tk.za();

        Object[] answers = {null, new Object(), "text", mine};
        Class<?>[] raised = {IllegalStateException.class, ClassCastException.class, ClassCastException.class,
                             IllegalStateException.class};
        for (int k = 0; k < answers.length; ++k) {
            Object answer = answers[k];
            tk.onShadow = () -> answer;
            assertThrows(raised[k].asSubclass(Throwable.class), () -> m.ga(null), String.valueOf(answer));
            assertEquals(with, tk.za(), String.valueOf(answer));  // nothing left behind
        }
        long held = mine.nativeid;
        tk.onShadow = () -> { throw new UnsupportedOperationException("from WA"); };
        UnsupportedOperationException u = assertThrows(UnsupportedOperationException.class, () -> m.ga(null));
        assertEquals("from WA", u.getMessage());
        assertEquals(with, tk.za());
        assertEquals(held, mine.nativeid);
        mine.ma(false);
        assertEquals(before, tk.za());
        m.ma(false);
    }

    @Test void badPeersAndAReleasedPoolAreRefused() {
        h m = squares(FM_GETSHADOW, 0).build(pool);
        assertThrows(ClassCastException.class, () -> m.ga(new Object()));
        aa forged = new aa();
        forged.nativeid = 0x1000;
        assertThrows(IllegalArgumentException.class, () -> m.ga(forged));
        forged.nativeid = 0;
        h gone = squares(FM_GETSHADOW, 0).build(pool);
        gone.ma(false);
        assertThrows(NullPointerException.class, () -> gone.ga(null));
        pool.ma(false);  // the model's arrays go with its pool
        assertThrows(IllegalStateException.class, () -> m.ga(null));
        assertEquals(0, tk.shadowCalls);
        m.ma(false);
    }
    /**
     * A shadow projects the used vertices into a scratch of 16,768: more are refused before
     * anything is made; extra points beyond them, up to 20,000 vertices in all, are not
     * projected and cast nothing.
     */
    @Test void usedVerticesBeyondTheScratchAreRefusedAndExtraPointsCastNothing() {
        ba big = new ba();
        big.sa(0, 1 << 20);
        ModelArrays square = squares(FM_GETSHADOW, 0);
        h plain = square.build(big);
        ModelArrays extra = square.clone(), many = square.clone();
        for (int i = 4; i < 20000; ++i) {
            extra.vertex(1000 + i, 0, 1000);
            many.vertex(1000 + i, 0, 1000);
        }
        extra.usedVertices = 4;
        h withExtra = extra.build(big), used = many.build(big);
        try {
            Object a = plain.ga(null), b = withExtra.ga(null);
            assertArrayEquals(ModelProbe.shadow(a), ModelProbe.shadow(b));
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> used.ga(null));
            assertEquals("the model's vertices exceed the shadow's scratch", e.getMessage());
            assertEquals(2, tk.shadowCalls);
            ((aa) a).ma(false);
            ((aa) b).ma(false);
        } finally {
            ModelArrays.destroy(plain, withExtra, used);
            big.ma(false);
        }
    }
}
