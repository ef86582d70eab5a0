// Needs: screen=24
import static org.junit.jupiter.api.Assertions.*;

import java.util.Arrays;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * A canvas in a real window as the render target of a draw whose pool calls for space ("h"),
 * and Java there destroying the canvas or binding another: the draw writes nothing into a
 * canvas that is gone, and ends or goes on into the one bound.
 */
class CanvasGoneInsideCallbackTest {
    static final int W = 64, H = 64, GREY = 0x0020;
    /** The second canvas: smaller, so that a draw that went on with the first's sizes writes outside it. */
    static final int W2 = 40, H2 = 24;

    X11Window window, window2;
    Peers.TestToolkit tk;
    a tr;
    ba pool;
    za canvas, canvas2;
    i ground;
    h model;

    @BeforeEach void open() throws Exception {
        window = new X11Window(W, H);
        tk = Peers.toolkit();
        tr = new a();
        tr.ha(0L, 0, 0, 0);
        pool = new ba();
        pool.sa(0, 64);
        canvas = new za();
        canvas.n(0, window.surface, W, H);
        tk.PA(canvas);
    }

    @AfterEach void close() {
        tk.onGc = () -> {};
        tk.PA(null);
        if (model != null) model.ma(false);
        if (ground != null) ground.ma(false);
        if (canvas.nativeid != 0) canvas.ma(false);
        if (canvas2 != null && canvas2.nativeid != 0) canvas2.ma(false);
        tr.R(tr.nativeid, false);
        pool.ma(false);
        tk.ma(false);
        window.close();
        if (window2 != null) window2.close();
    }

    /**
     * Tiles of 128 seen from above, a tile 32 pixels (as TileScene's camera); only the ambient
     * light, no fog.
     */
    void fromAbove() {
        tk.GA(0f, 1f);
        tk.AA(new float[] {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1});
        tk.wa(new float[] {1f / 128, 0, 0, 0, 0, 1f / 128, 0, 0, 0, 0, 1f / 64, 0, -1, -1, 0, 1});
        tk.m(0xFFFFFF, 0f, 0f, 0f, -1f, 0f);
        tk.IA(0.75f);
        tk.c(0, 0, 0);
    }

    /**
     * A ground of 2 x 2 tiles with a shadow map in the 64-byte pool; tile (0, 0) casts, and its
     * own shadow lies on the map, so that the tile's shadow texture is out of date and drawing
     * the tile makes it anew, its columns calling for space.
     */
    void shadowedGround() {
        fromAbove();
        ground = new i();
        ground.G(null, pool, 2, 2, new int[3][3], new int[3][3], 128, 0, 0x10);
        int[] colours = {0x1234, 0x2345, 0x3456, 0x1234, 0x3456, 0x4567}, none = new int[6];
        Arrays.fill(none, -1);
        ground.ya(0, 0, TileScene.TWO_FACES_X, null, TileScene.TWO_FACES_Z, null, colours, null, none, null,
                  0x12345678, 0, 0, true);
        aa cast = (aa) ground.w(0, 0, null);
        assertNotNull(cast, "the tile casts");
        ground.UA(cast, 64, 0, 64, 0, false);
        cast.ma(false);
    }

    void drawTile() { tr.v(tr.nativeid, ground.nativeid, 0, 0); }

    /** A sheet of mask 0 (unlit until drawn) in the full pool, facing the identity camera. */
    void unlitModel() {
        tk.GA(0f, 1f);
        tk.AA(new float[] {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        tk.wa(new float[] {1f / 32, 0, 0, 0, 0, 1f / 32, 0, 0, 0, 0, 1f / 64, 0, -1, -1, 0, 1});
        tk.m(0xFFFFFF, 0.69921875f, 1.2f, 1f, -2f, -3f);
        tk.IA(0.5f);
        tk.c(0, 0, 0);
        ModelArrays sheet = ThreadResourceModelTest.sheet(32, 32, 0, GREY);
        sheet.functionMask = 0;
        model = sheet.build(pool);
    }

    void drawModel() { tr.wa(tr.nativeid, model.nativeid, ModelScene.translation(0, 0, 0), null, 0); }

    /** Runs draw with inside run at its first call for space, which must come. */
    void drawCallingForSpace(Runnable draw, Runnable inside) {
        int[] ran = {0};
        tk.onGc = () -> {
            if (ran[0]++ == 0) inside.run();
        };
        draw.run();
        tk.onGc = () -> {};
        assertTrue(ran[0] > 0, "the draw called for space");
    }

    /** The canvas destroyed inside the call: it stopped being the target, nothing reads it. */
    void assertNoTarget(Runnable draw) {
        assertEquals(0L, canvas.nativeid);
        Exception e = assertThrows(Exception.class, () -> tk.E(0, 0, W, H));
        assertEquals("No colour buffer", e.getMessage());
        draw.run();  // a later draw draws nothing, and reads no freed canvas
        assertEquals("No colour buffer", assertThrows(Exception.class, () -> tk.E(0, 0, W, H)).getMessage());
    }

    @Test void aTileDrawWhoseShadowCallsForSpaceSurvivesItsCanvasDestroyed() {
        shadowedGround();
        tk.PA(canvas);
        drawCallingForSpace(this::drawTile, () -> canvas.ma(false));
        assertNoTarget(this::drawTile);
    }

    @Test void aTileDrawWhoseShadowCallsForSpaceEndsOrDrawsIntoTheCanvasBoundThere() throws Exception {
        window2 = new X11Window(W2, H2);
        canvas2 = new za();
        canvas2.n(0, window2.surface, W2, H2);
        shadowedGround();
        tk.PA(canvas);
        drawCallingForSpace(this::drawTile, () -> tk.PA(canvas2));
        int[] after = tk.E(0, 0, W2, H2);
        // The same draw into the second canvas from the start, its shadow texture now made.
        tk.PA(canvas2);
        int[] cleared = tk.E(0, 0, W2, H2);
        drawTile();
        int[] whole = tk.E(0, 0, W2, H2);
        assertFalse(Arrays.equals(cleared, whole), "the tile drawn into the second canvas");
        assertTrue(Arrays.equals(after, cleared) || Arrays.equals(after, whole),
                   "the canvas bound inside the call holds nothing or the tile");
    }

    @Test void aModelDrawWhoseLightingCallsForSpaceSurvivesItsCanvasDestroyed() {
        unlitModel();
        tk.PA(canvas);
        drawCallingForSpace(this::drawModel, () -> canvas.ma(false));
        assertNoTarget(this::drawModel);
    }
}
