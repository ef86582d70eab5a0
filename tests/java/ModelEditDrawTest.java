import static org.junit.jupiter.api.Assertions.*;

import java.util.function.Consumer;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Copies, geometric edits, animation and terrain fitting of models as the drawn frame shows
 * them, through {@link a#wa} into a {@link ModelScene}: each frame is held to a frame of this
 * run (a model built the way the edit should leave it, or another frame moved by the projected
 * amount) and to the box of its non-background pixels; no stored pixels, since lit and
 * textured spans depend on the processor's reciprocal estimate.
 */
class ModelEditDrawTest {
    static final int GREY = 0x0020, RED = 0x03A0, TEXEL = 0xFF80C040;
    static final int BG = ModelScene.BACKGROUND;
    ModelScene s;

    @BeforeEach void create() { s = new ModelScene(); }

    @AfterEach void destroy() { s.close(); }

    // ---- Frames ------------------------------------------------------------------------------

    /** Clears colour and depth, draws each model with its world matrix (model, world, ...). */
    int[] frame(Object... modelsAndWorlds) {
        s.tk.ba(3, BG);
        for (int i = 0; i < modelsAndWorlds.length; i += 2)
            s.draw((h) modelsAndWorlds[i], (float[]) modelsAndWorlds[i + 1]);
        return s.pixels();
    }

    /** The frame p moved by (dx, dy), background where nothing moved in. */
    static int[] shifted(int[] p, int dx, int dy) {
        int[] r = new int[p.length];
        java.util.Arrays.fill(r, BG);
        for (int y = 0; y < ModelScene.H; ++y)
            for (int x = 0; x < ModelScene.W; ++x) {
                int tx = x + dx, ty = y + dy;
                if (tx >= 0 && tx < ModelScene.W && ty >= 0 && ty < ModelScene.H)
                    r[ty * ModelScene.W + tx] = p[y * ModelScene.W + x];
            }
        return r;
    }

    /** Two frames of models that do not overlap, as one. */
    static int[] overlay(int[] a, int[] b) {
        int[] r = a.clone();
        for (int i = 0; i < r.length; ++i)
            if (r[i] == BG) r[i] = b[i];
        return r;
    }

    /** minx, miny, maxx, maxy of the non-background pixels of p, in the columns x0..x1. */
    static int[] box(int[] p, int x0, int x1) {
        int[] b = {Integer.MAX_VALUE, Integer.MAX_VALUE, -1, -1};
        for (int y = 0; y < ModelScene.H; ++y)
            for (int x = x0; x <= x1; ++x)
                if (p[y * ModelScene.W + x] != BG) {
                    b[0] = Math.min(b[0], x);
                    b[1] = Math.min(b[1], y);
                    b[2] = Math.max(b[2], x);
                    b[3] = Math.max(b[3], y);
                }
        return b;
    }

    static int[] box(int[] p) { return box(p, 0, ModelScene.W - 1); }

    /** The lowest non-background row of column x, -1 for none. */
    static int bottom(int[] p, int x) {
        for (int y = ModelScene.H - 1; y >= 0; --y)
            if (p[y * ModelScene.W + x] != BG) return y;
        return -1;
    }

    static void assertFrame(int[] want, int[] got, String what) {
        for (int i = 0; i < want.length; ++i)
            if (want[i] != got[i])
                fail(what + ": at " + i % ModelScene.W + "," + i / ModelScene.W + " " + TileScene.hex(want[i]) + " wanted, "
                     + TileScene.hex(got[i]) + " drawn");
    }

    /** The frame p with its left half cleared. */
    static int[] right(int[] p) {
        int[] r = p.clone();
        for (int y = 0; y < ModelScene.H; ++y) java.util.Arrays.fill(r, y * ModelScene.W, y * ModelScene.W + 32, BG);
        return r;
    }

    static int count(int[] p) {
        int n = 0;
        for (int v : p) n += v != BG ? 1 : 0;
        return n;
    }

    h build(ModelArrays a) { return a.build(s.pool); }

    // ---- Models ------------------------------------------------------------------------------

    /** A 16 x 16 square of two flat faces in the plane z 0 about the origin, every mask bit. */
    static ModelArrays square(int colour) {
        ModelArrays a = new ModelArrays();
        a.vertex(-8, -8, 0).vertex(-8, 8, 0).vertex(8, 8, 0).vertex(8, -8, 0);
        a.face(0, 1, 2, colour).face(0, 2, 3, colour);
        a.renderTypes = new byte[] {1, 1};
        a.functionMask = -1;
        return a;
    }

    /**
     * A right triangle in the plane y 0, its right angle at (-12, 0, 12), seen from above by
     * TOP; every mask bit.
     */
    static ModelArrays triangle(int[][] corners) {
        ModelArrays a = new ModelArrays();
        for (int[] v : corners) a.vertex(v[0], v[1], v[2]);
        a.face(0, 1, 2, GREY);
        a.renderTypes = new byte[] {1};
        a.functionMask = -1;
        return a;
    }

    static final int[][] TRIANGLE = {{-12, 0, -12}, {-12, 0, 12}, {12, 0, 12}};

    /** Model x to screen x, model z to screen y, model y to depth (towards the eye), at (32, 32). */
    static final float[] TOP = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 32, 32, 0, 1};

    // ---- Copies ------------------------------------------------------------------------------

    /**
     * A copy drawn next to its source after an edit of the copy: the source draws as it drew
     * before it was copied, the copy as the edit says (a model of the new colour or texture, or
     * the source's pixels moved by the translation, one pixel a unit).
     */
    @Test void anEditedCopyDrawsChangedNextToItsUnchangedSource() {
        s.serve(1, TEXEL, 0);
        s.serve(2, 0xFF4060A0, 0);
        float[] left = ModelScene.translation(16, 32, 0), right = ModelScene.translation(46, 32, 0);
        ModelArrays textured = square(GREY);
        textured.textures = new short[] {1, 1};
        Object[][] cases = {
            // what, source, mask of the copy, edit of the copy, the model the copy draws like (null:
            // the source moved by the offset that follows)
            {"recol", square(GREY), 0x4000, (Consumer<h>) c -> c.X((short) GREY, (short) RED), square(RED), 0, 0},
            {"retex", textured, 0x8000, (Consumer<h>) c -> c.W((short) 1, (short) 2), tex(textured, 2), 0, 0},
            {"translate", square(GREY), 0x7, (Consumer<h>) c -> c.ia(6, -5, 0), null, 6, -5},
            {"resize", square(GREY), 0x3, (Consumer<h>) c -> c.oa(64, 256, 128), scaled(square(GREY)), 0, 0},
        };
        for (Object[] c : cases) {
            String what = (String) c[0];
            h src = build((ModelArrays) c[1]);
            int[] before = frame(src, left);
            int[] unedited = frame(src, right);
            assertTrue(count(before) > 200, what + ": the source draws");
            h dst = ModelArrays.empty(), cache = ModelArrays.empty();
            src.BA(dst, cache, (Integer) c[2], false, false);
            @SuppressWarnings("unchecked")
            Consumer<h> edit = (Consumer<h>) c[3];
            edit.accept(dst);
            int[] copy;
            if (c[4] != null) {
                h like = build((ModelArrays) c[4]);
                copy = frame(like, right);
                like.ma(false);
            } else {
                copy = shifted(unedited, (Integer) c[5], (Integer) c[6]);
            }
            assertFalse(java.util.Arrays.equals(unedited, copy), what + ": the edit shows");
            int[] both = frame(src, left, dst, right);
            assertFrame(overlay(before, copy), both, what + ": source and copy");
            assertFrame(before, frame(src, left), what + ": the source alone");
            ModelArrays.destroy(dst, cache, src);
        }
    }

    static ModelArrays tex(ModelArrays a, int texture) {
        ModelArrays r = a.clone();
        java.util.Arrays.fill(r.textures, (short) texture);
        return r;
    }

    /** The square at half its width and twice its height: x floor(x / 2), y 2y. */
    static ModelArrays scaled(ModelArrays a) {
        ModelArrays r = a.clone();
        for (int i = 0; i < r.vx.length; ++i) {
            r.vx[i] = Math.floorDiv(r.vx[i], 2);
            r.vy[i] *= 2;
        }
        return r;
    }

    // ---- Geometric edits ---------------------------------------------------------------------

    /**
     * Translation, mirroring and turns seen from above: each draws like the triangle built at
     * the edited corners (mirroring also trades corners b and c, so the face stays in front),
     * and the box of its pixels is the triangle's box moved, flipped or turned on the screen.
     */
    @Test void geometricEditsMoveMirrorAndTurnTheDrawnFootprint() {
        h plain = build(triangle(TRIANGLE));
        int[] original = frame(plain, TOP);
        int[] b = box(original);
        // The corners span screen 20..44 both ways (a rasterizer's edge rule may take or leave
        // one row or column at the far edges); the right angle is at the lower left.
        int[] corners = {20, 20, 43, 43};
        for (int i = 0; i < 4; ++i) assertEquals(corners[i], b[i], 1, "box " + java.util.Arrays.toString(b));
        assertNotEquals(BG, original[42 * ModelScene.W + 21]);
        assertEquals(BG, original[21 * ModelScene.W + 42]);
        Object[][] cases = {
            // what, edit, the corners afterwards (a, b, c), the box afterwards (minx, miny, maxx, maxy)
            {"translate", (Consumer<h>) m -> m.ia(5, 0, -7),
             new int[][] {{-7, 0, -19}, {-7, 0, 5}, {17, 0, 5}}, new int[] {b[0] + 5, b[1] - 7, b[2] + 5, b[3] - 7}},
            {"mirror", (Consumer<h>) h::wa,
             new int[][] {{-12, 0, 12}, {12, 0, -12}, {-12, 0, -12}}, new int[] {b[0], 63 - b[3], b[2], 63 - b[1]}},
            {"quarter turn", (Consumer<h>) m -> m.f(4096),
             new int[][] {{-12, 0, 12}, {12, 0, 12}, {12, 0, -12}}, new int[] {b[1], 63 - b[2], b[3], 63 - b[0]}},
            {"half turn", (Consumer<h>) m -> m.f(8192),
             new int[][] {{12, 0, 12}, {12, 0, -12}, {-12, 0, -12}}, new int[] {63 - b[2], 63 - b[3], 63 - b[0], 63 - b[1]}},
        };
        for (Object[] c : cases) {
            String what = (String) c[0];
            h m = build(triangle(TRIANGLE));
            @SuppressWarnings("unchecked")
            Consumer<h> edit = (Consumer<h>) c[1];
            edit.accept(m);
            h like = build(triangle((int[][]) c[2]));
            int[] want = frame(like, TOP), got = frame(m, TOP);
            assertFalse(java.util.Arrays.equals(original, got), what + ": the edit shows");
            assertFrame(want, got, what);
            int[] wantBox = (int[]) c[3], gotBox = box(got);
            for (int i = 0; i < 4; ++i)
                assertEquals(wantBox[i], gotBox[i], 1, what + ": box " + java.util.Arrays.toString(gotBox));
            ModelArrays.destroy(m, like);
        }
        // The mirrored and the turned footprints keep their right angle where the edit puts it.
        h mirrored = build(triangle(TRIANGLE));
        mirrored.wa();
        int[] p = frame(mirrored, TOP);
        assertNotEquals(BG, p[21 * ModelScene.W + 21]);
        assertEquals(BG, p[42 * ModelScene.W + 42]);
        ModelArrays.destroy(mirrored, plain);
    }

    // ---- Animation ---------------------------------------------------------------------------

    /**
     * Two squares, the left one of label 0 and the right one of label 1 (vertices and faces),
     * each 12 wide about x -10 and 10, in the plane z 0; every mask bit.
     */
    static ModelArrays pair(int leftColour, int rightColour, int rightDx) {
        ModelArrays a = new ModelArrays();
        for (int part = 0; part < 2; ++part) {
            int x = part == 0 ? -10 : 10 + rightDx;
            a.vertex(x - 6, -6, 0).vertex(x - 6, 6, 0).vertex(x + 6, 6, 0).vertex(x + 6, -6, 0);
            int v = 4 * part, colour = part == 0 ? leftColour : rightColour;
            a.face(v, v + 1, v + 2, colour).face(v, v + 2, v + 3, colour);
        }
        a.renderTypes = new byte[] {1, 1, 1, 1};
        a.vertexLabels = new int[] {0, 0, 0, 0, 1, 1, 1, 1};
        a.faceLabels = new int[] {0, 0, 1, 1};
        a.functionMask = -1;
        return a;
    }

    /**
     * Frames of an animation, each a sequence on a fresh copy of the source (the steps change
     * the model in place): every frame draws like the pair built in its pose, the moving part's
     * box moves by the frame's offset while the other part keeps its pixels, and frame 0 (no
     * step) and a step undone by the next draw like the unanimated model.
     */
    @Test void framesOfAnAnimationDrawAsTheirStepsSay() {
        float[] world = ModelScene.translation(32, 32, 0);
        h src = build(pair(GREY, RED, 0));
        int[] rest = frame(src, world);
        int[] restLeft = box(rest, 0, 31), restRight = box(rest, 32, 63);
        Object[][] frames = {
            // what, steps, the pair it draws like, offset of the right part's box (x, y)
            {"frame 0", (Consumer<h>) m -> {}, pair(GREY, RED, 0), 0, 0},
            {"frame 1", (Consumer<h>) m -> m.J(m.nativeid, 1, new int[] {1}, 4, 0, 0, 0, false), pair(GREY, RED, 4), 4, 0},
            {"frame 2", (Consumer<h>) m -> m.J(m.nativeid, 1, new int[] {1}, 8, 0, 0, 0, false), pair(GREY, RED, 8), 8, 0},
            {"undone", (Consumer<h>) m -> {
                 m.J(m.nativeid, 1, new int[] {1}, 8, 0, 0, 0, false);
                 m.J(m.nativeid, 1, new int[] {1}, -8, 0, 0, 0, false);
             }, pair(GREY, RED, 0), 0, 0},
            {"lighter", (Consumer<h>) m -> m.J(m.nativeid, 7, new int[] {1}, 0, 0, 20, 0, false),
             pair(GREY, RED + 20, 0), 0, 0},
        };
        int[] previous = null;
        for (Object[] f : frames) {
            String what = (String) f[0];
            h dst = ModelArrays.empty(), cache = ModelArrays.empty();
            src.BA(dst, cache, 0x20 | 0x80 | 0x100, false, false);
            assertEquals(1, dst.ea());
            @SuppressWarnings("unchecked")
            Consumer<h> steps = (Consumer<h>) f[1];
            steps.accept(dst);
            dst.ka();
            int[] got = frame(dst, world);
            h like = build((ModelArrays) f[2]);
            assertFrame(frame(like, world), got, what);
            assertArrayEquals(restLeft, box(got, 0, 31), what + ": the left part stays");
            int dx = (Integer) f[3], dy = (Integer) f[4];
            assertArrayEquals(new int[] {restRight[0] + dx, restRight[1] + dy, restRight[2] + dx, restRight[3] + dy},
                              box(got, 32, 63), what + ": the right part");
            if (what.equals("frame 0") || what.equals("undone")) assertFrame(rest, got, what + ": at rest");
            if (what.equals("lighter")) {
                // Only the right part's colour changed.
                assertEquals(rest[32 * ModelScene.W + 22], got[32 * ModelScene.W + 22], what);
                assertNotEquals(rest[32 * ModelScene.W + 42], got[32 * ModelScene.W + 42], what);
            }
            if (what.equals("frame 2"))
                // Frame 2's right part is frame 1's moved on by 4.
                assertFrame(shifted(right(previous), 4, 0), right(got), "frame 2 from frame 1");
            previous = got;
            ModelArrays.destroy(like, dst, cache);
        }
        src.ma(false);
    }

    // ---- Terrain fitting ---------------------------------------------------------------------

    static final int[] COLUMNS = {-32, -16, 0, 16, 32};

    /**
     * A wall in the plane z 0: five columns of two vertices (top y -16, bottom y 0, the bottom
     * moved down by down[k]) and quads between them; every mask bit.
     */
    static ModelArrays wall(int[] topDown, int[] down) {
        ModelArrays a = new ModelArrays();
        for (int k = 0; k < COLUMNS.length; ++k) a.vertex(COLUMNS[k], -16 + topDown[k], 0).vertex(COLUMNS[k], down[k], 0);
        for (int k = 0; k + 1 < COLUMNS.length; ++k) {
            int t = 2 * k, b = 2 * k + 1;
            a.face(t, b, b + 2, GREY).face(t, b + 2, t + 2, GREY);
        }
        a.functionMask = -1;
        return a;
    }

    /**
     * A wall fitted to a valley whose heights under its columns are 16, 8, 0, 8 and 16 draws
     * like a wall built to those heights: following the ground moves the whole wall, bending
     * moves its foot and keeps its top; its lowest pixels follow the heights column by column.
     */
    @Test void aFittedModelDrawsAlongTheHeightsOfItsGround() {
        i valley = ModelCase.ground(s.pool, (a, b) -> 32 * Math.abs(a - 4));  // at world x 256 the bottom
        int[] heights = {16, 8, 0, 8, 16}, none = new int[5];
        float[] world = ModelScene.translation(32, 24, 0);
        h flat = build(wall(none, none));
        int[] unfitted = frame(flat, world);
        for (int k = 0; k < COLUMNS.length; ++k) assertEquals(23, bottom(unfitted, 32 + inside(COLUMNS[k])), "flat");
        Object[][] cases = {
            // what, type, value, the wall it draws like (top moved, bottom moved)
            {"follow", 1, 0, heights, heights},
            {"bend", 2, 65536, none, heights},
        };
        for (Object[] c : cases) {
            String what = (String) c[0];
            h m = build(wall(none, none));
            m.pa((Integer) c[1], (Integer) c[2], valley, null, 256, 0, 256);
            h like = build(wall((int[]) c[3], (int[]) c[4]));
            int[] got = frame(m, world);
            assertFrame(frame(like, world), got, what);
            assertFalse(java.util.Arrays.equals(unfitted, got), what + ": the fitting shows");
            for (int k = 0; k < COLUMNS.length; ++k) {
                int x = inside(COLUMNS[k]);
                // The foot's height at column x: the heights run linearly between the columns.
                float foot = heights[k] + (x - COLUMNS[k]) * (k == 0 ? -0.5f : k == 4 ? 0.5f : 0f);
                assertEquals(23.5f + foot, bottom(got, 32 + x), 1f, what + ": the foot at column " + x);
            }
            assertEquals(what.equals("bend") ? 8f : 23.5f, box(got, 1, 1)[1], 1f, what + ": the top at the end");
            assertEquals(8, box(got, 32, 32)[1], 1, what + ": the top in the middle");
            ModelArrays.destroy(m, like);
        }
        ModelArrays.destroy(flat);
        valley.ma(false);
    }

    /** A column just inside the wall's ends. */
    static int inside(int x) { return x == -32 ? -31 : x == 32 ? 31 : x; }
}
