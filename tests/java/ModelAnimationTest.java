// Needs: library=modelprobe library=matrixstep
import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.Test;

/**
 * The model peer's animation: a sequence of label, partial, whole-model and matrix steps
 * through the exports, frames of a small walk read back through the bounds and the record,
 * and bad input (addresses, short frames, labels past the groups, null arrays).
 */
class ModelAnimationTest extends ModelCase {
    ModelAnimationTest() { super(-1, 1 << 20); }

    static int hsl(int h, int s, int l) { return h << 10 | s << 7 | l; }

    /**
     * A leg of two parts: the hip (vertices 0, 1, label 0, bits 1) and the foot (vertices 2, 3,
     * label 1, bits 2), an extra point of label 2. Faces: 0 hip, 1 foot (labels 0, 1), 2 on vertex
     * 3 alone, the anchor of a billboard of label 0.
     */
    static ModelArrays leg(int mask) {
        ModelArrays a = new ModelArrays();
        a.vertex(0, 0, 0).vertex(10, 0, 0).vertex(0, -50, 0).vertex(10, -50, 0).vertex(5, 5, 5);
        a.usedVertices = 4;
        a.vertexLabels = new int[] {0, 0, 1, 1, 2};
        a.vertexBits = new short[] {1, 1, 2, 2, 4};
        a.face(0, 1, 2, hsl(10, 3, 60)).face(1, 2, 3, hsl(20, 4, 60)).face(3, 3, 3, hsl(30, 5, 60));
        a.transparencies = new byte[] {0, 100, 0};
        a.faceLabels = new int[] {0, 1, 1};
        a.faceBits = new short[] {1, 2, 2};
        a.billboard(2, 8, 8, -1, 0, 0, 0);
        a.billboards = ModelArrays.add(a.billboards, 0);
        a.functionMask = mask;
        return a;
    }

    static int[] bounds(h m) { return new int[] {m.ha(), m.AA(), m.o(), m.YA(), m.ya(), m.RA()}; }

    @Test void framesOfAWalkOverLabelGroups() {
        h m = leg(-1).build(pool);
        assertArrayEquals(new int[] {0, 0, 0, -50, 10, 0}, bounds(m));
        // Frame 1: the foot swings a quarter turn about x round the knee (0, -25, 0).
        assertEquals(1, m.ea());
        m.J(m.nativeid, 0, new int[] {1}, 0, 25, 0, 0, false);  // origin: the foot's mean + (0, 25, 0)
        m.J(m.nativeid, 2, new int[] {1}, 4096, 0, 0, 0, false);
        m.ka();
        float[] p = ModelProbe.floats(m, "vpos");
        assertEquals(-25.0f, p[7], 1e-4f);   // vertex 2's y (the table's cosine is not quite 0)
        assertEquals(-25.0f, p[8]);          // vertex 2's z: swung back
        assertEquals(0, m.ha());
        assertEquals(-25, m.AA());
        assertEquals(10, m.ya());
        // Frame 2: the whole leg moves forward.
        m.ea();
        m.w(1, 0, 0, 30);
        m.ka();
        assertEquals(30, m.ha());
        assertEquals(5, m.AA());
        assertEquals(35.0f, ModelProbe.floats(m, "vpos")[14]);  // the extra point moved too
        m.ma(false);
    }

    @Test void colourAndTransparencyStepsAndTheEndOfASequence() {
        h m = leg(-1).build(pool);
        m.PA(-1, -1, -1, 0);  // lit
        m.ea();
        m.J(m.nativeid, 5, new int[] {1}, 32, 0, 0, 0, false);  // + 256: 255
        m.J(m.nativeid, 7, new int[] {0}, 70, 9, -70, 0, false);
        assertArrayEquals(new int[] {0, 255, 255}, ModelProbe.ints(m, "ftrans"));
        assertEquals(hsl(16, 7, 0), ModelProbe.ints(m, "fhsl")[0]);
        // The billboard follows face 2: alpha 255 - 255.
        assertEquals(0, ModelProbe.ints(m, "bbcolours")[0] >>> 24);
        assertNotNull(ModelProbe.ints(m, "frgb"));
        m.ka();
        assertNull(ModelProbe.ints(m, "frgb"));  // lit again at the next draw
        m.ma(false);
    }

    @Test void partialStepsTakeMembersByBitsAndStepFrames() {
        h m = leg(-1).build(pool);
        m.e(1, new int[] {0, 1}, 0, 0, 7, false, 2, null);
        float[] p = ModelProbe.floats(m, "vpos");
        assertEquals(0.0f, p[2]);
        assertEquals(7.0f, p[8]);
        // In a frame whose basis turns x onto z a move along x goes along z.
        int one = 32768;
        int[] frame = {0, 0, -one, 0, one, 0, one, 0, 0};
        m.e(1, new int[] {0}, 3, 0, 0, false, -1, frame);
        assertEquals(3.0f, ModelProbe.floats(m, "vpos")[2]);
        // A scale of 128 in a frame multiplies the offsets from the origin by 128.
        int[] identity = {one, 0, 0, 0, one, 0, 0, 0, one, 0, 0, 0, 0, 0};
        m.ea();
        m.e(3, new int[] {0}, 128, 128, 128, false, -1, identity);
        assertEquals(1280.0f, ModelProbe.floats(m, "vpos")[3]);
        m.ma(false);
    }

    @Test void rotatingNormalsNeedsItsBitUnlessInAFrame() {
        h m = leg(-1 & ~0x200).build(pool);
        m.PA(-1, -1, -1, 0);  // normals and lit colours
        float[] normals = ModelProbe.floats(m, "vnormal");
        m.ea();
        IllegalStateException e = assertThrows(IllegalStateException.class,
                                               () -> m.J(m.nativeid, 2, new int[] {1}, 4096, 0, 0, 0, true));
        assertEquals("Attempted to animate normals when function mask doesn't contain FM_ANIMATE_NORMALS: ",
                     e.getMessage());
        assertNotEquals(-50.0f, ModelProbe.floats(m, "vpos")[7]);  // turned first
        assertArrayEquals(normals, ModelProbe.floats(m, "vnormal"));
        int one = 32768;
        m.e(2, new int[] {1}, 4096, 0, 0, true, -1, new int[] {one, 0, 0, 0, one, 0, 0, 0, one, 0, 0, 0, 0, 0});
        assertArrayEquals(normals, ModelProbe.floats(m, "vnormal"));
        m.ma(false);
    }

    @Test void billboardStepsAndTheOpening() {
        h m = leg(-1).build(pool);
        m.J(m.nativeid, 8, new int[] {0}, 3, 4, 0, 0, false);
        m.J(m.nativeid, 10, new int[] {0}, 256, 64, 0, 0, false);
        m.J(m.nativeid, 9, new int[] {0}, 16000, 0, 0, 0, false);
        m.J(m.nativeid, 9, new int[] {0}, 1000, 0, 0, 0, false);  // wraps in 14 bits
        m.e(8, new int[] {0, 1}, 1, 1, 0, false, 0, null);        // billboards have no mask bits
        assertArrayEquals(new float[] {4, 5, 2, 0.5f, 616}, ModelProbe.floats(m, "bbprops"));
        m.w(9, 20000, 0, 0);  // the whole model's does not wrap
        assertEquals(20616.0f, ModelProbe.floats(m, "bbprops")[4]);
        ModelArrays plain = leg(-1);
        plain.vertexLabels = null;
        h p = plain.build(pool);
        assertEquals(0, p.ea());
        m.ma(false);
        p.ma(false);
    }

    @Test void badLabelsAddressesAndFrames() {
        h m = leg(-1).build(pool);
        float[] before = ModelProbe.floats(m, "vpos");
        // Labels past the groups, negative ones and null arrays change nothing.
        m.J(m.nativeid, 1, new int[] {3, 255, -1, Integer.MIN_VALUE}, 5, 5, 5, 0, false);
        m.J(m.nativeid, 1, null, 5, 5, 5, 0, false);
        m.e(1, null, 5, 5, 5, false, -1, null);
        m.e(5, new int[] {7}, 5, 0, 0, false, -1, null);
        assertArrayEquals(before, ModelProbe.floats(m, "vpos"));
        assertThrows(NullPointerException.class, () -> m.J(0L, 1, new int[] {0}, 1, 1, 1, 0, false));
        assertThrows(IllegalArgumentException.class, () -> m.J(pool.nativeid, 1, new int[] {0}, 1, 1, 1, 0, false));
        Object[][] frames = {{1, 8}, {2, 13}, {3, 9}, {0, 0}};
        for (Object[] f : frames) {
            int length = (Integer) f[1];
            ArrayIndexOutOfBoundsException e = assertThrows(ArrayIndexOutOfBoundsException.class,
                () -> m.e((Integer) f[0], new int[] {0}, 1, 1, 1, false, -1, new int[length]));
            assertEquals("Array index out of range: " + length, e.getMessage());
        }
        assertArrayEquals(before, ModelProbe.floats(m, "vpos"));
        long dead = m.nativeid;
        h none = new h();
        assertThrows(NullPointerException.class, none::ea);
        assertThrows(NullPointerException.class, none::ka);
        assertThrows(NullPointerException.class, () -> none.w(1, 1, 1, 1));
        assertThrows(NullPointerException.class, () -> none.e(1, null, 1, 1, 1, false, 0, null));
        m.ma(false);
        assertThrows(IllegalArgumentException.class, () -> none.J(dead, 1, null, 1, 1, 1, 0, false));
    }

    @Test void theMatrixStepThroughItsNativeName() {
        h m = leg(-1).build(pool);
        float[] before = ModelProbe.floats(m, "vpos");
        // A quarter turn about y, then (5, 6, 7): rows R0..R3.
        float[] rows = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5, 6, 7, 1};
        MatrixStep.apply(m, rows, 2 | 4, (byte) 0);  // the foot; the extra point is not used
        float[] p = ModelProbe.floats(m, "vpos");
        assertArrayEquals(new float[] {5, -44, 7, 5, -44, -3}, java.util.Arrays.copyOfRange(p, 6, 12));
        assertArrayEquals(java.util.Arrays.copyOfRange(before, 0, 6), java.util.Arrays.copyOfRange(p, 0, 6));
        assertEquals(before[12], p[12]);
        MatrixStep.apply(m, rows, 2 | 4, (byte) 7);  // any nonzero byte: back
        assertArrayEquals(before, ModelProbe.floats(m, "vpos"));
        assertThrows(NullPointerException.class, () -> MatrixStep.apply(m, null, 2, (byte) 0));
        ModelArrays plain = leg(-1);
        plain.vertexBits = null;
        h n = plain.build(pool);
        MatrixStep.apply(n, rows, -1, (byte) 0);
        assertArrayEquals(before, ModelProbe.floats(n, "vpos"));
        m.ma(false);
        assertThrows(NullPointerException.class, () -> MatrixStep.apply(m, rows, 2, (byte) 0));
        n.ma(false);
    }
}
