import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.Test;

/** The eight bound getters of models built through {@link h#U}, with the worked values. */
class ModelBoundsTest extends ModelCase {
    ModelBoundsTest() { super(-1, 1 << 16); }

    /** minx, maxx, miny, maxy, minz, maxz, cylinder radius, sphere radius. */
    static int[] bounds(h m) { return new int[] {m.RA(), m.ya(), m.YA(), m.o(), m.AA(), m.ha(), m.N(), m.n()}; }

    int[] boundsOf(ModelArrays a) {
        h m = a.build(pool);
        int[] b = bounds(m);
        m.ma(false);
        return b;
    }

    @Test void extentsAndRadiiOfTheUsedVertices() {
        Object[][] cases = {
            // vertices (x, y, z ...), used, expected
            {new int[] {1, 0, 1}, 1, new int[] {1, 1, 0, 0, 1, 1, 2, 2}},
            {new int[] {3, 4, 0}, 1, new int[] {3, 3, 4, 4, 0, 0, 3, 5}},
            {new int[] {1, 2, 3, -4, -5, -6}, 2, new int[] {-4, 1, -5, 2, -6, 3, 8, 9}},
            {new int[] {1, 2, 3, -100, 100, 1000}, 1, new int[] {1, 1, 2, 2, 3, 3, 4, 4}},  // an extra point
            {new int[] {7, 7, 7}, 0, new int[] {32767, -32768, 32767, -32768, 32767, -32768, 0, 0}},
            {new int[] {40000, 0, 0}, 1, new int[] {32767, -25536, 0, 0, 0, 0, -25536, -25536}},
            // Roots just below and above a fraction of 0.01: sqrt 2501 = 50.0099990, sqrt 2502 =
            // 50.0199960, sqrt 40004 = 200.0099998, sqrt 40005 = 200.0124996, sqrt 640016 =
            // 800.0099999, sqrt 638417 = 799.0100125.
            {new int[] {49, 0, 10}, 1, new int[] {49, 49, 0, 0, 10, 10, 50, 50}},
            {new int[] {49, 1, 10}, 1, new int[] {49, 49, 1, 1, 10, 10, 50, 51}},
            {new int[] {200, 0, 2}, 1, new int[] {200, 200, 0, 0, 2, 2, 200, 200}},
            {new int[] {-200, -1, -2}, 1, new int[] {-200, -200, -1, -1, -2, -2, 200, 201}},
            {new int[] {800, 0, 4}, 1, new int[] {800, 800, 0, 0, 4, 4, 800, 800}},
            {new int[] {799, 0, -4}, 1, new int[] {799, 799, 0, 0, -4, -4, 800, 800}},
        };
        for (Object[] c : cases) {
            int[] v = (int[]) c[0];
            ModelArrays a = new ModelArrays();
            for (int i = 0; i < v.length; i += 3) a.vertex(v[i], v[i + 1], v[i + 2]);
            a.usedVertices = (Integer) c[1];
            assertArrayEquals((int[]) c[2], boundsOf(a), java.util.Arrays.toString(v));
        }
    }

    @Test void aBillboardsCentreHasAFractionThatIsTruncated() {
        // Collapsed onto (-32 / 3, 0, 0) = -10.666667.
        ModelArrays a = new ModelArrays();
        a.vertex(-10, 0, 0).vertex(-11, 0, 0).vertex(-11, 0, 0).face(0, 1, 2, 0);
        a.billboard(0, 1, 1, -1, 0, 0, 0);
        a.billboards = ModelArrays.add(a.billboards, -1);
        assertArrayEquals(new int[] {-10, -10, 0, 0, 0, 0, 11, 11}, boundsOf(a));
    }
}
