// Needs: library=modelprobe
import static org.junit.jupiter.api.Assertions.*;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;

/**
 * A model whose pool has been released, destroyed, or destroyed with a new pool made at its
 * address, in each place of each export that takes several models ({@link h#BA}'s source, dst
 * and cache, {@link a#P}'s model and other): refused with IllegalStateException before
 * anything is held or written, so that the other models read and draw as before and no pool's
 * accounting moves. A cache that has lent keeps nothing of its own pool, which may go while
 * the cache serves on.
 */
class ModelPoolGoneTest {
    static final int GREY = 0x0020, COPY_MASK = 0x81;  // positions and colours: the cache lends
    static final float[] HERE = ModelScene.translation(0, 0, 0);
    static final String[] FIELDS = {"haspool", "functionmask", "vcount", "vused", "fcount", "boundsvalid"};
    static final String[] FLOATS = {"vpos", "vnormal", "vsharednormal", "fnormal"};
    static final String[] INTS = {"fa", "fhsl", "frgb", "ftrans", "ftype"};

    enum Fate {
        RELEASED("released"), DESTROYED("destroyed"), REPLACED("destroyed, a new pool at its address");

        final String text;

        Fate(String text) { this.text = text; }

        /**
         * Lets the pool go; for REPLACED then makes pools until one lands at its address and
         * returns that one (the row is skipped when none does). Null otherwise.
         */
        ba apply(ba pool) {
            if (this == RELEASED) {
                pool.ha();
                return null;
            }
            long address = pool.nativeid;
            pool.ma(false);
            if (this == DESTROYED) return null;
            List<ba> missed = new ArrayList<>();
            ba reborn = null;
            for (int i = 0; i < 64 && reborn == null; ++i) {
                ba p = new ba();
                p.sa(0, 1 << 16);
                if (p.nativeid == address) reborn = p;
                else missed.add(p);
            }
            for (ba p : missed) p.ma(false);
            // Ends in a file name: in the sanitizer stage the awk that scans this output
            // reads past a long line that ends near the first letter of a word it looks for.
            assumeTrue(reborn != null, "no new pool came at the destroyed pool's address in 64 tries (the address "
                                           + "sanitizer holds freed memory back); the native test AModelOfAGonePool"
                                           + "IsRefusedInEveryPlaceOfACallOfSeveralModels makes this row certain, in "
                                           + "model_copy_test.cpp");
            return reborn;
        }
    }

    /** A 24 x 24 sheet about (32, 32) that allows everything. */
    static ModelArrays sheet() {
        ModelArrays a = ThreadResourceModelTest.sheet(32, 32, 0, GREY);
        a.functionMask = -1;
        return a;
    }

    /** The bytes of all pools, then each model's record as the probe reads it. */
    static String state(ModelScene s, h... models) {
        StringBuilder b = new StringBuilder("allocated " + s.tk.za());
        for (h m : models) {
            b.append("\nmodel");
            for (String f : FIELDS) b.append(' ').append(f).append('=').append(ModelProbe.field(m, f));
            for (String f : FLOATS) b.append(' ').append(f).append('=').append(Arrays.toString(ModelProbe.floats(m, f)));
            for (String f : INTS) b.append(' ').append(f).append('=').append(Arrays.toString(ModelProbe.ints(m, f)));
        }
        return b.toString();
    }

    /** The frame of the models drawn, each where it stands, on a cleared target. */
    static int[] frame(ModelScene s, List<h> models) {
        s.tk.ba(3, ModelScene.BACKGROUND);
        for (h m : models) s.draw(m, HERE);
        return s.pixels();
    }

    static void assertDraws(int[] frame) {
        assertTrue(Arrays.stream(frame).anyMatch(p -> p != ModelScene.BACKGROUND), "the models draw something");
    }

    /** The export's call on its models, in argument order. */
    static void call(ModelScene s, String export, h[] models) {
        if (export.equals("h.BA")) models[0].BA(models[1], models[2], COPY_MASK, false, true);
        else s.tr.P(s.tr.nativeid, models[0].nativeid, models[1].nativeid, 0, 0, 0, false);
    }

    /**
     * The model in place `place` of the export is made in a pool that then goes; the other
     * places hold models of the live pool (a copy's dst and cache: fresh empty models).
     */
    static void refused(String export, int place, Fate fate) {
        try (ModelScene s = new ModelScene()) {
            ba doomed = new ba();
            doomed.sa(0, 1 << 16);
            boolean copy = export.equals("h.BA");
            h[] models = new h[copy ? 3 : 2];
            List<h> live = new ArrayList<>();
            for (int i = 0; i < models.length; ++i) {
                models[i] = i == place ? sheet().build(doomed) : copy && i > 0 ? ModelArrays.empty() : sheet().build(s.pool);
                if (i != place && !(copy && i > 0)) live.add(models[i]);
            }
            ba reborn = null;
            try {
                reborn = fate.apply(doomed);
                int[] drawn = frame(s, live);
                if (!live.isEmpty()) assertDraws(drawn);
                String before = state(s, models);
                IllegalStateException e = assertThrows(IllegalStateException.class, () -> call(s, export, models));
                assertEquals("the model's pool has been released", e.getMessage());
                assertEquals(before, state(s, models), "nothing allocated, held or written");
                assertArrayEquals(drawn, frame(s, live), "the live models draw as before");
            } finally {
                ModelArrays.destroy(models);
                // Raises "the pool is in use" when the call left it held.
                if (reborn != null) reborn.ma(false);
            }
        }
    }

    /**
     * A model of the doomed pool lends arrays to a copy of a live model, becoming a cache;
     * then its pool is destroyed. It serves on as a cache, or as a dst, which makes it a copy.
     */
    static void servesOn(boolean asDst) {
        try (ModelScene s = new ModelScene()) {
            ba doomed = new ba();
            doomed.sa(0, 1 << 16);
            h cache = sheet().build(doomed);
            h src = sheet().build(s.pool), first = ModelArrays.empty(), fresh = ModelArrays.empty();
            try {
                src.BA(first, cache, COPY_MASK, false, true);
                doomed.ma(false);
                int[] want = frame(s, List.of(src));
                assertDraws(want);
                if (asDst) src.BA(cache, fresh, COPY_MASK, false, true);
                else src.BA(fresh, cache, COPY_MASK, false, true);
                assertArrayEquals(want, frame(s, List.of(asDst ? cache : fresh)), "the copy draws as its source");
            } finally {
                ModelArrays.destroy(cache, src, first, fresh);
            }
        }
    }

    @TestFactory Stream<DynamicTest> aModelOfAGonePoolIsRefusedInEveryPlace() {
        // export, argument, its place among the export's models
        Object[][] places = {
            {"h.BA", "source", 0}, {"h.BA", "dst", 1}, {"h.BA", "cache", 2}, {"a.P", "model", 0}, {"a.P", "other", 1},
        };
        List<DynamicTest> rows = new ArrayList<>();
        for (Object[] p : places)
            for (Fate fate : Fate.values())
                rows.add(DynamicTest.dynamicTest(p[0] + " " + p[1] + ", its pool " + fate.text,
                                                 () -> refused((String) p[0], (Integer) p[2], fate)));
        rows.add(DynamicTest.dynamicTest("h.BA cache that has lent, its own pool then destroyed: serves on",
                                         () -> servesOn(false)));
        rows.add(DynamicTest.dynamicTest("h.BA dst that is such a cache: becomes a copy", () -> servesOn(true)));
        return rows.stream();
    }
}
