import static org.junit.jupiter.api.Assertions.*;

import java.util.Arrays;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The map view's colours: tile (0, 0) of a {@link TileScene} ground drawn 32 pixels a side at
 * the target's top left (x right, z up). Face 0 of the two-face tile is its half x >= z, face 1
 * the half z >= x. A face shows its texture's average colour, else its map colour.
 */
class ThreadResourceMapViewTest {
    static final int P = 0x2345, Q = 0x6789;  // map colours
    TileScene s;

    @BeforeEach void create() {
        s = new TileScene(0);
        describe(1, 0x1234, false);
        describe(2, 0x4321, false);
        describe(3, 0x7654, true);  // omitted
    }

    @AfterEach void destroy() { s.close(); }

    void describe(int id, int average, boolean omit) {
        s.tk.V((short) id, (short) average, 0, (byte) 0, (byte) 0, 0, false, (byte) 0, (byte) 0, (byte) 0, (byte) 0,
               omit, false, false, true, true, (byte) 0, false, false, 0);
    }

    /** The two faces: colours (-1 makes kind 5), map colours and textures, each per face. */
    void build(int c0, int c1, int plan0, int plan1, int[] tex0, int[] tex1) {
        int[] c = new int[6], plan = new int[6], tex = new int[6];
        for (int k = 0; k < 3; ++k) {
            c[k] = c0;
            c[k + 3] = c1;
            plan[k] = plan0;
            plan[k + 3] = plan1;
            tex[k] = tex0[k];
            tex[k + 3] = tex1[k];
        }
        s.ground.ya(0, 0, TileScene.TWO_FACES_X, null, TileScene.TWO_FACES_Z, null, c, plan, tex, null, 0, 0, 0, false);
    }

    static int[] same(int t) { return new int[] {t, t, t}; }

    /** The map of tile (0, 0): {face 0's pixel, face 1's pixel}, each face drawn in one colour. */
    int[] map() {
        s.tk.ba(3, TileScene.BACKGROUND);
        s.tr.i(s.tr.nativeid, s.ground.nativeid, 0, 0, 32 << 8, 0, 0, 1, 1, new boolean[][] {{true}});
        int[] p = s.pixels();
        int f0 = p[28 * TileScene.W + 24], f1 = p[4 * TileScene.W + 8];
        assertNotEquals(TileScene.BACKGROUND, f0);
        assertNotEquals(TileScene.BACKGROUND, f1);
        assertEquals(TileScene.hex(f0), TileScene.hex(p[20 * TileScene.W + 28]), "face 0 is one colour");
        assertEquals(TileScene.hex(f1), TileScene.hex(p[8 * TileScene.W + 4]), "face 1 is one colour");
        return new int[] {f0, f1};
    }

    // References: untextured faces in their map colours, textured ones in their textures'.
    @Test void facesShowTheirOwnTextureOrTheirMapColour() {
        build(0x7F7F, 0x7F7F, P, Q, same(-1), same(-1));
        int[] plain = map();
        assertNotEquals(plain[0], plain[1]);
        build(0x7F7F, 0x7F7F, Q, Q, same(1), same(2));
        int[] textured = map();
        assertNotEquals(textured[0], textured[1], "two averages");
        assertNotEquals(plain[1], textured[0]);
        // Whatever the map colour, a texture's average shows.
        build(0x7F7F, 0x7F7F, P, P, same(1), same(2));
        assertArrayEquals(textured, map(), "other map colours");
        // The average is the description's: texels uploaded with another one leave it.
        s.upload(1, 0xFF00FF00, 0);
        s.upload(2, 0xFF0000FF, 0);
        assertArrayEquals(textured, map(), "texels uploaded");
        // Omitted textures and kind-5 faces (no colours) show the map colours.
        build(0x7F7F, 0x7F7F, P, Q, same(3), same(-1));
        assertArrayEquals(plain, map(), "omitted");
        build(-1, -1, P, Q, same(1), same(2));
        assertArrayEquals(plain, map(), "kind 5");
        // A kind-1 face takes three ids (1, 1, 2) before the kind-3 face's 2: each face shows its
        // own, the kind-1 face its first. A kind-4 face (an omitted corner) after a kind-1 face
        // shows its map colour, not an id of the face before it.
        build(0x7F7F, 0x7F7F, Q, Q, new int[] {1, 1, 2}, same(2));
        assertArrayEquals(textured, map(), "kind 1 before kind 3");
        build(0x7F7F, 0x7F7F, P, Q, new int[] {3, 1, 1}, new int[] {1, 1, 2});
        assertArrayEquals(new int[] {plain[0], textured[0]}, map(), "kind 4 after kind 1");
    }

    // Kind-5 faces built without map colours have no colour to show: their tile is left as it
    // was, and the tiles after it are drawn.
    @Test void facesWithoutAnyColourAreSkipped() {
        int[] none = new int[6], c = new int[6], plan = new int[6];
        Arrays.fill(none, -1);
        Arrays.fill(c, 0x7F7F);
        Arrays.fill(plan, P);
        s.ground.ya(0, 0, TileScene.TWO_FACES_X, null, TileScene.TWO_FACES_Z, null, none, null, none, null, 0, 0, 0,
                    false);
        s.ground.ya(1, 0, TileScene.TWO_FACES_X, null, TileScene.TWO_FACES_Z, null, c, plan, none, null, 0, 0, 0,
                    false);
        // Tile (1, 0) alone, 32 pixels to the right: the reference.
        s.tk.ba(3, TileScene.BACKGROUND);
        s.tr.i(s.tr.nativeid, s.ground.nativeid, 32, 0, 32 << 8, 1, 0, 2, 1, new boolean[][] {{true}});
        int[] want = s.pixels();
        assertNotEquals(TileScene.BACKGROUND, want[28 * TileScene.W + 56]);
        s.tk.ba(3, TileScene.BACKGROUND);
        s.tr.i(s.tr.nativeid, s.ground.nativeid, 0, 0, 32 << 8, 0, 0, 2, 1, new boolean[][] {{true}, {true}});
        assertArrayEquals(want, s.pixels());
    }

    // A half-tile light cuts the tile along x = z; the map still draws the whole faces.
    @Test void aCutTileIsDrawnFromItsSource() {
        build(0x7F7F, 0x7F7F, P, Q, same(1), same(-1));
        int[] whole = map();
        s.ground.A(1, 64, -50, 64, 200, 0xFFFFFF, new int[] {0, 0, 0, 0, 2, 0, 0, 0, 0});
        s.ground.t(new float[] {1f});
        assertArrayEquals(whole, map());
    }

    // Without a texture cache every face shows its map colour; a texture id beyond the cache
    // is refused and the next map is drawn.
    @Test void toolkitsWithoutTheTexturesFallBackOrRefuse() {
        build(0x7F7F, 0x7F7F, P, Q, same(-1), same(-1));
        int[] plain = map();
        build(0x7F7F, 0x7F7F, P, Q, same(1), same(2));
        s.dropToolkit();
        s.toolkit(-1);
        assertArrayEquals(plain, map(), "no cache");
        s.dropToolkit();
        s.toolkit(2);
        assertThrows(ArrayIndexOutOfBoundsException.class, this::map);
        build(0x7F7F, 0x7F7F, P, Q, same(-1), same(-1));
        assertArrayEquals(plain, map(), "after the refusal");
    }
}
