// Needs: library=modelprobe
import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.Test;

/**
 * Texture coordinates of models built through {@link h#U}, of every mapping kind, read back
 * from the record (three corners of u, v in texels of a 128-texel texture). The values are
 * the worked ones that single-precision arithmetic gives exactly.
 */
class ModelMappingTest extends ModelCase {
    ModelMappingTest() { super(-1, 1 << 16); }

    /** Face 0 (0, 1, 2) textured with id 5, naming mapping 0; a hidden face (3, 3, 3) names it too. */
    static ModelArrays mapped(int[][] corners, int[] other) {
        ModelArrays a = new ModelArrays();
        for (int[] v : corners) a.vertex(v[0], v[1], v[2]);
        a.face(0, 1, 2, 0);
        a.textures = new short[] {5};
        a.mappings = new byte[] {0};
        if (other != null) {
            a.vertex(other[0], other[1], other[2]).face(3, 3, 3, 0);
            a.textures = new short[] {5, 5};
            a.mappings = new byte[] {0, 0};
            a.renderTypes = new byte[] {0, 2};
        }
        return a;
    }

    /** The three corners' coordinates of face 0: ua, va, ub, vb, uc, vc. */
    static float[] corners(h m) {
        float[] a = ModelProbe.floats(m, "fuva"), b = ModelProbe.floats(m, "fuvb"), c = ModelProbe.floats(m, "fuvc");
        return new float[] {a[0], a[1], b[0], b[1], c[0], c[1]};
    }

    float[] coordinates(ModelArrays a) {
        h m = a.build(pool);
        float[] c = corners(m);
        m.ma(false);
        return c;
    }

    @Test void withoutMappingNumbersOrWithNoneTheFaceGetsTheWholeTexture() {
        ModelArrays a = mapped(new int[][] {{0, 0, 0}, {9, 0, 0}, {0, 9, 0}}, null);
        a.mappings = null;
        assertArrayEquals(new float[] {0, 127, 127, 127, 0, 0}, coordinates(a));
        a.mappings = new byte[] {(byte) 255};
        assertArrayEquals(new float[] {0, 128, 128, 128, 0, 0}, coordinates(a));
    }

    @Test void aPlanarMappingSpansTheTextureFromItsVertices() {
        ModelArrays a = mapped(new int[][] {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}, null);
        a.mapping(0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0);
        // v of P and M: 0 times the negative reciprocal of t2 . e2.
        assertArrayEquals(new float[] {0, -0f, 128, -0f, 0, 128}, coordinates(a));
        // A corner off the plane goes along its normal.
        a.vertex(32, 16, 99);
        a.cornerA[0] = 3;
        assertArrayEquals(new float[] {64, 32, 128, -0f, 0, 128}, coordinates(a));
    }

    @Test void aCylinderGivesTheAngleAroundItsAxisAndTheHeightAlongIt() {
        // Centre at the origin; repeat 1, offset 64/256.
        ModelArrays a = mapped(new int[][] {{0, 0, 5}, {0, 0, -5}, {5, 0, 0}}, new int[] {-5, 0, 0});
        a.mapping(1, 0, 32767, 0, 0, 64, 1024, 0, 0, 64, 0, 0);
        // Along the second axis u is 64; behind it 128 (half a repeat away: no seam step).
        assertArrayEquals(new float[] {64, 96, 128, 96, 96, 96}, coordinates(a));
    }

    @Test void aSphereGivesItsPolesAndEquator() {
        ModelArrays a = mapped(new int[][] {{0, 10, 0}, {0, -10, 0}, {10, 0, 0}}, new int[] {-10, 0, 0});
        a.mapping(3, 0, 32767, 0, 1024, 1024, 1024, 0, 0, 64, 0, 0);
        // The pole above at v = 1 + offset, below at the offset; on the axis u is 64.
        assertArrayEquals(new float[] {64, 160, 64, 32, 96, 96}, coordinates(a));
    }

    @Test void aCubeMappingProjectsOntoTheFaceOfTheNormalAndTurns() {
        ModelArrays a = mapped(new int[][] {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, null);  // normal +y
        a.mapping(2, 0, 32767, 0, 64, 64, 64, 0, 0, 0, 0, 0);
        assertArrayEquals(new float[] {0, 128, 0, 0, 128, 128}, coordinates(a));
        a.uvTurns[0] = 2;  // half a turn negates both
        assertArrayEquals(new float[] {-0f, -128, -0f, -0f, -128, -128}, coordinates(a));
    }

    @Test void aMappingTypeWithoutAProjectionGivesTheWholeTexture() {
        ModelArrays a = mapped(new int[][] {{0, 0, 0}, {9, 0, 0}, {0, 9, 0}}, null);
        a.mapping(4, 0, 32767, 0, 1, 1, 1, 0, 0, 0, 0, 0);
        assertArrayEquals(new float[] {0, 128, 128, 128, 0, 0}, coordinates(a));
    }
}
