import static org.junit.jupiter.api.Assertions.*;

import java.util.Arrays;

/**
 * Models on a 64 x 64 {@link Stage} with a depth buffer, drawn through the thread resource,
 * with a texture cache whose requests ("SA") the tests steer. The camera is the identity and
 * the projection orthographic: a world point (x, y, z) lands at screen (x, y), depth
 * 0.5 + z / 128 (smaller z is nearer). Colours are exact where a face's three corners get one
 * lit colour and its texture one texel value; the expected values follow the lighting and
 * pixel rules, computed here in single precision as the library computes them.
 */
class ModelScene extends Stage {
    static final int W = 64, H = 64, BACKGROUND = 0xFF000000, TEXTURES = 64;
    static final float FRONT = 0.69921875f, BACK = 1.2f, AMBIENT = 0.5f;  // no channel saturates
    static final int CONTRAST = 256;

    /** Textures that the request uploads: id to {texel, alpha mode}. */
    final java.util.Map<Integer, int[]> served = new java.util.HashMap<>();
    /** The sun's direction as the toolkit keeps it (normalised) and its colour. */
    float sx, sy, sz;
    int sun = 0xFFFFFF;

    ModelScene() {
        super(W, H, true, 1 << 20, TEXTURES);
        view();
    }

    @Override void toolkit(int textures) {
        super.toolkit(textures);
        view();
    }

    private void view() {
        tk.onRequest = this::request;
        tk.GA(0f, 1f);
        tk.AA(new float[] {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        tk.wa(new float[] {1f / 32, 0, 0, 0, 0, 1f / 32, 0, 0, 0, 0, 1f / 64, 0, -1, -1, 0, 1});
        sun(1f, -2f, -3f);
        tk.IA(AMBIENT);
        tk.c(0, 0, 0);  // no distance fog (a toolkit starts with some)
        tk.ba(3, BACKGROUND);
    }

    /** The sun from (x, y, z), white, with the toolkit's first factors. */
    void sun(float x, float y, float z) {
        tk.m(sun, FRONT, BACK, x, y, z);
        float n = 1f / (float) Math.sqrt(x * x + y * y + z * z);
        sx = x * n;
        sy = y * n;
        sz = z * n;
    }

    boolean request(short id) {
        int[] t = served.get((int) id);
        if (t == null) return false;
        upload(id, t[0], t[1]);
        return true;
    }

    /** Serves texture id, of one texel value and the given alpha mode (1 keyed, 2 texel alpha). */
    void serve(int id, int texel, int alphaMode) {
        served.put(id, new int[] {texel, alphaMode});
        describe(id, alphaMode);
    }

    void describe(int id, int alphaMode) {
        tk.V((short) id, (short) 0, alphaMode, (byte) 0, (byte) 0, 0, false, (byte) 0, (byte) 0, (byte) 0,
             (byte) 0, false, false, false, true, true, (byte) 0, false, false, 0);
    }

    void upload(int id, int texel, int alphaMode) {
        int[] a = new int[128 * 128];
        Arrays.fill(a, texel);
        tk.F((short) id, a, (short) 0, alphaMode, (byte) 0, (byte) 0, 0, false, (byte) 0, (byte) 0, (byte) 0,
             (byte) 0, false, false, false, true, true, (byte) 0, false, false, 0);
    }

    /** The address of a thread resource that has been created and destroyed. */
    static long destroyedThreadResource() {
        a dead = new a();
        dead.ha(0L, 0, 0, 0);
        long id = dead.nativeid;
        dead.R(id, false);
        return id;
    }

    static float[] translation(float x, float y, float z) {
        return new float[] {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    }

    /** Draws the model with the world matrix; rect may be null. */
    void draw(h model, float[] world, int[] rect) { tr.wa(tr.nativeid, model.nativeid, world, rect, 0); }

    void draw(h model, float[] world) { draw(model, world, null); }

    /**
     * The sun's term on a lit colour through the normal (nx, ny, nz, nw) at the given weight:
     * d = S.N / w, level = trunc(((d F) weight + ambient) 256), channel (c sun >> 8) level >> 8
     * within 4..252, alpha 255.
     */
    int sunlit(int colour, float nx, float ny, float nz, float nw, float weight) {
        float d = (sx * nx + sy * ny + sz * nz) / nw;
        float f = d > 0f ? FRONT : BACK;
        int level = (int) (((d * f) * weight + AMBIENT) * 256f);
        int out = 0xFF000000;
        for (int sh = 16; sh >= 0; sh -= 8) {
            int c = (colour >>> sh) & 0xFF, s = (sun >>> sh) & 0xFF;
            int v = (level * ((c * s) >> 8)) >> 8;
            out |= Math.max(4, Math.min(252, v)) << sh;
        }
        return out;
    }

    /** The lit colour of face i of the model (its three corners' first), flat at 512 / contrast. */
    int flatColour(h model, int face, float nx, float ny, float nz) {
        return sunlit(ModelProbe.ints(model, "frgb")[3 * face], nx, ny, nz, 1f, 512f / CONTRAST);
    }

    int pixel(int x, int y) { return pixels()[y * W + x]; }

    /** The nine pixels about (x, y) hold want. */
    static void assertAround(int[] p, int x, int y, int want, String what) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                assertEquals(TileScene.hex(want), TileScene.hex(p[(y + dy) * W + x + dx]),
                             what + " at " + (x + dx) + "," + (y + dy));
    }
}
