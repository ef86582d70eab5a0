// Needs: library=modelprobe library=matrixstep
import static org.junit.jupiter.api.Assertions.*;

import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;

/**
 * A model that lent its arrays as a copy's cache ({@link h#BA}) in every export that takes a
 * model, as the peer or as an argument: refused with IllegalStateException "the model is a
 * copy's cache" before anything changes, but for the destroy and a copy's dst and cache. After
 * a refusal the cache serves on: a copy through it allocates nothing and draws as the first.
 */
class ModelCacheTest {
    static final String REFUSED = "the model is a copy's cache";
    static final int ALL = -1;
    static final float[] HERE = ModelScene.translation(0, 0, 0);
    static final float[] IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    /**
     * One row's objects: the cache, a model of mask 0 with valid bounds (so that no check of a
     * mask bit or the bounds' computing comes first), has lent to the first copy, drawn as
     * want; other shares light.
     */
    static final class Row {
        final ModelScene s;
        final h src, cache, first = ModelArrays.empty(), other, fresh = ModelArrays.empty();
        final i ground;
        final int[] want;

        Row(ModelScene s) {
            this.s = s;
            src = ModelPoolGoneTest.sheet().build(s.pool);
            ModelArrays plain = JavaInsideCallbacksTest.cube();
            plain.functionMask = 0;
            cache = plain.build(s.pool);
            cache.ha();
            other = ModelPoolGoneTest.sheet().build(s.pool);
            ground = ModelCase.ground(s.pool, (x, z) -> 0);
            src.BA(first, cache, ALL, false, true);
            want = ModelPoolGoneTest.frame(s, List.of(first));
            ModelPoolGoneTest.assertDraws(want);
        }

        long tr() { return s.tr.nativeid; }

        h[] models() { return new h[] {src, cache, first, other, fresh}; }

        /** The copy through the cache: it allocates nothing and draws as the first copy. */
        void servesOn() {
            int allocated = s.tk.za();
            src.BA(fresh, cache, ALL, false, true);
            assertEquals(allocated, s.tk.za(), "a warm cache allocates nothing");
            assertArrayEquals(want, ModelPoolGoneTest.frame(s, List.of(fresh)), "the copy draws as the first");
        }

        void close() {
            for (h m : models())
                if (m.nativeid != 0) m.ma(false);
            ground.ma(false);
        }
    }

    interface Call {
        void on(Row r) throws Throwable;
    }

    static Object[] row(String export, Call call) { return new Object[] {export, call}; }

    // export, its call with the row's cache
    static final Object[][] REFUSING = {
        row("h.u", r -> r.cache.u()),
        row("h.i", r -> r.cache.i()),
        row("h.ha", r -> r.cache.ha()),
        row("h.AA", r -> r.cache.AA()),
        row("h.o", r -> r.cache.o()),
        row("h.YA", r -> r.cache.YA()),
        row("h.ya", r -> r.cache.ya()),
        row("h.RA", r -> r.cache.RA()),
        row("h.n", r -> r.cache.n()),
        row("h.N", r -> r.cache.N()),
        row("h.Z", r -> r.cache.Z()),
        row("h.c", r -> r.cache.c()),
        row("h.Q", r -> r.cache.Q(300)),
        row("h.p", r -> r.cache.p(64)),
        row("h.m", r -> r.cache.m()),
        row("h.KA", r -> r.cache.KA(0)),
        row("h.BA source", r -> r.cache.BA(r.fresh, r.other, ALL, false, false)),
        row("h.X", r -> r.cache.X((short) ModelPoolGoneTest.GREY, (short) 0x1234)),
        row("h.W", r -> r.cache.W((short) -1, (short) -1)),
        row("h.PA", r -> r.cache.PA(1, 1, 1, 64)),
        row("h.oa", r -> r.cache.oa(256, 128, 128)),
        row("h.wa", r -> r.cache.wa()),
        row("h.ia", r -> r.cache.ia(1, 0, 0)),
        row("h.K", r -> r.cache.K(4096)),
        row("h.EA", r -> r.cache.EA(4096)),
        row("h.VA", r -> r.cache.VA(4096)),
        row("h.t", r -> r.cache.t(4096)),
        row("h.f", r -> r.cache.f(4096)),
        row("h.S", r -> r.cache.S(4096)),
        row("h.ea", r -> r.cache.ea()),
        row("h.ka", r -> r.cache.ka()),
        row("h.J by address", r -> r.src.J(r.cache.nativeid, 1, new int[] {0}, 1, 0, 0, 0, false)),
        row("h.e", r -> r.cache.e(1, new int[] {0}, 1, 0, 0, false, ALL, null)),
        row("h.w", r -> r.cache.w(1, 1, 0, 0)),
        row("h.pa", r -> r.cache.pa(1, 0, r.ground, null, 0, 0, 0)),
        row("h.LA", r -> r.cache.LA(IDENTITY)),
        row("h.ga", r -> r.cache.ga(null)),
        row("h.aa (native)", r -> MatrixStep.apply(r.cache, IDENTITY, ALL, (byte) 0)),
        row("a.wa", r -> r.s.tr.wa(r.tr(), r.cache.nativeid, HERE, null, 0)),
        row("a.ya", r -> r.s.tr.ya(r.tr(), r.cache.nativeid, 32, 32, HERE, false)),
        row("a.J", r -> r.s.tr.J(r.tr(), r.cache.nativeid, new int[0], HERE)),
        row("a.P model", r -> r.s.tr.P(r.tr(), r.cache.nativeid, r.other.nativeid, 0, 0, 0, false)),
        row("a.P other", r -> r.s.tr.P(r.tr(), r.other.nativeid, r.cache.nativeid, 0, 0, 0, false)),
    };

    /** The call on a fresh row: refused with message, nothing changed, the cache serving on; or (null) as it goes. */
    static void check(String message, Call call) throws Throwable {
        try (ModelScene s = new ModelScene()) {
            Row r = new Row(s);
            try {
                if (message == null) {
                    call.on(r);
                    return;
                }
                String before = ModelPoolGoneTest.state(s, r.models());
                assertEquals(message, assertThrows(IllegalStateException.class, () -> call.on(r)).getMessage());
                assertEquals(before, ModelPoolGoneTest.state(s, r.models()), "nothing changed");
                r.servesOn();
            } finally {
                r.close();
            }
        }
    }

    @TestFactory Stream<DynamicTest> everyExportButTheDestroyAndACopysDstAndCacheRefusesACache() {
        List<DynamicTest> rows = new ArrayList<>();
        for (Object[] c : REFUSING)
            rows.add(DynamicTest.dynamicTest(c[0] + ": refused", () -> check(REFUSED, (Call) c[1])));
        rows.add(DynamicTest.dynamicTest("h.ma: destroyed, the copy draws on", () -> check(null, r -> {
            r.cache.ma(false);
            assertEquals(0, r.cache.nativeid);
            assertArrayEquals(r.want, ModelPoolGoneTest.frame(r.s, List.of(r.first)));
        })));
        rows.add(DynamicTest.dynamicTest("h.BA cache: serves", () -> check(null, Row::servesOn)));
        rows.add(DynamicTest.dynamicTest("h.BA dst: becomes a copy", () -> check(null, r -> {
            r.src.BA(r.cache, r.fresh, ALL, false, true);
            assertEquals(ALL, r.cache.m());
            assertArrayEquals(r.want, ModelPoolGoneTest.frame(r.s, List.of(r.cache)), "the copy draws as the first");
        })));
        return rows.stream();
    }
}
