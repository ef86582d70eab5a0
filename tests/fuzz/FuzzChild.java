import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.MappedByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;

/**
 * The JVM that makes the calls. Every action is written to the trace before it runs, into a
 * memory-mapped file, so the trace survives a crash of this process; a watchdog reports a
 * call that does not return.
 */
final class FuzzChild {
    private FuzzChild() {}

    static volatile long current = -1;
    static volatile long started;
    static volatile String currentLine = "";

    static void watchdog(long hangMillis) {
        Thread main = Thread.currentThread();
        Thread w = new Thread(() -> {
            while (true) {
                try {
                    Thread.sleep(500);
                } catch (InterruptedException e) {
                    return;
                }
                if (current >= 0 && System.currentTimeMillis() - started > hangMillis) {
                    StringBuilder b = new StringBuilder("FUZZ-HANG action " + current + ": " + currentLine + "\n");
                    for (StackTraceElement e : main.getStackTrace()) b.append("    at ").append(e).append('\n');
                    System.out.print(b);
                    System.out.flush();
                    Runtime.getRuntime().halt(3);
                }
            }
        }, "fuzz-watchdog");
        w.setDaemon(true);
        w.start();
    }

    static void mark(long index, String line) {
        currentLine = line;
        started = System.currentTimeMillis();
        current = index;
    }

    /** Random sequences until the time is up; prints the counts and what was learnt. */
    static void fuzz(Map<String, String> opt) throws IOException {
        long seed = Long.parseLong(opt.getOrDefault("seed", "1"));
        double seconds = Double.parseDouble(opt.getOrDefault("seconds", "20"));
        long maxCalls = Long.parseLong(opt.getOrDefault("max-calls", "400000"));
        watchdog((long) (Double.parseDouble(opt.getOrDefault("hang", "30")) * 1000));
        FuzzPeers peers = new FuzzPeers();
        FuzzExec exec = new FuzzExec(peers);
        FuzzGen gen = new FuzzGen(seed, peers, exec);
        FuzzOwn own = "own".equals(opt.get("mode")) ? new FuzzOwn(seed, exec) : null;
        exec.checkRetarget = own != null;
        FuzzOwn.SecondThread second = opt.containsKey("threads") ? FuzzOwn.SecondThread.start() : null;
        for (String k : split(opt.get("creators"))) gen.creators.add(k);
        for (String k : split(opt.get("destroyers"))) gen.destroyers.add(k);
        Path tracePath = Path.of(opt.get("trace"));
        long end = System.nanoTime() + (long) (seconds * 1e9);
        long sequences = 0, index = 0;
        try (RandomAccessFile f = new RandomAccessFile(tracePath.toFile(), "rw");
             FileChannel ch = f.getChannel();
             RandomAccessFile sf = new RandomAccessFile(tracePath + ".stats", "rw");
             FileChannel sch = sf.getChannel()) {
            MappedByteBuffer out = ch.map(FileChannel.MapMode.READ_WRITE, 0, 48L << 20);
            // The counts so far, now and then: a JVM that dies leaves them for the parent.
            MappedByteBuffer snapshot = sch.map(FileChannel.MapMode.READ_WRITE, 0, 1 << 20);
            outer:
            while (System.nanoTime() < end && exec.callCount < maxCalls) {
                ++sequences;
                gen.beginSequence();
                // The own-objects mode's sequences stand alone (each makes its scene anew) and
                // their lines are long: the trace keeps the current one only.
                if (own != null) out.position(0);
                if (!put(out, FuzzTrace.Action.comment("seq " + sequences))) break;
                int length = new int[] {10, 40, 150, 400, 800}[gen.rnd.nextInt(5)];
                length = 1 + gen.rnd.nextInt(own != null ? Math.min(length, 150) : length);
                for (int i = 0; i <= length; ++i) {
                    List<FuzzTrace.Action> batch = own == null ? (i < length ? gen.next() : gen.cleanup())
                            : i == 0 ? own.begin() : i < length ? own.next() : own.cleanup();
                    for (FuzzTrace.Action a : batch) {
                        String line = a.toString();
                        if (!put(out, a)) break outer;
                        mark(index++, line);
                        long before = a.kind == FuzzTrace.Kind.CALL ? exec.nativeid(exec.var(a.recv)) : 0;
                        exec.run(a);
                        current = -1;
                        if (a.kind == FuzzTrace.Kind.CALL) learn(gen, exec, a, before);
                        if (index % 256 == 0) snapshot(snapshot, counts(exec, gen, sequences));
                    }
                    if (System.nanoTime() >= end) break;
                }
            }
            out.force();
        }
        if (second != null) second.stop(exec);
        System.out.println(counts(exec, gen, sequences));
        System.out.flush();
        Runtime.getRuntime().halt(0);  // no finalizers or shutdown work after the counts
    }

    static String counts(FuzzExec exec, FuzzGen gen, long sequences) {
        StringBuilder b = new StringBuilder(exec.stats(sequences));
        for (String k : gen.creators) b.append(" creator:").append(k).append("=1");
        for (String k : gen.destroyers) b.append(" destroyer:").append(k).append("=1");
        return b.toString();
    }

    private static void snapshot(MappedByteBuffer to, String counts) {
        byte[] b = (counts + "\0").getBytes(StandardCharsets.UTF_8);
        if (b.length <= to.capacity()) to.put(0, b);
    }

    private static void learn(FuzzGen gen, FuzzExec exec, FuzzTrace.Action a, long before) {
        FuzzExec.Var v = exec.vars.get(a.recv);
        if (v == null || !exec.peers.nativeid.containsKey(exec.peers.peerClass(v.cls))) return;
        long after = exec.nativeid(v);
        String key = exec.peers.peerClass(v.cls).getName() + "." + a.method;
        if (before == 0 && after != 0) gen.creators.add(key);
        if (before != 0 && after == 0) gen.destroyers.add(key);
    }

    private static boolean put(MappedByteBuffer out, FuzzTrace.Action a) {
        byte[] line = (a + "\n").getBytes(StandardCharsets.UTF_8);
        if (out.remaining() < line.length) return false;
        out.put(line);
        if (out.remaining() > 0) out.put(out.position(), (byte) 0);  // the end, after a rewind
        return true;
    }

    static String[] split(String s) { return s == null || s.isEmpty() ? new String[0] : s.split(","); }

    /** Runs a saved trace; with outcomes, prints what each action raised. */
    static void replay(Map<String, String> opt) throws IOException {
        watchdog((long) (Double.parseDouble(opt.getOrDefault("hang", "30")) * 1000));
        List<FuzzTrace.Action> actions = FuzzTrace.read(Path.of(opt.get("trace")));
        FuzzExec exec = new FuzzExec(new FuzzPeers());
        exec.checkRetarget = "own".equals(opt.get("mode"));
        FuzzOwn.SecondThread second = opt.containsKey("threads") ? FuzzOwn.SecondThread.start() : null;
        boolean outcomes = opt.containsKey("outcomes");
        for (int i = 0; i < actions.size(); ++i) {
            FuzzTrace.Action a = actions.get(i);
            mark(i, a.toString());
            Throwable t = exec.run(a);
            current = -1;
            if (outcomes) System.out.println("FUZZ-OUT " + i + " " + (t == null ? "-" : t.getClass().getName()));
        }
        if (second != null) second.stop(exec);
        System.out.println(exec.stats(1));
        System.out.flush();
        Runtime.getRuntime().halt(0);
    }
}
