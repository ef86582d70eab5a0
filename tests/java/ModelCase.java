import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;

/**
 * The set-up of the model peer's tests that draw nothing: a toolkit, with a texture source of
 * the given number of texture descriptions or (below 0) none, and a memory pool of the given
 * size; both destroyed after each test, the pool unless the test destroyed it itself.
 * Subclasses say which they need.
 */
abstract class ModelCase {
    private final int textures, poolSize;
    Peers.TestToolkit tk;
    ba pool;

    ModelCase(int textures, int poolSize) {
        this.textures = textures;
        this.poolSize = poolSize;
    }

    @BeforeEach void create() {
        if (textures < 0) {
            tk = Peers.toolkit();
        } else {
            tk = new Peers.TestToolkit();
            tk.q(new Object(), textures, 0);
        }
        pool = new ba();
        pool.sa(0, poolSize);
    }

    @AfterEach void destroy() {
        if (pool.nativeid != 0) pool.ma(false);
        tk.ma(false);
    }

    /** A ground of 8 x 8 tiles of 64 in the pool whose corner (i, j) has height f(i, j) (i along x). */
    static i ground(ba pool, java.util.function.IntBinaryOperator f) {
        int[][] heights = new int[9][9], light = new int[9][9];
        for (int a = 0; a < 9; ++a)
            for (int b = 0; b < 9; ++b) heights[a][b] = f.applyAsInt(a, b);
        i g = new i();
        g.G(null, pool, 8, 8, heights, light, 64, 0, 0);
        return g;
    }
}
