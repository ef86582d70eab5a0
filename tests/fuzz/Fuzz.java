import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * Call-sequence fuzzer of the library's exports. This JVM drives: it runs child JVMs that make
 * random calls through the peers (FuzzChild), watches their output for findings, and reduces
 * each finding by delta debugging, every candidate in a fresh JVM, to a short call list that is
 * saved as a trace and printed as Java.
 *
 *   Fuzz --seconds N --seed S [--jobs J] [--out DIR] [--child-env K=V]... [--hang S]
 *        [--child-seconds S] [--reduce-seconds S] [--ignore REGEX] [--mode own] [--threads 1]
 *
 * --mode own makes the sequences of FuzzOwn (callbacks on the running call's own objects)
 * instead of random ones; --threads 1 has a second thread call the exports that any thread
 * may call meanwhile (FuzzOwn.secondThread). Both hold for replays and reductions too.
 *   Fuzz --replay TRACE [--child-env K=V]...      replays a saved trace, reports a finding
 *   Fuzz --reduce TRACE [...]                     reduces a saved trace that has a finding
 */
public final class Fuzz {
    final Map<String, String> opt;
    final List<String> childEnv;
    final Path out, work;
    final double hang;
    final String ignore;
    final AtomicInteger tmp = new AtomicInteger();

    Fuzz(Map<String, String> opt, List<String> childEnv) throws IOException {
        this.opt = opt;
        this.childEnv = childEnv;
        this.out = Path.of(opt.getOrDefault("out", "fuzz-out")).toAbsolutePath();
        this.work = out.resolve("work");
        this.hang = Double.parseDouble(opt.getOrDefault("hang", "30"));
        this.ignore = opt.get("ignore");
        Files.createDirectories(work);
    }

    public static void main(String[] argv) throws Exception {
        Map<String, String> opt = new LinkedHashMap<>();
        List<String> env = new ArrayList<>();
        String mode = "campaign";
        for (int i = 0; i < argv.length; ++i) {
            String a = argv[i];
            if (a.equals("child") || a.equals("replay-child")) { mode = a; continue; }
            if (!a.startsWith("--")) throw new IllegalArgumentException("unknown argument " + a);
            String k = a.substring(2);
            if (k.equals("outcomes")) { opt.put(k, "1"); continue; }
            if (i + 1 >= argv.length) throw new IllegalArgumentException(a + " needs a value");
            String v = argv[++i];
            if (k.equals("child-env")) env.add(v);
            else opt.put(k, v);
        }
        switch (mode) {
            case "child": FuzzChild.fuzz(opt); return;
            case "replay-child": FuzzChild.replay(opt); return;
            default: break;
        }
        Fuzz f = new Fuzz(opt, env);
        int rc;
        if (opt.containsKey("replay")) rc = f.replay(Path.of(opt.get("replay")));
        else if (opt.containsKey("reduce")) rc = f.reduceFile(Path.of(opt.get("reduce")));
        else rc = f.campaign();
        System.exit(rc);
    }

    // --- child JVMs --------------------------------------------------------------------------------

    static final class Result {
        final String output;
        final int exit;  // -1: killed by the hang limit
        final FuzzFinding finding;
        Result(String output, int exit, FuzzFinding finding) { this.output = output; this.exit = exit; this.finding = finding; }
    }

    /** The options that shape a child's calls, for campaigns and replays alike. */
    List<String> modeArgs() {
        List<String> a = new ArrayList<>();
        for (String k : new String[] {"mode", "threads"})
            if (opt.containsKey(k)) Collections.addAll(a, "--" + k, opt.get(k));
        return a;
    }

    List<String> javaCommand(String... args) {
        List<String> cmd = new ArrayList<>();
        cmd.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        Collections.addAll(cmd, "-Xcheck:jni", "-Djava.awt.headless=true", "-Xmx512m", "-Xss4m",
                "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-XX:-UsePerfData",
                "-XX:-CreateCoredumpOnCrash", "-XX:ErrorFile=" + work.resolve("hs_err_%p.log"),
                "-cp", System.getProperty("java.class.path"), "Fuzz");
        Collections.addAll(cmd, args);
        cmd.addAll(modeArgs());
        return cmd;
    }

    private static final String[] MARKERS = {"ERROR: AddressSanitizer", "runtime error:", "WARNING in native method",
        "FATAL ERROR in native method", "Calling other JNI functions in the scope of", "MXCSR", "A fatal error has been detected", "FUZZ-HANG",
        "FUZZ-ORACLE"};

    /** Runs one child; a report that does not end the process ends it a moment later. */
    Result runChild(List<String> cmd, double limitSeconds, boolean expectStats) throws IOException, InterruptedException {
        ProcessBuilder pb = new ProcessBuilder(cmd).redirectErrorStream(true);
        for (String kv : childEnv) {
            int eq = kv.indexOf('=');
            pb.environment().put(kv.substring(0, eq), kv.substring(eq + 1));
        }
        Process p = pb.start();
        Output buf = new Output();
        Thread reader = new Thread(() -> {
            byte[] b = new byte[8192];
            try (InputStream in = p.getInputStream()) {
                for (int n; (n = in.read(b)) > 0; ) buf.add(new String(b, 0, n, StandardCharsets.UTF_8));
            } catch (IOException e) {
                // the child is gone
            }
        });
        reader.start();
        long deadline = System.nanoTime() + (long) (limitSeconds * 1e9);
        long killAt = Long.MAX_VALUE;
        boolean killed = false;
        while (!p.waitFor(200, TimeUnit.MILLISECONDS)) {
            long now = System.nanoTime();
            if (killAt == Long.MAX_VALUE && buf.changed()) {
                String s = buf.text();
                for (String mk : MARKERS)
                    if (s.contains(mk) && FuzzFinding.scan(s, 0, false, ignore) != null) { killAt = now + 2_000_000_000L; break; }
            }
            if (now > killAt || now > deadline) {
                killed = now > deadline && killAt == Long.MAX_VALUE;
                p.descendants().forEach(ProcessHandle::destroyForcibly);
                p.destroyForcibly();
                p.waitFor();
                break;
            }
        }
        reader.join(5000);
        String s = buf.text();
        int exit = killed ? -1 : p.exitValue();
        FuzzFinding f = FuzzFinding.scan(s, killAt != Long.MAX_VALUE ? 0 : exit, expectStats && killAt == Long.MAX_VALUE, ignore);
        return new Result(s, exit, f);
    }

    /** A child's output: the first megabyte and the last, so that the counts at the end survive. */
    static final class Output {
        private final StringBuilder head = new StringBuilder(), tail = new StringBuilder();
        private boolean changed;
        synchronized void add(String s) {
            changed = true;
            if (head.length() < (1 << 20)) head.append(s);
            else {
                tail.append(s);
                if (tail.length() > (2 << 20)) tail.delete(0, tail.length() - (1 << 20));
            }
        }
        synchronized boolean changed() { boolean c = changed; changed = false; return c; }
        synchronized String text() { return head.toString() + tail; }
    }

    Result replayOnce(List<FuzzTrace.Action> actions, boolean outcomes) throws IOException, InterruptedException {
        Path t = work.resolve("candidate-" + tmp.incrementAndGet() + ".trace");
        FuzzTrace.write(t, actions, null);
        List<String> cmd = outcomes
                ? javaCommand("replay-child", "--trace", t.toString(), "--hang", Double.toString(hang), "--outcomes")
                : javaCommand("replay-child", "--trace", t.toString(), "--hang", Double.toString(hang));
        Result r = runChild(cmd, hang + 60, true);
        Files.deleteIfExists(t);
        return r;
    }

    // --- campaign ----------------------------------------------------------------------------------

    final Map<String, Long> counts = new TreeMap<>();
    final Set<String> creators = Collections.synchronizedSet(new TreeSet<>());
    final Set<String> destroyers = Collections.synchronizedSet(new TreeSet<>());
    final Map<String, FuzzFinding> findings = new LinkedHashMap<>();
    final Map<String, Path> findingTraces = new LinkedHashMap<>();
    final Map<String, Integer> findingHits = new LinkedHashMap<>();
    int children;

    synchronized void addStats(String output) {
        for (String line : output.split("\n")) {
            if (!line.startsWith("FUZZ-STATS ")) continue;
            for (String tok : line.substring(11).split(" ")) {
                int eq = tok.lastIndexOf('=');
                if (eq < 0) continue;
                String k = tok.substring(0, eq);
                long v = Long.parseLong(tok.substring(eq + 1));
                if (k.startsWith("creator:")) creators.add(k.substring(8));
                else if (k.startsWith("destroyer:")) destroyers.add(k.substring(10));
                else counts.merge(k, v, Long::sum);
            }
        }
    }

    int campaign() throws Exception {
        double seconds = Double.parseDouble(opt.getOrDefault("seconds", "60"));
        long seed = Long.parseLong(opt.getOrDefault("seed", "1"));
        int jobs = Integer.parseInt(opt.getOrDefault("jobs", "2"));
        double childSeconds = Double.parseDouble(opt.getOrDefault("child-seconds", "20"));
        long end = System.nanoTime() + (long) (seconds * 1e9);
        AtomicInteger next = new AtomicInteger();
        ExecutorService pool = Executors.newFixedThreadPool(jobs);
        List<Future<?>> running = new ArrayList<>();
        for (int j = 0; j < jobs; ++j) {
            running.add(pool.submit(() -> {
                while (true) {
                    double left = (end - System.nanoTime()) / 1e9;
                    if (left < 2) return null;
                    int n = next.getAndIncrement();
                    long childSeed = seed * 1_000_003L + n;
                    Path trace = work.resolve("child-" + n + ".trace");
                    List<String> cmd = javaCommand("child", "--seed", Long.toString(childSeed), "--seconds",
                            Double.toString(Math.min(childSeconds, left)), "--trace", trace.toString(), "--hang",
                            Double.toString(hang), "--creators", String.join(",", creators), "--destroyers",
                            String.join(",", destroyers));
                    Result r = runChild(cmd, Math.min(childSeconds, left) + hang + 60, true);
                    Path snapshot = Path.of(trace + ".stats");
                    if (r.output.contains("FUZZ-STATS")) addStats(r.output);
                    else if (Files.exists(snapshot)) addStats(new String(upToNul(Files.readAllBytes(snapshot)), StandardCharsets.UTF_8));
                    Files.deleteIfExists(snapshot);
                    synchronized (this) { ++children; }
                    if (r.finding != null) record(r, trace, childSeed);
                    else Files.deleteIfExists(trace);
                }
            }));
        }
        for (Future<?> f : running) f.get();
        pool.shutdown();
        summary(seed, seconds, jobs);
        if (findings.isEmpty()) return 0;
        double reduceSeconds = Double.parseDouble(opt.getOrDefault("reduce-seconds", "600"));
        long reduceEnd = System.nanoTime() + (long) (reduceSeconds * 1e9);
        int i = 0;
        for (Map.Entry<String, FuzzFinding> e : findings.entrySet()) {
            double left = (reduceEnd - System.nanoTime()) / 1e9;
            ++i;
            reduceAndReport(i, e.getValue(), FuzzTrace.read(findingTraces.get(e.getKey())), left / (findings.size() - i + 1));
        }
        return 1;
    }

    synchronized void record(Result r, Path trace, long childSeed) throws IOException {
        String sig = r.finding.signature();
        findingHits.merge(sig, 1, Integer::sum);
        System.out.println("fuzz: finding in child seed " + childSeed + ": " + sig);
        if (findings.containsKey(sig)) { Files.deleteIfExists(trace); return; }
        Path clean = out.resolve("finding-" + (findings.size() + 1) + ".full.trace");
        FuzzTrace.write(clean, readMapped(trace), "finding: " + sig + "\nchild seed: " + childSeed);
        Files.deleteIfExists(trace);
        Files.writeString(out.resolve("finding-" + (findings.size() + 1) + ".log"), r.output);
        findings.put(sig, r.finding);
        findingTraces.put(sig, clean);
    }

    /** The actions of a child's memory-mapped trace (up to the first unwritten byte). */
    static byte[] upToNul(byte[] b) {
        int n = 0;
        while (n < b.length && b[n] != 0) ++n;
        return java.util.Arrays.copyOf(b, n);
    }

    static List<FuzzTrace.Action> readMapped(Path trace) throws IOException {
        List<FuzzTrace.Action> out = new ArrayList<>();
        for (String line : new String(upToNul(Files.readAllBytes(trace)), StandardCharsets.UTF_8).split("\n"))
            if (!line.isBlank()) out.add(FuzzTrace.parse(line.strip()));
        return out;
    }

    void summary(long seed, double seconds, int jobs) {
        long calls = counts.getOrDefault("calls", 0L), normal = counts.getOrDefault("normal", 0L);
        if (!modeArgs().isEmpty()) System.out.println("fuzz: " + String.join(" ", modeArgs()));
        System.out.printf("fuzz: seed %d, %.0f s, %d jobs: %d child JVMs, %d sequences, %d calls (%d%% returned normally),"
                + " %d callbacks%n", seed, seconds, jobs, children, counts.getOrDefault("sequences", 0L), calls,
                calls == 0 ? 0 : normal * 100 / calls, counts.getOrDefault("callbacks", 0L));
        System.out.printf("fuzz: callbacks \"h\" %d, \"SA\" %d, \"WA\" %d%n", counts.getOrDefault("cb:h", 0L),
                counts.getOrDefault("cb:SA", 0L), counts.getOrDefault("cb:WA", 0L));
        FuzzPeers peers = new FuzzPeers();
        List<String> never = new ArrayList<>(), absent = new ArrayList<>();
        for (List<java.lang.reflect.Method> ms : peers.natives.values())
            for (java.lang.reflect.Method m : ms) {
                String k = FuzzPeers.key(m);
                if (counts.containsKey("absent:" + k)) absent.add(k);
                else if (!counts.containsKey("call:" + k)) never.add(k);
            }
        System.out.printf("fuzz: %d exports, %d called, %d absent %s, never called: %s%n", peers.methodCount(),
                peers.methodCount() - never.size() - absent.size(), absent.size(), absent, never.isEmpty() ? "none" : never);
        System.out.println("fuzz: learnt creators " + creators + ", destroyers " + destroyers);
        System.out.println("fuzz: Java exceptions by class:");
        counts.forEach((k, v) -> { if (k.startsWith("ex:")) System.out.printf("  %-48s %d%n", k.substring(3), v); });
        if (opt.containsKey("verbose")) {
            System.out.println("fuzz: calls by export:");
            counts.forEach((k, v) -> { if (k.startsWith("call:")) System.out.printf("  %-24s %d%n", k.substring(5), v); });
        }
        if (findings.isEmpty()) System.out.println("fuzz: findings: none");
        else findingHits.forEach((k, v) -> System.out.println("fuzz: FINDING (" + v + " child JVMs): " + k));
    }

    // --- replay and reduction ----------------------------------------------------------------------

    int replay(Path trace) throws Exception {
        List<FuzzTrace.Action> actions = FuzzTrace.read(trace);
        Result r = replayOnce(actions, true);
        addStats(r.output);
        System.out.print(r.output.lines().filter(l -> !l.startsWith("FUZZ-")).reduce("", (a, b) -> a + b + "\n"));
        System.out.printf("fuzz: replayed %d actions, %d calls%n", actions.size(), counts.getOrDefault("calls", 0L));
        System.out.println(r.finding == null ? "fuzz: findings: none" : "fuzz: FINDING: " + r.finding.signature());
        return r.finding == null ? 0 : 1;
    }

    int reduceFile(Path trace) throws Exception {
        List<FuzzTrace.Action> actions = FuzzTrace.read(trace);
        Result r = replayOnce(actions, false);
        if (r.finding == null) {
            System.out.println("fuzz: the trace replays without a finding");
            return 0;
        }
        reduceAndReport(1, r.finding, actions, Double.parseDouble(opt.getOrDefault("reduce-seconds", "600")));
        return 1;
    }

    void reduceAndReport(int n, FuzzFinding target, List<FuzzTrace.Action> full, double seconds) throws Exception {
        System.out.printf("fuzz: reducing finding %d (%s) from %d actions, at most %.0f s%n", n, target.signature(), full.size(), seconds);
        long end = System.nanoTime() + (long) (seconds * 1e9);
        FuzzReduce red = new FuzzReduce(this, target, end, Integer.parseInt(opt.getOrDefault("jobs", "2")));
        List<FuzzTrace.Action> reduced = red.reduce(full);
        String state = red.reproduced ? (red.timedOut ? "partly reduced (time is up)" : "reduced") : "NOT REPRODUCED in a fresh JVM";
        Path file = out.resolve("finding-" + n + ".trace");
        FuzzTrace.write(file, reduced, "finding: " + target.signature() + "\n" + state + ": " + reduced.size()
                + " of " + full.size() + " actions in " + red.runs + " replays\nreplay: scripts/fuzz --replay " + file);
        Result last = replayOnce(reduced, true);
        String[] thrown = new String[reduced.size()];
        for (String line : last.output.split("\n"))
            if (line.startsWith("FUZZ-OUT ")) {
                String[] p = line.split(" ");
                int i = Integer.parseInt(p[1]);
                if (i < thrown.length && !p[2].equals("-")) thrown[i] = p[2].replace("java.lang.", "");
            }
        String java = FuzzTrace.toJava(reduced, thrown);
        String helpers = FuzzTrace.javaHelpers(java);
        Files.writeString(out.resolve("finding-" + n + ".java"), (helpers.isEmpty() ? "" : helpers + "\n") + java);
        System.out.println("fuzz: finding " + n + ": " + target.signature());
        System.out.println("fuzz: " + state + " to " + reduced.size() + " of " + full.size() + " actions, " + red.runs
                + " replays; trace " + file + " (scripts/fuzz --replay " + file + ")");
        System.out.println("---- report ----\n" + (last.finding != null ? last.finding.excerpt : target.excerpt));
        System.out.println("---- Java ----\n" + (helpers.isEmpty() ? "" : helpers + "\n") + java + "--------------");
    }
}
