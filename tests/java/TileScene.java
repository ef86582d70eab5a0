import static org.junit.jupiter.api.Assertions.*;

import java.util.Arrays;

/**
 * A ground of 128-unit tiles seen from above on a 64 x 64 {@link Stage} with a depth buffer,
 * its toolkit with a texture cache whose requests ("SA") the tests steer. The camera
 * turns world x into screen y and world z into screen x, and the orthographic projection makes
 * a tile 32 pixels, at depth 0.5 + h / 128 for height h (up is farther): tile (x, z) fills the
 * square at screen (32 z, 32 x). Colours are exact where every corner of a face has the same
 * lit colour and every texel the same value; the expected values follow the pixel rules.
 */
class TileScene extends Stage {
    static final int W = 64, H = 64, BACKGROUND = 0xFF000000, TEXTURES = 64;
    static final int[] TWO_FACES_X = {0, 128, 128, 0, 128, 0}, TWO_FACES_Z = {0, 0, 128, 0, 128, 128};
    static final float[] BLUR = {0.053990968f, 0.24197072f, 0.3989423f, 0.24197072f, 0.053990968f};

    i ground;
    /** Textures that the request uploads: id to {texel, type}. */
    final java.util.Map<Integer, int[]> served = new java.util.HashMap<>();

    TileScene(int groundFlags) {
        super(W, H, true, 1 << 18, TEXTURES);
        camera();
        ground = flat(0, groundFlags);
    }

    /**
     * A new toolkit of the given number of texture descriptions (below 0: no texture source,
     * so no texture cache), with a thread resource, drawing into the target.
     */
    @Override void toolkit(int textures) {
        super.toolkit(textures);
        camera();
    }

    private void camera() {
        // An upload takes the least recently used slot, which only a fetch renews: textures
        // are uploaded when the draw asks for them, as a client does.
        tk.onRequest = this::request;
        tk.GA(0f, 1f);
        tk.AA(new float[] {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1});
        tk.wa(new float[] {1f / 128, 0, 0, 0, 0, 1f / 128, 0, 0, 0, 0, 1f / 64, 0, -1, -1, 0, 1});
        // No sun, only the ambient light: every corner gets the same lit colour.
        tk.m(0xFFFFFF, 0f, 0f, 0f, -1f, 0f);
        tk.IA(0.75f);
        tk.c(0, 0, 0);  // no distance fog (a toolkit starts with some)
        tk.ba(3, BACKGROUND);
    }

    @Override public void close() {
        if (ground.nativeid != 0) ground.ma(false);
        super.close();
    }

    /**
     * A ground of 3 x 3 tiles, every corner at height h. The screen shows tiles 0 and 1 along
     * both axes: heights at the grid's far edge (x or z 384) read as 0, so the third row and
     * column keep the shown tiles flat.
     */
    i flat(int h, int flags) {
        int[][] heights = new int[4][4];
        for (int[] row : heights) Arrays.fill(row, h);
        i g = new i();
        g.G(null, pool, 3, 3, heights, new int[4][4], 128, 0, flags);
        return g;
    }

    static int[] filled(int value) {
        int[] a = new int[128 * 128];
        Arrays.fill(a, value);
        return a;
    }

    boolean request(short id) {
        int[] t = served.get((int) id);
        if (t == null) return false;
        upload(id, t[0], t[1]);
        return true;
    }

    /** Serves texture id, of one texel value and the given type (4, 8 and 9 are translucent). */
    void serve(int id, int texel, int type) { served.put(id, new int[] {texel, type}); }

    void upload(int id, int texel, int type) {
        tk.F((short) id, filled(texel), (short) 0, 0, (byte) type, (byte) 0, 0, false, (byte) 0, (byte) 0,
             (byte) 0, (byte) 0, false, false, false, true, true, (byte) 0, false, false, 0);
    }

    /**
     * The tile's two faces: textures t0, t1, t2 at the corners of each (-1 none), scales s (null:
     * none; 128 counts as none), heights dy added to the ground's, wd per corner (null: none).
     */
    static void build(i g, int x, int z, int hsl, int t0, int t1, int t2, int[] s, int dy, int[] wd) {
        int[] c = new int[6], tex = {t0, t1, t2, t0, t1, t2}, vy = new int[6];
        Arrays.fill(c, hsl);
        Arrays.fill(vy, dy);
        int[] scale = s == null ? null : new int[] {s[0], s[1], s[2], s[0], s[1], s[2]};
        g.ya(x, z, TWO_FACES_X, vy, TWO_FACES_Z, wd, c, null, tex, scale, 0x12345678, wd == null ? 0 : 1, 0, false);
    }

    void build(int x, int z, int t0, int t1, int t2, int[] s) { build(ground, x, z, 0x7F7F, t0, t1, t2, s, 0, null); }

    void draw(i g, int x, int z) { tr.v(tr.nativeid, g.nativeid, x, z); }

    void draw(int x, int z) { draw(ground, x, z); }

    /** One channel of a texture of one value after the upload's blur (two passes, truncated). */
    static int blurred(int value) {
        for (int pass = 0; pass < 2; ++pass) {
            float sum = 0f, weights = 0f;
            for (float w : BLUR) {
                sum = sum + (float) value * w;
                weights = weights + w;
            }
            value = (int) (sum * (1f / weights));
        }
        return value;
    }

    /** A lit colour (bytes as 8.8 lanes) times a blurred texel, channel by channel, as the span's 16-bit multiply. */
    static int modulate(int colour, int texel) {
        int out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            int c = (colour >>> sh) & 0xFF, t = blurred((texel >>> sh) & 0xFF);
            out |= ((c * 256 * t) >>> 16) << sh;
        }
        return out;
    }

    /** The constant-alpha blend of translucent faces: alpha 155 over what was there. */
    static int translucent(int src, int dst) {
        int out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            int s = (src >>> sh) & 0xFF, d = (dst >>> sh) & 0xFF;
            out |= (((s * 155) >> 8) + ((d * 101) >> 8)) << sh;
        }
        return out;
    }

    /**
     * Checks the 32-pixel square at screen (sx, sy) inside its one-pixel rim (whose pixels
     * belong to one tile or the other by the fill rule) against want, and every pixel wholly
     * outside it against outside; returns nothing, fails at the first difference.
     */
    static void assertSquare(int[] p, int sx, int sy, int want, int outside, String what) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                boolean in = x > sx && x < sx + 31 && y > sy && y < sy + 31;
                boolean out = x < sx || x > sx + 31 || y < sy || y > sy + 31;
                if (in) assertEquals(hex(want), hex(p[y * W + x]), what + ": inside at " + x + "," + y);
                else if (out) assertEquals(hex(outside), hex(p[y * W + x]), what + ": outside at " + x + "," + y);
            }
    }

    /** Checks only the inside of the square at screen (sx, sy), as {@link #assertSquare}. */
    static void assertInside(int[] p, int sx, int sy, int want, String what) {
        for (int y = sy + 1; y < sy + 31; ++y)
            for (int x = sx + 1; x < sx + 31; ++x)
                assertEquals(hex(want), hex(p[y * W + x]), what + ": inside at " + x + "," + y);
    }

    static String hex(int v) { return String.format("%08X", v); }

}
