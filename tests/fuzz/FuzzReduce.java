import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;

/**
 * Delta debugging (ddmin) of a call list against one finding: first whole sequences, then
 * single actions; every candidate runs in a fresh JVM, several at a time.
 */
final class FuzzReduce {
    final Fuzz fuzz;
    final FuzzFinding target;
    final long end;
    final int jobs;
    final Map<String, Boolean> cache = new HashMap<>();
    int runs;
    boolean reproduced, timedOut;

    FuzzReduce(Fuzz fuzz, FuzzFinding target, long end, int jobs) {
        this.fuzz = fuzz; this.target = target; this.end = end; this.jobs = Math.max(1, jobs);
    }

    boolean timeUp() {
        if (System.nanoTime() > end) timedOut = true;
        return timedOut;
    }

    List<FuzzTrace.Action> reduce(List<FuzzTrace.Action> full) throws Exception {
        List<List<FuzzTrace.Action>> seqs = new ArrayList<>();
        List<FuzzTrace.Action> cur = new ArrayList<>();
        for (FuzzTrace.Action a : full) {
            if (a.kind == FuzzTrace.Kind.COMMENT) {
                if (a.text.startsWith("seq ") && !cur.isEmpty()) { seqs.add(cur); cur = new ArrayList<>(); }
                continue;
            }
            cur.add(a);
        }
        if (!cur.isEmpty()) seqs.add(cur);
        List<FuzzTrace.Action> flat = flatten(seqs);
        if (!test(List.of(flat)).get(0) && !test(List.of(flat)).get(0)) return flat;  // twice: a flaky finding
        reproduced = true;
        // The last sequence alone usually suffices; otherwise whole sequences go first.
        if (seqs.size() > 1 && test(List.of(seqs.get(seqs.size() - 1))).get(0)) seqs = List.of(seqs.get(seqs.size() - 1));
        else if (seqs.size() > 1) seqs = ddmin(seqs);
        List<FuzzTrace.Action> actions = flatten(seqs);
        List<List<FuzzTrace.Action>> singles = new ArrayList<>();
        for (FuzzTrace.Action a : actions) singles.add(List.of(a));
        return simplify(flatten(ddmin(singles)));
    }

    /** Arguments made plain (zero, false, arrays of zeros) wherever the finding stays. */
    List<FuzzTrace.Action> simplify(List<FuzzTrace.Action> actions) throws Exception {
        List<int[]> where = new ArrayList<>();
        List<List<FuzzTrace.Action>> cands = new ArrayList<>();
        for (int i = 0; i < actions.size(); ++i) {
            FuzzTrace.Action a = actions.get(i);
            if (a.kind != FuzzTrace.Kind.CALL) continue;
            for (int j = 0; j < a.args.size(); ++j) {
                if (plain(a.args.get(j)) == null) continue;
                where.add(new int[] {i, j});
                cands.add(with(actions, List.of(new int[] {i, j})));
            }
        }
        if (cands.isEmpty() || timeUp()) return actions;
        List<Boolean> ok = test(cands);
        List<int[]> good = new ArrayList<>();
        for (int k = 0; k < ok.size(); ++k) if (ok.get(k)) good.add(where.get(k));
        if (good.isEmpty()) return actions;
        List<FuzzTrace.Action> all = with(actions, good);
        if (test(List.of(all)).get(0)) return all;
        List<int[]> kept = new ArrayList<>();
        for (int[] g : good) {
            if (timeUp()) break;
            List<int[]> tryIt = new ArrayList<>(kept);
            tryIt.add(g);
            if (test(List.of(with(actions, tryIt))).get(0)) kept.add(g);
        }
        return with(actions, kept);
    }

    private static List<FuzzTrace.Action> with(List<FuzzTrace.Action> actions, List<int[]> changes) {
        List<FuzzTrace.Action> out = new ArrayList<>(actions);
        for (int[] c : changes) {
            FuzzTrace.Action a = out.get(c[0]);
            List<FuzzTrace.Arg> args = new ArrayList<>(a.args);
            args.set(c[1], plain(args.get(c[1])));
            out.set(c[0], FuzzTrace.Action.call(a.recv, a.method, args));
        }
        return out;
    }

    /** The plain form of an argument, or null when it is plain already. */
    static FuzzTrace.Arg plain(FuzzTrace.Arg g) {
        if (g.type == FuzzTrace.Arg.Type.ARRAY)
            return g.values == null && g.fill == 0 ? null : FuzzTrace.Arg.filled(g.text, g.length, 0);
        if (g.type != FuzzTrace.Arg.Type.LIT) return null;
        String t = g.text, p;
        if (t.startsWith("(short)")) p = "(short)0";
        else if (t.startsWith("(byte)")) p = "(byte)0";
        else if (t.equals("true") || t.equals("false")) p = "false";
        else if (t.endsWith("L")) p = "0L";
        else if (t.endsWith("f")) p = "0.0f";
        else p = "0";
        return p.equals(t) ? null : FuzzTrace.Arg.lit(p);
    }

    static List<FuzzTrace.Action> flatten(List<List<FuzzTrace.Action>> units) {
        List<FuzzTrace.Action> out = new ArrayList<>();
        for (List<FuzzTrace.Action> u : units) out.addAll(u);
        return out;
    }

    /** Zeller's ddmin over units; subsets and complements of one round are tried in parallel. */
    List<List<FuzzTrace.Action>> ddmin(List<List<FuzzTrace.Action>> units) throws Exception {
        int n = 2;
        while (units.size() >= 2 && !timeUp()) {
            n = Math.min(n, units.size());
            List<List<List<FuzzTrace.Action>>> subsets = new ArrayList<>(), complements = new ArrayList<>();
            for (int i = 0; i < n; ++i) {
                int from = units.size() * i / n, to = units.size() * (i + 1) / n;
                subsets.add(new ArrayList<>(units.subList(from, to)));
                List<List<FuzzTrace.Action>> c = new ArrayList<>(units.subList(0, from));
                c.addAll(units.subList(to, units.size()));
                complements.add(c);
            }
            List<List<FuzzTrace.Action>> cands = new ArrayList<>();
            if (n > 2) for (List<List<FuzzTrace.Action>> s : subsets) cands.add(flatten(s));
            for (List<List<FuzzTrace.Action>> c : complements) cands.add(flatten(c));
            List<Boolean> ok = test(cands);
            int hit = ok.indexOf(true);
            if (hit >= 0 && n > 2 && hit < n) {
                units = subsets.get(hit);
                n = 2;
            } else if (hit >= 0) {
                units = complements.get(n > 2 ? hit - n : hit);
                n = Math.max(n - 1, 2);
            } else if (n >= units.size()) {
                break;
            } else {
                n = Math.min(2 * n, units.size());
            }
        }
        return units;
    }

    /** Whether each candidate still produces the finding. */
    List<Boolean> test(List<List<FuzzTrace.Action>> cands) throws Exception {
        List<Boolean> out = new ArrayList<>();
        List<Integer> todo = new ArrayList<>();
        for (int i = 0; i < cands.size(); ++i) {
            Boolean c = cache.get(key(cands.get(i)));
            out.add(c);
            if (c == null) todo.add(i);
        }
        ExecutorService pool = Executors.newFixedThreadPool(jobs);
        try {
            List<Future<Boolean>> fs = new ArrayList<>();
            for (int i : todo) {
                List<FuzzTrace.Action> c = cands.get(i);
                fs.add(pool.submit(() -> {
                    if (timeUp()) return false;
                    Fuzz.Result r = fuzz.replayOnce(c, false);
                    return target.sameAs(r.finding);
                }));
            }
            for (int k = 0; k < todo.size(); ++k) {
                boolean b = fs.get(k).get();
                int i = todo.get(k);
                out.set(i, b);
                if (!timedOut) cache.put(key(cands.get(i)), b);
                ++runs;
            }
        } finally {
            pool.shutdownNow();
        }
        return out;
    }

    static String key(List<FuzzTrace.Action> c) {
        StringBuilder b = new StringBuilder();
        for (FuzzTrace.Action a : c) b.append(a).append('\n');
        return b.toString();
    }
}
