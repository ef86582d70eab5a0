import static org.junit.jupiter.api.Assertions.*;

import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Textured tiles through the thread-resource peer (see {@link TileScene}): the face kinds in
 * every render target, translucency, textures fetched through the cache and uploaded from
 * the request, and what a draw refuses.
 */
class ThreadResourceTileTextureTest {
    static final int TEXEL = 0xFF80C040, TRANSLUCENT_TEXTURE = 9;
    TileScene s;

    @BeforeEach void create() {
        s = new TileScene(0x08);
        s.serve(1, TEXEL, 0);
        s.serve(2, TEXEL, 0);
        s.serve(3, TEXEL, 0);
        s.serve(TRANSLUCENT_TEXTURE, TEXEL, 4);
    }

    @AfterEach void destroy() { s.close(); }

    static int[] background() {
        int[] p = new int[TileScene.W * TileScene.H];
        Arrays.fill(p, TileScene.BACKGROUND);
        return p;
    }

    /** The lit colour of the scene's faces: an untextured tile's, the same at every pixel. */
    int litColour() {
        s.build(0, 1, -1, -1, -1, null);
        s.tk.ba(3, TileScene.BACKGROUND);
        s.draw(0, 1);
        int[] p = s.pixels();
        int lit = p[16 * TileScene.W + 48];
        TileScene.assertSquare(p, 32, 0, lit, TileScene.BACKGROUND, "untextured");
        assertNotEquals(TileScene.BACKGROUND, lit);
        s.tk.ba(3, TileScene.BACKGROUND);
        return lit;
    }

    /** Tile (1, 0) as its own kind; the rest of the target background. */
    static final Object[][] KINDS = {
        // name, textures, scales
        {"one texture (kind 3)", new int[] {1, 1, 1}, null},
        {"one texture, scale 128 as none (kind 3)", new int[] {1, 1, 1}, new int[] {128, 128, 128}},
        {"one texture with scale (kind 2)", new int[] {1, 1, 1}, new int[] {64, 64, 64}},
        {"three textures (kind 1)", new int[] {1, 2, 3}, null},
        {"three textures with scales (kind 0)", new int[] {1, 2, 3}, new int[] {64, 128, 32}},
        {"untextured (kind 4)", new int[] {-1, -1, -1}, null},
        {"a missing texture (kind 0 drawn untextured)", new int[] {1, 40, 3}, new int[] {64, 128, 32}},
        {"a missing texture (kind 3 drawn untextured)", new int[] {41, 41, 41}, null},
    };

    @Test void eachKindDrawsItsPixelsInEveryTarget() {
        int lit = litColour();
        for (Object[] c : KINDS) {
            String name = (String) c[0];
            int[] t = (int[]) c[1];
            s.build(1, 0, t[0], t[1], t[2], (int[]) c[2]);
            boolean textured = t[0] >= 0 && t[0] < 4 && t[1] < 4;
            boolean three = t[0] != t[1];
            s.tk.d(s.screen.nativeid, s.depth.nativeid);
            s.tk.ba(3, TileScene.BACKGROUND);
            s.draw(1, 0);
            int[] both = s.pixels();
            if (!textured) TileScene.assertSquare(both, 0, 32, lit, TileScene.BACKGROUND, name);
            else if (!three) TileScene.assertSquare(both, 0, 32, TileScene.modulate(lit, TEXEL), TileScene.BACKGROUND, name);
            else assertThreeTextures(both, lit, name);
            // Colour only: the same pixels.
            s.tk.d(s.screen.nativeid, 0L);
            s.tk.ba(1, TileScene.BACKGROUND);
            s.draw(1, 0);
            assertArrayEquals(both, s.pixels(), name);
            // Depth only: no colour, and the depth it leaves hides a farther tile but not a nearer one.
            s.tk.d(s.screen.nativeid, s.depth.nativeid);
            s.tk.ba(3, TileScene.BACKGROUND);
            s.tk.d(0L, s.depth.nativeid);
            s.draw(1, 0);
            s.tk.d(s.screen.nativeid, s.depth.nativeid);
            assertArrayEquals(background(), s.pixels(), name);
            i far = s.flat(8, 0x08), near = s.flat(-8, 0x08);
            try {
                TileScene.build(far, 1, 0, 0x7F7F, -1, -1, -1, null, 0, null);
                TileScene.build(near, 1, 0, 0x7F7F, -1, -1, -1, null, 0, null);
                s.draw(far, 1, 0);
                TileScene.assertSquare(s.pixels(), 0, 32, TileScene.BACKGROUND, TileScene.BACKGROUND, name);
                s.draw(near, 1, 0);
                TileScene.assertSquare(s.pixels(), 0, 32, lit, TileScene.BACKGROUND, name);
            } finally {
                far.ma(false);
                near.ma(false);
            }
        }
    }

    /** A far untextured tile over tile (1, 0): drawn where the depth there lets it. */
    boolean farTileShows(int lit) {
        i far = s.flat(8, 0x08);
        try {
            TileScene.build(far, 1, 0, 0x7F7F, -1, -1, -1, null, 0, null);
            s.draw(far, 1, 0);
            int p = s.pixels()[48 * TileScene.W + 16];
            return p == lit;
        } finally {
            far.ma(false);
        }
    }

    // Translucent textures (type 4, 8 or 9 on a ground with flag 0x08) blend single-texture
    // faces at alpha 155; kind 2 writes the depth where it passes, kind 3 only tests it.
    // Three-texture faces, and any face on a ground without the flag, are opaque.
    @Test void translucentFacesBlendAndOnlyKindTwoWritesDepth() {
        int lit = litColour(), T = TRANSLUCENT_TEXTURE;
        int blended = TileScene.translucent(TileScene.modulate(lit, TEXEL), TileScene.BACKGROUND);
        int opaque = TileScene.modulate(lit, TEXEL);
        Object[][] cases = {
            // name, textures, scales, ground flags, pixel, writes depth
            {"kind 2", new int[] {T, T, T}, new int[] {64, 64, 64}, 0x08, blended, true},
            {"kind 3", new int[] {T, T, T}, null, 0x08, blended, false},
            {"kind 3 without the ground's flag", new int[] {T, T, T}, null, 0, opaque, true},
            {"kind 0", new int[] {T, T, T}, new int[] {64, 32, 64}, 0x08, -1, true},
        };
        for (Object[] c : cases) {
            String name = (String) c[0];
            int[] t = (int[]) c[1];
            i g = s.flat(0, (int) c[3]);
            try {
                TileScene.build(g, 1, 0, 0x7F7F, t[0], t[1], t[2], (int[]) c[2], 0, null);
                s.tk.ba(3, TileScene.BACKGROUND);
                s.draw(g, 1, 0);
                int[] p = s.pixels();
                if ((int) c[4] != -1) TileScene.assertSquare(p, 0, 32, (int) c[4], TileScene.BACKGROUND, name);
                else assertThreeTextures(p, lit, name);
                assertEquals(!(boolean) c[5], farTileShows(lit), name);
            } finally {
                g.ma(false);
            }
        }
    }

    @Test void texturesAreRequestedOnceAndAllThreeOfAFaceAreFetched() {
        int lit = litColour();
        s.build(1, 0, 1, 2, 3, null);
        s.draw(1, 0);
        int[] first = s.pixels();
        assertEquals(List.of((short) 1, (short) 2, (short) 3), s.tk.requested, "uploaded from the first face's request");
        s.tk.requested.clear();
        s.tk.ba(3, TileScene.BACKGROUND);
        s.draw(1, 0);
        assertArrayEquals(first, s.pixels(), "the same texels from the cache");
        assertEquals(List.of(), s.tk.requested);
        // A face whose second texture is never supplied still asks for the third, and is drawn
        // untextured; the first is in the cache by then.
        s.build(1, 0, 1, 40, 3, null);
        s.tk.ba(3, TileScene.BACKGROUND);
        s.draw(1, 0);
        assertEquals(List.of((short) 40, (short) 40), s.tk.requested, "asked for by each face");
        TileScene.assertSquare(s.pixels(), 0, 32, lit, TileScene.BACKGROUND, "untextured");
    }

    /** Tile (1, 0) of a textured face and an untextured one, their halves x >= z and z >= x. */
    void buildMixed() {
        int[] c = new int[6], tex = {1, 1, 1, -1, -1, -1};
        Arrays.fill(c, 0x7F7F);
        s.ground.ya(1, 0, TileScene.TWO_FACES_X, null, TileScene.TWO_FACES_Z, null, c, null, tex, null, 0, 0, 0, false);
    }

    // What a request may do to the draw that made it: the tile keeps its ground, itself and its
    // thread resource; a changed render target leaves the tile part-drawn, never drawn with
    // the other buffers; a released pool leaves a ground without normals.
    @Test void requestsThatChangeWhatTheDrawUses() {
        int lit = litColour();
        buildMixed();
        long tr = s.tr.nativeid, g = s.ground.nativeid;
        int[] c = new int[6];
        Arrays.fill(c, 0x7F7F);
        Object[][] cases = {
            {"destroys the thread resource", (Runnable) () -> s.tr.R(tr, false), IllegalStateException.class},
            {"destroys the ground", (Runnable) () -> s.ground.ma(false), IllegalStateException.class},
            {"rebuilds the tile", (Runnable) () -> s.ground.ya(1, 0, TileScene.TWO_FACES_X, null, TileScene.TWO_FACES_Z,
                                                              null, c, null, new int[6], null, 0, 0, 0, false),
             IllegalStateException.class},
            {"cuts the tile for a light", (Runnable) () -> s.ground.A(1, 192, 0, 64, 64, 0xFFFFFF, new int[] {2}),
             IllegalStateException.class},
            {"removes a light", (Runnable) () -> s.ground.d(1), IllegalStateException.class},
            {"raises its own exception", (Runnable) () -> { throw new UnsupportedOperationException("client"); },
             UnsupportedOperationException.class},
        };
        for (Object[] k : cases) {
            Runnable action = (Runnable) k[1];
            s.tk.ba(3, TileScene.BACKGROUND);
            s.tk.onRequest = id -> { action.run(); return false; };
            assertThrows(((Class<?>) k[2]).asSubclass(Throwable.class), () -> s.draw(1, 0), (String) k[0]);
            assertEquals(tr, s.tr.nativeid, (String) k[0]);
            assertEquals(g, s.ground.nativeid, (String) k[0]);
        }
        // The target loses its depth buffer: the untextured face, drawn after, is not drawn
        // without the depth its instance needs.
        s.tk.onRequest = id -> { s.tk.d(s.screen.nativeid, 0L); return false; };
        s.tk.ba(3, TileScene.BACKGROUND);
        s.draw(1, 0);
        TileScene.assertSquare(s.pixels(), 0, 32, TileScene.BACKGROUND, TileScene.BACKGROUND, "target changed");
        // It is given back before the request returns: a bind all the same, which the draw
        // cannot tell from a new target given the old one's memory, so it ends there too.
        s.tk.d(s.screen.nativeid, s.depth.nativeid);
        s.tk.onRequest = id -> { s.tk.d(s.screen.nativeid, 0L); s.tk.d(s.screen.nativeid, s.depth.nativeid); return false; };
        s.tk.ba(3, TileScene.BACKGROUND);
        s.draw(1, 0);
        TileScene.assertSquare(s.pixels(), 0, 32, TileScene.BACKGROUND, TileScene.BACKGROUND, "target given back");
        // Drawn whole where the request binds nothing.
        s.tk.onRequest = id -> false;
        s.tk.ba(3, TileScene.BACKGROUND);
        s.draw(1, 0);
        TileScene.assertSquare(s.pixels(), 0, 32, lit, TileScene.BACKGROUND, "target kept");
        // The pool's memory released from the request: the face finds no normals.
        s.tk.onRequest = id -> { s.pool.ha(); return false; };
        assertThrows(NullPointerException.class, () -> s.draw(1, 0));
        assertThrows(IllegalStateException.class, () -> s.draw(1, 0), "the pool is released");
    }

    // Texture ids are checked against the descriptions of the toolkit that draws: a tile
    // built under a toolkit of more textures raises instead of asking for one it cannot have.
    @Test void aTextureIdBeyondTheCacheRaises() {
        s.build(1, 0, 50, 50, 50, null);
        s.build(0, 0, 1, 2, 19, null);
        s.dropToolkit();
        s.toolkit(20);
        s.tk.onRequest = id -> { fail("asked for " + id); return false; };
        ArrayIndexOutOfBoundsException e = assertThrows(ArrayIndexOutOfBoundsException.class, () -> s.draw(1, 0));
        assertEquals("Array index out of range: 50", e.getMessage());
        s.tk.onRequest = s::request;
        s.serve(19, TEXEL, 0);
        s.draw(0, 0);
        assertEquals(List.of((short) 1, (short) 2, (short) 19), s.tk.requested, "ids below the count are asked for");
    }

    // Without a texture cache (a toolkit made without a texture source) textured faces are
    // drawn untextured, and nothing is asked for.
    @Test void withoutATextureCacheFacesAreUntextured() {
        int lit = litColour();
        s.build(1, 0, 1, 1, 1, new int[] {64, 64, 64});
        s.build(0, 0, 1, 2, 3, null);
        s.dropToolkit();
        s.toolkit(-1);
        s.draw(1, 0);
        s.draw(0, 0);
        int[] p = s.pixels();
        TileScene.assertInside(p, 0, 32, lit, "kind 2");
        TileScene.assertInside(p, 0, 0, lit, "kind 1");
        assertEquals(List.of(), s.tk.requested);
    }

    // Eight faces around the tile's centre: more faces than 3 x face stays below the ground's
    // 16 corners, all drawn (their colours are the tile's own, 3 per face).
    @Test void aTileOfManyFacesOnASmallGround() {
        int lit = litColour();
        int[][] rim = {{0, 0}, {64, 0}, {128, 0}, {128, 64}, {128, 128}, {64, 128}, {0, 128}, {0, 64}};
        int[] vx = new int[24], vz = new int[24], c = new int[24], t = new int[24];
        for (int f = 0; f < 8; ++f) {
            int[] a = rim[f], b = rim[(f + 1) % 8];
            vx[3 * f] = 64; vz[3 * f] = 64;
            vx[3 * f + 1] = a[0]; vz[3 * f + 1] = a[1];
            vx[3 * f + 2] = b[0]; vz[3 * f + 2] = b[1];
        }
        Arrays.fill(c, 0x7F7F);
        Arrays.fill(t, -1);
        s.ground.ya(1, 0, vx, null, vz, null, c, null, t, null, 0, 0, 0, false);
        s.draw(1, 0);
        TileScene.assertSquare(s.pixels(), 0, 32, lit, TileScene.BACKGROUND, "eight faces");
    }

    // Native addresses that name nothing alive, and a thread resource whose toolkit is gone.
    @Test void deadThreadResourcesGroundsAndToolkits() {
        s.build(0, 0, -1, -1, -1, null);
        long g = s.ground.nativeid;
        a other = new a();
        other.ha(0L, 0, 0, 0);
        long dead = other.nativeid;
        other.R(dead, false);
        assertThrows(NullPointerException.class, () -> s.tr.v(0L, g, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> s.tr.v(dead, g, 0, 0));
        i gone = s.flat(0, 0);
        long goneId = gone.nativeid;
        gone.ma(false);
        assertThrows(IllegalArgumentException.class, () -> s.tr.v(s.tr.nativeid, goneId, 0, 0));
        // The toolkit destroyed: its thread resources stay, unlinked, and cannot draw.
        long tr = s.tr.nativeid;
        s.tk.d(0L, 0L);
        s.tk.ma(false);
        assertThrows(IllegalStateException.class, () -> s.tr.v(tr, g, 0, 0));
        s.tr.R(tr, false);
        s.toolkit(TileScene.TEXTURES);
    }

    /**
     * Three textures of one value blended by weights that sum to 0xFFFF less what the three
     * 16-bit products drop: every channel between the texel less 3 and the texel less 1.
     */
    static void assertThreeTextures(int[] p, int lit, String name) {
        for (int y = 33; y < 63; ++y)
            for (int x = 1; x < 31; ++x) {
                int v = p[y * TileScene.W + x];
                for (int sh = 0; sh < 24; sh += 8) {
                    int c = (lit >>> sh) & 0xFF, t = TileScene.blurred((TEXEL >>> sh) & 0xFF);
                    int got = (v >>> sh) & 0xFF;
                    assertTrue(got >= (c * (t - 3)) >> 8 && got <= (c * (t - 1)) >> 8,
                               name + " at " + x + "," + y + ": " + TileScene.hex(v));
                }
            }
    }
}
