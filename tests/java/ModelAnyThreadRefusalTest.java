// Needs: library=modelprobe
import static org.junit.jupiter.api.Assertions.*;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.BiConsumer;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

/**
 * What a second thread's h.KA, or its tilt (h.pa) of a point-lit model, is refused, and what it
 * leaves: inside its call for space
 * ("h", on that thread) Java may not edit, copy, share, shadow, draw, fit, mask or destroy the
 * call's own model ("the model is in use"), as inside any call for space; a call refused for
 * room, and a relight refused for a texture description it cannot have (no toolkit, or too
 * few descriptions), on either thread, leave the model as an untouched twin is: its mask,
 * bounds, arrays and pixels.
 */
class ModelAnyThreadRefusalTest {
    static final float[] HERE = ModelScene.translation(0, 0, 0);
    static final String IN_USE = "the model is in use", NO_ROOM = "the pool is full, and only the toolkit's thread";
    /** Every bit that an edit below needs; h.KA lowers it to 0xF, dropping light sharing. */
    static final int EVERYTHING = 0xDC3BF;
    ModelScene s;

    @BeforeEach void create() { s = new ModelScene(); }

    @AfterEach void destroy() {
        s.tk.onGc = () -> {};
        s.close();
    }

    /**
     * A 10 x 10 grid of smooth quads over (8, 8)-(56, 56), bumped so that its normals differ,
     * facing the camera; every vertex and face of label 0.
     */
    static ModelArrays grid(int mask) {
        ModelArrays a = new ModelArrays();
        int n = 10;
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) a.vertex(8 + 48 * x / n, 8 + 48 * y / n, (x * 7 + y * 3) % 5 - 2);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                int c = y * (n + 1) + x;
                a.face(c, c + n + 1, c + 1, 0x1234 + 64 * x).face(c + 1, c + n + 1, c + n + 2, 0x2345 + 64 * y);
            }
        a.renderTypes = new byte[2 * n * n];
        a.vertexLabels = new int[a.vx.length];
        a.faceLabels = new int[a.cornerA.length];
        a.functionMask = mask;
        return a;
    }

    static ba pool(int size) {
        ba p = new ba();
        p.sa(0, size);
        return p;
    }

    int[] drawn(h m) {
        s.clear(ModelScene.BACKGROUND);
        s.draw(m, HERE);
        return s.pixels();
    }

    /** The model is as its twin: mask, bounds, normals, positions, and the pixels of a draw. */
    void assertTwins(h twin, h m, String what) {
        assertEquals(twin.m(), m.m(), what + ": the mask");
        assertArrayEquals(ModelAnyThreadTest.bounds(twin), ModelAnyThreadTest.bounds(m), what + ": the bounds");
        for (String array : new String[] {"vpos", "vnormal"})
            assertArrayEquals(ModelProbe.floats(twin, array), ModelProbe.floats(m, array), what + ": " + array);
        // Smooth faces leave their face normals unwritten: only whether there are any.
        assertEquals(ModelProbe.floats(twin, "fnormal") == null, ModelProbe.floats(m, "fnormal") == null,
                     what + ": face normals");
        assertArrayEquals(ModelProbe.ints(twin, "frgb"), ModelProbe.ints(m, "frgb"), what + ": the lit colours");
        int[] expected = drawn(twin);
        assertFalse(Arrays.stream(expected).allMatch(p -> p == ModelScene.BACKGROUND),
                    what + ": the twin drew nothing");
        assertArrayEquals(expected, drawn(m), what + ": the pixels");
    }

    /**
     * The calls of a second thread whose call for space Java runs in: the flags of the grid it
     * takes, and the call, on the grid and a ground. A fit of another type than a tilt, or of a
     * model that is not point-lit, asks for no room, so calls for no space.
     */
    static final Object[][] CALLS = {
        {"h.KA", 0, (BiConsumer<h, i>) (m, g) -> m.KA(0xF)},
        {"h.pa", 0x10, (BiConsumer<h, i>) (m, g) -> m.pa(3, 0x10101010, g, null, 250, 0, 250)},
    };

    /** A dynamic test of each row inside each call of CALLS. */
    static Stream<DynamicTest> insideEachCall(List<Object[]> rows, RowInside test) {
        return Arrays.stream(CALLS).flatMap(call -> rows.stream().map(row -> DynamicTest.dynamicTest(
            call[0] + ", " + row[0], () -> {
                @SuppressWarnings("unchecked")
                BiConsumer<h, i> c = (BiConsumer<h, i>) call[2];
                test.run(row, (Integer) call[1], c);
            })));
    }
    interface RowInside {
        void run(Object[] row, int flags, BiConsumer<h, i> call) throws Exception;
    }

    /**
     * On a second thread, call(m) in a pool where it calls for space; inside that call Java
     * runs nested once. What the call raised, and what nested raised, come back in raised.
     */
    Throwable[] insideTheCallForSpace(h m, Consumer<h> call, Runnable nested) throws InterruptedException {
        Throwable[] raised = {null, null};
        AtomicReference<Thread> caller = new AtomicReference<>();
        boolean[] ran = {false};
        s.tk.onGc = () -> {
            if (Thread.currentThread() != caller.get() || ran[0]) return;
            ran[0] = true;
            try {
                nested.run();
            } catch (Throwable e) {
                raised[1] = e;
            }
        };
        Thread t = new Thread(() -> {
            try {
                call.accept(m);
            } catch (Throwable e) {
                raised[0] = e;
            }
        });
        caller.set(t);
        t.start();
        t.join();
        s.tk.onGc = () -> {};
        assertTrue(ran[0], "no call for space");
        return raised;
    }

    /**
     * The grid, in a pool that calls for space for every block (and grows only on this thread),
     * has normals but no lit colours; a second thread lowers its mask, which relights it, and
     * inside its call for space Java tilts the grid onto a ground of another pool: refused, and
     * the call refused for room leaves the grid as its twin.
     */
    @Test void javaInsideTheCallForSpaceCannotTiltTheCallsModel() throws Exception {
        ba full = pool(1);
        i g = ModelCase.ground(s.pool, (x, z) -> 8 * x - 3 * z);
        ModelArrays a = grid(0x1000F);
        h m = a.build(full), twin = a.build(s.pool);
        h[] copies = {ModelArrays.empty(), ModelArrays.empty(), ModelArrays.empty(), ModelArrays.empty()};
        try {
            m.BA(copies[0], copies[1], 0x8, false, false);  // the copy makes the source's normals
            twin.BA(copies[2], copies[3], 0x8, false, false);
            assertNotNull(ModelProbe.floats(m, "vnormal"));
            assertNull(ModelProbe.ints(m, "frgb"));
            Throwable[] raised = insideTheCallForSpace(m, x -> x.KA(0xF), () -> m.pa(3, 0x10101010, g, null, 250, 0, 250));
            assertInstanceOf(IllegalStateException.class, raised[1], "the tilt inside");
            assertEquals(IN_USE, raised[1].getMessage());
            assertInstanceOf(IllegalStateException.class, raised[0], "the call");
            assertTrue(raised[0].getMessage().startsWith(NO_ROOM), raised[0].getMessage());
            assertTwins(twin, m, "after the refused call");
        } finally {
            ModelArrays.destroy(copies);
            ModelArrays.destroy(m, twin);
            g.ma(false);
            full.ma(false);
        }
    }

    /** The objects an edit inside the call for space may take. */
    record Kit(h m, h other, h dst, h cache, i ground) {}

    /** Everything that Java may ask of the call's own model. */
    static final Object[][] OWN = {
        {"h.X", (Consumer<Kit>) k -> k.m().X((short) 0x1234, (short) 0x0404)},
        {"h.W", (Consumer<Kit>) k -> k.m().W((short) -1, (short) -1)},
        {"h.PA", (Consumer<Kit>) k -> k.m().PA(10, 3, 50, 64)},
        {"h.oa", (Consumer<Kit>) k -> k.m().oa(256, 128, 128)},
        {"h.wa", (Consumer<Kit>) k -> k.m().wa()},
        {"h.ia", (Consumer<Kit>) k -> k.m().ia(5, 0, 0)},
        {"h.K", (Consumer<Kit>) k -> k.m().K(1000)},
        {"h.EA", (Consumer<Kit>) k -> k.m().EA(1000)},
        {"h.VA", (Consumer<Kit>) k -> k.m().VA(1000)},
        {"h.t", (Consumer<Kit>) k -> k.m().t(1000)},
        {"h.f", (Consumer<Kit>) k -> k.m().f(1000)},
        {"h.S", (Consumer<Kit>) k -> k.m().S(1000)},
        {"h.ea", (Consumer<Kit>) k -> k.m().ea()},
        {"h.ka", (Consumer<Kit>) k -> k.m().ka()},
        {"h.J", (Consumer<Kit>) k -> k.m().J(k.m().nativeid, 1, new int[] {0}, 3, 0, 0, 0, false)},
        {"h.e", (Consumer<Kit>) k -> k.m().e(1, new int[] {0}, 3, 0, 0, false, 0, null)},
        {"h.w", (Consumer<Kit>) k -> k.m().w(1, 3, 0, 0)},
        {"h.BA of it", (Consumer<Kit>) k -> k.m().BA(k.dst(), k.cache(), 0x7, false, false)},
        {"h.BA into it", (Consumer<Kit>) k -> k.other().BA(k.m(), k.cache(), 0x7, false, false)},
        {"h.BA through it", (Consumer<Kit>) k -> k.other().BA(k.dst(), k.m(), 0x7, false, false)},
        {"h.ma", (Consumer<Kit>) k -> k.m().ma(false)},
        {"h.ga", (Consumer<Kit>) k -> k.m().ga(null)},
        {"h.KA", (Consumer<Kit>) k -> k.m().KA(0x7)},
        {"h.pa", (Consumer<Kit>) k -> k.m().pa(3, 0x10101010, k.ground(), null, 250, 0, 250)},
    };

    /** The grid with the model flags given (0x10: point-lit). */
    static ModelArrays grid(int mask, int flags) {
        ModelArrays a = grid(mask);
        a.flags = flags;
        return a;
    }

    /**
     * Each edit of the call's own model inside its call for space on the second thread, for a
     * model built in the full pool: refused, and the call, refused for room, leaves the model
     * as its twin. Sharing its light (a.P) and drawing it (a.wa) are refused alike.
     */
    @TestFactory Stream<DynamicTest> javaInsideTheCallForSpaceIsRefusedTheCallsModel() {
        List<Object[]> rows = new ArrayList<>(Arrays.asList(OWN));
        rows.add(new Object[] {"a.P", (Consumer<Kit>) k -> s.tr.P(s.tr.nativeid, k.m().nativeid, k.other().nativeid,
                                                                   0, 0, 0, false)});
        rows.add(new Object[] {"a.wa", (Consumer<Kit>) k -> s.tr.wa(s.tr.nativeid, k.m().nativeid, HERE, null, 0)});
        return insideEachCall(rows, (row, flags, call) -> {
            @SuppressWarnings("unchecked")
            Consumer<Kit> edit = (Consumer<Kit>) row[1];
            ba full = pool(1);
            i g = ModelCase.ground(s.pool, (x, z) -> 8 * x - 3 * z);
            h m = grid(EVERYTHING, flags).build(full), twin = grid(EVERYTHING, flags).build(s.pool);
            h other = grid(EVERYTHING).build(s.pool);
            h[] empties = new h[6];
            for (int k = 0; k < empties.length; ++k) empties[k] = ModelArrays.empty();
            try {
                m.BA(empties[0], empties[1], 0x8, false, false);
                twin.BA(empties[2], empties[3], 0x8, false, false);
                Kit kit = new Kit(m, other, empties[4], empties[5], g);
                Throwable[] raised = insideTheCallForSpace(m, x -> call.accept(x, g), () -> edit.accept(kit));
                assertInstanceOf(IllegalStateException.class, raised[1], row[0] + " inside");
                assertEquals(IN_USE, raised[1].getMessage(), row[0] + " inside");
                assertInstanceOf(IllegalStateException.class, raised[0], "the call");
                assertTrue(raised[0].getMessage().startsWith(NO_ROOM), raised[0].getMessage());
                assertTwins(twin, m, "after " + row[0] + " inside");
            } finally {
                ModelArrays.destroy(empties);
                ModelArrays.destroy(twin, other);
                if (m.nativeid != 0) m.ma(false);
                g.ma(false);
                full.ma(false);
            }
        });
    }

    /**
     * Inside the call for space Java edits and destroys the models that share the call's
     * model's arrays: the source it is a copy of, another copy of that source, the model's own
     * copy and that copy's cache. Each may go through; the call ends in either way, and the
     * model then draws as its twin, given the call or not.
     */
    @TestFactory Stream<DynamicTest> javaInsideTheCallForSpaceMayChangeTheModelsThatShareItsArrays() {
        Object[][] rows = {
            // what, and the edit of (source, sibling, copy, copy's cache, a model of another pool,
            // the model, an empty model)
            {"the source moved", (Consumer<h[]>) x -> x[0].ia(5, 0, 0)},
            {"the source recoloured", (Consumer<h[]>) x -> x[0].X((short) 0x1234, (short) 0x0404)},
            {"the source relit", (Consumer<h[]>) x -> x[0].KA(0xF)},
            {"the source destroyed", (Consumer<h[]>) x -> x[0].ma(false)},
            {"its sibling moved", (Consumer<h[]>) x -> x[1].ia(5, 0, 0)},
            {"its sibling destroyed", (Consumer<h[]>) x -> x[1].ma(false)},
            {"its copy destroyed", (Consumer<h[]>) x -> x[2].ma(false)},
            {"another copy through its copy's cache", (Consumer<h[]>) x -> x[4].BA(x[6], x[3], 0xF, false, false)},
            {"its copy's cache destroyed", (Consumer<h[]>) x -> x[3].ma(false)},
        };
        return insideEachCall(Arrays.asList(rows), (row, flags, call) -> {
            @SuppressWarnings("unchecked")
            Consumer<h[]> edit = (Consumer<h[]>) row[1];
            ba full = pool(1);
            i g = ModelCase.ground(s.pool, (x, z) -> 8 * x - 3 * z);
            List<h> all = new ArrayList<>();
            // Twice the same: the second is the twin, in a pool of room, that nothing edits.
            h[][] made = new h[2][];
            for (int k = 0; k < 2; ++k) {
                h source = grid(EVERYTHING, flags).build(k == 0 ? full : s.pool);
                h m = ModelArrays.empty(), sibling = ModelArrays.empty(), copy = ModelArrays.empty();
                h[] caches = {ModelArrays.empty(), ModelArrays.empty(), ModelArrays.empty()};
                source.BA(m, caches[0], EVERYTHING, false, false);
                source.BA(sibling, caches[1], EVERYTHING & ~0x218, false, false);  // shares the source's normals
                m.BA(copy, caches[2], 0x8, false, false);  // makes the model's normals
                made[k] = new h[] {source, sibling, copy, caches[2], grid(EVERYTHING).build(s.pool), m,
                                   ModelArrays.empty()};
                all.addAll(List.of(made[k]));
                all.addAll(List.of(caches));
            }
            try {
                h m = made[0][5], twin = made[1][5];
                Throwable[] raised = insideTheCallForSpace(m, x -> call.accept(x, g), () -> edit.accept(made[0]));
                if (raised[0] != null) {
                    assertInstanceOf(IllegalStateException.class, raised[0], "the call");
                    assertTrue(raised[0].getMessage().startsWith(NO_ROOM), raised[0].getMessage());
                } else {
                    call.accept(twin, g);
                }
                assertEquals(twin.m(), m.m(), "the mask");
                assertArrayEquals(ModelAnyThreadTest.bounds(twin), ModelAnyThreadTest.bounds(m), "the bounds");
                assertArrayEquals(drawn(twin), drawn(m), "the pixels");
            } finally {
                for (h x : all)
                    if (x.nativeid != 0) x.ma(false);
                g.ma(false);
                full.ma(false);
            }
        });
    }

    /**
     * A quad of texture 3, an untextured triangle, and a hidden triangle that a billboard keeps
     * in the model (face types 0, 0, 0, 2); light sharing and the three axis edits.
     */
    static ModelArrays textured() {
        ModelArrays a = new ModelArrays();
        a.vertex(4, 4, 0).vertex(40, 4, 0).vertex(40, 40, 0).vertex(4, 40, 0);
        a.vertex(44, 10, 0).vertex(60, 10, 0).vertex(60, 60, 0);
        a.vertex(4, 44, 0).vertex(40, 44, 0).vertex(40, 60, 0);
        a.face(0, 3, 2, 0x2A5F).face(0, 2, 1, 0x1D40).face(7, 9, 8, 0x1234).face(4, 6, 5, 0x3C30);
        a.textures = new short[] {3, 3, -1, -1};
        a.renderTypes = new byte[] {0, 0, 0, 2};
        a.billboard(3, 4, 4, -1, 0, 0, 0);
        a.billboards = ModelArrays.add(a.billboards, -1);
        a.functionMask = 0x10007;
        return a;
    }

    /**
     * Dropping light sharing from the textured model relights it, which reads its texture
     * descriptions: with no toolkit ("no toolkit") or a toolkit of 3 descriptions
     * (ArrayIndexOutOfBoundsException 3), on this thread or a second one, refused, and the
     * model is as its untouched twin: mask, face types, no lit colours or normals, and the
     * pixels of a draw once a toolkit describes its texture again.
     */
    @TestFactory Stream<DynamicTest> aRelightWithoutItsTextureDescriptionsLeavesTheModel() {
        Object[][] rows = {
            // toolkit's textures at the call (0: none), a second thread, what is raised
            {0, false, IllegalStateException.class, "no toolkit"},
            {0, true, IllegalStateException.class, "no toolkit"},
            {3, false, ArrayIndexOutOfBoundsException.class, "Array index out of range: 3"},
            {3, true, ArrayIndexOutOfBoundsException.class, "Array index out of range: 3"},
        };
        return Arrays.stream(rows).map(row -> {
            int textures = (Integer) row[0];
            boolean second = (Boolean) row[1];
            String name = (textures == 0 ? "no toolkit" : "3 texture descriptions")
                          + (second ? ", a second thread" : "");
            return DynamicTest.dynamicTest(name, () -> {
                s.serve(3, 0xFF80C040, 0);
                h m = textured().build(s.pool), twin = textured().build(s.pool);
                try {
                    assertArrayEquals(new int[] {0, 0, 0, 2}, ModelProbe.ints(m, "ftype"));
                    // The toolkit the model was made with goes, and another may come.
                    s.dropToolkit();
                    Throwable[] raised = {null};
                    try {
                        if (textures > 0) s.toolkit(textures);
                        Runnable call = () -> {
                            try {
                                m.KA(0x7);
                            } catch (Throwable e) {
                                raised[0] = e;
                            }
                        };
                        if (second) {
                            Thread t = new Thread(call);
                            t.start();
                            t.join();
                        } else {
                            call.run();
                        }
                    } finally {
                        if (textures > 0) s.dropToolkit();
                        s.toolkit(ModelScene.TEXTURES);
                        s.serve(3, 0xFF80C040, 0);
                    }
                    assertInstanceOf((Class<?>) row[2], raised[0]);
                    assertEquals(row[3], raised[0].getMessage());
                    assertEquals(0x10007, m.m(), "the mask");
                    assertArrayEquals(new int[] {0, 0, 0, 2}, ModelProbe.ints(m, "ftype"), "the face types");
                    for (String array : new String[] {"vnormal", "fnormal"})
                        assertNull(ModelProbe.floats(m, array), array);
                    assertNull(ModelProbe.ints(m, "frgb"), "lit colours");
                    int[] expected = drawn(twin);
                    assertFalse(Arrays.stream(expected).allMatch(p -> p == ModelScene.BACKGROUND),
                                "the twin drew nothing");
                    assertArrayEquals(expected, drawn(m), "the pixels");
                } finally {
                    ModelArrays.destroy(m, twin);
                }
            });
        });
    }
}
