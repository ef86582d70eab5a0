// Needs: library=modelprobe
import static org.junit.jupiter.api.Assertions.*;

import java.util.List;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * The model peer's colour, texture and geometric edits: their worked values, read back
 * through the bounds and the record; their mask bits, and a released pool.
 */
class ModelEditTest extends ModelCase {
    ModelEditTest() { super(16, 1 << 20); }

    /** Describes texture id: grey mix, brightening and speed along u. */
    void describe(int id, int greyMix, int brighten, int speedU) {
        tk.V((short) id, (short) 0, 0, (byte) 0, (byte) 0, 0, false, (byte) greyMix, (byte) brighten, (byte) speedU,
             (byte) 0, false, false, false, false, false, (byte) 0, false, false, 0);
    }

    /** One face over the first three of the given vertices, of colour 0x1234; every mask bit. */
    static h model(ba pool, int[]... vertices) {
        ModelArrays a = new ModelArrays();
        for (int[] v : vertices) a.vertex(v[0], v[1], v[2]);
        a.face(0, 1, 2, 0x1234);
        a.functionMask = -1;
        return a.build(pool);
    }

    /** The bounds: maxz, minz, maxy, miny, maxx, minx. */
    static int[] bounds(h m) { return new int[] {m.ha(), m.AA(), m.o(), m.YA(), m.ya(), m.RA()}; }

    /** Lit from its HSL colours: a tint that changes nothing relights. */
    static void light(h m) { m.PA(-1, -1, -1, 0); }

    @Test void recolReplacesAColourAndTheModelIsLitAgain() {
        ModelArrays a = new ModelArrays();
        for (int i = 0; i < 3; ++i) a.vertex(i, 0, 0).face(i, i, i, i == 1 ? 0x2222 : 0x8001);
        a.functionMask = -1;
        h m = a.build(pool);
        light(m);
        m.X((short) 0x8001, (short) 0x0505);
        assertArrayEquals(new int[] {0x0505, 0x2222, 0x0505}, ModelProbe.ints(m, "fhsl"));
        assertNull(ModelProbe.ints(m, "frgb"));
        light(m);
        m.X((short) 0x7777, (short) 1);  // no face has it: lit again all the same
        assertNull(ModelProbe.ints(m, "frgb"));
        m.ma(false);
    }

    @Test void retexKeepsTheLitColoursOfTexturesThatColourAlike() {
        describe(1, 40, 0, 0);
        describe(2, 40, 0, 0);
        describe(3, 40, 9, 0);
        describe(4, 40, 0, 3);
        Object[][] cases = {
            // from, to, ids afterwards, lit colours kept, scrolls
            {1, 2, new int[] {2, 2}, true, false},
            {1, 3, new int[] {3, 3}, false, false},
            {1, -1, new int[] {0xFFFF, 0xFFFF}, false, false},
            {1, 4, new int[] {4, 4}, true, true},
            {2, 4, new int[] {1, 1}, true, true},  // no face has 2: it scrolls all the same
        };
        for (Object[] c : cases) {
            ModelArrays a = new ModelArrays();
            a.vertex(0, 0, 0).vertex(1, 0, 0).vertex(0, 1, 0);
            a.face(0, 1, 2, 0x1234).face(0, 2, 1, 0x1234);
            a.textures = new short[] {1, 1};
            a.functionMask = -1;
            h m = a.build(pool);
            light(m);
            m.W((short) (int) (Integer) c[0], (short) (int) (Integer) c[1]);
            assertArrayEquals((int[]) c[2], ModelProbe.ints(m, "ftex"));
            assertEquals(c[3], ModelProbe.ints(m, "frgb") != null);
            assertEquals(c[4], m.u());
            m.ma(false);
        }
        h m = model(pool, new int[] {0, 0, 0}, new int[] {1, 0, 0}, new int[] {0, 1, 0});
        m.W((short) 1, (short) 99);  // no texture ids: only the mask
        ModelArrays a = new ModelArrays();
        a.vertex(0, 0, 0).face(0, 0, 0, 1);
        a.textures = new short[] {1};
        a.functionMask = -1;
        h t = a.build(pool);
        assertEquals("Array index out of range: 16",
                     assertThrows(ArrayIndexOutOfBoundsException.class, () -> t.W((short) 1, (short) 16)).getMessage());
        assertArrayEquals(new int[] {1}, ModelProbe.ints(t, "ftex"));
        m.ma(false);
        t.ma(false);
    }

    @Test void tintPullsTowardItsTargetsAndRewritesBillboards() {
        int[][] cases = {
            // hue, saturation, lightness, amount, from, to
            {0, -1, -1, 64, 9 << 10 | 3 << 7 | 40, 4 << 10 | 3 << 7 | 40},
            {0, -1, -1, 128, 9 << 10 | 3 << 7 | 40, 3 << 7 | 40},
            {-1, -1, 127, 128, 9 << 10 | 3 << 7, 9 << 10 | 3 << 7 | 127},
        };
        for (int[] c : cases) {
            ModelArrays a = new ModelArrays();
            a.vertex(0, 0, 0).vertex(5, 5, 5).face(0, 0, 0, c[4]).face(1, 1, 1, 0x1111);
            a.transparencies = new byte[] {(byte) 200, 0};
            a.billboard(0, 8, 8, -1, 0, 0, 0);
            a.billboards = ModelArrays.add(a.billboards, -1);
            a.functionMask = -1;
            h m = a.build(pool);
            m.PA(c[0], c[1], c[2], c[3]);
            assertEquals(c[5], ModelProbe.ints(m, "fhsl")[0]);
            assertNotNull(ModelProbe.ints(m, "frgb"));
            // The billboard's colour follows its face (as lit, where lighting keeps the
            // lightness: 2..126); its alpha stays 255 - 200.
            int colour = ModelProbe.ints(m, "bbcolours")[0];
            assertEquals(55, colour >>> 24);
            int lightness = c[5] & 0x7F;
            if (lightness >= 2 && lightness <= 126)
                assertEquals(ModelProbe.ints(m, "frgb")[0] & 0xFFFFFF, colour & 0xFFFFFF);
            else
                assertNotEquals(0, colour & 0xFFFFFF);
            m.ma(false);
        }
    }

    @Test void resizeAndTranslateShowInTheBounds() {
        h m = model(pool, new int[] {3, -3, 10}, new int[] {-3, 5, -10}, new int[] {0, 0, 0});
        m.oa(64, 128, 256);  // x: 3 -> 1, -3 -> -2; z doubled
        assertArrayEquals(new int[] {20, -20, 5, -3, 1, -2}, bounds(m));
        m.ia(10, 0, -5);
        assertArrayEquals(new int[] {15, -25, 5, -3, 11, 8}, bounds(m));
        m.oa(128, 128, 128);
        m.ia(0, 0, 0);
        assertArrayEquals(new int[] {15, -25, 5, -3, 11, 8}, bounds(m));
        m.ma(false);
    }

    @Test void turnsShowInTheBoundsAndQuarterTurnsAboutYAreExact() {
        Object[][] cases = {
            // turn, bounds after, of the points (100, 0, 0), (0, 50, 0), (0, 0, 20)
            {(java.util.function.Consumer<h>) m -> m.f(4096), new int[] {0, -100, 50, 0, 20, 0}},
            {(java.util.function.Consumer<h>) m -> m.f(8192), new int[] {0, -20, 50, 0, 0, -100}},
            {(java.util.function.Consumer<h>) m -> m.S(12288), new int[] {100, 0, 50, 0, 0, -20}},
            {(java.util.function.Consumer<h>) m -> m.t(4096), new int[] {50, 0, 0, -20, 100, 0}},
            {(java.util.function.Consumer<h>) m -> m.VA(4096), new int[] {50, 0, 0, -20, 100, 0}},
            {(java.util.function.Consumer<h>) m -> m.EA(4096), new int[] {20, 0, 0, -100, 50, 0}},
            {(java.util.function.Consumer<h>) m -> m.K(4096), new int[] {20, 0, 0, -100, 50, 0}},
            {(java.util.function.Consumer<h>) m -> m.f(0), new int[] {20, 0, 50, 0, 100, 0}},
        };
        for (Object[] c : cases) {
            h m = model(pool, new int[] {100, 0, 0}, new int[] {0, 50, 0}, new int[] {0, 0, 20});
            assertEquals(100, m.ya());
            @SuppressWarnings("unchecked")
            java.util.function.Consumer<h> turn = (java.util.function.Consumer<h>) c[0];
            turn.accept(m);
            assertArrayEquals((int[]) c[1], bounds(m));
            m.ma(false);
        }
        // By the tables a quarter turn plus a whole one leaves x a little off 0.
        h m = model(pool, new int[] {100, 0, 0}, new int[] {0, 0, 0}, new int[] {0, 0, 0});
        m.f(4096 + 16384);
        float[] p = ModelProbe.floats(m, "vpos");
        assertNotEquals(0.0f, p[0]);
        assertEquals(-100.0f, p[2]);
        m.ma(false);
    }

    @Test void turnsWithNormalsTurnThemAndRelight() {
        h m = model(pool, new int[] {0, 0, 0}, new int[] {100, 0, 0}, new int[] {0, 0, 100});
        light(m);
        float[] before = ModelProbe.floats(m, "vnormal");
        assertEquals(-1.0f, before[1]);  // the face looks along -y
        m.VA(8192);
        float[] after = ModelProbe.floats(m, "vnormal");
        assertEquals(1.0f, after[1], 1e-6f);
        assertNull(ModelProbe.ints(m, "frgb"));
        light(m);
        m.t(0);  // plain: the normals go
        assertNull(ModelProbe.floats(m, "vnormal"));
        assertNotNull(ModelProbe.ints(m, "frgb"));
        m.ma(false);
    }

    @Test void mirroringTwiceGivesTheModelBack() {
        h m = model(pool, new int[] {0, 0, 5}, new int[] {100, 0, 7}, new int[] {0, 9, 20});
        int[] fb = ModelProbe.ints(m, "fb"), fc = ModelProbe.ints(m, "fc");
        float[] where = ModelProbe.floats(m, "vpos");
        m.wa();
        assertArrayEquals(new int[] {-5, -20, 9, 0, 100, 0}, bounds(m));
        assertArrayEquals(fc, ModelProbe.ints(m, "fb"));
        assertArrayEquals(fb, ModelProbe.ints(m, "fc"));
        m.wa();
        assertArrayEquals(where, ModelProbe.floats(m, "vpos"));
        assertArrayEquals(fb, ModelProbe.ints(m, "fb"));
        m.ma(false);
    }

    @Test void eachEditNeedsItsBits() {
        ModelArrays a = new ModelArrays();
        a.vertex(0, 0, 0).vertex(1, 0, 0).vertex(0, 1, 0).face(0, 1, 2, 1);
        a.functionMask = 0x2 | 0x4;  // y and z
        h m = a.build(pool);
        m.t(100);  // about x: y and z
        m.ia(0, 3, 4);
        m.oa(128, 64, 32);
        List<Executable> refused = List.of(() -> m.f(1), () -> m.EA(1), () -> m.VA(1), () -> m.ia(1, 0, 0),
                                           () -> m.oa(127, 128, 128), m::wa);
        for (Executable e : refused) assertEquals("", assertThrows(IllegalStateException.class, e).getMessage());
        m.ma(false);
    }

    @Test void aModelWhosePoolWasReleasedRefusesEdits() {
        ba own = new ba();
        own.sa(0, 4096);
        h m = model(own, new int[] {0, 0, 0}, new int[] {1, 0, 0}, new int[] {0, 1, 0});
        own.ha();
        List<Executable> edits = List.of(() -> m.X((short) 1, (short) 2), () -> m.ia(1, 1, 1), () -> m.f(4096),
                                         () -> m.PA(1, 1, 1, 1), m::wa, () -> m.oa(1, 1, 1));
        for (Executable e : edits)
            assertEquals("the model's pool has been released", assertThrows(IllegalStateException.class, e).getMessage());
        m.ma(false);
        own.ma(false);
    }
}
