// Needs: library=modelprobe
import static org.junit.jupiter.api.Assertions.*;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * Java inside a callback of an export that is still at work, on the very objects that export
 * holds: the pool's call for space ("h") in the middle of a draw's lighting and of light
 * sharing across two pools, texture requests ("SA") in the middle of a draw, and a model that
 * lent its arrays to a copy as its cache. What is refused is refused with
 * IllegalStateException naming the object in use; the outer call then finishes as if Java had
 * done nothing.
 */
class JavaInsideCallbacksTest {
    static final int GREY = 0x0020, TEXEL = 0xFF80C040, SHARELIGHT = 0x10000;
    static final float[] HERE = ModelScene.translation(0, 0, 0);
    ModelScene s;
    final List<String> refused = new ArrayList<>();

    @BeforeEach void create() { s = new ModelScene(); }

    @AfterEach void destroy() {
        s.tk.onGc = () -> {};
        s.close();
    }

    /** e must raise IllegalStateException; its message is kept in refused. */
    void refuse(Executable e) { refused.add(assertThrows(IllegalStateException.class, e).getMessage()); }

    /** A cube of side 16 that allows every edit. */
    static ModelArrays cube() {
        ModelArrays a = ThreadResourceModelTest.cube(new int[] {-1, -1, -1, -1, -1, -1}, GREY);
        a.functionMask = -1;
        return a;
    }

    static ModelArrays sheet(int x, int y, int colour, int mask) {
        ModelArrays a = ThreadResourceModelTest.sheet(x, y, 0, colour);
        a.functionMask = mask;
        return a;
    }

    void share(h m, h other) { s.tr.P(s.tr.nativeid, m.nativeid, other.nativeid, 0, 0, 0, false); }

    // ---- The pool's call for space ("h") -----------------------------------------------------

    /**
     * A draw lights a model of mask 0 (which lets go of its HSL colours when lit) in a full
     * pool: inside "h" Java may destroy no toolkit, may not draw or prelight-copy the model
     * being lit, nor edit, animate or share it, nor draw with the thread resource, nor release
     * the pool; the draw then completes.
     */
    @Test void theCallForSpaceInADrawsLightingLeavesItsObjectsAlone() {
        ba tiny = new ba();
        tiny.sa(0, 64);
        h m = sheet(32, 32, GREY, 0).build(tiny), other = sheet(32, 32, GREY, 0).build(s.pool);
        h dst = ModelArrays.empty(), cache = ModelArrays.empty();
        a tr2 = new a();
        tr2.ha(0L, 0, 0, 0);
        try {
            s.tk.onGc = () -> {
                s.tk.onGc = () -> {};
                refuse(() -> s.tk.ma(false));
                refuse(() -> tr2.wa(tr2.nativeid, m.nativeid, HERE, null, 0));
                refuse(() -> m.BA(dst, cache, 0, false, true));
                refuse(() -> m.ia(1, 0, 0));
                refuse(() -> m.w(5, 10, 0, 0));
                refuse(() -> share(other, m));
                refuse(() -> s.draw(other, HERE));
                refuse(() -> s.tr.ya(s.tr.nativeid, other.nativeid, 32, 32, HERE, false));
                refuse(() -> tiny.ha());
            };
            int calls = s.tk.gcCalls;
            s.draw(m, HERE);
            assertTrue(s.tk.gcCalls > calls, "the pool called for space");
            assertEquals(List.of("the toolkit is in use", "the model is in use", "the model is in use",
                                 "the model is in use", "the model is in use", "the model is in use",
                                 "the thread resource is in use", "the thread resource is in use",
                                 "pool is allocating"), refused);
            assertNotEquals(0L, s.tk.nativeid);
            int drawn = s.pixel(32, 32);
            assertNotEquals(ModelScene.BACKGROUND, drawn, "drawn after the call");
            // The same as a draw of the lit model.
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.draw(m, HERE);
            assertEquals(drawn, s.pixel(32, 32));
        } finally {
            tr2.R(tr2.nativeid, false);
            ModelArrays.destroy(m, other, dst, cache);
            tiny.ma(false);
        }
    }

    /**
     * Light sharing between a model with shared sums in one pool and a model in a full pool,
     * both ways round: the full pool's "h" may neither release nor destroy the other pool.
     */
    @Test void theCallForSpaceOfOnePoolLeavesTheOtherModelsPool() {
        for (boolean fullFirst : new boolean[] {false, true}) {
            refused.clear();
            ba big = new ba(), tiny = new ba();
            big.sa(0, 1 << 20);
            tiny.sa(0, 64);
            h a = ThreadResourcePickingTest.sideA(0, 0, 0, SHARELIGHT).build(big);
            h c = ThreadResourcePickingTest.sideB(0, SHARELIGHT).build(big);
            h b = ThreadResourcePickingTest.sideB(0, SHARELIGHT).build(tiny);
            try {
                share(a, c);
                assertNotNull(ModelProbe.floats(a, "vsharednormal"));
                s.tk.onGc = () -> {
                    refuse(() -> big.ha());
                    refuse(() -> big.ma(false));
                };
                int calls = s.tk.gcCalls;
                if (fullFirst) share(b, a);
                else share(a, b);
                assertTrue(s.tk.gcCalls > calls, "the full pool called for space");
                assertFalse(refused.isEmpty());
                for (String r : refused) assertEquals("the pool is in use", r, "full pool first: " + fullFirst);
                assertNotEquals(0L, big.nativeid);
                assertNotNull(ModelProbe.floats(b, "vsharednormal"), "b shared");
            } finally {
                s.tk.onGc = () -> {};
                ModelArrays.destroy(a, b, c);
                big.ma(false);
                tiny.ma(false);
            }
        }
    }

    // ---- Texture requests ("SA") -------------------------------------------------------------

    /**
     * A request inside a draw may not draw or pick with the draw's thread resource, whose
     * slots hold the outer model's vertices: the outer draw is then what it is without them.
     */
    @Test void aTextureRequestCannotDrawWithItsDrawsThreadResource() {
        s.serve(7, TEXEL, 0);
        ModelArrays textured = sheet(20, 20, GREY, 0);
        textured.textures = new short[] {7, 7};
        h m = textured.build(s.pool), other = sheet(44, 44, GREY, 0).build(s.pool);
        try {
            s.tk.onRequest = id -> {
                refuse(() -> s.draw(other, HERE));
                refuse(() -> s.tr.ya(s.tr.nativeid, other.nativeid, 44, 44, HERE, false));
                return s.request(id);
            };
            s.draw(m, HERE);
            assertEquals(List.of("the thread resource is in use", "the thread resource is in use"), refused);
            int[] first = s.pixels();
            assertNotEquals(ModelScene.BACKGROUND, first[20 * 64 + 20]);
            // Drawn again from the cache, with no request.
            s.tk.ba(3, ModelScene.BACKGROUND);
            s.draw(m, HERE);
            assertEquals(2, refused.size(), "no second request");
            assertArrayEquals(s.pixels(), first);
        } finally {
            ModelArrays.destroy(m, other);
        }
    }

    /**
     * A billboard whose request binds another target ends the draw there, as a face's does:
     * the new target gets nothing of it.
     */
    @Test void aBillboardsRequestThatBindsAnotherTargetEndsTheDraw() {
        ModelArrays a = new ModelArrays();
        a.vertex(29, 29, 0).vertex(29, 38, 0).vertex(38, 29, 0);
        a.face(0, 1, 2, GREY);
        a.billboard(0, 5, 4, 6, 0, 0, 0);
        a.billboards = ModelArrays.add(a.billboards, -1);
        h b = a.build(s.pool);
        fa other = new fa();
        other.UA(0, 64, 64);
        oa otherDepth = new oa();
        otherDepth.g(64, 64);
        final int MARK = 0xFF123456;
        try {
            s.serve(6, TEXEL, 0);
            s.tk.onRequest = id -> {
                s.tk.d(other.nativeid, otherDepth.nativeid);
                s.tk.ba(3, MARK);
                return s.request(id);
            };
            s.draw(b, HERE);
            int[] p = s.tk.E(0, 0, 64, 64);
            int[] want = new int[64 * 64];
            Arrays.fill(want, MARK);
            assertArrayEquals(want, p, "nothing drawn into the target the request bound");
        } finally {
            s.target();
            other.M(other.nativeid, false);
            otherDepth.za(otherDepth.nativeid, false);
            b.ma(false);
        }
    }

    // ---- A copy's cache ----------------------------------------------------------------------

    /**
     * A live model given as a copy's cache holds arrays for the copy, not for its own counts,
     * once it lent one: it is refused as a model from then on, serves again as a cache, and
     * becomes a model again as a copy's destination.
     */
    @Test void aModelThatLentItsArraysIsRefusedAsAModel() {
        h src = sheet(32, 32, GREY, 0x100).build(s.pool);
        h cache = cube().build(s.pool);
        h dst = ModelArrays.empty(), again = ModelArrays.empty(), shared = ModelArrays.empty();
        try {
            // A copy that owns nothing borrows nothing: the cache stays a model.
            src.BA(shared, cache, 0, false, false);
            cache.ia(1, 0, 0);
            cache.ia(-1, 0, 0);
            src.BA(dst, cache, 0x100, false, false);
            refuse(() -> cache.w(5, 10, 0, 0));
            refuse(() -> cache.ia(1, 0, 0));
            refuse(() -> s.draw(cache, HERE));
            refuse(() -> s.tr.ya(s.tr.nativeid, cache.nativeid, 32, 32, HERE, false));
            for (String r : refused) assertEquals("the model is a copy's cache", r);
            dst.w(5, 10, 0, 0);  // the copy's own transparencies
            src.BA(again, cache, 0x100, false, false);
            // As a destination it is a model again.
            src.BA(cache, again, 0x100, false, false);
            cache.w(5, 10, 0, 0);
            s.draw(cache, HERE);
            assertNotEquals(ModelScene.BACKGROUND, s.pixel(32, 32));
        } finally {
            ModelArrays.destroy(src, cache, dst, again, shared);
        }
    }

    /**
     * A cache in another pool that is then released is refused, not read: its positions came
     * into the source's pool with the copy, the rest of it is gone.
     */
    @Test void aCacheWhosePoolWasReleasedIsRefused() {
        ba other = new ba();
        other.sa(0, 1 << 16);
        h src = sheet(32, 32, GREY, 0x107).build(s.pool);
        h cache = cube().build(other);
        h dst = ModelArrays.empty();
        try {
            src.BA(dst, cache, 0x107, false, false);
            other.ha();
            refuse(() -> cache.w(7, 1, 0, 0));
            assertEquals(List.of("the model is a copy's cache"), refused);
        } finally {
            ModelArrays.destroy(src, cache, dst);
        }
    }

    /**
     * An earlier copy that shares its source's positions, given as the cache of a copy that
     * owns them: the new copy's positions are its own, so moving it leaves the source; and a
     * copy of another model lends that model's positions to no one.
     */
    @Test void aCacheSharingTheSourcesArraysLendsNoneOfThem() {
        h src = sheet(32, 32, GREY, 0x7).build(s.pool);
        h first = ModelArrays.empty(), unused = ModelArrays.empty(), second = ModelArrays.empty();
        try {
            src.BA(first, unused, 0, false, false);
            float[] before = ModelProbe.floats(src, "vpos");
            assertArrayEquals(before, ModelProbe.floats(first, "vpos"));
            src.BA(second, first, 0x7, false, false);
            second.ia(5, 0, 0);
            assertArrayEquals(before, ModelProbe.floats(src, "vpos"), "the source stays");
            assertNotEquals(before[0], ModelProbe.floats(second, "vpos")[0]);
            // Nor does a copy of another model, whose positions are that model's.
            h elsewhere = sheet(10, 10, GREY, 0x7).build(s.pool), ofElsewhere = ModelArrays.empty();
            h unused2 = ModelArrays.empty(), third = ModelArrays.empty();
            try {
                elsewhere.BA(ofElsewhere, unused2, 0, false, false);
                float[] theirs = ModelProbe.floats(elsewhere, "vpos");
                src.BA(third, ofElsewhere, 0x7, false, false);
                assertArrayEquals(theirs, ModelProbe.floats(elsewhere, "vpos"), "the other model stays");
                assertArrayEquals(before, ModelProbe.floats(third, "vpos"));
            } finally {
                ModelArrays.destroy(elsewhere, ofElsewhere, unused2, third);
            }
        } finally {
            ModelArrays.destroy(src, first, unused, second);
        }
    }
}
