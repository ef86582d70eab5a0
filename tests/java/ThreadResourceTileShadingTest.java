import static org.junit.jupiter.api.Assertions.*;

import java.util.Arrays;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Fogged, underwater and shadowed tiles through the thread-resource peer (see {@link
 * TileScene}), whole and cut along a diagonal by a half-tile light.
 */
class ThreadResourceTileShadingTest {
    static final int TEXEL = 0xFF80C040, FOG = 0x2040C0;
    TileScene s;
    int lit;

    @BeforeEach void create() {
        s = new TileScene(0x10);
        s.serve(1, TEXEL, 0);
        // The lit colour: an untextured tile's, the same at every pixel.
        s.build(0, 1, -1, -1, -1, null);
        s.draw(0, 1);
        lit = s.pixels()[16 * TileScene.W + 48];
        TileScene.assertSquare(s.pixels(), 32, 0, lit, TileScene.BACKGROUND, "lit");
        s.tk.ba(3, TileScene.BACKGROUND);
    }

    @AfterEach void destroy() { s.close(); }

    /**
     * Lit colour c at fog factor 1/2 toward a colour whose 8.8 lanes are below one step: each
     * channel's 8.8 lane halved, then shifted down (untextured) or multiplied with the texel.
     */
    static int halfFogged(int c, boolean textured) {
        int out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            int cc = (c >>> sh) & 0xFF;
            out |= (textured ? (cc * 128 * TileScene.blurred((TEXEL >>> sh) & 0xFF)) >>> 16 : (cc * 128) >> 8) << sh;
        }
        return out;
    }

    /** Tile (1, 0) on a ground at height h, textured (kind 3) or not; drawn on a cleared target. */
    int[] drawAt(int h, boolean textured) {
        i g = s.flat(h, 0);
        try {
            int t = textured ? 1 : -1;
            TileScene.build(g, 1, 0, 0x7F7F, t, t, t, null, 0, null);
            s.tk.ba(3, TileScene.BACKGROUND);
            s.draw(g, 1, 0);
            return s.pixels();
        } finally {
            g.ma(false);
        }
    }

    // Fog 32 units before the far plane (camera depth 64, by the frustum's reciprocal square
    // root estimate) starts at about depth 0.75 (height 32): a tile at height 0 is drawn
    // unfogged, one at depth 1.125 (height 80) in the fog's colour; one between, evenly.
    @Test void distanceFogByDepth() {
        int plainTextured = TileScene.modulate(lit, TEXEL);
        s.tk.c(FOG, 32, 0);
        Object[][] cases = {
            // height, textured, pixel
            {0, false, lit}, {0, true, plainTextured}, {80, false, FOG}, {80, true, FOG},
        };
        for (Object[] c : cases) {
            String name = "height " + c[0] + (((boolean) c[1]) ? " textured" : "");
            TileScene.assertSquare(drawAt((int) c[0], (boolean) c[1]), 0, 32, (int) c[2], TileScene.BACKGROUND, name);
        }
        assertBetween(drawAt(48, false), lit, FOG, "height 48");
        assertBetween(drawAt(48, true), plainTextured, FOG, "height 48 textured");
        // Without the fog's distance (switched off) nothing is fogged.
        s.tk.c(FOG, 0, 0);
        TileScene.assertSquare(drawAt(80, true), 0, 32, plainTextured, TileScene.BACKGROUND, "fog off");
    }

    /** The square of tile (1, 0) of one colour, neither a nor b, each channel between theirs. */
    static void assertBetween(int[] p, int a, int b, String name) {
        int v = p[48 * TileScene.W + 16];
        TileScene.assertSquare(p, 0, 32, v, TileScene.BACKGROUND, name);
        assertNotEquals(a, v, name);
        assertNotEquals(b, v, name);
        for (int sh = 0; sh < 32; sh += 8) {
            int lo = Math.min((a >>> sh) & 0xFF, (b >>> sh) & 0xFF), hi = Math.max((a >>> sh) & 0xFF, (b >>> sh) & 0xFF);
            int got = (v >>> sh) & 0xFF;
            assertTrue(got >= lo && got <= hi, name + ": " + TileScene.hex(v));
        }
    }

    /** The scene seen through a projection whose far plane is at camera depth 4096: depth 0.5 + y / 8192. */
    void deepProjection() {
        s.tk.wa(new float[] {1f / 128, 0, 0, 0, 0, 1f / 128, 0, 0, 0, 0, 1f / 4096, 0, -1, -1, 0, 1});
        s.tk.c(0, 0, 0);
    }

    // Underwater, faces fog by their height (y / 2048, clamped) toward the fixed colour
    // (1.0, 0, 0, 1.0) of 8.8 lanes, which adds less than one step: they darken toward black
    // whatever colour the underwater mode was given, textured or not.
    @Test void underwaterFacesDarkenByHeight() {
        deepProjection();
        s.tk.M(0, 0x00FF00, 100, 0);
        Object[][] cases = {
            // height, textured, pixel
            {0, false, lit}, {0, true, TileScene.modulate(lit, TEXEL)},
            {-100, true, TileScene.modulate(lit, TEXEL)},
            {1024, false, halfFogged(lit, false)}, {1024, true, halfFogged(lit, true)},
            {2048, false, 0}, {3000, true, 0},
        };
        for (Object[] c : cases) {
            String name = "height " + c[0] + (((boolean) c[1]) ? " textured" : "");
            TileScene.assertSquare(drawAt((int) c[0], (boolean) c[1]), 0, 32, (int) c[2], TileScene.BACKGROUND, name);
        }
        // Translucent textures are drawn opaque underwater.
        s.serve(9, TEXEL, 4);
        i g = s.flat(0, 0x08);
        try {
            TileScene.build(g, 1, 0, 0x7F7F, 9, 9, 9, null, 0, null);
            s.tk.ba(3, TileScene.BACKGROUND);
            s.draw(g, 1, 0);
            TileScene.assertSquare(s.pixels(), 0, 32, TileScene.modulate(lit, TEXEL), TileScene.BACKGROUND, "translucent");
        } finally {
            g.ma(false);
        }
        s.tk.O();
    }

    /**
     * Whether an untextured tile at height h, drawn out of the underwater mode after the tile
     * already at (1, 0), shows: it does where it is nearer than what was drawn there.
     */
    boolean referenceShows(int h) {
        s.tk.O();
        i ref = s.flat(h, 0);
        try {
            TileScene.build(ref, 1, 0, 0x7F7F, -1, -1, -1, null, 0, null);
            s.draw(ref, 1, 0);
            return s.pixels()[48 * TileScene.W + 16] == lit;
        } finally {
            ref.ma(false);
        }
    }

    // Underwater, a tile with wd values lifts its vertices toward y - wd + 10 by their camera
    // depth: fully from 1000 before the far plane, not at all 2048 before it, linearly between
    // (2600: by 552 / 1048 of -20, -10.53); the lift moves depth only here. Each case brackets
    // the lifted height between two reference tiles 5 units either side.
    @Test void underwaterLiftMovesFarVerticesByTheirWd() {
        deepProjection();
        int[][] cases = {
            // height, wd, lifted height
            {3200, 30, 3180}, {3200, 5, 3205}, {3200, 10, 3200}, {2000, 30, 2000}, {2600, 30, 2589},
            {3200, 0, 3200},  // no wd above 0: the tile keeps none
        };
        for (int[] c : cases) {
            for (int[] probe : new int[][] {{c[2] - 5, 1}, {c[2] + 5, 0}}) {
                i g = s.flat(c[0], 0);
                try {
                    int[] wd = new int[6];
                    Arrays.fill(wd, c[1]);
                    TileScene.build(g, 1, 0, 0x7F7F, -1, -1, -1, null, 0, wd);
                    s.tk.M(0, 0x00FF00, 100, 0);
                    s.tk.ba(3, TileScene.BACKGROUND);
                    s.draw(g, 1, 0);
                    assertEquals(probe[1] == 1, referenceShows(probe[0]),
                                 "height " + c[0] + " wd " + c[1] + ", reference at " + probe[0]);
                } finally {
                    g.ma(false);
                }
            }
        }
        // Without the underwater mode wd moves nothing.
        i g = s.flat(3200, 0);
        try {
            int[] wd = new int[6];
            Arrays.fill(wd, 30);
            TileScene.build(g, 1, 0, 0x7F7F, -1, -1, -1, null, 0, wd);
            s.tk.ba(3, TileScene.BACKGROUND);
            s.draw(g, 1, 0);
            assertTrue(referenceShows(3195));
        } finally {
            g.ma(false);
        }
    }

    /** A textured pixel under a shadow texel k: the lit colour times k, then times the texel, in 16-bit multiplies. */
    int shadowed(int k) {
        int out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            int c = (lit >>> sh) & 0xFF, t = TileScene.blurred((TEXEL >>> sh) & 0xFF);
            out |= (((c * 256 * (k << 8)) >>> 16) * t >>> 16) << sh;
        }
        return out;
    }

    /**
     * Tile (1, 0) under a shadow: its interior (cells 1 to 14 of 16 along both axes, pixels 3 to
     * 28) at texel 210 (all five cells shadowed), its rim of cells at 219 or 228 (a cell or two
     * outside the shadow), nothing else.
     */
    void assertShadowed(int[] p, String name) {
        java.util.Set<String> rim = java.util.Set.of(TileScene.hex(shadowed(210)), TileScene.hex(shadowed(219)),
                                                   TileScene.hex(shadowed(228)));
        for (int y = 33; y < 63; ++y)
            for (int x = 1; x < 31; ++x) {
                String got = TileScene.hex(p[y * TileScene.W + x]);
                boolean interior = x >= 3 && x <= 28 && y >= 35 && y <= 60;
                if (interior) assertEquals(TileScene.hex(shadowed(210)), got, name + " at " + x + "," + y);
                else assertTrue(rim.contains(got), name + " at " + x + "," + y + ": " + got);
            }
    }

    /** The caster: tile (0, 0), untextured, whose shadow mask covers one tile's 16 x 16 cells. */
    aa caster() {
        int[] c = new int[6], t = new int[6];
        Arrays.fill(c, 0x7F7F);
        Arrays.fill(t, -1);
        s.ground.ya(0, 0, TileScene.TWO_FACES_X, null, TileScene.TWO_FACES_Z, null, c, null, t, null, 0, 0, 0, true);
        return (aa) s.ground.w(0, 0, null);
    }

    /**
     * Cuts tile (tx, 0) along x = z by a light 50 units above its centre, of reach 200, over its
     * half x >= z; the light's square is the 3 x 3 tiles around it, of which only the centre is lit.
     */
    void halfLight(int key, int tx, float intensity) {
        s.ground.A(key, tx * 128 + 64, -50, 64, 200, 0xFFFFFF, new int[] {0, 0, 0, 0, 2, 0, 0, 0, 0});
        // Intensities go to the lights in adding order: keys run 1, 2, ...
        float[] all = new float[key];
        all[key - 1] = intensity;
        s.ground.t(all);
    }

    int[] drawn(int x, int z) {
        s.tk.ba(3, TileScene.BACKGROUND);
        s.draw(x, z);
        return s.pixels();
    }

    // A shadow placed over tile (1, 0) marks it; its next draw rebuilds its shadow texture from
    // the map and modulates the texels by it. Untextured faces are not shadowed; a removed
    // shadow leaves the texture at 255, which still modulates (by 255 / 256).
    @Test void shadowsModulateTexturedFaces() {
        aa shadow = caster();
        s.build(1, 0, 1, 1, 1, null);
        TileScene.assertSquare(drawn(1, 0), 0, 32, TileScene.modulate(lit, TEXEL), TileScene.BACKGROUND, "unshadowed");
        s.ground.UA(shadow, 128, 0, 0, 0, false);
        assertShadowed(drawn(1, 0), "shadowed");
        // The texture follows the map's 16 cells a tile, whatever the toolkit's resolution now.
        s.tk.J(16);
        assertShadowed(drawn(1, 0), "drawn again at another resolution");
        s.tk.J(8);
        s.ground.NA(shadow, 128, 0, 0, 0, false);
        TileScene.assertSquare(drawn(1, 0), 0, 32, shadowed(255), TileScene.BACKGROUND, "shadow removed");
        s.ground.UA(shadow, 128, 0, 0, 0, false);
        s.build(1, 0, -1, -1, -1, null);
        TileScene.assertSquare(drawn(1, 0), 0, 32, lit, TileScene.BACKGROUND, "untextured");
        // Underwater the shadow still modulates (the faces fog by height 0: not at all).
        s.build(1, 0, 1, 1, 1, null);
        s.ground.UA(shadow, 128, 0, 0, 0, false);
        s.tk.M(0, 0x00FF00, 100, 0);
        assertShadowed(drawn(1, 0), "underwater");
        s.tk.O();
        // Grounds without a shadow map, one not asked for, one asked for when a tile would
        // have no cell (resolution above the tile size): never shadowed.
        for (int[] c : new int[][] {{0, 8}, {0x10, 256}}) {
            s.tk.J(c[1]);
            i plain = s.flat(0, c[0]);
            s.tk.J(8);
            try {
                TileScene.build(plain, 1, 0, 0x7F7F, 1, 1, 1, null, 0, null);
                plain.UA(shadow, 128, 0, 0, 0, false);
                s.tk.ba(3, TileScene.BACKGROUND);
                s.draw(plain, 1, 0);
                TileScene.assertSquare(s.pixels(), 0, 32, TileScene.modulate(lit, TEXEL), TileScene.BACKGROUND,
                                       "no map, flags " + c[0]);
            } finally {
                plain.ma(false);
            }
        }
    }

    // A half-tile light cuts a tile along its diagonal: the cut tile draws the same pixels, keeps
    // the shadow texture it had and takes shadows placed after the cut; a cut caster casts the
    // same shadow. Lit, only its half x >= z brightens.
    @Test void cutTilesDrawLikeWholeOnesWithTheirShadows() {
        aa shadow = caster();
        s.build(1, 0, 1, 1, 1, null);
        s.ground.UA(shadow, 128, 0, 0, 0, false);
        int[] whole = drawn(1, 0);
        assertShadowed(whole, "whole");
        halfLight(1, 1, 0f);
        assertShadowed(drawn(1, 0), "cut after its texture was made");
        // Cut first, shadowed after. (The removal marked the position: the new tile makes a
        // texture of 255.)
        s.ground.NA(shadow, 128, 0, 0, 0, false);
        s.build(1, 0, 1, 1, 1, null);
        halfLight(2, 1, 0f);
        TileScene.assertSquare(drawn(1, 0), 0, 32, shadowed(255), TileScene.BACKGROUND, "cut, no shadow");
        s.ground.UA(shadow, 128, 0, 0, 0, false);
        assertShadowed(drawn(1, 0), "cut, then shadowed");
        // The caster cut: the same mask.
        s.ground.NA(shadow, 128, 0, 0, 0, false);
        halfLight(3, 0, 0f);
        aa cut = (aa) s.ground.w(0, 0, null);
        s.ground.UA(cut, 128, 0, 0, 0, false);
        assertShadowed(drawn(1, 0), "shadow of a cut caster");
        // Lit: the half x >= z (screen y - 32 >= x) brightens, the other stays as it was.
        s.ground.NA(cut, 128, 0, 0, 0, false);
        s.build(1, 0, -1, -1, -1, null);
        halfLight(4, 1, 1f);
        int[] p = drawn(1, 0);
        assertEquals(TileScene.hex(lit), TileScene.hex(p[40 * TileScene.W + 24]), "unlit half");
        int brighter = p[56 * TileScene.W + 8];
        for (int sh = 0; sh < 24; sh += 8) assertTrue(((brighter >>> sh) & 0xFF) > ((lit >>> sh) & 0xFF), TileScene.hex(brighter));
    }

    /** Each pixel of b is at or above a's and some is above, channel by channel. */
    static void assertBrighter(int[] a, int[] b, String name) {
        boolean above = false;
        for (int k = 0; k < a.length; ++k)
            for (int sh = 0; sh < 24; sh += 8) {
                int x = (a[k] >>> sh) & 0xFF, y = (b[k] >>> sh) & 0xFF;
                assertTrue(y >= x, name + " at " + k);
                above |= y > x;
            }
        assertTrue(above, name + ": nothing brighter");
    }

    // A whole-tile light brightens tile (1, 0) by its current intensity: half as much at 0.5,
    // not at all at NaN, and not at all once removed. Removing or drawing after the pool is
    // released is reported, not read through.
    @Test void removedLightsAndNewIntensitiesChangeThePixels() {
        s.build(1, 0, -1, -1, -1, null);
        int[] unlit = drawn(1, 0);
        s.ground.A(1, 192, -50, 64, 200, 0xFFFFFF, new int[] {0, 0, 0, 0, 1, 0, 0, 0, 0});
        s.ground.t(new float[] {1f});
        int[] full = drawn(1, 0);
        assertBrighter(unlit, full, "lit");
        s.ground.t(new float[] {0.5f});
        int[] half = drawn(1, 0);
        assertBrighter(unlit, half, "half");
        assertBrighter(half, full, "full over half");
        s.ground.t(new float[] {Float.NaN});
        assertArrayEquals(unlit, drawn(1, 0), "NaN gives no light");
        s.ground.t(new float[] {1f});
        assertArrayEquals(full, drawn(1, 0), "lit again");
        s.ground.d(1);
        assertArrayEquals(unlit, drawn(1, 0), "removed");

        s.ground.A(2, 192, -50, 64, 200, 0xFFFFFF, new int[] {0, 0, 0, 0, 1, 0, 0, 0, 0});
        s.pool.ha();
        IllegalStateException e = assertThrows(IllegalStateException.class, () -> s.ground.d(2));
        assertEquals(assertThrows(IllegalStateException.class, () -> s.draw(1, 0)).getMessage(), e.getMessage());
        assertThrows(IllegalStateException.class, () -> s.ground.d(77));
        s.ground.t(new float[] {1f});  // the slots are the ground's own: nothing in the pool
    }
}
