import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;

/**
 * The own-objects mode (--mode own): sequences over a well-formed scene (a toolkit with
 * textures described but not uploaded, two pools, two thread resources, two offscreen targets,
 * models of every kind) in which every callback calls exports on the very objects of the call
 * that is running it: its models, their pools, the toolkit, the thread resource and the
 * target; destroyed, released, drawn, lit, copied, shared, edited or retargeted. Before most
 * calls that allocate, the pool is filled until it has called "h", so that the call's own
 * allocations call it again. The actions are ordinary trace lines: replay and reduction work
 * as for the random mode.
 */
final class FuzzOwn {
    static final int SIZE = 32;  // the targets' width and height
    static final int FM_TINT = 0x80000, FM_SHARELIGHT = 0x10000, FM_GETSHADOW = 0x40000;
    static final int[] MASKS = {0, 0x7, 0x100, 0x107, FM_SHARELIGHT | 0x7, FM_GETSHADOW | 0x7, FM_TINT | 0x8F,
        0xDFFFF, 0xFFFFF, 0x197};
    static final int[] COPY_MASKS = {0, 0x1, 0x7, 0x100, 0x80, 0xFF, 0x1FF, 0x100 | 0x7};

    final Random rnd;
    final FuzzExec exec;
    int nextVar;

    // The scene of the current sequence.
    String tk;
    final List<String> pools = new ArrayList<>(), trs = new ArrayList<>(), models = new ArrayList<>();
    final List<String> sprites = new ArrayList<>(), depths = new ArrayList<>(), ballast = new ArrayList<>();
    final Map<String, String> poolOf = new HashMap<>();
    final List<String> toolkits = new ArrayList<>();
    // The models of the last call: the next one works on them more often than on the others.
    final List<String> recent = new ArrayList<>();
    String lastCache, lastSource;

    // The next call, and the pool filled before it: its "h" count when filling began.
    Outer pending;
    String filling;
    long fillFrom;
    int fillSteps;

    FuzzOwn(long seed, FuzzExec exec) {
        this.rnd = new Random(seed);
        this.exec = exec;
    }

    boolean chance(double p) { return rnd.nextDouble() < p; }
    <T> T pick(List<T> l) { return l.get(rnd.nextInt(l.size())); }
    String fresh(String cls) { return cls + nextVar++; }
    boolean bound(String v) { return exec.vars.containsKey(v) && exec.nativeid(exec.var(v)) != 0; }

    static FuzzTrace.Arg lit(Object o) { return FuzzTrace.Arg.lit(o.toString()); }
    static FuzzTrace.Arg lng(long v) { return FuzzTrace.Arg.lit(v + "L"); }
    static FuzzTrace.Arg sh(int v) { return FuzzTrace.Arg.lit("(short)" + (short) v); }
    static FuzzTrace.Arg by(int v) { return FuzzTrace.Arg.lit("(byte)" + (byte) v); }
    static FuzzTrace.Arg fl(float v) { return FuzzTrace.Arg.lit(FuzzTrace.floatLiteral(v)); }
    static FuzzTrace.Arg addr(String v) { return FuzzTrace.Arg.addr(v, 0); }
    static FuzzTrace.Arg var(String v) { return FuzzTrace.Arg.var(v); }
    static FuzzTrace.Arg nul() { return FuzzTrace.Arg.nul(); }

    static FuzzTrace.Arg ints(String type, int[] v) {
        long[] l = new long[v.length];
        for (int i = 0; i < v.length; ++i) l[i] = v[i];
        return FuzzTrace.Arg.array(type, l);
    }

    static FuzzTrace.Arg floats(float... v) {
        long[] l = new long[v.length];
        for (int i = 0; i < v.length; ++i) l[i] = Float.floatToRawIntBits(v[i]);
        return FuzzTrace.Arg.array("float", l);
    }

    static FuzzTrace.Action call(String recv, String method, FuzzTrace.Arg... args) {
        return FuzzTrace.Action.call(recv, method, Arrays.asList(args));
    }

    // --- the scene ---------------------------------------------------------------------------------

    /** A new toolkit with the scene's view, and the benign callbacks. */
    List<FuzzTrace.Action> toolkit(String v, boolean textures) {
        List<FuzzTrace.Action> out = new ArrayList<>();
        out.add(FuzzTrace.Action.cb(v, "h", "decline", null, null));
        out.add(FuzzTrace.Action.cb(v, "SA", "decline", null, null));
        out.add(FuzzTrace.Action.cb(v, "WA", "peer", "aa", null));
        out.add(textures ? call(v, "q", FuzzTrace.Arg.newObject("Object"), lit(16), lit(0)) : call(v, "q", nul(), lit(0), lit(0)));
        if (textures)
            for (int id = 1; id <= 8; ++id)
                out.add(call(v, "V", sh(id), sh(0), lit(id % 3), by(0), by(0), lit(0), lit(false), by(0), by(0), by(0),
                        by(0), lit(false), lit(false), lit(false), lit(true), lit(true), by(0), lit(false), lit(false), lit(0)));
        out.add(call(v, "GA", fl(0f), fl(1f)));
        out.add(call(v, "AA", floats(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
        out.add(call(v, "wa", floats(1f / 32, 0, 0, 0, 0, 1f / 32, 0, 0, 0, 0, 1f / 64, 0, -1, -1, 0, 1)));
        out.add(call(v, "m", lit(0xFFFFFF), fl(0.7f), fl(1.2f), fl(1f), fl(-2f), fl(-3f)));
        out.add(call(v, "IA", fl(0.5f)));
        out.add(call(v, "c", lit(0), lit(0), lit(0)));
        return out;
    }

    List<FuzzTrace.Action> begin() {
        pools.clear(); trs.clear(); models.clear(); sprites.clear(); depths.clear(); ballast.clear();
        poolOf.clear(); toolkits.clear(); recent.clear();
        lastCache = null;
        filling = null;
        pending = null;
        List<FuzzTrace.Action> out = new ArrayList<>();
        tk = fresh("ja");
        toolkits.add(tk);
        out.addAll(toolkit(tk, true));
        for (int i = 0; i < 2; ++i) {
            String p = fresh("ba"), t = fresh("a"), s = fresh("fa"), d = fresh("oa");
            pools.add(p); trs.add(t); sprites.add(s); depths.add(d);
            out.add(call(p, "sa", lit(0), lit(chance(0.5) ? 0 : 4096 * rnd.nextInt(16))));
            out.add(call(t, "ha", lng(0), lit(0), lit(0), lit(0)));
            out.add(call(s, "UA", lit(0), lit(SIZE), lit(SIZE)));
            out.add(call(d, "g", lit(SIZE), lit(SIZE)));
        }
        for (int k = 1; k >= 0; --k) {
            out.add(call(tk, "d", addr(sprites.get(k)), addr(depths.get(k))));
            out.add(call(tk, "ba", lit(3), lit(0xFF000000)));
        }
        int n = 4 + rnd.nextInt(3);
        for (int i = 0; i < n; ++i) out.add(model(fresh("h"), pick(pools)));
        return out;
    }

    /** A sheet of n x n vertices over the target, of random colours, textures and billboards. */
    FuzzTrace.Action model(String v, String pool) {
        models.add(v);
        poolOf.put(v, pool);
        int n = 2 + rnd.nextInt(chance(0.5) ? 6 : 22);
        int vc = n * n, fc = 2 * (n - 1) * (n - 1);
        int[] vx = new int[vc], vy = new int[vc], vz = new int[vc];
        // On a lattice of 4 from a corner on one of 8, so that the vertices of two models meet
        // (light sharing matches them).
        int x0 = 8 * rnd.nextInt(4), y0 = 8 * rnd.nextInt(4), step = n <= 8 ? 8 : 4;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                int k = i * n + j;
                vx[k] = x0 + step * i;
                vy[k] = y0 + step * j;
                vz[k] = chance(0.9) ? 0 : 4 * (rnd.nextInt(5) - 2);
            }
        int[] a = new int[fc], b = new int[fc], c = new int[fc], colours = new int[fc], textures = new int[fc];
        int[] transparencies = new int[fc], labels = new int[fc], types = new int[fc];
        boolean textured = chance(0.7);
        int f = 0;
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j) {
                int k = i * n + j;
                a[f] = k; b[f] = k + n; c[f] = k + n + 1; ++f;
                a[f] = k; b[f] = k + n + 1; c[f] = k + 1; ++f;
            }
        for (int i = 0; i < fc; ++i) {
            colours[i] = rnd.nextInt(65536);
            textures[i] = textured && chance(0.6) ? 1 + rnd.nextInt(8) : -1;
            transparencies[i] = chance(0.7) ? 0 : rnd.nextInt(256);
            labels[i] = rnd.nextInt(4);
            types[i] = chance(0.8) ? 0 : rnd.nextInt(3);
        }
        int[] vlabels = new int[vc];
        for (int i = 0; i < vc; ++i) vlabels[i] = rnd.nextInt(4);
        int[] boards = null;
        if (chance(0.35)) {
            int count = 1 + rnd.nextInt(3);
            boards = new int[7 * count + 1];
            boards[7 * count] = -1;  // the end of the records
            for (int i = 0; i < count; ++i) {
                int[] r = {rnd.nextInt(fc), 4 + rnd.nextInt(12), 4 + rnd.nextInt(12), 1 + rnd.nextInt(8), rnd.nextInt(5),
                    rnd.nextInt(3), rnd.nextInt(2)};
                System.arraycopy(r, 0, boards, 7 * i, 7);
            }
        }
        int mask = MASKS[rnd.nextInt(MASKS.length)] | (chance(0.4) ? FM_SHARELIGHT : 0);
        return call(v, "U", lit(0), var(pool), lit(vc), lit(vc), ints("int", vx), ints("int", vy), ints("int", vz),
                chance(0.5) ? ints("int", vlabels) : nul(), nul(), lit(fc), ints("short", a), ints("short", b),
                ints("short", c), chance(0.5) ? ints("byte", types) : nul(), nul(),
                chance(0.5) ? ints("byte", transparencies) : nul(), nul(), ints("short", colours),
                textured ? ints("short", textures) : nul(), chance(0.5) ? ints("int", labels) : nul(), by(-1), nul(),
                lit(0), nul(), nul(), nul(), nul(), nul(), nul(), nul(), nul(), nul(), nul(), nul(), nul(), nul(), lit(0),
                lit(0), lit(mask), lit(0), lit(128), lit(256), boards == null ? nul() : ints("int", boards));
    }

    /** An offset between two models on the lattice, mostly one that makes vertices meet. */
    int offset() { return chance(0.8) ? 8 * (rnd.nextInt(3) - 1) : rnd.nextInt(9) - 4; }

    /** The world matrix of a draw: a translation within the target. */
    FuzzTrace.Arg world() {
        return floats(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, rnd.nextInt(17) - 8, rnd.nextInt(17) - 8, rnd.nextInt(9) - 4, 1);
    }

    // --- the sequence ------------------------------------------------------------------------------

    /** Live objects only: what a callback destroyed is made again. */
    List<FuzzTrace.Action> repair() {
        List<FuzzTrace.Action> out = new ArrayList<>();
        if (!bound(tk)) {
            String live = null;
            for (String t : toolkits) if (bound(t)) live = t;
            if (live == null) {
                live = fresh("ja");
                toolkits.add(live);
                out.addAll(toolkit(live, chance(0.8)));
                out.add(call(live, "d", addr(sprites.get(0)), addr(depths.get(0))));
            }
            tk = live;
        }
        for (List<String> l : List.of(pools, trs, sprites, depths))
            for (int i = 0; i < l.size(); ++i) {
                String v = l.get(i);
                if (bound(v)) continue;
                String w = fresh(FuzzTrace.classOf(v));
                l.set(i, w);
                switch (FuzzTrace.classOf(v)) {
                    case "ba": out.add(call(w, "sa", lit(0), lit(0))); break;
                    case "a": out.add(call(w, "ha", lng(0), lit(0), lit(0), lit(0))); break;
                    case "fa": out.add(call(w, "UA", lit(0), lit(SIZE), lit(SIZE))); break;
                    default: out.add(call(w, "g", lit(SIZE), lit(SIZE))); break;
                }
            }
        for (int i = 0; i < models.size(); ++i) {
            String m = models.get(i);
            if (bound(m) && bound(poolOf.get(m)) && chance(0.9)) continue;
            models.remove(i--);
            if (bound(m)) out.add(call(m, "ma", lit(false)));
        }
        while (models.size() < 4) out.add(model(fresh("h"), pick(pools)));
        return out;
    }

    /** The next actions: a repair, a step of filling a pool, or callbacks set up and one call. */
    List<FuzzTrace.Action> next() {
        List<FuzzTrace.Action> out = repair();
        if (!out.isEmpty()) return out;
        if (pending == null) {
            pending = outer();
            if (chance(0.6)) {
                filling = poolOf.get(pick(pending.models));
                fillFrom = exec.callbacksBySlot.getOrDefault("h", 0L);
                fillSteps = 0;
                out.add(FuzzTrace.Action.cb(tk, "h", "decline", null, null));
                return out;
            }
        }
        if (filling != null) {
            long h = exec.callbacksBySlot.getOrDefault("h", 0L);
            if (h == fillFrom && bound(filling) && fillSteps++ < 60) {
                String w = fresh("wa");
                ballast.add(w);
                int rows = 256 + rnd.nextInt(2048);
                out.add(call(w, "l", lit(0), var(filling), lit(SIZE), lit(rows), FuzzTrace.Arg.filled("int", rows, 0),
                        FuzzTrace.Arg.filled("int", rows, 1)));
                return out;
            }
            filling = null;
        }
        Outer o = pending;
        pending = null;
        recent.clear();
        recent.addAll(o.models);
        for (String slot : new String[] {"h", "SA", "WA"}) {
            if (chance(0.25)) {
                out.add(FuzzTrace.Action.cb(tk, slot, slot.equals("WA") ? "peer" : "decline", slot.equals("WA") ? "aa" : null, null));
                continue;
            }
            List<FuzzTrace.Action> calls = nested(o);
            // A request answered: the texture uploaded after whatever was done, so that the
            // call goes on with it.
            boolean upload = slot.equals("SA") && chance(0.5);
            if (upload) calls.add(upload());
            String result = slot.equals("SA") ? Boolean.toString(upload) : slot.equals("WA") ? "aa" : "-";
            out.add(FuzzTrace.Action.cb(tk, slot, "call", result, FuzzTrace.Action.chain(calls)));
        }
        out.add(o.call);
        return out;
    }

    /** One call of the sequence and the objects it works on. */
    static final class Outer {
        FuzzTrace.Action call;
        String tr, sprite, depth;
        final List<String> models = new ArrayList<>();
    }

    Outer outer() {
        Outer o = new Outer();
        o.tr = pick(trs);
        o.sprite = sprites.get(0);
        o.depth = depths.get(0);
        recent.retainAll(models);
        String m = !recent.isEmpty() && chance(0.5) ? pick(recent) : pick(models), other = pick(models);
        o.models.add(m);
        double r = rnd.nextDouble();
        // After a copy: its cache, which lent its arrays, stepped or its pool let go of.
        if (lastCache != null && models.contains(lastCache) && chance(0.4)) {
            String cache = lastCache;
            o.models.set(0, cache);
            o.call = chance(0.3) ? call(poolOf.get(chance(0.5) ? cache : lastSource), "ha")
                    : call(cache, "w", lit(5 + rnd.nextInt(3)), lit(rnd.nextInt(21) - 10), lit(rnd.nextInt(3)), lit(0));
            if (chance(0.5)) lastCache = null;
            return o;
        }
        lastCache = null;
        if (r < 0.4) {
            o.call = call(o.tr, "wa", addr(o.tr), addr(m), world(), chance(0.3) ? FuzzTrace.Arg.filled("int", 4, 0) : nul(), lit(0));
        } else if (r < 0.48) {
            o.call = call(o.tr, "ya", addr(o.tr), addr(m), lit(rnd.nextInt(SIZE)), lit(rnd.nextInt(SIZE)), world(), lit(chance(0.5)));
        } else if (r < 0.62) {
            String cache = pick(models);
            o.models.add(other);
            o.models.add(cache);
            o.call = call(m, "BA", var(other), var(cache), lit(COPY_MASKS[rnd.nextInt(COPY_MASKS.length)]), lit(chance(0.5)),
                    lit(chance(0.6)));
            lastCache = cache;
            lastSource = m;
        } else if (r < 0.74) {
            o.models.add(other);
            o.call = call(o.tr, "P", addr(o.tr), addr(m), addr(other), lit(offset()), lit(offset()), lit(offset()),
                    lit(chance(0.5)));
        } else if (r < 0.8) {
            o.call = call(m, "ga", chance(0.5) ? FuzzTrace.Arg.newObject("aa") : nul());
        } else if (r < 0.84) {
            o.call = call(m, "PA", lit(rnd.nextInt(64)), lit(rnd.nextInt(8)), lit(rnd.nextInt(128)), lit(rnd.nextInt(129)));
        } else if (r < 0.87) {
            // Between calls: a pool let go of (its models keep their handles), a model destroyed
            // or made.
            double q = rnd.nextDouble();
            o.call = q < 0.3 ? call(poolOf.get(m), "ha") : q < 0.6 ? call(m, "ma", lit(false)) : model(fresh("h"), pick(pools));
        } else {
            o.call = edit(m);
        }
        return o;
    }

    /** An edit that needs no callback: colours, transparency steps, moves, turns, the mask. */
    FuzzTrace.Action edit(String m) {
        switch (rnd.nextInt(8)) {
            case 0: return call(m, "X", sh(rnd.nextInt(65536)), sh(rnd.nextInt(65536)));
            case 1: return call(m, "W", sh(1 + rnd.nextInt(8)), sh(1 + rnd.nextInt(8)));
            case 2: return call(m, "w", lit(rnd.nextInt(8)), lit(rnd.nextInt(21) - 10), lit(rnd.nextInt(21) - 10), lit(rnd.nextInt(21) - 10));
            case 3: return call(m, "ia", lit(rnd.nextInt(9) - 4), lit(rnd.nextInt(9) - 4), lit(rnd.nextInt(9) - 4));
            case 4: return call(m, "K", lit(rnd.nextInt(16384)));
            case 5: return call(m, "KA", lit(MASKS[rnd.nextInt(MASKS.length)]));
            case 6: return call(tk, "E", lit(0), lit(0), lit(SIZE), lit(SIZE));
            default: return call(tk, "BA", lit(0), lit(0), lit(SIZE), lit(SIZE), FuzzTrace.Arg.filled("int", SIZE * SIZE, 0x12345678),
                    lit(0), lit(SIZE));
        }
    }

    /** The requested texture ("id"), uploaded through the callback's toolkit. */
    FuzzTrace.Action upload() {
        return call("this", "F", FuzzTrace.Arg.cbid(), FuzzTrace.Arg.filled("int", 128 * 128, 0xFF000000 | rnd.nextInt(0x1000000)),
                sh(0), lit(rnd.nextInt(3)), by(0), by(0), lit(0), lit(false), by(0), by(0), by(0), by(0), lit(false),
                lit(false), lit(false), lit(true), lit(true), by(0), lit(false), lit(false), lit(0));
    }

    /** What a callback does to the running call's own objects: one call, or a toolkit made anew. */
    List<FuzzTrace.Action> nested(Outer o) {
        List<FuzzTrace.Action> out = new ArrayList<>();
        String m = pick(o.models), pool = poolOf.get(m);
        String other = chance(0.6) ? pick(o.models) : pick(models);
        double r = rnd.nextDouble();
        // Two models at work (a copy, a share): their pools are what the call re-reads.
        if (o.models.size() > 1 && chance(0.25)) r = 0.15;
        if (r < 0.1) {
            out.add(call(m, "ma", lit(false)));
        } else if (r < 0.2) {
            out.add(chance(0.5) ? call(pool, "ha") : call(pool, "ma", lit(false)));
        } else if (r < 0.27) {
            // The toolkit destroyed and made again, the same target bound.
            String t = fresh("ja");
            toolkits.add(t);
            out.add(call("this", "ma", lit(false)));
            out.add(call(t, "q", chance(0.5) ? FuzzTrace.Arg.newObject("Object") : nul(), lit(16), lit(0)));
            out.add(call(t, "d", addr(o.sprite), addr(o.depth)));
        } else if (r < 0.31) {
            out.add(call(o.tr, "R", addr(o.tr), lit(false)));
        } else if (r < 0.48) {
            String tr = chance(0.7) ? o.tr : pick(trs);
            out.add(call(tr, "wa", addr(tr), addr(chance(0.6) ? m : other), world(), nul(), lit(0)));
        } else if (r < 0.52) {
            out.add(call(o.tr, "ya", addr(o.tr), addr(m), lit(rnd.nextInt(SIZE)), lit(rnd.nextInt(SIZE)), world(), lit(false)));
        } else if (r < 0.64) {
            // Copies with the running call's model as source, copy or cache; prelight lights it.
            String a = m, b = other, c = pick(models);
            switch (rnd.nextInt(3)) {
                case 0: break;
                case 1: a = other; b = m; break;
                default: a = other; b = c; c = m; break;
            }
            out.add(call(a, "BA", var(b), var(c), lit(COPY_MASKS[rnd.nextInt(COPY_MASKS.length)]), lit(chance(0.5)), lit(chance(0.7))));
        } else if (r < 0.72) {
            out.add(call(o.tr, "P", addr(o.tr), addr(m), addr(other), lit(offset()), lit(offset()), lit(offset()),
                    lit(chance(0.5))));
        } else if (r < 0.84) {
            out.add(chance(0.3) ? call(m, "PA", lit(rnd.nextInt(64)), lit(rnd.nextInt(8)), lit(rnd.nextInt(128)), lit(64)) : edit(m));
        } else if (r < 0.94) {
            int k = chance(0.7) ? 1 : 0;
            out.add(call("this", "d", addr(sprites.get(k)), addr(depths.get(k))));
        } else {
            out.add(call(sprites.get(0), "M", addr(sprites.get(0)), lit(false)));
        }
        return out;
    }

    /**
     * The second thread of --threads: it calls the exports that any thread may call (h.KA,
     * h.pa, ja.za, ja.j, ja.oa, a.JA, a.UA) without pause, on models and a ground of its own,
     * which the sequences of the main thread never name, while the main thread draws and reads
     * back. Its objects live in a pool of a toolkit of their own, made before the sequences.
     */
    static final class SecondThread {
        final ja holder = new ja();
        final ba pool = new ba();
        final h[] models = {new h(), new h()};
        final i ground = new i();
        final a tr = new a();
        final java.util.concurrent.atomic.AtomicLong calls = new java.util.concurrent.atomic.AtomicLong();
        final java.util.concurrent.atomic.AtomicLong refused = new java.util.concurrent.atomic.AtomicLong();
        volatile boolean stop;
        Thread thread;

        static SecondThread start() {
            SecondThread t = new SecondThread();
            t.holder.q(null, 0, 0);
            t.pool.sa(0, 0);
            for (h m : t.models) {
                short[] a = {0, 0}, b = {3, 4}, c = {4, 1}, colours = {100, 200};
                m.U(0, t.pool, 9, 9, new int[] {0, 0, 0, 24, 24, 24, 48, 48, 48}, new int[] {0, -8, 0, 0, -16, 0, 0, -8, 0},
                    new int[] {0, 24, 48, 0, 24, 48, 0, 24, 48}, null, null, 2, a, b, c, null, null, null, null, colours,
                    null, null, (byte) -1, null, 0, null, null, null, null, null, null, null, null, null, null, null,
                    null, null, 0, 0, 0x7, 0, 128, 256, null);
            }
            int[][] heights = new int[9][9], light = new int[9][9];
            for (int x = 0; x < 9; ++x)
                for (int z = 0; z < 9; ++z) heights[x][z] = 5 * x - 3 * z;
            t.ground.G(null, t.pool, 8, 8, heights, light, 64, 0, 0);
            t.thread = new Thread(t::run, "fuzz-second-thread");
            t.thread.setDaemon(true);
            t.thread.start();
            return t;
        }

        void run() {
            for (int k = 0; !stop; ++k) {
                for (h m : models) {
                    once(() -> m.KA(0x7));
                    int type = 1 + (k % 5), value = (k * 0x01010101) & 0x3F3F3F3F, x = 160 + (k % 7) * 8, z = 160 + (k % 5) * 8;
                    once(() -> m.pa(type, value, ground, type >= 4 ? ground : null, x, 0, z));
                }
                once(holder::za);
                once(holder::j);
                once(holder::oa);
                once(() -> tr.JA(16));
                once(() -> tr.UA(16));
            }
        }

        void once(Runnable r) {
            try {
                r.run();
            } catch (RuntimeException e) {
                refused.incrementAndGet();
            }
            calls.incrementAndGet();
        }

        void stop(FuzzExec exec) {
            stop = true;
            try {
                thread.join();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            exec.calls.merge("second-thread", calls.get(), Long::sum);
            exec.calls.merge("second-thread-exceptions", refused.get(), Long::sum);
            ground.ma(false);
            for (h m : models) m.ma(false);
            pool.ma(false);
            holder.ma(false);
        }
    }

    /** Everything of the sequence destroyed, models first. */
    List<FuzzTrace.Action> cleanup() {
        List<FuzzTrace.Action> out = new ArrayList<>();
        for (String t : toolkits) {
            out.add(FuzzTrace.Action.cb(t, "h", "decline", null, null));
            out.add(FuzzTrace.Action.cb(t, "SA", "decline", null, null));
            out.add(FuzzTrace.Action.cb(t, "WA", "peer", "aa", null));
        }
        for (String m : models) if (bound(m)) out.add(call(m, "ma", lit(false)));
        for (String w : ballast) if (bound(w)) out.add(call(w, "ma", lit(false)));
        for (String t : trs) if (bound(t)) out.add(call(t, "R", addr(t), lit(false)));
        for (String t : toolkits) if (bound(t)) out.add(call(t, "d", lng(0), lng(0)));
        for (String s : sprites) if (bound(s)) out.add(call(s, "M", addr(s), lit(false)));
        for (String d : depths) if (bound(d)) out.add(call(d, "za", addr(d), lit(false)));
        for (String p : pools) if (bound(p)) out.add(call(p, "ma", lit(false)));
        for (String t : toolkits) if (bound(t)) out.add(call(t, "ma", lit(false)));
        return out;
    }
}
