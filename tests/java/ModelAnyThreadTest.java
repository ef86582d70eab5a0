import static org.junit.jupiter.api.Assertions.*;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.Test;

/**
 * h.pa and h.KA may be called from any thread. Each export works on its own thread's JNI
 * environment (the VM aborts the process when one thread's environment is used on another),
 * and neither changes a model that the toolkit's thread is drawing or lighting at that moment.
 */
class ModelAnyThreadTest {
    /** A second thread fits and re-masks its own model while this one reads pixels back. */
    @Test void fitAndMaskBesideReadBack() throws Exception {
        ModelScene s = new ModelScene();
        ModelArrays a = ThreadResourceModelTest.sheet(32, 32, 0, 0x1234);
        a.functionMask = 0x7;  // the three axis edits, so that fitting moves vertices
        h mine = a.build(s.pool), theirs = a.build(s.pool);
        i g = ModelCase.ground(s.pool, (x, z) -> 8 * x - 3 * z);
        AtomicBoolean stop = new AtomicBoolean();
        AtomicLong calls = new AtomicLong();
        AtomicReference<Throwable> failed = new AtomicReference<>();
        Thread other = new Thread(() -> {
            try {
                while (!stop.get()) {
                    theirs.KA(0x7);
                    theirs.pa(1, 0, g, null, 200, 0, 200);
                    theirs.pa(3, 0x10101010, g, null, 250, 0, 250);
                    calls.addAndGet(3);
                }
            } catch (Throwable t) {
                failed.set(t);
            }
        });
        try {
            other.start();
            long end = System.nanoTime() + 3_000_000_000L, reads = 0;
            // Until both threads have done something, however long the scheduler takes.
            while ((System.nanoTime() < end || calls.get() == 0 || reads == 0) && failed.get() == null
                   && other.isAlive()) {
                s.draw(mine, ModelScene.translation(0, 0, 0));
                assertEquals(ModelScene.W * ModelScene.H, s.tk.E(0, 0, ModelScene.W, ModelScene.H).length);
                ++reads;
            }
            stop.set(true);
            other.join();
            assertNull(failed.get(), () -> "the second thread: " + failed.get());
            assertTrue(calls.get() > 0 && reads > 0, "no calls");
            System.out.println(reads + " read-backs beside " + calls.get() + " calls of h.KA and h.pa");
        } finally {
            stop.set(true);
            other.join();
            g.ma(false);
            ModelArrays.destroy(mine, theirs);
            s.close();
        }
    }

    /**
     * ja.oa reads and resets the count of models drawn in one step: a second thread that calls
     * the seven any-thread exports in a loop, adding up what ja.oa returns, has counted every
     * model that this thread drew meanwhile, while this one also builds and destroys models in
     * its own pool. The second thread's model and ground are in a pool that this one leaves
     * alone.
     */
    @Test void aSecondThreadsSumOfTheCountIsTheModelsDrawn() throws Exception {
        ModelScene s = new ModelScene();
        ba theirPool = new ba();
        theirPool.sa(0, 1 << 16);
        ModelArrays a = ThreadResourceModelTest.sheet(32, 32, 0, 0x1234);
        a.functionMask = 0x7;
        h theirs = a.build(theirPool);
        i g = ModelCase.ground(theirPool, (x, z) -> 8 * x - 3 * z);
        h[] mine = new h[4];
        for (int k = 0; k < mine.length; ++k) mine[k] = a.build(s.pool);
        AtomicBoolean stop = new AtomicBoolean();
        AtomicLong counted = new AtomicLong();
        AtomicReference<Throwable> failed = new AtomicReference<>();
        Thread other = new Thread(() -> {
            try {
                a peer = new a();
                while (!stop.get()) {
                    counted.addAndGet(s.tk.oa());
                    s.tk.za();
                    s.tk.j();
                    peer.JA(s.tr.nativeid);
                    peer.UA(s.tr.nativeid);
                    theirs.pa(1, 0, g, null, 200, 0, 200);
                    theirs.KA(0x7);
                }
            } catch (Throwable t) {
                failed.set(t);
            }
        });
        long drawn = 0;
        try {
            s.tk.oa();
            other.start();
            int[] rect = new int[6];
            long end = System.nanoTime() + 3_000_000_000L;
            do {
                for (h m : mine) {
                    rect[5] = 0;
                    s.draw(m, ModelScene.translation(0, 0, 0), rect);
                    drawn += rect[5];
                }
                ModelArrays.destroy(a.build(s.pool));
            } while (System.nanoTime() < end && failed.get() == null);
            stop.set(true);
            other.join();
            assertNull(failed.get(), () -> "the second thread: " + failed.get());
            counted.addAndGet(s.tk.oa());
            assertTrue(drawn > 0, "nothing drawn");
            assertEquals(drawn, counted.get(), "the second thread's sum of ja.oa, and the models drawn");
            System.out.println(drawn + " models drawn, all counted by ja.oa on a second thread");
        } finally {
            stop.set(true);
            other.join();
            g.ma(false);
            ModelArrays.destroy(theirs);
            ModelArrays.destroy(mine);
            theirPool.ma(false);
            s.close();
        }
    }

    /**
     * In a pool that is full, h.KA's relighting and h.pa's new normals call "h" on the thread
     * that called them. While Java runs there, this thread may not destroy the toolkit ("the
     * toolkit is in use"), nor the ground that h.pa reads ("the ground is in use"); once the
     * calls are over both go. Java frees nothing, and a pool grows only on the toolkit's
     * thread, so both calls are refused, changing nothing.
     */
    @Test void aSecondThreadsCallForSpaceHoldsItsToolkitAndItsGround() throws Exception {
        Peers.TestToolkit tk = Peers.toolkit();
        ba full = new ba(), groundPool = new ba();
        full.sa(0, 1);  // every block after the first calls for space
        groundPool.sa(0, 1 << 16);
        ModelArrays a = ThreadResourceModelTest.sheet(32, 32, 0, 0x1234);
        a.functionMask = 0x10007;  // the three axis edits and light sharing
        a.flags = 0x10;            // point-lit: turned by h.pa, its normals are made again
        h masked = a.build(full), fitted = a.build(full);
        i g = ModelCase.ground(groundPool, (x, z) -> 8 * x - 3 * z);
        // The second thread's call for space waits in Java until this thread has tried.
        AtomicReference<Thread> caller = new AtomicReference<>();
        AtomicReference<CountDownLatch> inside = new AtomicReference<>(), release = new AtomicReference<>();
        tk.onGc = () -> {
            if (Thread.currentThread() != caller.get()) return;
            inside.get().countDown();
            try {
                release.get().await();
            } catch (InterruptedException e) {
                throw new RuntimeException(e);
            }
        };
        AtomicReference<Throwable> failed = new AtomicReference<>();
        boolean destroyed = false;
        final int[] bounds = bounds(fitted);
        try {
            Runnable[] calls = {() -> masked.KA(0x7), () -> fitted.pa(3, 0x10101010, g, null, 250, 0, 250)};
            for (int k = 0; k < calls.length; ++k) {
                Runnable call = calls[k];
                inside.set(new CountDownLatch(1));
                release.set(new CountDownLatch(1));
                Thread t = new Thread(() -> {
                    try {
                        call.run();
                    } catch (Throwable e) {
                        failed.set(e);
                    }
                });
                caller.set(t);
                t.start();
                // Until the call is in Java, or over without having called it.
                while (!inside.get().await(10, TimeUnit.MILLISECONDS) && t.isAlive()) {}
                assertEquals(0, inside.get().getCount(), "no call for space");
                IllegalStateException e = assertThrows(IllegalStateException.class, () -> tk.ma(false));
                assertEquals("the toolkit is in use", e.getMessage());
                if (k == 1) {
                    e = assertThrows(IllegalStateException.class, () -> g.ma(false));
                    assertEquals("the ground is in use", e.getMessage());
                }
                release.get().countDown();
                t.join();
                // Java let go of nothing, and only this thread may grow the pool: refused,
                // with the model as it was.
                assertInstanceOf(IllegalStateException.class, failed.get());
                assertTrue(failed.get().getMessage().startsWith("the pool is full, and only the toolkit's thread"),
                           failed.get().getMessage());
                failed.set(null);
            }
            assertEquals(0x10007, masked.m(), "the refused mask");
            assertArrayEquals(bounds, bounds(fitted), "the refused fit's bounds");
            // Here the pool grows.
            tk.onGc = () -> {};
            masked.KA(0x7);
            assertEquals(0x7, masked.m());
            g.ma(false);
            tk.ma(false);
            destroyed = true;
        } finally {
            if (release.get() != null) release.get().countDown();
            if (caller.get() != null) caller.get().join();
            ModelArrays.destroy(masked, fitted);
            g.ma(false);
            full.ma(false);
            groundPool.ma(false);
            if (!destroyed) tk.ma(false);
        }
    }

    /**
     * A model that the toolkit's thread is drawing is refused to the others: here a texture
     * request of its draw has a second thread fit and re-mask it, and waits for the answers.
     */
    @Test void aModelInUseIsRefusedToASecondThread() throws Exception {
        ModelScene s = new ModelScene();
        s.describe(7, 0);
        ModelArrays a = ThreadResourceModelTest.sheet(32, 32, 0, 0x1234);
        a.textures = new short[] {7, 7};
        a.renderTypes = new byte[] {1, 1};
        a.functionMask = 0x7;
        h m = a.build(s.pool);
        i g = ModelCase.ground(s.pool, (x, z) -> 8 * x);
        AtomicReference<Throwable> mask = new AtomicReference<>(), fit = new AtomicReference<>();
        try {
            s.tk.onRequest = id -> {
                Thread t = new Thread(() -> {
                    try {
                        m.KA(0x3);
                    } catch (Throwable e) {
                        mask.set(e);
                    }
                    try {
                        m.pa(1, 0, g, null, 200, 0, 200);
                    } catch (Throwable e) {
                        fit.set(e);
                    }
                });
                t.start();
                try {
                    t.join();
                } catch (InterruptedException e) {
                    throw new RuntimeException(e);
                }
                return false;
            };
            s.draw(m, ModelScene.translation(0, 0, 0));
            for (Throwable e : new Throwable[] {mask.get(), fit.get()}) {
                assertInstanceOf(IllegalStateException.class, e);
                assertEquals("the model is in use", e.getMessage());
            }
            // Between draws both go through, on any thread.
            s.tk.onRequest = id -> false;
            Thread t = new Thread(() -> {
                m.KA(0x3);
                m.pa(1, 0, g, null, 200, 0, 200);
            });
            t.start();
            t.join();
            assertThrows(IllegalArgumentException.class, () -> m.KA(0x7), "the mask is now 0x3");
        } finally {
            g.ma(false);
            m.ma(false);
            s.close();
        }
    }

    /**
     * The usual loading thread, in the one pool of the client's models: this thread draws a
     * lit model A over and over, and meanwhile builds, copies into and destroys other models
     * of the pool, which fills, compacts and grows; the loading thread lowers the masks of 64
     * models (relighting each, which allocates its normals and colours in the pool) and tilts
     * the point-lit ones onto a ground of the pool (new normals after each turn). Every frame
     * of A stays as the first. The loading thread may only be refused for room, which it
     * hands back to this thread; at the end every loaded model draws as one loaded here.
     */
    @Test @org.junit.jupiter.api.Timeout(120) void aLoadingThreadInThePoolThisThreadDrawsFrom() throws Exception {
        ModelScene s = new ModelScene();
        ba shared = new ba();
        shared.sa(0, 48 << 10);
        ModelArrays lit = ThreadResourceModelTest.sheet(32, 32, 0, 0x1234);
        lit.functionMask = 0x7;  // its copies own their positions, so each copy allocates
        ModelArrays loaded = grid(10, 0x10007, 0), pointLit = grid(10, 0x10007, 0x10);
        i g = ModelCase.ground(shared, (x, z) -> 8 * x - 3 * z);
        h first = lit.build(shared);
        AtomicInteger callsHere = new AtomicInteger(), callsThere = new AtomicInteger();
        Thread self = Thread.currentThread();
        s.tk.onGc = () -> (Thread.currentThread() == self ? callsHere : callsThere).incrementAndGet();
        List<h> models = new ArrayList<>(), traffic = new ArrayList<>();
        h copy = new h(), cache = new h();
        copy.ba(0);
        cache.ba(0);
        ConcurrentLinkedQueue<Runnable> handedBack = new ConcurrentLinkedQueue<>();
        AtomicReference<Throwable> failed = new AtomicReference<>();
        AtomicInteger refused = new AtomicInteger();
        Thread loader = null;
        try {
            s.clear(ModelScene.BACKGROUND);
            s.draw(first, ModelScene.translation(0, 0, 0));
            final int[] want = s.pixels();
            for (int k = 0; k < 64; ++k) models.add((k % 2 == 0 ? loaded : pointLit).build(shared));
            loader = new Thread(() -> {
                try {
                    for (int k = 0; k < models.size(); ++k) {
                        h m = models.get(k);
                        List<Runnable> steps = new ArrayList<>(List.of(() -> m.KA(0x7)));
                        if (k % 2 == 1) steps.add(() -> m.pa(3, 0x08081010, g, null, 250, 0, 250));
                        Thread.sleep(1);  // beside this thread's frames, which grow the pool
                        for (int j = 0; j < steps.size(); ++j) {
                            try {
                                steps.get(j).run();
                            } catch (IllegalStateException e) {
                                if (!e.getMessage().startsWith("the pool is full, and only the toolkit's thread"))
                                    throw e;
                                // The model is this thread's from now on, with what is left.
                                refused.incrementAndGet();
                                List<Runnable> rest = steps.subList(j, steps.size());
                                handedBack.add(() -> rest.forEach(Runnable::run));
                                break;
                            }
                        }
                    }
                } catch (Throwable t) {
                    failed.set(t);
                }
            });
            loader.start();
            int frames = 0;
            while ((loader.isAlive() || frames < 200) && failed.get() == null) {
                s.clear(ModelScene.BACKGROUND);
                s.draw(first, ModelScene.translation(0, 0, 0));
                assertArrayEquals(want, s.pixels(), "frame " + frames);
                // Pool traffic that allocates, moves and frees blocks beside the loading
                // thread: a copy, models made, and the oldest of them destroyed.
                copy.ma(false);
                cache.ma(false);
                copy.ba(0);
                cache.ba(0);
                first.BA(copy, cache, 0x7, frames % 3 == 0, true);
                traffic.add((frames % 2 == 0 ? loaded : lit).build(shared));
                if (traffic.size() > 12) ModelArrays.destroy(traffic.remove(0));
                for (Runnable step; (step = handedBack.poll()) != null;) step.run();
                ++frames;
            }
            loader.join();
            assertNull(failed.get(), () -> "the loading thread: " + failed.get());
            for (Runnable step; (step = handedBack.poll()) != null;) step.run();
            assertTrue(callsHere.get() > 0, "the pool never filled on this thread");
            // Each loaded model draws as one built and loaded here.
            for (int k = 0; k < models.size(); ++k) {
                h m = models.get(k), here = (k % 2 == 0 ? loaded : pointLit).build(s.pool);
                try {
                    here.KA(0x7);
                    if (k % 2 == 1) here.pa(3, 0x08081010, g, null, 250, 0, 250);
                    assertEquals(here.m(), m.m(), "mask of model " + k);
                    assertArrayEquals(bounds(here), bounds(m), "bounds of model " + k);
                    s.clear(ModelScene.BACKGROUND);
                    s.draw(here, ModelScene.translation(0, 0, 0));
                    int[] expected = s.pixels();
                    s.clear(ModelScene.BACKGROUND);
                    s.draw(m, ModelScene.translation(0, 0, 0));
                    assertArrayEquals(expected, s.pixels(), "pixels of model " + k);
                } finally {
                    ModelArrays.destroy(here);
                }
            }
            System.out.println(frames + " frames beside the loading thread, " + refused.get() + " of its steps "
                               + "refused for room; calls for space: " + callsHere.get() + " here, "
                               + callsThere.get() + " there");
        } finally {
            if (loader != null) loader.join();
            models.addAll(traffic);
            models.add(first);
            models.add(copy);
            models.add(cache);
            for (h m : models) m.ma(false);
            g.ma(false);
            shared.ma(false);
            s.close();
        }
    }

    /**
     * A second thread's call on a model whose pool has been destroyed, where a new pool now
     * lies at its address, is refused as for any model of a gone pool, and touches the new
     * pool not at all: no room is sought there, and its toolkit's "h" is not called.
     */
    @Test void aSecondThreadsCallOnAModelOfAGonePoolLeavesANewPoolAtItsAddressAlone() throws Exception {
        Peers.TestToolkit tk = Peers.toolkit();
        ba gone = new ba();
        gone.sa(0, 1 << 16);
        ModelArrays a = ThreadResourceModelTest.sheet(32, 32, 0, 0x1234);
        a.functionMask = 0x10007;  // lowering it relights the model
        h m = a.build(gone);
        long address = gone.nativeid;
        gone.ma(false);
        ba reused = null;
        try {
            for (int k = 0; k < 16 && reused == null; ++k) {
                ba p = new ba();
                p.sa(0, 1);  // every block after the first calls for space
                if (p.nativeid == address) reused = p;
                else p.ma(false);
            }
            org.junit.jupiter.api.Assumptions.assumeTrue(reused != null, "no new pool at the destroyed pool's address");
            AtomicInteger calls = new AtomicInteger();
            tk.onGc = calls::incrementAndGet;
            AtomicReference<Throwable> failed = new AtomicReference<>();
            Thread t = new Thread(() -> {
                try {
                    m.KA(0x7);
                } catch (Throwable e) {
                    failed.set(e);
                }
            });
            t.start();
            t.join();
            assertInstanceOf(IllegalStateException.class, failed.get());
            assertEquals("the model's pool has been released", failed.get().getMessage());
            assertEquals(0, calls.get(), "calls for space of the new pool");
            assertEquals(0x10007, m.m());
        } finally {
            m.ma(false);
            if (reused != null) reused.ma(false);
            tk.ma(false);
        }
    }

    /** An n x n grid of smooth quads over (8, 8)-(56, 56), bumped so that its normals differ. */
    static ModelArrays grid(int n, int functionMask, int flags) {
        ModelArrays a = new ModelArrays();
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) a.vertex(8 + 48 * x / n, 8 + 48 * y / n, (x * 7 + y * 3) % 5 - 2);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                int c = y * (n + 1) + x;
                a.face(c, c + 1, c + n + 1, 0x1234 + 64 * x).face(c + 1, c + n + 2, c + n + 1, 0x2345 + 64 * y);
            }
        a.renderTypes = new byte[2 * n * n];
        a.functionMask = functionMask;
        a.flags = flags;
        return a;
    }

    static int[] bounds(h m) {
        return new int[] {m.RA(), m.ya(), m.YA(), m.o(), m.AA(), m.ha()};
    }
}
