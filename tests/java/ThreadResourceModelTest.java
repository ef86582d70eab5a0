// Needs: library=modelprobe
import static org.junit.jupiter.api.Assertions.*;

import java.util.Arrays;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * Models drawn through the thread-resource peer ({@link a#wa}) into the offscreen stage of a
 * {@link ModelScene}, read back: a lit, textured cube and a smooth sheet pixel for pixel,
 * culling and the count ({@link ja#oa}), the screen extent, translucent, texel-alpha and
 * keyed faces, distance and underwater fog, point lights, the depth-only pass, billboards,
 * bad input, and texture requests that try to pull things away.
 */
class ThreadResourceModelTest {
    static final int TEXEL = 0xFF80C040, GREY = 0x0020, RED = 0x03A0;  // HSL: dark grey and red
    ModelScene s;

    @BeforeEach void create() {
        s = new ModelScene();
        s.tk.oa();  // the count from 0
    }

    @AfterEach void destroy() { s.close(); }

    // ---- Models ----------------------------------------------------------------------------

    /** Vertex (x, y, z) of a cube of side 16 about the origin, for x, y, z in {0, 1}. */
    static int corner(int x, int y, int z) { return 4 * x + 2 * y + z; }

    /**
     * A cube of side 16 about the origin, flat faces, wound so that each quad's corners run
     * counter-clockwise about its outward normal: -z, -x, -y, +z, +x, +y, two faces each, with
     * the textures given per quad (-1 none).
     */
    static ModelArrays cube(int[] textures, int colour) {
        ModelArrays a = new ModelArrays();
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y)
                for (int z = 0; z < 2; ++z) a.vertex(16 * x - 8, 16 * y - 8, 16 * z - 8);
        int[][] quads = {
            {corner(0, 0, 0), corner(0, 1, 0), corner(1, 1, 0), corner(1, 0, 0)},
            {corner(0, 0, 0), corner(0, 0, 1), corner(0, 1, 1), corner(0, 1, 0)},
            {corner(0, 0, 0), corner(1, 0, 0), corner(1, 0, 1), corner(0, 0, 1)},
            {corner(0, 0, 1), corner(1, 0, 1), corner(1, 1, 1), corner(0, 1, 1)},
            {corner(1, 0, 0), corner(1, 1, 0), corner(1, 1, 1), corner(1, 0, 1)},
            {corner(0, 1, 0), corner(0, 1, 1), corner(1, 1, 1), corner(1, 1, 0)},
        };
        boolean textured = false;
        for (int t : textures) textured |= t >= 0;
        for (int q = 0; q < 6; ++q) {
            int[] c = quads[q];
            a.face(c[0], c[1], c[2], colour).face(c[0], c[2], c[3], colour);
            a.renderTypes = ModelArrays.add(ModelArrays.add(a.renderTypes, 1), 1);
            if (textured) a.textures = ModelArrays.add(ModelArrays.add(a.textures, textures[q]), textures[q]);
        }
        return a;
    }

    /** The world matrix that shows the cube's -x, -y and -z faces, about screen (32, 32). */
    static final float[] TURNED = {
        0.70710678f, 0f, 0.70710678f, 0f,
        -0.40824829f, 0.81649658f, 0.40824829f, 0f,
        -0.57735027f, -0.57735027f, 0.57735027f, 0f,
        32f, 32f, 0f, 1f,
    };

    /** The screen pixel of the model point (x, y, z) under TURNED. */
    static int[] turned(float x, float y, float z) {
        float[] m = TURNED;
        return new int[] {Math.round(x * m[0] + y * m[4] + z * m[8] + m[12]),
                          Math.round(x * m[1] + y * m[5] + z * m[9] + m[13])};
    }

    /** A 24 x 24 square of two smooth faces in the plane z, about (x, y). */
    static ModelArrays sheet(int x, int y, int z, int colour) {
        ModelArrays a = new ModelArrays();
        a.vertex(x - 12, y - 12, z).vertex(x - 12, y + 12, z).vertex(x + 12, y + 12, z).vertex(x + 12, y - 12, z);
        a.face(0, 1, 2, colour).face(0, 2, 3, colour);
        a.renderTypes = new byte[] {0, 0};
        return a;
    }

    h build(ModelArrays a) { return a.build(s.pool); }

    // ---- Pixels ------------------------------------------------------------------------------

    /**
     * The three near faces of a turned cube: each of one lit colour (the sun through its face
     * normal at 512 / contrast), the textured ones that colour times the texel, as the span
     * multiplies them.
     */
    @Test void aLitTexturedCubeDrawsItsNearFacesExactly() {
        s.serve(1, TEXEL, 0);
        s.serve(2, 0xFF4060A0, 0);
        h m = build(cube(new int[] {1, 2, -1, -1, -1, -1}, GREY));
        try {
            s.draw(m, TURNED);
            assertEquals(1, s.tk.oa());
            int[] p = s.pixels();
            int minusZ = s.flatColour(m, 0, 0, 0, -1), minusX = s.flatColour(m, 2, -1, 0, 0),
                minusY = s.flatColour(m, 4, 0, -1, 0);
            int[] cz = turned(0, 0, -8), cx = turned(-8, 0, 0), cy = turned(0, -8, 0);
            ModelScene.assertAround(p, cz[0], cz[1], TileScene.modulate(minusZ, TEXEL), "-z, textured");
            ModelScene.assertAround(p, cx[0], cx[1], TileScene.modulate(minusX, 0xFF4060A0), "-x, textured");
            ModelScene.assertAround(p, cy[0], cy[1], minusY, "-y, untextured");
            // The sun lights the three differently: towards it, away from it.
            assertNotEquals(minusZ, minusX);
            assertNotEquals(minusZ, minusY);
            for (int[] far : new int[][] {{2, 2}, {61, 2}, {2, 61}, {61, 61}})
                assertEquals(ModelScene.BACKGROUND, p[far[1] * ModelScene.W + far[0]]);
        } finally {
            m.ma(false);
        }
    }

    /** Smooth faces light their corners through the vertex normals at 768 / contrast. */
    @Test void aSmoothSheetIsLitThroughItsVertexNormals() {
        h m = build(sheet(32, 32, 0, GREY));
        try {
            s.draw(m, ModelScene.translation(0, 0, 0));
            int want = s.sunlit(ModelProbe.ints(m, "frgb")[0], 0, 0, -1, 1, 768f / ModelScene.CONTRAST);
            int[] p = s.pixels();
            for (int y = 22; y < 42; ++y)
                for (int x = 22; x < 42; ++x) assertEquals(TileScene.hex(want), TileScene.hex(p[y * 64 + x]), x + "," + y);
            assertNotEquals(want, s.flatColour(m, 0, 0, 0, -1), "the flat weight differs");
        } finally {
            m.ma(false);
        }
    }

    // ---- The render entry ----------------------------------------------------------------------

    /**
     * Drawn models are counted, in every thread resource, until ja.oa reads and resets the
     * count; culled ones are not, and leave the extent array as it was. The extent: the axis
     * ends (x, y) truncated, the radius, 1.
     */
    @Test void culledModelsAreNotCountedAndTheExtentIsWritten() {
        h m = build(cube(new int[] {-1, -1, -1, -1, -1, -1}, GREY));
        a other = new a();
        other.ha(0L, 0, 0, 0);
        try {
            int[] rect = {-1, -1, -1, -1, -1, -1, -7};
            s.draw(m, ModelScene.translation(32, 32, 0), rect);
            // Radius: trunc(sqrt(8^2 + 8^2) + 0.99) = 12 along x.
            assertArrayEquals(new int[] {32, 24, 32, 40, 12, 1, -7}, rect);
            int[] kept = {9, 9, 9, 9, 9, 9};
            s.draw(m, ModelScene.translation(-40, 32, 0), kept);
            assertArrayEquals(new int[] {9, 9, 9, 9, 9, 9}, kept, "culled");
            other.wa(other.nativeid, m.nativeid, ModelScene.translation(20, 20, 0), null, 0);
            s.draw(m, ModelScene.translation(32, 32, 200));  // beyond the far side
            assertEquals(2, s.tk.oa());
            assertEquals(0, s.tk.oa(), "reset");
            // Neither buffer: nothing counted.
            s.tk.d(0L, 0L);
            s.draw(m, ModelScene.translation(32, 32, 0));
            assertEquals(0, s.tk.oa());
        } finally {
            other.R(other.nativeid, false);
            m.ma(false);
        }
    }

    // ---- Kinds of faces --------------------------------------------------------------------------

    /** The colour a far sheet behind shows where nothing hides it. */
    int farSheet(h far) {
        s.draw(far, ModelScene.translation(0, 0, 0));
        return s.pixel(32, 32);
    }

    /**
     * Translucent faces are drawn after the opaque ones, blended, writing no depth: a face of
     * transparency 100 before a far sheet drawn in the same model shows it through; a far
     * sheet drawn afterwards is not hidden by it. Transparency 255 draws nothing.
     */
    @Test void translucentFacesBlendInTheirOwnPassWithoutDepth() {
        ModelArrays a = sheet(32, 32, -20, RED);
        ModelArrays far = sheet(32, 32, 20, GREY);
        // One model: the translucent face first in face order, then the far sheet.
        ModelArrays both = sheet(32, 32, -20, RED);
        both.vertex(20, 20, 20).vertex(20, 44, 20).vertex(44, 44, 20).vertex(44, 20, 20);
        both.face(4, 5, 6, GREY).face(4, 6, 7, GREY);
        both.renderTypes = new byte[] {0, 0, 0, 0};
        both.transparencies = new byte[] {100, 100, 0, 0};
        a.transparencies = new byte[] {100, 100};
        h near = build(a), behind = build(far), model = build(both);
        try {
            int grey = farSheet(behind);
            s.clear(ModelScene.BACKGROUND);
            s.tk.ba(2, 0);
            s.draw(near, ModelScene.translation(0, 0, 0));
            int red = s.sunlit(ModelProbe.ints(near, "frgb")[0], 0, 0, -1, 1, 3f);
            int overBackground = s.pixel(32, 32);
            assertEquals(TileScene.hex(TileScene.translucent(red, ModelScene.BACKGROUND)), TileScene.hex(overBackground));
            s.draw(behind, ModelScene.translation(0, 0, 0));
            assertEquals(TileScene.hex(grey), TileScene.hex(s.pixel(32, 32)), "no depth was written");
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.draw(model, ModelScene.translation(0, 0, 0));
            assertEquals(TileScene.hex(TileScene.translucent(red, grey)), TileScene.hex(s.pixel(32, 32)), "after the opaque pass");
            // Transparency 255: nothing.
            s.tk.ba(3, ModelScene.BACKGROUND);
            a.transparencies = new byte[] {(byte) 255, (byte) 255};
            h none = build(a);
            s.draw(none, ModelScene.translation(0, 0, 0));
            none.ma(false);
            assertEquals(ModelScene.BACKGROUND, s.pixel(32, 32));
        } finally {
            near.ma(false);
            behind.ma(false);
            model.ma(false);
        }
    }

    /**
     * Keyed faces leave out texels of 0; texel-alpha faces blend by the texel's alpha and, with
     * no height fog, write depth where they draw.
     */
    @Test void keyedAndTexelAlphaFaces() {
        s.serve(3, 0, 1);           // keyed, every texel a hole
        s.serve(4, TEXEL, 1);       // keyed, no hole
        s.serve(5, 0x80FFFFFF, 2);  // texel alpha 0x80, white
        h far = build(sheet(32, 32, 20, GREY));
        try {
            int grey = farSheet(far);
            for (int texture : new int[] {3, 4, 5}) {
                ModelArrays a = sheet(32, 32, -20, RED);
                a.textures = new short[] {(short) texture, (short) texture};
                a.renderTypes = new byte[] {1, 1};
                h m = build(a);
                try {
                    s.tk.ba(3, ModelScene.BACKGROUND);
                    s.draw(far, ModelScene.translation(0, 0, 0));
                    s.draw(m, ModelScene.translation(0, 0, 0));
                    int lit = s.flatColour(m, 0, 0, 0, -1), p = s.pixel(32, 32);
                    if (texture == 3) assertEquals(TileScene.hex(grey), TileScene.hex(p), "all holes");
                    if (texture == 4) assertEquals(TileScene.hex(TileScene.modulate(lit, TEXEL)), TileScene.hex(p), "no hole");
                    if (texture == 5) {
                        assertEquals(TileScene.hex(texelAlpha(lit, 0x80FFFFFF, grey)), TileScene.hex(p), "texel alpha");
                        assertTrue(ModelProbe.field(m, "hastransparency") != 0);
                        // Depth written: the far sheet drawn again stays behind.
                        s.draw(far, ModelScene.translation(0, 0, 0));
                        assertEquals(TileScene.hex(texelAlpha(lit, 0x80FFFFFF, grey)), TileScene.hex(s.pixel(32, 32)));
                    }
                } finally {
                    m.ma(false);
                }
            }
        } finally {
            far.ma(false);
        }
    }

    /** A lit colour times a texel, then blended by the product's alpha A: (s A + d (256 - A)) >> 8. */
    static int texelAlpha(int colour, int texel, int dst) {
        int s = TileScene.modulate(colour, texel), A = s >>> 24, out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            int c = (s >>> sh) & 0xFF, d = (dst >>> sh) & 0xFF;
            out |= Math.min(255, (((c * A + d * (256 - A)) & 0xFFFF) >> 8)) << sh;
        }
        return out;
    }

    /**
     * Distance fog fogs a model whose axis reaches beyond the fog's start; underwater fog fogs
     * faces by their height and drops a face any corner of which is wholly in it.
     */
    @Test void distanceAndUnderwaterFog() {
        h m = build(sheet(32, 32, 40, GREY));
        try {
            s.draw(m, ModelScene.translation(0, 0, 0));
            int clear = s.pixel(32, 32);
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.tk.c(0xFF0000, 1, 0);  // fog over the last world unit before the far side
            s.draw(m, ModelScene.translation(0, 0, 0));
            assertEquals(clear, s.pixel(32, 32), "the axis lies before the fog");
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.tk.c(0xFF0000, 120, 0);
            s.draw(m, ModelScene.translation(0, 0, 0));
            int fogged = s.pixel(32, 32);
            assertNotEquals(clear, fogged);
            assertTrue(((fogged >> 16) & 0xFF) > ((clear >> 16) & 0xFF), "redder");
            s.tk.c(0, 0, 0);

            // Underwater: level 0, depth 64: a corner at world y 64 or more is wholly fogged.
            s.tk.M(0, 0x0000FF, 64, 0);
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.draw(m, ModelScene.translation(0, 0, 0));
            int under = s.pixel(32, 32);
            assertNotEquals(clear, under);
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.draw(m, ModelScene.translation(0, 20, 0));  // the lower corners at y 64
            assertEquals(ModelScene.BACKGROUND, s.pixel(32, 44), "dropped");
            s.tk.O();
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.draw(m, ModelScene.translation(0, 0, 0));
            assertEquals(clear, s.pixel(32, 32), "underwater mode off");
        } finally {
            m.ma(false);
        }
    }

    /** A model created with flag 0x10 takes the toolkit's point lights; one without does not. */
    @Test void pointLitFaces() {
        ModelArrays a = sheet(32, 32, 0, GREY);
        a.flags = 0x10;
        h lit = build(a), plain = build(sheet(32, 32, 0, GREY));
        try {
            s.draw(lit, ModelScene.translation(0, 0, 0));
            int before = s.pixel(32, 32);
            s.tk.Q(1, new int[] {32, 32, -30, 40, 0xFFFFFF}, new float[] {1f});
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.draw(lit, ModelScene.translation(0, 0, 0));
            int withLight = s.pixel(32, 32);
            for (int sh = 0; sh < 24; sh += 8)
                assertTrue(((withLight >>> sh) & 0xFF) > ((before >>> sh) & 0xFF), "brighter in every channel");
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.draw(plain, ModelScene.translation(0, 0, 0));
            assertEquals(before, s.pixel(32, 32), "without the flag");
            s.tk.Q(0, new int[0], new float[0]);
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.draw(lit, ModelScene.translation(0, 0, 0));
            assertEquals(before, s.pixel(32, 32), "no lights");
        } finally {
            lit.ma(false);
            plain.ma(false);
        }
    }

    /**
     * Without a colour buffer faces write depth alone (translucent ones too): a far sheet drawn
     * afterwards is hidden by them, a near one is not.
     */
    @Test void theDepthOnlyPass() {
        ModelArrays a = sheet(32, 32, 0, GREY);
        a.transparencies = new byte[] {100, 100};
        h m = build(a), far = build(sheet(32, 32, 20, RED)), near = build(sheet(32, 32, -20, RED));
        try {
            s.tk.d(0L, s.depth.nativeid);
            s.draw(m, ModelScene.translation(0, 0, 0));
            assertEquals(1, s.tk.oa());
            s.target();
            assertEquals(ModelScene.BACKGROUND, s.pixel(32, 32), "no colour");
            s.draw(far, ModelScene.translation(0, 0, 0));
            assertEquals(ModelScene.BACKGROUND, s.pixel(32, 32), "hidden");
            s.draw(near, ModelScene.translation(0, 0, 0));
            assertNotEquals(ModelScene.BACKGROUND, s.pixel(32, 32));
        } finally {
            m.ma(false);
            far.ma(false);
            near.ma(false);
        }
    }

    /**
     * A draw projects every vertex into the thread resource's scratch of 16,768: a model of
     * 20,000 (kept by the model itself, built and bounded) is refused before anything is read,
     * with colour and depth or depth alone; nothing is drawn, counted or lit.
     */
    @Test void aModelOfMoreVerticesThanTheScratchIsRefused() {
        ba big = new ba();
        big.sa(0, 2 << 20);
        h m = ModelTest.wideSheet(0).build(big);
        float[] world = ModelScene.translation(0, 0, 0);
        try {
            assertEquals(199, m.ya());
            for (boolean colour : new boolean[] {true, false}) {
                s.tk.d(colour ? s.screen.nativeid : 0L, s.depth.nativeid);
                IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> s.draw(m, world));
                assertEquals("the model's counts exceed the drawing scratch", e.getMessage());
            }
            s.target();
            assertArrayEquals(blank(), s.pixels());
            assertEquals(0, s.tk.oa());
            assertNull(ModelProbe.ints(m, "frgb"));
        } finally {
            m.ma(false);
            big.ma(false);
        }
    }

    // ---- Billboards ----------------------------------------------------------------------------

    /** A model of one face and a billboard of the given extent and texture on it at (x, y, z). */
    h board(int x, int y, int z, int w, int hgt, int texture) {
        ModelArrays a = new ModelArrays();
        a.vertex(x - 3, y - 3, z).vertex(x - 3, y + 6, z).vertex(x + 6, y - 3, z);
        a.face(0, 1, 2, GREY);
        a.billboard(0, w, hgt, texture, 0, 0, 0);  // modulated by its colour, replacing
        a.billboards = ModelArrays.add(a.billboards, -1);
        return build(a);
    }

    /**
     * A billboard is its texture stretched to twice its projected extent about its anchor,
     * depth-tested, never writing depth; an anchor outside the view is not drawn even where the
     * extent would reach in; distance fog changes its colour.
     */
    @Test void billboardsDrawnSkippedAndFogged() {
        s.serve(6, TEXEL, 0);
        h b = board(32, 32, 0, 5, 4, 6), out = board(66, 32, 0, 10, 10, 6);
        try {
            s.draw(b, ModelScene.translation(0, 0, 0));
            int[] p = s.pixels();
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    boolean in = x >= 27 && x < 37 && y >= 28 && y < 36;
                    int want = in ? p[32 * 64 + 32] : ModelScene.BACKGROUND;
                    assertEquals(TileScene.hex(want), TileScene.hex(p[y * 64 + x]), x + "," + y);
                }
            assertNotEquals(ModelScene.BACKGROUND, p[32 * 64 + 32]);
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.draw(out, ModelScene.translation(0, 0, 0));
            assertArrayEquals(blank(), s.pixels(), "the anchor outside");
            int plain = p[32 * 64 + 32];
            // Behind what is there: depth-tested; and no depth written.
            h near = build(sheet(32, 32, -20, RED));
            try {
                s.tk.ba(3, ModelScene.BACKGROUND);
                s.draw(near, ModelScene.translation(0, 0, 0));
                int sheet = s.pixel(32, 32);
                s.draw(b, ModelScene.translation(0, 0, 0));
                assertEquals(sheet, s.pixel(32, 32), "hidden");
            } finally {
                near.ma(false);
            }
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.tk.c(0xFF0000, 120, 0);
            s.draw(b, ModelScene.translation(0, 0, 0));
            assertNotEquals(plain, s.pixel(32, 32), "fogged");
        } finally {
            b.ma(false);
            out.ma(false);
        }
    }

    static int[] blank() {
        int[] p = new int[64 * 64];
        Arrays.fill(p, ModelScene.BACKGROUND);
        return p;
    }

    // ---- Bad input and requests --------------------------------------------------------------

    static void assertIndex(int index, Executable e) {
        ArrayIndexOutOfBoundsException x = assertThrows(ArrayIndexOutOfBoundsException.class, e);
        assertTrue(x.getMessage().contains(Integer.toString(index)), x.getMessage());
    }

    /**
     * Addresses of 0 or of destroyed objects, null or short matrix and extent arrays, no
     * toolkit and a released pool raise, and draw nothing.
     */
    @Test void badInputRaisesAndDrawsNothing() {
        h m = build(sheet(32, 32, 0, GREY)), gone = build(sheet(32, 32, 0, GREY));
        long goneId = gone.nativeid;
        gone.ma(false);
        long deadId = ModelScene.destroyedThreadResource();
        float[] world = ModelScene.translation(0, 0, 0);
        try {
            assertThrows(NullPointerException.class, () -> s.tr.wa(0L, m.nativeid, world, null, 0));
            assertThrows(NullPointerException.class, () -> s.tr.wa(s.tr.nativeid, 0L, world, null, 0));
            assertThrows(IllegalArgumentException.class, () -> s.tr.wa(deadId, m.nativeid, world, null, 0));
            assertThrows(IllegalArgumentException.class, () -> s.tr.wa(s.tr.nativeid, goneId, world, null, 0));
            assertThrows(NullPointerException.class, () -> s.tr.wa(s.tr.nativeid, m.nativeid, null, null, 0));
            assertIndex(15, () -> s.tr.wa(s.tr.nativeid, m.nativeid, new float[15], null, 0));
            int[] shortRect = {7, 7, 7, 7, 7};
            assertIndex(5, () -> s.tr.wa(s.tr.nativeid, m.nativeid, world, shortRect, 0));
            assertArrayEquals(new int[] {7, 7, 7, 7, 7}, shortRect);
            assertArrayEquals(blank(), s.pixels());
            assertEquals(0, s.tk.oa());
        } finally {
            m.ma(false);
        }
        // A model whose pool was released.
        h kept = build(sheet(32, 32, 0, GREY));
        s.pool.ha();
        IllegalStateException e = assertThrows(IllegalStateException.class, () -> s.draw(kept, world));
        assertEquals("the model's arrays do not cover its counts", e.getMessage());
        kept.ma(false);
    }

    /**
     * A texture request may not destroy the model or the thread resource that draw; a pool
     * released from it ends the draw, and the next draw raises.
     */
    @Test void aTextureRequestCannotPullTheDrawAway() {
        s.describe(7, 0);
        ModelArrays a = sheet(32, 32, 0, GREY);
        a.textures = new short[] {7, 7};
        h m = build(a);
        try {
            s.tk.onRequest = id -> {
                m.ma(false);
                return false;
            };
            IllegalStateException e = assertThrows(IllegalStateException.class, () -> s.draw(m, ModelScene.translation(0, 0, 0)));
            assertEquals("the model is in use", e.getMessage());
            assertNotEquals(0L, m.nativeid);
            s.tk.onRequest = id -> {
                s.tr.R(s.tr.nativeid, false);
                return false;
            };
            e = assertThrows(IllegalStateException.class, () -> s.draw(m, ModelScene.translation(0, 0, 0)));
            assertEquals("the thread resource is in use", e.getMessage());
            s.tk.onRequest = id -> {
                s.pool.ha();
                return false;
            };
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.draw(m, ModelScene.translation(0, 0, 0));
            assertEquals(ModelScene.BACKGROUND, s.pixel(32, 32), "the draw ended at the request");
            assertThrows(IllegalStateException.class, () -> s.draw(m, ModelScene.translation(0, 0, 0)));
        } finally {
            m.ma(false);
        }
    }

    /** Without a toolkit the thread resource draws nothing and raises. */
    @Test void withoutAToolkit() {
        h m = build(sheet(32, 32, 0, GREY));
        try {
            s.dropToolkit();
            a tr = new a();
            assertThrows(IllegalStateException.class, () -> tr.ha(0L, 0, 0, 0));
            s.toolkit(ModelScene.TEXTURES);
            long old = s.tr.nativeid;
            s.tr.R(old, false);
            assertThrows(IllegalArgumentException.class, () -> s.tr.wa(old, m.nativeid, ModelScene.translation(0, 0, 0), null, 0));
            s.tr.ha(0L, 0, 0, 0);
        } finally {
            m.ma(false);
        }
    }
}
