// Needs: library=modelprobe
import static org.junit.jupiter.api.Assertions.*;

import java.util.List;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * The model peer's function mask and copies: the mask only loses bits, a copy shares what its
 * mask keeps fixed and owns the rest through its cache model (an edit of the copy leaves the
 * source), copies through one cache share their own arrays, and the refusals.
 */
class ModelCopyTest extends ModelCase {
    ModelCopyTest() { super(16, 1 << 20); }

    /** A tetrahedron at x0 with a face of texture 3 and a transparency; mask as given. */
    static ModelArrays tetrahedron(int x0, int mask) {
        ModelArrays a = new ModelArrays();
        a.vertex(x0, 0, 0).vertex(x0 + 100, 0, 0).vertex(x0, -100, 0).vertex(x0, 0, 100);
        a.face(0, 1, 2, 0x1111).face(0, 2, 3, 0x2222).face(0, 3, 1, 0x3333).face(1, 3, 2, 0x4444);
        a.textures = new short[] {3, -1, -1, -1};
        a.transparencies = new byte[] {0, 0, 20, 0};
        a.renderTypes = new byte[] {0, 0, 1, 0};
        a.functionMask = mask;
        return a;
    }

    @Test void theMaskIsKeptAndOnlyLosesBits() {
        h m = tetrahedron(0, 0x8F).build(pool);
        assertEquals(0x8F, m.m());
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> m.KA(0x10));
        assertEquals("Can't re-enable previously disabled functions", e.getMessage());
        assertEquals(0x8F, m.m());
        m.KA(0x0F);
        assertEquals(0x0F, m.m());
        assertThrows(IllegalArgumentException.class, () -> m.KA(0x8F));
        h dst = ModelArrays.empty(), cache = ModelArrays.empty();
        IllegalArgumentException c = assertThrows(IllegalArgumentException.class,
                                                  () -> m.BA(dst, cache, 0x80, false, false));
        assertEquals("Can't re-enable previously disabled functions", c.getMessage());
        assertEquals(0, ModelProbe.field(dst, "haspool"));
        ModelArrays.destroy(m, dst, cache);
    }

    @Test void withAMaskOfNothingEveryEditRaisesItsException() {
        h m = tetrahedron(0, -1).build(pool);
        m.KA(0);
        List<Executable> plain = List.of(() -> m.X((short) 0x1111, (short) 1), () -> m.W((short) 3, (short) -1),
                                         () -> m.oa(64, 128, 128), () -> m.ia(1, 0, 0), m::wa, () -> m.K(1),
                                         () -> m.EA(1), () -> m.VA(1), () -> m.t(1), () -> m.f(4096), () -> m.S(1));
        for (Executable e : plain) assertEquals("", assertThrows(IllegalStateException.class, e).getMessage());
        assertEquals("Can't tint if functionmask does not contain FM_TINT",
                     assertThrows(IllegalStateException.class, () -> m.PA(1, 1, 1, 1)).getMessage());
        m.ia(0, 0, 0);
        m.oa(128, 128, 128);
        assertEquals(100, m.ya());
        m.ma(false);
    }

    @Test void losingLightSharingShowsAHiddenBillboardFaceAndRelights() {
        ModelArrays a = tetrahedron(0, 0x10000);
        a.renderTypes = new byte[] {0, 2, 0, 0};
        a.billboard(1, 4, 4, -1, 0, 0, 0);  // keeps hidden face 1
        a.billboards = ModelArrays.add(a.billboards, -1);
        h m = a.build(pool);
        assertArrayEquals(new int[] {0, 0, 0, 2}, ModelProbe.ints(m, "ftype"));
        assertNull(ModelProbe.ints(m, "frgb"));
        m.KA(0);
        assertArrayEquals(new int[] {0, 0, 0, 0}, ModelProbe.ints(m, "ftype"));
        int[] lit = ModelProbe.ints(m, "frgb");
        assertNotNull(lit);
        assertNotEquals(0, lit[9]);  // the face that was hidden has its colour
        assertNotNull(ModelProbe.ints(m, "fhsl"));  // lit under the old mask
        m.ma(false);
    }

    @Test void anEditOfACopyLeavesItsSource() {
        h src = tetrahedron(0, -1).build(pool);
        Object[][] cases = {
            // mask, edit of the copy, what the copy shows, what the source keeps
            {0x1, (java.util.function.Consumer<h>) c -> c.ia(5, 0, 0), "vpos"},
            {0x4000, (java.util.function.Consumer<h>) c -> c.X((short) 0x2222, (short) 0x0101), "fhsl"},
            {0x8000, (java.util.function.Consumer<h>) c -> c.W((short) 3, (short) 4), "ftex"},
            {0x100, (java.util.function.Consumer<h>) c -> c.w(5, 4, 0, 0), "ftrans"},
            {0x10, (java.util.function.Consumer<h>) c -> c.wa(), "vpos"},
        };
        for (Object[] c : cases) {
            String array = (String) c[2];
            int[] ints = array.equals("vpos") ? null : ModelProbe.ints(src, array);
            float[] floats = array.equals("vpos") ? ModelProbe.floats(src, "vpos") : null;
            h dst = ModelArrays.empty(), cache = ModelArrays.empty();
            src.BA(dst, cache, (Integer) c[0], false, false);
            @SuppressWarnings("unchecked")
            java.util.function.Consumer<h> edit = (java.util.function.Consumer<h>) c[1];
            edit.accept(dst);
            if (ints != null) {
                assertArrayEquals(ints, ModelProbe.ints(src, array), array);
                assertFalse(java.util.Arrays.equals(ints, ModelProbe.ints(dst, array)), array);
            } else {
                assertArrayEquals(floats, ModelProbe.floats(src, "vpos"));
                assertFalse(java.util.Arrays.equals(floats, ModelProbe.floats(dst, "vpos")));
            }
            ModelArrays.destroy(dst, cache);
        }
        // Read back through the bounds: the copy moved, the source did not.
        h dst = ModelArrays.empty(), cache = ModelArrays.empty();
        src.BA(dst, cache, 0x7, false, false);
        dst.ia(5, -3, 2);
        dst.f(4096);
        // (x, y, z) + (5, -3, 2), then turned a quarter about y to (z, y, -x).
        assertArrayEquals(new int[] {-5, -105, -3, -103, 102, 2},
                          new int[] {dst.ha(), dst.AA(), dst.o(), dst.YA(), dst.ya(), dst.RA()});
        assertArrayEquals(new int[] {100, 0, 0, -100, 100, 0},
                          new int[] {src.ha(), src.AA(), src.o(), src.YA(), src.ya(), src.RA()});
        ModelArrays.destroy(dst, cache, src);
    }

    @Test void copiesThroughOneCacheShareTheirOwnArrays() {
        h a = tetrahedron(0, 0x81).build(pool), b = tetrahedron(1000, 0x81).build(pool);
        h first = ModelArrays.empty(), second = ModelArrays.empty(), cache = ModelArrays.empty();
        a.BA(first, cache, 0x1, false, false);
        assertEquals(0, first.RA());
        b.BA(second, cache, 0x1, false, false);
        // The first copy's positions are the second source's now (its bounds were kept).
        assertEquals(1000.0f, ModelProbe.floats(first, "vpos")[0]);
        assertEquals(0.0f, ModelProbe.floats(a, "vpos")[0]);
        second.ia(1, 0, 0);
        assertEquals(1001.0f, ModelProbe.floats(first, "vpos")[0]);
        ModelArrays.destroy(a, b, first, second, cache);
    }

    @Test void aCopyOwningTransparencyOfAModelWithoutGetsZerosAndReserveAddsTypes() {
        ModelArrays plain = tetrahedron(0, -1);
        plain.transparencies = null;
        h src = plain.build(pool);
        h dst = ModelArrays.empty(), cache = ModelArrays.empty();
        src.BA(dst, cache, 0x100 | 0x10000, true, false);
        assertArrayEquals(new int[] {0, 0, 0, 0}, ModelProbe.ints(dst, "ftrans"));
        assertEquals(104, ModelProbe.ints(dst, "ftype").length);
        assertFalse(src.i());
        assertTrue(dst.i());  // it has transparencies now
        ModelArrays.destroy(src, dst, cache);
    }

    @Test void prelightLightsTheSourceWhenTheCopyTakesItsLitColours() {
        for (boolean prelight : new boolean[] {false, true}) {
            h src = tetrahedron(0, 0x80).build(pool);
            h dst = ModelArrays.empty(), cache = ModelArrays.empty();
            src.BA(dst, cache, 0x80, false, prelight);
            assertEquals(prelight, ModelProbe.ints(src, "frgb") != null);
            assertEquals(prelight, ModelProbe.ints(dst, "frgb") != null);
            if (prelight) assertArrayEquals(ModelProbe.ints(src, "frgb"), ModelProbe.ints(dst, "frgb"));
            ModelArrays.destroy(src, dst, cache);
        }
    }

    @Test void copiesNeedTwoOtherLiveModelsAndASourceWithAPool() {
        h src = tetrahedron(0, -1).build(pool);
        h dst = ModelArrays.empty(), cache = ModelArrays.empty();
        assertThrows(NullPointerException.class, () -> src.BA(null, cache, 0, false, false));
        assertThrows(NullPointerException.class, () -> src.BA(dst, null, 0, false, false));
        h gone = ModelArrays.empty();
        gone.ma(false);
        assertThrows(NullPointerException.class, () -> src.BA(dst, gone, 0, false, false));
        assertThrows(ClassCastException.class, () -> src.BA(dst, pool, 0, false, false));
        h foreign = new h();
        foreign.nativeid = pool.nativeid;
        assertThrows(IllegalArgumentException.class, () -> src.BA(dst, foreign, 0, false, false));
        foreign.nativeid = 0;
        assertEquals("a copy needs three different models",
                     assertThrows(IllegalArgumentException.class, () -> src.BA(dst, dst, 0, false, false)).getMessage());
        assertThrows(IllegalArgumentException.class, () -> src.BA(src, cache, 0, false, false));
        assertEquals("the model has no pool",
                     assertThrows(IllegalStateException.class, () -> dst.BA(cache, src, 0, false, false)).getMessage());
        assertEquals(0, ModelProbe.field(dst, "haspool"));
        ModelArrays.destroy(src, dst, cache);
    }

    @Test void fromThePoolsCallForSpaceTheThreeModelsCannotBeDestroyedOrCopiedInto() {
        ba tiny = new ba();
        tiny.sa(0, 64);
        h src = tetrahedron(0, -1).build(tiny);
        h dst = ModelArrays.empty(), cache = ModelArrays.empty(), other = ModelArrays.empty();
        final String[] seen = new String[2];
        tk.onGc = () -> {
            tk.onGc = () -> {};
            seen[0] = assertThrows(IllegalStateException.class, () -> src.ma(false)).getMessage();
            seen[1] = assertThrows(IllegalStateException.class, () -> src.BA(other, cache, 0, false, false)).getMessage();
        };
        int calls = tk.gcCalls;
        src.BA(dst, cache, -1, true, true);
        assertTrue(tk.gcCalls > calls, "the pool called for space");
        assertEquals("the model is in use", seen[0]);
        assertEquals("the model is in use", seen[1]);
        assertArrayEquals(ModelProbe.floats(src, "vpos"), ModelProbe.floats(dst, "vpos"));
        ModelArrays.destroy(src, dst, cache, other);
        tiny.ma(false);
    }
}
