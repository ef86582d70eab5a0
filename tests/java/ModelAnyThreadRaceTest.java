import static org.junit.jupiter.api.Assertions.*;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.IntConsumer;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/**
 * A second thread's h.KA and h.pa beside what the toolkit's thread does at the same moment in
 * the same pools: a pool of the call let go of (released or destroyed) at every moment from
 * before the call finds its model to after it has ended, and the owner lists of blocks that
 * the tilted models share with models that the toolkit's thread copies through, makes and
 * destroys. Nothing may crash, and every round ends in one of the outcomes the library allows.
 */
class ModelAnyThreadRaceTest {
    static final String IN_USE = "the pool is in use", MODEL_GONE = "the model's pool has been released",
                        GROUND_GONE = "the ground's pool has been released",
                        NO_ROOM = "the pool is full, and only the toolkit's thread";

    /** A second thread that makes each call it is handed at once (spinning while it waits). */
    static final class Caller implements AutoCloseable {
        private final AtomicInteger asked = new AtomicInteger(), answered = new AtomicInteger();
        private volatile Runnable call;
        private volatile Throwable raised;
        private volatile boolean stop;
        private final Thread thread = new Thread(() -> {
            for (int seen = 0;;) {
                while (asked.get() == seen) {
                    if (stop) return;
                    Thread.onSpinWait();
                }
                seen = asked.get();
                Throwable t = null;
                try {
                    call.run();
                } catch (Throwable e) {
                    t = e;
                }
                raised = t;
                answered.set(seen);
            }
        });

        Caller() {
            thread.setDaemon(true);
            thread.start();
        }

        /** Hands over a call; its number. */
        int start(Runnable r) {
            call = r;
            return asked.incrementAndGet();
        }

        /** Turns of a spin loop until call n is over, at most limit. */
        int spin(int n, int limit) {
            int turns = 0;
            while (turns < limit && answered.get() != n) {
                ++turns;
                Thread.onSpinWait();
            }
            return turns;
        }

        boolean over(int n) { return answered.get() == n; }

        /** Whether this is the caller's own thread. */
        boolean isCurrent() { return Thread.currentThread() == thread; }

        /** What call n raised, once it is over; null for nothing. */
        Throwable await(int n) {
            while (answered.get() != n) Thread.yield();
            return raised;
        }

        @Override public void close() {
            stop = true;
            try {
                thread.join();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
    }

    /** The message of an IllegalStateException, "" for nothing raised; anything else fails. */
    static String refusal(Throwable t, String what) {
        if (t == null) return "";
        if (t instanceof IllegalStateException) return t.getMessage();
        throw new AssertionError(what + ": " + t, t);
    }

    static ba pool(int size) {
        ba p = new ba();
        p.sa(0, size);
        return p;
    }

    /** The second thread's call, and which of its pools the toolkit's thread lets go of. */
    record Case(String name, int type, int gone, boolean onePool, boolean destroy) {
        static final int MODEL = 0, FIRST_GROUND = 1, SECOND_GROUND = 2;
    }

    static final Case[] CASES = {
        new Case("h.KA relighting, its model's pool destroyed", 0, Case.MODEL, false, true),
        new Case("h.KA relighting, its model's pool released", 0, Case.MODEL, false, false),
        new Case("h.pa following a ground, the ground's pool destroyed", 1, Case.FIRST_GROUND, false, true),
        new Case("h.pa tilting, the one pool of the model and the ground destroyed", 3, Case.MODEL, true, true),
        new Case("h.pa tilting a point-lit model, the ground's pool released", 3, Case.FIRST_GROUND, false, false),
        new Case("h.pa hanging from a second ground, its pool destroyed", 4, Case.SECOND_GROUND, false, true),
        new Case("h.pa stretching between two grounds, the first one's pool released", 5, Case.FIRST_GROUND, false,
                 false),
    };

    /** One round's objects. */
    static final class Round {
        final Case c;
        final ba modelPool;
        final ba[] groundPools = new ba[2];
        final i[] grounds = new i[2];
        final h model;
        final ba gone;
        final long goneAddress;
        final h filler;  // in a full model's pool, what Java lets go of for the call's blocks

        Round(Case c) { this(c, false); }

        /** full: the model's pool with no room for the call's blocks but the filler's. */
        Round(Case c, boolean full) {
            this.c = c;
            // Room for the model, its grounds and every block of the call; or none to spare.
            modelPool = pool(full ? 1 : 1 << 16);
            for (int k = 0; k < (c.type() >= 4 ? 2 : c.type() > 0 ? 1 : 0); ++k) {
                groundPools[k] = c.onePool() ? modelPool : pool(1 << 16);
                int slope = 8 - 5 * k, lift = 40 * k;
                grounds[k] = ModelCase.ground(groundPools[k], (x, z) -> slope * x - 3 * z - lift);
            }
            // Point-lit: lowering the mask or tilting makes its normals in its pool.
            model = ModelAnyThreadTest.grid(2, c.type() == 0 ? 0x10007 : 0x7, 0x10).build(modelPool);
            filler = full ? ModelAnyThreadTest.grid(4, 0x7, 0x10).build(modelPool) : null;
            gone = c.gone() == Case.MODEL ? modelPool : groundPools[c.gone() - 1];
            goneAddress = gone.nativeid;
        }

        void call() {
            switch (c.type()) {
            case 0 -> model.KA(0x7);
            case 1 -> model.pa(1, 0, grounds[0], null, 200, 0, 200);
            case 3 -> model.pa(3, 0x10101010, grounds[0], null, 250, 0, 250);
            default -> model.pa(c.type(), 20, grounds[0], grounds[1], 200, 0, 200);
            }
        }

        /** The release or destroy: "" when it went through, else what refused it. */
        String letGo() {
            try {
                if (c.destroy()) gone.ma(false);
                else gone.ha();
                return "";
            } catch (IllegalStateException e) {
                return e.getMessage();
            }
        }

        /** Everything destroyed; a released pool through its address. */
        void finish() {
            model.ma(false);
            if (filler != null) filler.ma(false);
            for (i g : grounds)
                if (g != null) g.ma(false);
            if (!c.destroy()) gone.nativeid = goneAddress;
            List<ba> pools = new ArrayList<>(List.of(modelPool));
            for (ba p : groundPools)
                if (p != null && !pools.contains(p)) pools.add(p);
            for (ba p : pools)
                if (p.nativeid != 0) p.ma(false);
        }
    }

    /** Which of the three ways a round ended: the let-go refused, the call refused, or both through. */
    enum Way { LET_GO_REFUSED, CALL_REFUSED, BOTH_THROUGH }

    /** The way the round ended; anything else fails. A let-go refused is tried again. */
    static Way way(Round r, String gone, String answer, String where) {
        Case c = r.c;
        String what = c.name() + ", " + where + ": the let-go " + (gone.isEmpty() ? "went through" : gone)
                      + ", the call " + (answer.isEmpty() ? "went through" : answer);
        if (answer.isEmpty() && c.type() == 0) assertEquals(0x7, r.model.m(), what);
        // The model's pool is checked first; one pool of both may be either's.
        boolean refusedAsGone = answer.equals(c.gone() == Case.MODEL ? MODEL_GONE : GROUND_GONE)
                                || (c.onePool() && answer.equals(GROUND_GONE));
        if (gone.equals(IN_USE) && answer.isEmpty()) {
            assertEquals("", r.letGo(), what + "; the let-go after the call");
            return Way.LET_GO_REFUSED;
        }
        if (gone.isEmpty() && refusedAsGone) return Way.CALL_REFUSED;
        if (gone.isEmpty() && answer.isEmpty()) return Way.BOTH_THROUGH;
        throw new AssertionError(what);
    }

    /**
     * Each round ends in one of three ways: the let-go refused ("the pool is in use") and the
     * call through; the call refused, its pool gone before it found it ("the model's pool has
     * been released", "the ground's pool has been released"); or both through, one after the
     * other. Each way is reached by order: the let-go before the second thread's call begins;
     * inside the call's call for space (a relight or a point-lit tilt in a full pool), where
     * Java waits while this thread lets go, and then destroys the filler that makes room; and
     * after the call. Then, round after round, the let-go comes after a number of turns that
     * sweeps from 0 to past the call's length, where any of the three ways may come.
     */
    @Test @Timeout(value = 120, threadMode = Timeout.ThreadMode.SEPARATE_THREAD)
    void aPoolLetGoOfAtEveryMomentOfASecondThreadsCall() throws Exception {
        Peers.TestToolkit tk = Peers.toolkit();
        try (Caller caller = new Caller()) {
            // Inside the caller's call for space, while armed: it tells this thread so and waits.
            AtomicBoolean armed = new AtomicBoolean();
            AtomicReference<CountDownLatch> inside = new AtomicReference<>(), goOn = new AtomicReference<>();
            tk.onGc = () -> {
                if (!caller.isCurrent() || !armed.getAndSet(false)) return;
                inside.get().countDown();
                try {
                    goOn.get().await();
                } catch (InterruptedException e) {
                    throw new RuntimeException(e);
                }
            };
            for (Case c : CASES) {
                // The let-go before the call begins.
                Round r = new Round(c);
                String gone = r.letGo();
                int n = caller.start(r::call);
                assertEquals(Way.CALL_REFUSED, way(r, gone, refusal(caller.await(n), c.name()), "let go of first"));
                r.finish();
                // Inside the call's call for space.
                if (c.type() == 0 || c.type() == 3) {
                    Round full = new Round(c, true);
                    inside.set(new CountDownLatch(1));
                    goOn.set(new CountDownLatch(1));
                    armed.set(true);
                    n = caller.start(full::call);
                    inside.get().await();
                    gone = full.letGo();
                    full.filler.ma(false);
                    goOn.get().countDown();
                    assertEquals(Way.LET_GO_REFUSED,
                                 way(full, gone, refusal(caller.await(n), c.name()), "let go of in the call for space"));
                    full.finish();
                }
                // The let-go after the call.
                r = new Round(c);
                n = caller.start(r::call);
                String answer = refusal(caller.await(n), c.name());
                assertEquals(Way.BOTH_THROUGH, way(r, r.letGo(), answer, "let go of after the call"));
                r.finish();

                // The call's length in turns: the median of a few.
                int[] lengths = new int[15];
                for (int k = 0; k < lengths.length; ++k) {
                    r = new Round(c);
                    n = caller.start(r::call);
                    lengths[k] = caller.spin(n, Integer.MAX_VALUE);
                    assertNull(caller.await(n), c.name() + ": the call alone");
                    assertEquals("", r.letGo(), c.name() + ": the let-go after the call");
                    r.finish();
                }
                Arrays.sort(lengths);
                int sweep = 2 * lengths[lengths.length / 2] + 16;
                long end = System.nanoTime() + 800_000_000L;
                int[] ways = new int[3];
                for (long k = 0; System.nanoTime() < end; ++k) {
                    // Every delay from 0 to past the call's length, in a scattered order.
                    int delay = (int) ((k * 7919) % (sweep + (sweep % 7919 == 0 ? 1 : 0)));
                    r = new Round(c);
                    n = caller.start(r::call);
                    caller.spin(n, delay);
                    gone = r.letGo();
                    answer = refusal(caller.await(n), c.name());
                    ++ways[way(r, gone, answer, "after " + delay + " turns").ordinal()];
                    r.finish();
                }
                System.out.println(c.name() + ", swept: " + ways[0] + " let-gos refused, " + ways[1]
                                   + " calls refused, " + ways[2] + " both through");
            }
        } finally {
            tk.ma(false);
        }
    }

    /**
     * Rounds of tilts on the second thread (each lets go of the copy's normals and, point-lit,
     * makes new ones) of copies made by prepare, beside step(0), step(1), ... here, the first
     * after a delay that sweeps across the tilts.
     */
    static void tiltsBeside(h[] copies, i fitTo, Runnable prepare, IntConsumer step, String what) throws Exception {
        AtomicInteger full = new AtomicInteger();
        Runnable tilts = () -> {
            for (h d : copies) {
                try {
                    d.pa(3, 0x10101010, fitTo, null, 250, 0, 250);
                } catch (IllegalStateException e) {
                    if (!e.getMessage().startsWith(NO_ROOM)) throw e;
                    full.incrementAndGet();
                }
            }
        };
        try (Caller caller = new Caller()) {
            int[] lengths = new int[9];
            for (int k = 0; k < lengths.length; ++k) {
                prepare.run();
                int n = caller.start(tilts);
                lengths[k] = caller.spin(n, Integer.MAX_VALUE);
                assertNull(caller.await(n), what + ": the tilts alone");
            }
            Arrays.sort(lengths);
            int span = lengths[lengths.length / 2] + 1;
            long end = System.nanoTime() + 1_500_000_000L, steps = 0;
            int rounds = 0;
            while (System.nanoTime() < end || rounds < 3) {  // at least three, however slow
                prepare.run();
                int n = caller.start(tilts);
                caller.spin(n, (int) (((long) ++rounds * 7919) % span));
                int s = 0;
                do {
                    step.accept(s++);
                    Thread.yield();  // the tilts wait for the pool's lock, which the steps take
                } while (!caller.over(n));
                steps += s;
                Throwable t = caller.await(n);
                if (t != null) throw new AssertionError(what + ": the tilts: " + t, t);
            }
            System.out.println(what + ": " + rounds + " rounds of " + copies.length + " tilts (" + full.get()
                               + " refused for room) beside " + steps + " steps");
        }
    }

    /**
     * Copies D of a point-lit S, each through a cache C of its own that lent it positions and
     * normals: the second thread tilts them in turn while this thread, in the same order, copies
     * S2 of another pool through each C (so that C lets go of what it lent D for arrays of that
     * pool) and, every other step, S through it again. This thread never touches D but to copy
     * S into it before the tilts; at the end everything goes.
     */
    @Test @Timeout(value = 30, threadMode = Timeout.ThreadMode.SEPARATE_THREAD)
    void cachesThatMoveToAnotherPoolBesideTheTiltsOfTheirCopies() throws Exception {
        Peers.TestToolkit tk = Peers.toolkit();
        ba p = pool(1 << 18), q = pool(1 << 18), r = pool(1 << 16);
        h s = ModelAnyThreadTest.grid(2, 0xF, 0x10).build(p), s2 = ModelAnyThreadTest.grid(2, 0xF, 0x10).build(q);
        i g = ModelCase.ground(r, (x, z) -> 8 * x - 3 * z);
        h[] copies = new h[16], caches = new h[16];
        for (int k = 0; k < copies.length; ++k) {
            copies[k] = ModelArrays.empty();
            caches[k] = ModelArrays.empty();
        }
        h d2 = ModelArrays.empty(), d2b = ModelArrays.empty();
        try {
            tiltsBeside(copies, g, () -> {
                for (int k = 0; k < copies.length; ++k) s.BA(copies[k], caches[k], 0xF, false, false);
            }, step -> {
                h cache = caches[step % caches.length];
                s2.BA(d2, cache, 0xF, false, false);
                if (step % 2 == 1) s.BA(d2b, cache, 0xF, false, false);
            }, "caches moving between pools");
        } finally {
            ModelArrays.destroy(copies);
            ModelArrays.destroy(caches);
            ModelArrays.destroy(s, s2, d2, d2b);
            g.ma(false);
            for (ba x : new ba[] {p, q, r}) x.ma(false);
            tk.ma(false);
        }
    }

    /**
     * Copies D of a point-lit S that share S's normals (mask 0x7): the second thread tilts
     * them, each letting go of S's normals, while this thread makes siblings E (another copy
     * of S, sharing the same normals), shares their light with a model, shadows them, and
     * destroys them. This thread never touches D or S but to copy S.
     */
    @Test @Timeout(value = 30, threadMode = Timeout.ThreadMode.SEPARATE_THREAD)
    void siblingsMadeAndDestroyedBesideTheTiltsOfTheirCopies() throws Exception {
        ModelScene scene = new ModelScene();
        ba p = pool(1 << 18), r = pool(1 << 16);
        h s = ModelAnyThreadTest.grid(2, 0x5000F, 0x10).build(p);
        h partner = ModelAnyThreadTest.grid(2, 0x10000, 0).build(p);
        i g = ModelCase.ground(r, (x, z) -> 8 * x - 3 * z);
        h[] copies = new h[16];
        for (int k = 0; k < copies.length; ++k) copies[k] = ModelArrays.empty();
        h cache = ModelArrays.empty(), siblingCache = ModelArrays.empty(), scratch = ModelArrays.empty();
        try {
            s.BA(scratch, siblingCache, 0x8, false, false);  // S's normals, which the copies share
            tiltsBeside(copies, g, () -> {
                for (h d : copies) s.BA(d, cache, 0x7, false, false);
            }, step -> {
                h e = ModelArrays.empty();
                s.BA(e, siblingCache, 0x50007, false, false);
                switch (step % 3) {
                case 1 -> scene.tr.P(scene.tr.nativeid, e.nativeid, partner.nativeid, 0, 0, 0, false);
                case 2 -> {
                    Object shadow = e.ga(null);
                    if (shadow != null) ((aa) shadow).ma(false);
                }
                default -> {}
                }
                e.ma(false);
            }, "siblings made and destroyed");
        } finally {
            ModelArrays.destroy(copies);
            ModelArrays.destroy(s, partner, cache, siblingCache, scratch);
            g.ma(false);
            for (ba x : new ba[] {p, r}) x.ma(false);
            scene.close();
        }
    }
}
