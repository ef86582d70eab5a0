import static org.junit.jupiter.api.Assertions.*;

import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicLong;
import org.junit.jupiter.api.Test;

/**
 * a.JA and a.UA may be called from any thread, also while the drawing thread creates and
 * destroys thread resources: they must touch nothing that the drawing thread changes. A
 * second thread calls them with live, freed and made-up addresses while this one grows and
 * shrinks the set of live thread resources; any shared state they read would be read
 * mid-change (the JVM crashes, or the sanitizer build reports it).
 */
class ThreadResourceAnyThreadTest {
    @Test void linkAndUnlinkRunBesideCreateAndDestroy() throws Exception {
        Peers.TestToolkit tk = Peers.toolkit();
        AtomicBoolean stop = new AtomicBoolean();
        AtomicLong address = new AtomicLong();
        AtomicLong calls = new AtomicLong();
        Thread other = new Thread(() -> {
            a peer = new a();
            long made = 16;
            while (!stop.get()) {
                long at = address.get();
                peer.JA(at);
                peer.UA(at);
                peer.JA(made);
                peer.UA(made += 64);
                calls.addAndGet(4);
            }
        });
        try {
            other.start();
            a[] resources = new a[600];
            for (int i = 0; i < resources.length; ++i) resources[i] = new a();
            long end = System.nanoTime() + 3_000_000_000L;
            int rounds = 0;
            // Growing to hundreds and back down again rebuilds the set of live ones each time.
            // Until the second thread has made calls beside the rounds, however late it starts.
            while (System.nanoTime() < end || rounds < 3 || (calls.get() == 0 && other.isAlive())) {
                for (a r : resources) {
                    r.ha(0L, 0, 1, 2);
                    address.set(r.nativeid);
                }
                for (a r : resources) {
                    address.set(r.nativeid);
                    r.R(r.nativeid, false);
                }
                ++rounds;
            }
            stop.set(true);
            other.join();
            assertTrue(calls.get() > 0, "the second thread made no calls");
            System.out.println(rounds + " rounds of " + resources.length + " thread resources beside "
                + calls.get() + " calls of a.JA and a.UA");
        } finally {
            stop.set(true);
            other.join();
            tk.ma(false);
        }
    }
}
