import static org.junit.jupiter.api.Assertions.*;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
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
            while (System.nanoTime() < end && failed.get() == null) {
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
            while (System.nanoTime() < end && failed.get() == null) {
                for (h m : mine) {
                    rect[5] = 0;
                    s.draw(m, ModelScene.translation(0, 0, 0), rect);
                    drawn += rect[5];
                }
                ModelArrays.destroy(a.build(s.pool));
            }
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
     * calls are over both go.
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
                assertTrue(inside.get().await(30, TimeUnit.SECONDS), "no call for space");
                IllegalStateException e = assertThrows(IllegalStateException.class, () -> tk.ma(false));
                assertEquals("the toolkit is in use", e.getMessage());
                if (k == 1) {
                    e = assertThrows(IllegalStateException.class, () -> g.ma(false));
                    assertEquals("the ground is in use", e.getMessage());
                }
                release.get().countDown();
                t.join();
                assertNull(failed.get(), () -> "the second thread: " + failed.get());
            }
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
}
