// Needs: library=modelprobe
import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * Queries and light sharing of models through the thread-resource peer, in the view of a
 * {@link ModelScene} (world (x, y, z) at screen (x, y)): picking ({@link a#ya}) on faces and
 * bounds, particle points ({@link a#J}), the screen extent ({@link h#LA}) and light sharing
 * ({@link a#P}), with their bad input.
 */
class ThreadResourcePickingTest {
    static final int GREY = 0x0020;
    ModelScene s;

    @BeforeEach void create() { s = new ModelScene(); }

    @AfterEach void destroy() { s.close(); }

    /** Two triangles in opposite corners of a 24 x 24 box: (0, 0)-(4, 0)-(0, 4), (20, 20)-(24, 20)-(20, 24). */
    static ModelArrays corners() {
        ModelArrays a = new ModelArrays();
        a.vertex(0, 0, 0).vertex(4, 0, 0).vertex(0, 4, 0).vertex(20, 20, 0).vertex(24, 20, 0).vertex(20, 24, 0);
        a.face(0, 1, 2, GREY).face(3, 4, 5, GREY);
        return a;
    }

    h build(ModelArrays a) { return a.build(s.pool); }

    int pick(h m, int x, int y, float[] world, boolean boundsOnly) {
        return s.tr.ya(s.tr.nativeid, m.nativeid, x, y, world, boundsOnly);
    }

    static void assertIndex(int index, Executable e) {
        ArrayIndexOutOfBoundsException x = assertThrows(ArrayIndexOutOfBoundsException.class, e);
        assertTrue(x.getMessage().contains(Integer.toString(index)), x.getMessage());
    }

    // ---- Picking ---------------------------------------------------------------------------

    /**
     * Moved by (10, 20): strictly inside the box's screen rectangle counts for bounds only;
     * a face counts when the point is in its screen box, edges included, on the face or not.
     */
    @Test void picksTheBoundsStrictlyAndTheFaceBoxesInclusively() {
        h m = build(corners());
        float[] world = ModelScene.translation(10, 20, 0);
        s.tk.oa();  // the count of models drawn from 0
        // x, y, bounds only, faces
        int[][] cases = {
            {22, 32, 1, 0},                   // inside the box, on no face's box
            {12, 22, 1, 1}, {32, 41, 1, 1},   // on a face
            {13, 23, 1, 1},                   // off the first face, inside its box
            {14, 24, 1, 1}, {30, 40, 1, 1},   // on a face box's edge
            {10, 32, 0, 0}, {34, 32, 0, 0}, {22, 20, 0, 0}, {22, 44, 0, 0},  // on the rectangle's edges
            {2, 2, 0, 0}, {50, 50, 0, 0},
        };
        try {
            for (int[] c : cases) {
                assertEquals(c[2], pick(m, c[0], c[1], world, true), "bounds only at " + c[0] + "," + c[1]);
                assertEquals(c[3], pick(m, c[0], c[1], world, false), "faces at " + c[0] + "," + c[1]);
            }
            // Behind the viewer, every corner is before the near side.
            assertEquals(0, pick(m, 22, 32, ModelScene.translation(10, 20, -200), true));
            // The camera as it stands: moved by -10 in x, so is every screen point.
            s.tk.AA(new float[] {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, 0, 0, 1});
            assertEquals(0, pick(m, 12, 22, world, false));
            assertEquals(1, pick(m, 2, 22, world, false));
            // Nothing was drawn; the model's bounds are valid now.
            assertEquals(1, ModelProbe.field(m, "boundsvalid"));
            assertEquals(0, s.tk.oa());
        } finally {
            m.ma(false);
        }
    }

    /** A model without faces is never picked; an empty model neither. */
    @Test void aModelWithoutFacesIsNeverPicked() {
        ModelArrays a = new ModelArrays();
        a.vertex(0, 0, 0).vertex(40, 40, 0);
        h none = build(a), empty = new h();
        empty.ba(0);
        try {
            for (h m : new h[] {none, empty}) {
                assertEquals(0, pick(m, 20, 20, ModelScene.translation(0, 0, 0), true));
                assertEquals(0, pick(m, 20, 20, ModelScene.translation(0, 0, 0), false));
            }
        } finally {
            none.ma(false);
            empty.ma(false);
        }
    }

    @Test void badInputRaisesAndPicksNothing() {
        h m = build(corners()), gone = build(corners());
        long goneId = gone.nativeid;
        gone.ma(false);
        long deadId = ModelScene.destroyedThreadResource();
        float[] world = ModelScene.translation(0, 0, 0);
        long tr = s.tr.nativeid;
        try {
            assertThrows(NullPointerException.class, () -> s.tr.ya(0L, m.nativeid, 2, 2, world, false));
            assertThrows(NullPointerException.class, () -> s.tr.ya(tr, 0L, 2, 2, world, false));
            assertThrows(IllegalArgumentException.class, () -> s.tr.ya(deadId, m.nativeid, 2, 2, world, false));
            assertThrows(IllegalArgumentException.class, () -> s.tr.ya(tr, goneId, 2, 2, world, false));
            assertThrows(NullPointerException.class, () -> s.tr.ya(tr, m.nativeid, 2, 2, null, false));
            assertIndex(15, () -> s.tr.ya(tr, m.nativeid, 2, 2, new float[15], false));
            assertEquals(1, s.tr.ya(tr, m.nativeid, 2, 2, world, false), "still picks");
        } finally {
            m.ma(false);
        }
        h kept = build(corners());
        s.pool.ha();
        IllegalStateException e = assertThrows(IllegalStateException.class, () -> pick(kept, 2, 2, world, false));
        assertEquals("the model's pool has been released", e.getMessage());
        kept.ma(false);
    }

    // ---- Particle points -----------------------------------------------------------------------

    /**
     * Two emitter triangles and three effector points fill 27 ints: the six triangle vertices,
     * then the effectors, through the matrix without division, truncated toward zero.
     */
    @Test void particlePointsAreTheTrianglesThenTheEffectors() {
        ModelArrays a = new ModelArrays();
        for (int i = 0; i < 10; ++i) a.vertex(10 * i, -10 * i, i);
        a.face(0, 1, 2, GREY);
        a.particleVertices = new int[] {9, 8, 7, 1, 2, 3, 0, 5, 9};
        a.emitters = 2;
        a.effectors = 3;
        h m = build(a);
        int[] out = new int[30];
        java.util.Arrays.fill(out, 7777);
        try {
            // x + 0.9, y - 0.9, z * 2 + 0.5.
            float[] matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0.9f, -0.9f, 0.5f, 1};
            s.tr.J(s.tr.nativeid, m.nativeid, out, matrix);
            int[] want = new int[30];
            int k = 0;
            for (int v : a.particleVertices) {
                want[k++] = 10 * v;  // 10 v + 0.9, truncated
                want[k++] = -10 * v;  // -10 v - 0.9, truncated toward zero
                want[k++] = 2 * v;  // 2 v + 0.5
            }
            want[27] = want[28] = want[29] = 7777;
            assertArrayEquals(want, out);
            assertEquals(10, out[9], "10.9");
            assertEquals(-10, out[10], "-10.9");

            // Too short by one: nothing written. Null: NullPointerException.
            int[] shortOut = new int[26];
            assertIndex(26, () -> s.tr.J(s.tr.nativeid, m.nativeid, shortOut, ModelScene.translation(0, 0, 0)));
            assertArrayEquals(new int[26], shortOut);
            assertThrows(NullPointerException.class,
                         () -> s.tr.J(s.tr.nativeid, m.nativeid, null, ModelScene.translation(0, 0, 0)));
            assertThrows(NullPointerException.class, () -> s.tr.J(s.tr.nativeid, m.nativeid, out, null));
            assertIndex(15, () -> s.tr.J(s.tr.nativeid, m.nativeid, out, new float[15]));
            float[] identity = ModelScene.translation(0, 0, 0);
            assertThrows(NullPointerException.class, () -> s.tr.J(0L, m.nativeid, out, identity));
            assertThrows(NullPointerException.class, () -> s.tr.J(s.tr.nativeid, 0L, out, identity));
        } finally {
            m.ma(false);
        }
        // Neither emitters nor effectors: nothing written.
        h plain = build(corners());
        int[] untouched = {5, 5};
        try {
            s.tr.J(s.tr.nativeid, plain.nativeid, untouched, ModelScene.translation(3, 3, 3));
            assertArrayEquals(new int[] {5, 5}, untouched);
        } finally {
            plain.ma(false);
        }
    }

    // ---- Screen extent ---------------------------------------------------------------------------

    @Test void theScreenExtentIsAlwaysNull() {
        h m = build(corners()), empty = new h();
        empty.ba(0);
        try {
            assertNull(m.LA(ModelScene.translation(10, 10, 0)));
            assertNull(empty.LA(ModelScene.translation(0, 0, 0)));
            assertThrows(NullPointerException.class, () -> m.LA(null));
            assertIndex(15, () -> m.LA(new float[15]));
        } finally {
            m.ma(false);
            empty.ma(false);
        }
        assertThrows(NullPointerException.class, () -> m.LA(ModelScene.translation(0, 0, 0)), "destroyed");
    }

    // ---- Light sharing ---------------------------------------------------------------------------

    /** (0, 0, 0), (10, 0, 0), (0, 10, 0) moved by (ox, oy, oz): normal (0, 0, 1). */
    static ModelArrays sideA(int ox, int oy, int oz, int mask) {
        ModelArrays a = new ModelArrays();
        a.vertex(ox, oy, oz).vertex(ox + 10, oy, oz).vertex(ox, oy + 10, oz);
        a.face(0, 1, 2, GREY);
        a.renderTypes = new byte[] {0};
        a.functionMask = mask;
        return a;
    }

    /** (0, 0, 0), (0, 10, 0), (0, 0, 10): normal (1, 0, 0); its 0 and 1 are A's 0 and 2. */
    static ModelArrays sideB(int type, int mask) {
        ModelArrays a = new ModelArrays();
        a.vertex(0, 0, 0).vertex(0, 10, 0).vertex(0, 0, 10);
        a.face(0, 1, 2, GREY);
        a.renderTypes = new byte[] {(byte) type};
        a.functionMask = mask;
        return a;
    }

    static final int SHARELIGHT = 0x10000;

    void share(h m, h other, int dx, int dy, int dz, boolean flag) {
        s.tr.P(s.tr.nativeid, m.nativeid, other.nativeid, dx, dy, dz, flag);
    }

    @Test void coincidingVerticesShareTheirNormals() {
        h a = build(sideA(100, 50, -30, SHARELIGHT)), b = build(sideB(0, SHARELIGHT));
        h flatB = build(sideB(1, SHARELIGHT)), a2 = build(sideA(100, 50, -30, SHARELIGHT));
        try {
            share(a, b, 100, 50, -30, true);
            assertArrayEquals(new float[] {1, 0, 1, 2, 0, 0, 0, 0, 1, 0, 1, 2}, ModelProbe.floats(a, "vsharednormal"));
            assertArrayEquals(new float[] {1, 0, 1, 2, 1, 0, 1, 2, 0, 0, 0, 0}, ModelProbe.floats(b, "vsharednormal"));
            // Again (the flag either way): the other side's normals once more.
            share(a, b, 100, 50, -30, false);
            assertArrayEquals(new float[] {2, 0, 1, 3, 0, 0, 0, 0, 2, 0, 1, 3}, ModelProbe.floats(a, "vsharednormal"));
            assertArrayEquals(new float[] {1, 0, 2, 3, 1, 0, 2, 3, 0, 0, 0, 0}, ModelProbe.floats(b, "vsharednormal"));
            // A vertex of flat faces only never shares; nothing is made then.
            share(a2, flatB, 100, 50, -30, false);
            assertNull(ModelProbe.floats(a2, "vsharednormal"));
            assertNull(ModelProbe.floats(flatB, "vsharednormal"));
        } finally {
            for (h m : new h[] {a, b, flatB, a2}) m.ma(false);
        }
    }

    /**
     * The lighting of a shared vertex: once shared, the seam vertices of B are lit through the
     * mean of both normals, so its corner colours change where they touch A, and only there.
     */
    @Test void sharedNormalsLightTheNextDraw() {
        h a = build(sideA(0, 0, 0, SHARELIGHT)), b = build(sideB(0, SHARELIGHT));
        h alone = build(sideB(0, SHARELIGHT));
        try {
            share(a, b, 0, 0, 0, false);
            // B turned a quarter about y, so that it faces the viewer: x' = z, z' = -x.
            float[] world = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 20, 20, 0, 1};
            s.draw(alone, world);
            int[] before = s.pixels();
            s.clear(ModelScene.BACKGROUND);
            s.tk.ba(2, 0);
            s.draw(b, world);
            int[] after = s.pixels();
            // Screen (20 + z, 20 + y): the seam edge z = 0 from y = 0 to 10, the free corner at z = 10.
            assertNotEquals(before[21 * ModelScene.W + 20], after[21 * ModelScene.W + 20], "the seam changes");
            assertNotEquals(ModelScene.BACKGROUND, after[21 * ModelScene.W + 20]);
        } finally {
            for (h m : new h[] {a, b, alone}) m.ma(false);
        }
    }

    /**
     * One face on corners 0, 1 and n - 1, (0, 0)-(20, 0)-(0, 20), over screen point (10, 10); the
     * other vertices at (0, 0, 0).
     */
    static ModelArrays lastCornerFace(int n) {
        ModelArrays a = new ModelArrays();
        a.vx = new int[n];
        a.vy = new int[n];
        a.vz = new int[n];
        a.vx[1] = 20;
        a.vy[n - 1] = 20;
        a.face(0, 1, n - 1, GREY);
        return a;
    }

    /**
     * Picking projects a model's vertices into all 20,960 slots of the thread resource's
     * scratch, past the 16,768 that a draw takes: up to that many are picked, by their bounds
     * and by their faces; one more is refused.
     */
    @Test void modelsOfUpToTheScratchsSlotsArePicked() {
        ba big = new ba();
        big.sa(0, 4 << 20);
        float[] world = ModelScene.translation(0, 0, 0);
        try {
            for (int n : new int[] {16769, 20000, 20960, 20961}) {
                h m = lastCornerFace(n).build(big);
                try {
                    for (boolean boundsOnly : new boolean[] {true, false}) {
                        String what = n + " vertices, bounds only " + boundsOnly;
                        if (n <= 20960) {
                            assertEquals(1, pick(m, 10, 10, world, boundsOnly), what);
                            continue;
                        }
                        IllegalArgumentException e =
                            assertThrows(IllegalArgumentException.class, () -> pick(m, 10, 10, world, boundsOnly), what);
                        assertEquals("the model's counts exceed the drawing scratch", e.getMessage());
                    }
                } finally {
                    m.ma(false);
                }
            }
        } finally {
            big.ma(false);
        }
    }

    /**
     * A model of 20,000 vertices, turned so that its sheet faces the viewer (screen (x, z)):
     * its faces past the draw's 16,768 vertices are picked where they are; its particle points
     * and its light sharing read past that many too.
     */
    @Test void aModelOfMoreVerticesThanADrawProjectsIsPickedPointedAndShared() {
        ba big = new ba();
        big.sa(0, 4 << 20);
        ModelArrays a = ModelTest.wideSheet(SHARELIGHT);
        a.particleVertices = new int[] {19999, 16768, 0};
        a.effectors = 3;
        h m = a.build(big);
        // Smooth, with its first vertex on the sheet's vertex 19999 at (199, 0, 99).
        ModelArrays b = new ModelArrays();
        b.vertex(199, 0, 99).vertex(209, 0, 99).vertex(199, 10, 99).face(0, 1, 2, GREY);
        b.functionMask = SHARELIGHT;
        h other = b.build(big);
        try {
            // (x, y, z) to (x, z, y): the box's rectangle is (0, 0)-(199, 99); the faces' boxes
            // are (0, 0)-(1, 1), (168, 83)-(169, 84) (vertices 16768, 16769, 16968) and
            // (198, 98)-(199, 99) (vertices 19798, 19799, 19999).
            float[] turned = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
            // x, y, bounds only, faces
            int[][] cases = {{169, 84, 1, 1}, {198, 98, 1, 1}, {1, 1, 1, 1}, {100, 50, 1, 0}, {170, 84, 1, 0},
                             {197, 98, 1, 0}, {199, 98, 0, 0}};
            for (int[] c : cases) {
                assertEquals(c[2], pick(m, c[0], c[1], turned, true), "bounds only at " + c[0] + "," + c[1]);
                assertEquals(c[3], pick(m, c[0], c[1], turned, false), "faces at " + c[0] + "," + c[1]);
            }

            int[] out = new int[9];
            s.tr.J(s.tr.nativeid, m.nativeid, out, ModelScene.translation(1, 2, 3));
            assertArrayEquals(new int[] {200, 2, 102, 169, 2, 86, 1, 2, 3}, out);

            share(m, other, 0, 0, 0, false);
            float[] sums = ModelProbe.floats(m, "vsharednormal");
            assertEquals(4 * 20000, sums.length);
            assertEquals(2f, sums[4 * 19999 + 3]);  // its own normal and the other's
            assertEquals(0f, sums[4 * 19998 + 3]);
            assertEquals(2f, ModelProbe.floats(other, "vsharednormal")[3]);
        } finally {
            m.ma(false);
            other.ma(false);
            big.ma(false);
        }
    }

    @Test void lightSharingRefusesBadInputBeforeChangingAnything() {
        h a = build(sideA(0, 0, 0, SHARELIGHT)), b = build(sideB(0, SHARELIGHT));
        h noBitA = build(sideA(0, 0, 0, 0x80000)), noBitB = build(sideB(0, 0x80000));
        long tr = s.tr.nativeid;
        try {
            for (h[] pair : new h[][] {{noBitA, b}, {a, noBitB}}) {
                IllegalStateException e =
                    assertThrows(IllegalStateException.class, () -> share(pair[0], pair[1], 0, 0, 0, false));
                assertEquals("Can't sharelight if functionmask does not contain FM_SHARELIGHT", e.getMessage());
            }
            assertNull(ModelProbe.floats(a, "vsharednormal"));
            assertNull(ModelProbe.floats(b, "vsharednormal"));
            assertEquals(0, ModelProbe.field(a, "boundsvalid"), "nothing changed");
            // Zero addresses: the thread resource first, then the model, then the other.
            NullPointerException n = assertThrows(NullPointerException.class, () -> s.tr.P(0L, 0L, 0L, 0, 0, 0, false));
            assertTrue(n.getMessage() == null || n.getMessage().isEmpty(), n.getMessage());
            assertThrows(NullPointerException.class, () -> s.tr.P(tr, 0L, b.nativeid, 0, 0, 0, false));
            assertThrows(NullPointerException.class, () -> s.tr.P(tr, a.nativeid, 0L, 0, 0, 0, false));
            assertThrows(NullPointerException.class, () -> s.tr.P(0L, 12345L, b.nativeid, 0, 0, 0, false));
            assertThrows(NullPointerException.class, () -> s.tr.P(12345L, 0L, b.nativeid, 0, 0, 0, false));
            assertThrows(NullPointerException.class, () -> s.tr.P(12345L, a.nativeid, 0L, 0, 0, 0, false));
            assertThrows(IllegalArgumentException.class, () -> s.tr.P(tr, 12345L, b.nativeid, 0, 0, 0, false));
            assertThrows(IllegalArgumentException.class, () -> s.tr.P(tr, a.nativeid, 12345L, 0, 0, 0, false));
            assertNull(ModelProbe.floats(a, "vsharednormal"));
        } finally {
            for (h m : new h[] {a, b, noBitA, noBitB}) m.ma(false);
        }
    }

    /**
     * The pools' call for space ("h") runs Java in the middle of light sharing: it may destroy
     * neither model nor the pool then, and the sharing completes afterwards.
     */
    @Test void theCallForSpaceCannotPullTheModelsAway() {
        ba tiny = new ba();
        tiny.sa(0, 64);
        h a = sideA(0, 0, 0, SHARELIGHT).build(tiny), b = sideB(0, SHARELIGHT).build(tiny);
        try {
            int calls = s.tk.gcCalls;
            s.tk.onGc = () -> b.ma(false);
            IllegalStateException e = assertThrows(IllegalStateException.class, () -> share(a, b, 0, 0, 0, false));
            assertEquals("the model is in use", e.getMessage());
            assertTrue(s.tk.gcCalls > calls, "the pool called for space");
            assertNotEquals(0L, b.nativeid);
            s.tk.onGc = () -> a.ma(false);
            e = assertThrows(IllegalStateException.class, () -> share(a, b, 0, 0, 0, false));
            assertEquals("the model is in use", e.getMessage());
            s.tk.onGc = () -> tiny.ma(false);
            e = assertThrows(IllegalStateException.class, () -> share(a, b, 0, 0, 0, false));
            assertEquals("pool is allocating", e.getMessage());
            s.tk.onGc = () -> {};
            share(a, b, 0, 0, 0, false);
            assertArrayEquals(new float[] {1, 0, 1, 2, 0, 0, 0, 0, 1, 0, 1, 2}, ModelProbe.floats(a, "vsharednormal"));
        } finally {
            s.tk.onGc = () -> {};
            a.ma(false);
            b.ma(false);
            tiny.ma(false);
        }
    }
}
