// Needs: library=modelprobe
import static org.junit.jupiter.api.Assertions.*;

import java.util.ArrayList;
import java.util.List;
import java.util.function.Consumer;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * The model peer: creation from Java arrays (faces, textures, billboards, labels, flags), the
 * empty model, destruction, the two flags, ambient and contrast, bad input, pools that move
 * their blocks, call for space or go away, and a model of more vertices than a draw projects
 * through the operations of its own peer.
 */
class ModelTest extends ModelCase {
    ModelTest() { super(32, 1 << 20); }

    /** A row of n vertices (i, 0, 0) and one face (i, i, i) per Java face i, of colour 100 + i. */
    static ModelArrays faces(int n) {
        ModelArrays a = new ModelArrays();
        for (int i = 0; i < n; ++i) a.vertex(i, 0, 0).face(i, i, i, 100 + i);
        return a;
    }

    /** The Java face numbers of the model's faces, in model order. */
    static int[] order(h m) {
        int[] c = ModelProbe.ints(m, "fhsl");
        for (int i = 0; i < c.length; ++i) c[i] -= 100;
        return c;
    }

    @Test void theEmptyModelHasNothingAndComesAndGoes() {
        int before = tk.za();
        h m = new h();
        m.ba(0);
        assertNotEquals(0L, m.nativeid);
        assertEquals(0, ModelProbe.field(m, "haspool"));
        assertFalse(m.u());
        assertFalse(m.i());
        assertEquals(0, m.Z());
        assertEquals(0, m.c());
        int[] bounds = {m.ha(), m.AA(), m.o(), m.YA(), m.ya(), m.RA(), m.n(), m.N()};
        assertArrayEquals(new int[] {-32768, 32767, -32768, 32767, -32768, 32767, 0, 0}, bounds);
        assertNull(ModelProbe.floats(m, "vpos"));
        assertEquals(255, ModelProbe.field(m, "fextradefault"));
        assertThrows(IllegalStateException.class, () -> m.ba(0));  // the peer keeps its model
        m.ma(false);
        assertEquals(0L, m.nativeid);
        m.ma(true);  // unbound: only stores 0
        assertEquals(before, tk.za());
    }

    @Test void aPeerWithoutAModelRaisesNullPointerException() {
        h m = new h();
        List<Executable> calls = List.of(m::u, m::i, m::ha, m::AA, m::o, m::YA, m::ya, m::RA, m::n, m::N, m::Z,
                                         m::c, () -> m.Q(1), () -> m.p(1));
        for (Executable e : calls) assertThrows(NullPointerException.class, e);
        m.ma(false);  // nothing to destroy
        m.nativeid = pool.nativeid;  // the address of something that is no model
        for (Executable e : calls) assertThrows(IllegalArgumentException.class, e);
        assertThrows(IllegalArgumentException.class, () -> m.ma(false));
        m.nativeid = 0;
    }

    @Test void facesOfEveryTypeAndTextureEnterTexturedFirst() {
        ModelArrays.describe(tk, 9, 0, 0, 0, false, true);   // drops its faces
        ModelArrays.describe(tk, 5, 0, 0, 0, true, false);   // omitted
        ModelArrays a = faces(6);
        a.renderTypes = new byte[] {0, 1, 2, 0, 1, 0};
        a.textures = new short[] {-1, 7, 7, 9, 5, 8};
        a.faceBytes = new byte[] {1, 2, 3, 4, 5, 6};
        a.transparencies = new byte[] {0, 10, 20, 30, 40, (byte) 250};
        a.faceBits = new short[] {11, 12, 13, 14, 15, 16};
        a.faceByteDefault = 9;
        a.vertexBits = new short[] {1, 2, 3};
        a.flags = 0x40;  // the omitted texture's face becomes untextured
        h m = a.build(pool);
        // Java 2 hidden, Java 3 dropped by its texture; textured 1, 5, then untextured 0, 4.
        assertArrayEquals(new int[] {1, 5, 0, 4}, order(m));
        assertEquals(2, ModelProbe.field(m, "ftexcount"));
        assertArrayEquals(new int[] {7, 8}, ModelProbe.ints(m, "ftex"));
        assertArrayEquals(new int[] {1, 0, 0, 1}, ModelProbe.ints(m, "ftype"));
        assertArrayEquals(new int[] {2, 6, 1, 5}, ModelProbe.ints(m, "fextra"));
        assertArrayEquals(new int[] {10, 250, 0, 40}, ModelProbe.ints(m, "ftrans"));
        assertArrayEquals(new int[] {12, 16, 11, 15}, ModelProbe.ints(m, "fbits"));
        assertArrayEquals(new int[] {1, 5, 0, 4}, ModelProbe.ints(m, "fa"));
        assertArrayEquals(new int[] {1, 2, 3}, ModelProbe.ints(m, "vbits"));
        assertEquals(9, ModelProbe.field(m, "fextradefault"));
        assertArrayEquals(new float[] {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0},
                          ModelProbe.floats(m, "vpos"));
        // Without mapping numbers each textured face gets the whole texture, 127 texels wide.
        assertArrayEquals(new float[] {0, 127, 0, 127}, ModelProbe.floats(m, "fuva"));
        assertArrayEquals(new float[] {127, 127, 127, 127}, ModelProbe.floats(m, "fuvb"));
        assertArrayEquals(new float[] {0, 0, 0, 0}, ModelProbe.floats(m, "fuvc"));
        assertTrue(m.i());  // a transparency array
        m.ma(false);
    }

    @Test void billboardsKeepTheirFacesCollapsedOntoTheirCentre() {
        ModelArrays a = new ModelArrays();
        a.vertex(0, 0, 0).vertex(3, 0, 0).vertex(0, 3, 0).vertex(9, 9, 9).vertex(3, 3, 3).vertex(6, 0, 0);
        a.face(0, 1, 2, 0x1111).face(3, 4, 5, 0x2A40).face(0, 1, 5, 0x3333);
        a.renderTypes = new byte[] {0, 2, 0};
        a.transparencies = new byte[] {0, 55, 0};
        // Two records, an ignored int, and their labels: 17 ints.
        a.billboard(1, 10, 20, 7, 3, 2, 1).billboard(0, 1, 2, -1, 0, 1, 0);
        a.billboards = ModelArrays.add(ModelArrays.add(ModelArrays.add(a.billboards, 99), 4), -1);
        a.functionMask = 0x400;
        h m = a.build(pool);
        assertArrayEquals(new int[] {0x1111, 0x3333, 0x2A40}, ModelProbe.ints(m, "fhsl"));
        assertArrayEquals(new int[] {0, 0, 2}, ModelProbe.ints(m, "ftype"));  // drawn as a billboard only
        assertArrayEquals(new int[] {2, 10, 20, 7, 3, 2, 1, 0, 1, 2, -1, 0, 1, 0}, ModelProbe.ints(m, "billboards"));
        int[] colours = ModelProbe.ints(m, "bbcolours");
        assertEquals(200, colours[0] >>> 24);
        assertEquals(255, colours[1] >>> 24);
        assertArrayEquals(new int[] {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, ModelProbe.ints(m, "bblist"));
        assertArrayEquals(new float[] {1, 1, 0, 1, 1, 0, 1, 1, 0, 6, 4, 4, 6, 4, 4, 6, 4, 4}, ModelProbe.floats(m, "vpos"));
        assertArrayEquals(new int[] {2, 0, 5}, ModelProbe.ints(m, "fa"));
        assertArrayEquals(new int[] {2, 1, 5}, ModelProbe.ints(m, "fb"));
        assertArrayEquals(new int[] {2, 5, 5}, ModelProbe.ints(m, "fc"));
        m.ma(false);
    }

    @Test void labelGroupsOfVerticesFacesAndBillboards() {
        ModelArrays a = faces(5);
        a.vertexLabels = new int[] {2, -1, 0, 2, 1};
        a.textures = new short[] {-1, 7, 7, 7, 7};  // Java face 0 is model face 4
        a.faceLabels = new int[] {2, 2, -5, 0};
        a.billboard(0, 1, 1, 0, 0, 0, 0).billboard(1, 1, 1, 0, 0, 0, 0);
        a.billboards = ModelArrays.add(ModelArrays.add(a.billboards, -1), -1);  // no labels
        a.functionMask = 0x20 | 0x80 | 0x400;
        h m = a.build(pool);
        assertArrayEquals(new int[] {0, 1, 1, 1, 2, 2, /* items */ 2, 4, 0, 3}, ModelProbe.ints(m, "plist"));
        // In Java face order: model faces 4 and 0 for label 2.
        assertArrayEquals(new int[] {0, 1, 1, 0, 1, 2, /* items */ 2, 4, 0}, ModelProbe.ints(m, "flist"));
        assertArrayEquals(new int[] {0, 0}, ModelProbe.ints(m, "bblist"));  // one label, no members
        m.ma(false);

        a.functionMask = 0x100 | 0x200;  // transparency alone builds the face groups
        m = a.build(pool);
        assertNull(ModelProbe.ints(m, "plist"));
        assertNotNull(ModelProbe.ints(m, "flist"));
        assertNull(ModelProbe.ints(m, "bblist"));
        m.ma(false);
    }

    @Test void theTwoFlagsComeFromTexturesAndTransparencies() {
        ModelArrays.describe(tk, 1, 2, 0, 0, false, false);  // translucent texels
        ModelArrays.describe(tk, 2, 1, 0, 0, false, false);  // colour key only
        ModelArrays.describe(tk, 3, 0, 1, 0, false, false);  // scrolls along u
        ModelArrays.describe(tk, 4, 0, 0, -1, true, false);  // scrolls along v, omitted
        Object[][] cases = {
            // texture ids, flags, transparencies, i(), u()
            {new short[] {-1, 2}, 0, null, false, false},
            {new short[] {2, 1}, 0, null, true, false},
            {new short[] {3, -1}, 0, null, false, true},
            {new short[] {4}, 0x40, null, false, true},
            {new short[] {-1}, 0, new byte[] {0}, true, false},
        };
        for (Object[] c : cases) {
            short[] ids = (short[]) c[0];
            ModelArrays a = faces(ids.length);
            a.textures = ids;
            a.flags = (Integer) c[1];
            a.transparencies = (byte[]) c[2];
            h m = a.build(pool);
            String what = java.util.Arrays.toString(ids) + " flags " + c[1];
            assertEquals(c[3], m.i(), what);
            assertEquals(c[4], m.u(), what);
            m.ma(false);
        }
    }

    @Test void particlePointsAndTermsAreKept() {
        ModelArrays a = faces(3);
        a.particleVertices = new int[] {0, 1, 2, 2, 1};
        a.emitters = 1;
        a.effectors = 2;
        a.functionMask = 0x12345;
        a.flags = 0x10;
        a.ambient = 200;
        a.contrast = 384;
        h m = a.build(pool);
        assertArrayEquals(new int[] {0, 1, 2, 2, 1}, ModelProbe.ints(m, "psvertices"));
        assertEquals(1, ModelProbe.field(m, "emittercount"));
        assertEquals(2, ModelProbe.field(m, "effectorcount"));
        assertEquals(0x12345, ModelProbe.field(m, "functionmask"));
        assertEquals(0x10, ModelProbe.field(m, "flags"));
        assertEquals(200, m.c());
        assertEquals(384, m.Z());
        m.p(-1);
        m.Q(Integer.MIN_VALUE);
        assertEquals(-1, m.c());
        assertEquals(Integer.MIN_VALUE, m.Z());
        m.ma(false);
    }

    // ---- Bad input ---------------------------------------------------------------------

    /** A small model with textures, mappings, labels, particles and a billboard. */
    static ModelArrays good() {
        ModelArrays a = faces(4);
        a.vertex(0, 1, 0).vertex(0, 0, 1);
        a.usedVertices = 4;
        a.textures = new short[] {3, 3, -1, 3};
        a.mappings = new byte[] {0, 1, (byte) 255, 2};
        a.mapping(0, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0).mapping(1, 0, 32767, 0, 1024, 64, 1024, 0, 0, 0, 0, 0)
            .mapping(2, 0, 32767, 0, 64, 64, 64, 0, 0, 0, 0, 0);
        a.vertexLabels = new int[] {0, 1, 2, 3, 4, 5};
        a.faceLabels = new int[] {0, 1, 2, 3};
        a.particleVertices = new int[] {0, 1, 2, 5};
        a.emitters = 1;
        a.effectors = 1;
        a.billboard(2, 1, 1, 0, 0, 0, 0);
        a.billboards = ModelArrays.add(a.billboards, 0);
        a.functionMask = 0x20 | 0x80 | 0x400;
        return a;
    }

    static void assertIndex(int index, Executable e) {
        ArrayIndexOutOfBoundsException x = assertThrows(ArrayIndexOutOfBoundsException.class, e);
        assertTrue(x.getMessage().contains(Integer.toString(index)), x.getMessage());
    }

    @Test void badArraysAndCountsRaiseAndLeaveNothing() {
        good().build(pool).ma(false);
        int before = tk.za();
        record Case(String what, Consumer<ModelArrays> spoil, Class<? extends Throwable> raises, int index) {}
        Case[] cases = {
            new Case("vertex count above 65535", a -> a.vertexCount = 65536, IllegalArgumentException.class, 0),
            new Case("negative vertex count", a -> a.vertexCount = -1, IllegalArgumentException.class, 0),
            new Case("used vertices above the count", a -> a.usedVertices = 7, IllegalArgumentException.class, 0),
            new Case("face count above 16768", a -> a.faceCount = 16769, IllegalArgumentException.class, 0),
            new Case("negative mapping count", a -> a.mappingCount = -1, IllegalArgumentException.class, 0),
            new Case("negative emitters", a -> a.emitters = -1, IllegalArgumentException.class, 0),
            new Case("x shorter than the vertices", a -> a.vx = new int[5], ArrayIndexOutOfBoundsException.class, 5),
            new Case("no y", a -> a.vy = null, NullPointerException.class, 0),
            new Case("corners short", a -> a.cornerC = new short[3], ArrayIndexOutOfBoundsException.class, 3),
            new Case("no colours", a -> a.colours = null, NullPointerException.class, 0),
            new Case("render types short", a -> a.renderTypes = new byte[1], ArrayIndexOutOfBoundsException.class, 1),
            new Case("mapping numbers short", a -> a.mappings = new byte[0], ArrayIndexOutOfBoundsException.class, 0),
            new Case("a corner past the used vertices", a -> a.cornerB[1] = 4, ArrayIndexOutOfBoundsException.class, 4),
            new Case("a vertex label above 255", a -> a.vertexLabels[0] = 256, ArrayIndexOutOfBoundsException.class, 256),
            new Case("a face label above 255", a -> a.faceLabels[3] = 999, ArrayIndexOutOfBoundsException.class, 999),
            new Case("too few particle vertices", a -> a.effectors = 3, ArrayIndexOutOfBoundsException.class, 4),
            new Case("a particle vertex past the vertices", a -> a.particleVertices[2] = 6,
                     ArrayIndexOutOfBoundsException.class, 6),
            new Case("a billboard's face past the faces", a -> a.billboards[0] = 4, ArrayIndexOutOfBoundsException.class, 4),
            // A billboard keeps 16 bits of its face and texture id; both are checked whole.
            new Case("a billboard's face 0 in 16 bits", a -> a.billboards[0] = 65536, ArrayIndexOutOfBoundsException.class,
                     65536),
            new Case("billboard texture 1 in 16 bits", a -> a.billboards[3] = 65537, ArrayIndexOutOfBoundsException.class,
                     65537),
            new Case("no billboard texture in 16 bits", a -> a.billboards[3] = 65535, ArrayIndexOutOfBoundsException.class,
                     65535),
            new Case("billboard texture 1 in 16 bits, negative", a -> a.billboards[3] = -2147483647,
                     ArrayIndexOutOfBoundsException.class, -2147483647),
            new Case("a billboard texture past the descriptions", a -> a.billboards[3] = 32,
                     ArrayIndexOutOfBoundsException.class, 32),
            new Case("a texture id past the descriptions", a -> a.textures[0] = 32, ArrayIndexOutOfBoundsException.class, 32),
            new Case("a mapping number past the mappings", a -> a.mappingCount = 2, ArrayIndexOutOfBoundsException.class, 2),
            new Case("a planar point past the vertices", a -> a.pointN[0] = 6, ArrayIndexOutOfBoundsException.class, 6),
            new Case("a cube without its third offsets", a -> a.offset3 = null, NullPointerException.class, 0),
            new Case("no pool", a -> {}, NullPointerException.class, -1),
        };
        for (Case c : cases) {
            ModelArrays a = good().clone();
            c.spoil.accept(a);
            h m = new h();
            Executable call = c.index == -1 ? () -> a.create(m, null) : () -> a.create(m, pool);
            if (c.raises == ArrayIndexOutOfBoundsException.class) assertIndex(c.index, call);
            else assertThrows(c.raises, call, c.what);
            assertEquals(0L, m.nativeid, c.what);
            assertEquals(before, tk.za(), c.what);
        }
        // A pool of another class; a released and a destroyed pool.
        h m = new h();
        assertThrows(ClassCastException.class, () -> good().create(m, new wa()));
        ba gone = new ba();
        gone.sa(0, 4096);
        gone.ha();
        assertThrows(NullPointerException.class, () -> good().create(m, gone));
        gone.ma(false);
        assertThrows(NullPointerException.class, () -> good().create(m, gone));
        // Texture ids without a toolkit.
        ba orphan = new ba();
        orphan.sa(0, 4096);
        tk.ma(false);
        assertThrows(IllegalStateException.class, () -> good().create(m, orphan));
        faces(2).create(m, orphan);  // no texture ids: no toolkit needed
        m.ma(false);
        orphan.ma(false);
        tk.q(new Object(), 32, 0);
    }

    // ---- Pools -------------------------------------------------------------------------

    /** A model of n faces over a strip of vertices, textured and mapped, with labels. */
    static ModelArrays strip(int n) {
        ModelArrays a = new ModelArrays();
        for (int i = 0; i < n + 2; ++i) a.vertex(i * 7 % 100, i % 2 * 50, i * 13 % 80);
        a.mapping(1, 0, 32767, 0, 1024, 64, 2048, 3, 1, 64, 0, 0).mapping(0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0);
        for (int i = 0; i < n; ++i) {
            a.face(i, i + 1, i + 2, 0x1000 + i);
            a.textures = ModelArrays.add(a.textures, i % 3 == 0 ? -1 : 3);
            a.mappings = ModelArrays.add(a.mappings, i % 2);
            a.faceLabels = ModelArrays.add(a.faceLabels, i % 7);
        }
        a.billboard(n / 2, 4, 4, 1, 0, 0, 0);
        a.billboards = ModelArrays.add(a.billboards, 3);
        a.functionMask = 0x80 | 0x400;
        return a;
    }

    static void assertSameModel(h expected, h actual) {
        for (String name : new String[] {"fa", "fb", "fc", "fhsl", "ftex", "flist", "bblist", "billboards"})
            assertArrayEquals(ModelProbe.ints(expected, name), ModelProbe.ints(actual, name), name);
        for (String name : new String[] {"vpos", "fuva", "fuvb", "fuvc"})
            assertArrayEquals(ModelProbe.floats(expected, name), ModelProbe.floats(actual, name), name);
    }

    @Test void aPoolTooSmallForTheModelMovesItsBlocksMeanwhile() {
        h reference = strip(500).build(pool);
        ba tiny = new ba();
        tiny.sa(0, 64);
        int calls = tk.gcCalls;
        h m = strip(500).build(tiny);
        assertTrue(tk.gcCalls > calls, "the pool called for space");
        assertSameModel(reference, m);
        m.ma(false);
        tiny.ma(false);
        reference.ma(false);
    }

    @Test void theCallForSpaceCanFreeOtherModels() {
        h reference = strip(100).build(pool);
        int base = tk.za();
        ba small = new ba();
        small.sa(0, 400_000);
        List<h> old = new ArrayList<>();
        tk.onGc = () -> {
            for (h m : old) m.ma(false);
        };
        h m = null;
        while (tk.gcCalls == 0) {
            if (m != null) old.add(m);
            m = strip(100).build(small);
        }
        for (h o : old) assertEquals(0L, o.nativeid);
        assertFalse(old.isEmpty());
        assertSameModel(reference, m);
        assertEquals(2 * base, tk.za());  // the reference and the last model, nothing else
        m.ma(false);
        assertEquals(base, tk.za());
        small.ma(false);
        reference.ma(false);
    }

    @Test void fromItsCallForSpaceThePoolCannotBeDestroyedAndThePeerKeepsWhatJavaBound() {
        ba tiny = new ba();
        tiny.sa(0, 64);
        int before = tk.za();
        tk.onGc = () -> tiny.ma(false);
        h m = new h();
        IllegalStateException e = assertThrows(IllegalStateException.class, () -> strip(50).create(m, tiny));
        assertEquals("pool is allocating", e.getMessage());
        assertEquals(0L, m.nativeid);
        assertEquals(before, tk.za());

        // A model that Java binds to the same peer from the callback stays; the outer one goes.
        tk.onGc = () -> {
            tk.onGc = () -> {};
            if (m.nativeid == 0) faces(2).create(m, pool);
        };
        IllegalStateException bound = assertThrows(IllegalStateException.class, () -> strip(50).create(m, tiny));
        assertEquals("the peer already holds a native object", bound.getMessage());
        assertEquals(2, ModelProbe.field(m, "fcount"));
        m.ma(false);
        tk.onGc = () -> {};
        tiny.ma(false);
    }

    @Test void aModelWhosePoolWentAwayCanOnlyAnswerWhatItKept() {
        for (boolean destroy : new boolean[] {false, true}) {
            ba own = new ba();
            own.sa(0, 4096);
            h m = faces(3).build(own);
            h cached = faces(3).build(own);
            assertEquals(2, cached.ya());  // bounds kept from here on
            if (destroy) own.ma(false);
            else own.ha();
            IllegalStateException e = assertThrows(IllegalStateException.class, m::ya);
            assertEquals("the model's pool has been released", e.getMessage());
            assertEquals(2, cached.ya());
            assertFalse(m.u());
            assertEquals(256, m.Z());
            m.ma(false);
            cached.ma(false);
            if (!destroy) own.ma(false);
        }
    }
    /**
     * A sheet of 200 x 100 vertices (i % 200, 0, i / 200): more than a draw can project
     * (16,768), with faces on vertices past that many, vertex 19999 alone under label 1.
     */
    static ModelArrays wideSheet(int mask) {
        ModelArrays a = new ModelArrays();
        int n = 20000;
        a.vx = new int[n];
        a.vy = new int[n];
        a.vz = new int[n];
        a.vertexLabels = new int[n];
        for (int i = 0; i < n; ++i) {
            a.vx[i] = i % 200;
            a.vz[i] = i / 200;
            a.vertexLabels[i] = i == 19999 ? 1 : -1;
        }
        a.face(0, 1, 200, 0x1234).face(16768, 16769, 16968, 0x1234).face(19798, 19799, 19999, 0x1234);
        a.functionMask = mask;
        return a;
    }

    /** minx, maxx, miny, maxy, minz, maxz, cylinder radius, sphere radius. */
    static int[] bounds(h m) { return ModelBoundsTest.bounds(m); }

    /** The x, y, z of vertex v in a probed array of n floats a vertex. */
    static float[] xyz(float[] a, int n, int v) { return new float[] {a[n * v], a[n * v + 1], a[n * v + 2]}; }

    @Test void aModelOfMoreVerticesThanADrawProjectsIsBuiltCopiedEditedAnimatedFittedAndLit() {
        ba big = new ba();
        big.sa(0, 4 << 20);
        // x, y, z, vertex animation, tint
        h m = wideSheet(0x1 | 0x2 | 0x4 | 0x20 | 0x80000).build(big), dst = ModelArrays.empty(),
          cache = ModelArrays.empty();
        i flat = ground(big, (x, z) -> 40);
        try {
            assertEquals(20000, ModelProbe.field(m, "vcount"));
            assertEquals(20000, ModelProbe.field(m, "vused"));
            assertArrayEquals(new int[] {0, 16768, 19798}, ModelProbe.ints(m, "fa"));
            assertArrayEquals(new int[] {200, 16968, 19999}, ModelProbe.ints(m, "fc"));
            assertArrayEquals(new int[] {0, 0, 0, 1, 19999}, ModelProbe.ints(m, "plist"));
            // sqrt(199^2 + 99^2) = 222.27
            assertArrayEquals(new int[] {0, 199, 0, 0, 0, 99, 223, 223}, bounds(m));

            // A copy that owns its positions, the source lit first.
            m.BA(dst, cache, 0x7, false, true);
            assertEquals(20000, ModelProbe.field(dst, "vcount"));
            dst.ia(0, 0, 5);
            assertArrayEquals(new int[] {0, 199, 0, 0, 5, 104, 225, 225}, bounds(dst));  // sqrt 50417 = 224.5
            assertArrayEquals(new int[] {0, 199, 0, 0, 0, 99, 223, 223}, bounds(m));
            float[] normals = ModelProbe.floats(m, "vnormal");
            assertEquals(4 * 20000, normals.length);
            assertEquals(1f, Math.abs(xyz(normals, 4, 19999)[1]));
            assertEquals(1f, Math.abs(xyz(normals, 4, 16968)[1]));
            assertArrayEquals(new float[] {0, 0, 0}, xyz(normals, 4, 10000), 0f);  // on no face
            assertEquals(9, ModelProbe.ints(m, "frgb").length);

            // Edits: z halved (floored), moved, half a turn about y: vertex 19999 to (0, 0, -49).
            m.oa(128, 128, 64);
            m.ia(-199, 0, 0);
            m.f(8192);
            assertArrayEquals(new int[] {0, 199, 0, 0, -49, 0, 205, 205}, bounds(m));

            // Animation: label 1 (vertex 19999 alone) up by 50, then everything by 7 in z.
            assertEquals(1, m.ea());
            m.J(m.nativeid, 1, new int[] {1}, 0, -50, 0, 0, false);
            m.w(1, 0, 0, 7);
            m.ka();
            assertArrayEquals(new float[] {0, -50, -42}, xyz(ModelProbe.floats(m, "vpos"), 3, 19999), 0f);
            assertArrayEquals(new int[] {0, 199, -50, 0, -42, 7, 204, 204}, bounds(m));

            // Fitted at (100, 0, 200) to ground at height 40: every vertex 40 down (y grows downward).
            m.pa(1, 0, flat, null, 100, 0, 200);
            assertArrayEquals(new float[] {0, -10, -42}, xyz(ModelProbe.floats(m, "vpos"), 3, 19999), 0f);
            assertArrayEquals(new int[] {0, 199, -10, 40, -42, 7, 204, 208}, bounds(m));

            // Tinting lights the model again, through normals of the moved vertices: the face
            // on 19798, 19799 and 19999 now stands in the plane z = -42.
            m.PA(-1, -1, -1, 0);
            normals = ModelProbe.floats(m, "vnormal");
            assertEquals(4 * 20000, normals.length);
            assertEquals(1f, Math.abs(xyz(normals, 4, 19999)[2]));
            assertEquals(0f, xyz(normals, 4, 19999)[1], 0f);
        } finally {
            ModelArrays.destroy(m, dst, cache);
            flat.ma(false);
            big.ma(false);
        }
    }
}
