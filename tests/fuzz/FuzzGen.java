import java.lang.reflect.Method;
import java.lang.reflect.Parameter;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Random;
import java.util.Set;

/**
 * Makes the actions of random call sequences from the peers' native methods. Arguments come
 * from adversarial distributions chosen by parameter type and name (the peers are compiled
 * with their parameter names), weighted so that most calls are well formed enough to reach
 * the drawing code. Which methods create and destroy a peer's native object is learnt from
 * "nativeid" changing, so later peers need no list here.
 */
final class FuzzGen {
    static final int[] INTERESTING = {
        0, -1, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 127, 128, 129, 255, 256, 257,
        1023, 1024, 4095, 4096, 4097, 16383, 16384, 32766, 32767, 32768, 32769, 65535, 65536, 65537,
        -2, -16, -255, -256, -32767, -32768, -32769, -65535, -65536, -65537, 1 << 24, 1 << 30,
        0x7FFF0000, 0x7FFFFFFE, Integer.MAX_VALUE, Integer.MIN_VALUE, Integer.MIN_VALUE + 1,
        0x80008000, 0xFFFF0000, 0x00FFFFFF, 0xFF000000};
    static final float[] INTERESTING_F = {
        0f, -0f, 1f, -1f, 0.5f, 2f, 100f, 1e-3f, Float.NaN, Float.POSITIVE_INFINITY,
        Float.NEGATIVE_INFINITY, Float.MAX_VALUE, -Float.MAX_VALUE, Float.MIN_VALUE, Float.MIN_NORMAL,
        -Float.MIN_NORMAL, 1e10f, -1e10f, 32768f, 65536f, 2147483648f, -2147483648f, 4294967296f, 1e30f,
        -1e30f, 16777217f, 0.49999997f, 1.5f, -0.5f};
    static final long[] JUNK = {1L, -1L, 8L, 4096L, 0xdeadbeefL, 0x7fffffffffffL, 0x800000000000L,
        Long.MIN_VALUE, Long.MAX_VALUE, 0x10000000L};

    /** Words of parameter names that name a peer class, longest first. */
    static final String[][] ROLES = {
        {"threadresource", "a"}, {"clippingmask", "wa"}, {"depthbuffer", "oa"}, {"memorypool", "ba"},
        {"fontpaletted", "ia"}, {"fontalpha", "ea"}, {"fontmono", "m"}, {"toolkit", "ja"}, {"sprite", "fa"},
        {"shadow", "aa"}, {"ground", "i"}, {"model", "h"}, {"canvas", "za"}, {"depth", "oa"},
        {"mask", "wa"}, {"pool", "ba"}, {"font", "ea|m|ia"}};

    enum Cat { SIZE, COORD, COLOUR, MODE, STRIDE, OFFSET, ID, ANY }

    final Random rnd;
    final FuzzPeers peers;
    final FuzzExec exec;
    final Set<String> creators = new HashSet<>(), destroyers = new HashSet<>();
    final List<Method> all = new ArrayList<>();
    final Map<String, List<String>> seqVars = new LinkedHashMap<>();
    int nextVar;
    private String callbackOwner;  // the toolkit variable whose callback is being made

    FuzzGen(long seed, FuzzPeers peers, FuzzExec exec) {
        this.rnd = new Random(seed);
        this.peers = peers;
        this.exec = exec;
        for (List<Method> l : peers.natives.values()) all.addAll(l);
    }

    int seqW, seqH;  // the size most objects of a sequence share, so that targets match

    void beginSequence() {
        seqVars.clear();
        seqW = chance(0.8) ? 1 + rnd.nextInt(64) : 65 + rnd.nextInt(336);
        seqH = chance(0.8) ? 1 + rnd.nextInt(64) : 65 + rnd.nextInt(336);
    }

    /** Methods that name more peers are drawn more often: they join the objects together. */
    double weight(Method m) {
        int roles = 0;
        for (Parameter p : m.getParameters())
            if ((p.getType() == long.class || p.getType() == Object.class) && role(p.getName()) != null) ++roles;
        return Math.min(4.0, 1 + 1.5 * roles);
    }

    Method pickWeighted(List<Method> ms) {
        double total = 0;
        for (Method m : ms) total += weight(m);
        double r = rnd.nextDouble() * total;
        for (Method m : ms) if ((r -= weight(m)) < 0) return m;
        return ms.get(ms.size() - 1);
    }

    boolean chance(double p) { return rnd.nextDouble() < p; }
    <T> T pick(List<T> l) { return l.get(rnd.nextInt(l.size())); }

    // --- variables ---------------------------------------------------------------------------------

    boolean bound(String var) { return exec.vars.containsKey(var) && exec.nativeid(exec.var(var)) != 0; }

    List<String> varsOf(String cls) { return seqVars.computeIfAbsent(cls, k -> new ArrayList<>()); }

    /** A variable of the class for this sequence: mostly one already used. */
    String varOf(String cls, List<FuzzTrace.Action> pre) {
        List<String> vs = varsOf(cls);
        int cap = cls.equals("ja") ? 2 : 3;
        double fresh = cls.equals("ja") ? 0.03 : 0.12;
        if (vs.isEmpty() || (vs.size() < cap && chance(fresh))) {
            String v = cls + nextVar++;
            vs.add(v);
            if (cls.equals("ja") && pre != null) pre.addAll(callbacks(v));
            return v;
        }
        return pick(vs);
    }

    String boundVarOf(String cls) {
        List<String> b = new ArrayList<>();
        for (String v : varsOf(cls)) if (bound(v)) b.add(v);
        return b.isEmpty() ? null : pick(b);
    }

    List<String> boundVars() {
        List<String> b = new ArrayList<>();
        for (List<String> l : seqVars.values()) for (String v : l) if (bound(v)) b.add(v);
        return b;
    }

    // --- actions -----------------------------------------------------------------------------------

    List<Method> usable(String cls, Set<String> kind, boolean in) {
        List<Method> out = new ArrayList<>();
        Class<?> c = peers.byName.get(cls);
        if (c == null) return out;
        for (Method m : peers.natives.get(c)) {
            String k = FuzzPeers.key(m);
            if (!peers.absent.contains(k) && kind.contains(k) == in) out.add(m);
        }
        return out;
    }

    /** The next actions of a sequence (callback set-up lines come before a toolkit's first use). */
    List<FuzzTrace.Action> next() {
        List<FuzzTrace.Action> out = new ArrayList<>();
        double r = rnd.nextDouble();
        if (r < 0.015) {
            List<String> b = boundVars();
            List<String> any = new ArrayList<>();
            for (List<String> l : seqVars.values()) any.addAll(l);
            if (!any.isEmpty()) {
                out.add(FuzzTrace.Action.drop(pick(b.isEmpty() || chance(0.3) ? any : b)));
                return out;
            }
        } else if (r < 0.018) {
            out.add(FuzzTrace.Action.gc());
            return out;
        } else if (r < 0.15) {
            FuzzTrace.Action a = lifecycle(out);
            if (a != null) { out.add(a); return out; }
        }
        out.add(work(out));
        return out;
    }

    /** A create on an unbound peer or a bound one, or a destroy (of a dependency first, or twice). */
    FuzzTrace.Action lifecycle(List<FuzzTrace.Action> pre) {
        List<String> classes = new ArrayList<>(peers.nativeid.keySet().stream().map(Class::getName).toList());
        String cls = pick(classes);
        String v = varOf(cls, pre);
        List<Method> make = usable(cls, creators, true), kill = usable(cls, destroyers, true);
        if (!bound(v)) {
            if (!kill.isEmpty() && chance(0.15)) return call(v, pick(kill), pre);  // destroy twice
            return make.isEmpty() ? null : call(v, pick(make), pre);
        }
        if (!make.isEmpty() && chance(0.25)) return call(v, pick(make), pre);    // create on a bound peer
        return kill.isEmpty() ? null : call(v, pick(kill), pre);
    }

    /** A call of a method that neither creates nor destroys; its dependencies are made first. */
    FuzzTrace.Action work(List<FuzzTrace.Action> pre) {
        List<Method> ms = new ArrayList<>();
        for (Method m : all) {
            String k = FuzzPeers.key(m);
            if (!peers.absent.contains(k) && !creators.contains(k) && !destroyers.contains(k)) ms.add(m);
        }
        if (ms.isEmpty()) ms = all;
        Method m = pickWeighted(ms);
        String cls = peers.peerClass(m.getDeclaringClass()).getName();
        // The toolkit, the receiver and what the arguments name: created first, mostly.
        FuzzTrace.Action need = needed("ja", 0.7, pre);
        if (need != null) return need;
        if (peers.nativeid.containsKey(m.getDeclaringClass())) {
            String v = varOf(cls, pre);
            if (!bound(v) && !usable(cls, creators, true).isEmpty() && chance(0.7))
                return call(v, pick(usable(cls, creators, true)), pre);
        }
        for (Parameter p : m.getParameters()) {
            String role = role(p.getName());
            if (role == null || role.contains("|") || !(p.getType() == long.class || p.getType() == Object.class)) continue;
            need = needed(role, 0.5, pre);
            if (need != null) return need;
        }
        return call(varOf(cls, pre), m, pre);
    }

    private FuzzTrace.Action needed(String cls, double p, List<FuzzTrace.Action> pre) {
        if (!peers.byName.containsKey(cls) || boundVarOf(cls) != null || !chance(p)) return null;
        List<Method> make = usable(cls, creators, true);
        if (make.isEmpty()) return null;
        return call(varOf(cls, pre), pick(make), pre);
    }

    FuzzTrace.Action call(String recv, Method m, List<FuzzTrace.Action> pre) {
        return FuzzTrace.Action.call(recv, m.getName(), args(m, recv, pre));
    }

    /** The actions that end a sequence: mostly every object destroyed, in a random order. */
    List<FuzzTrace.Action> cleanup() {
        List<FuzzTrace.Action> out = new ArrayList<>();
        if (chance(0.25)) return out;
        List<String> b = boundVars();
        java.util.Collections.shuffle(b, rnd);
        for (String v : b) {
            List<Method> kill = usable(FuzzTrace.classOf(v), destroyers, true);
            if (!kill.isEmpty()) out.add(call(v, pick(kill), out));
        }
        return out;
    }

    // --- callbacks -------------------------------------------------------------------------------------

    List<FuzzTrace.Action> callbacks(String tk) {
        List<FuzzTrace.Action> out = new ArrayList<>();
        String saved = callbackOwner;
        callbackOwner = tk;
        try {
            if (chance(0.5)) {
                double r = rnd.nextDouble();
                if (r < 0.15) out.add(FuzzTrace.Action.cb(tk, "SA", "accept", null, null));
                else if (r < 0.25) out.add(FuzzTrace.Action.cb(tk, "SA", "decline", null, null));
                else if (r < 0.45) out.add(FuzzTrace.Action.cb(tk, "SA", "throw", null, null));
                else if (r < 0.8) {
                    Method up = null;
                    for (Method m : usable("ja", creators, false))
                        for (Parameter p : m.getParameters()) if (p.getName().toLowerCase(Locale.ROOT).contains("texels")) up = m;
                    if (up != null) out.add(FuzzTrace.Action.cb(tk, "SA", "call", "true", nestedCall(up)));
                } else out.add(FuzzTrace.Action.cb(tk, "SA", "call", chance(0.5) ? "true" : "false", nestedCall(null)));
            }
            if (chance(0.5)) {
                double r = rnd.nextDouble();
                if (r < 0.3) out.add(FuzzTrace.Action.cb(tk, "h", "throw", null, null));
                else if (r < 0.6) {
                    List<Method> pool = new ArrayList<>(usable("ba", creators, false));
                    if (!pool.isEmpty()) out.add(FuzzTrace.Action.cb(tk, "h", "call", "-", nestedCall(pick(pool))));
                } else out.add(FuzzTrace.Action.cb(tk, "h", "call", "-", nestedCall(null)));
            }
            if (chance(0.5)) {
                double r = rnd.nextDouble();
                List<String> classes = new ArrayList<>(peers.byName.keySet());
                if (r < 0.2) out.add(FuzzTrace.Action.cb(tk, "WA", "object", null, null));
                else if (r < 0.45) out.add(FuzzTrace.Action.cb(tk, "WA", "peer", peers.byName.containsKey("aa") && chance(0.6) ? "aa" : pick(classes), null));
                else if (r < 0.7) out.add(FuzzTrace.Action.cb(tk, "WA", "throw", null, null));
                else out.add(FuzzTrace.Action.cb(tk, "WA", "call", "-", nestedCall(null)));
            }
        } finally {
            callbackOwner = saved;
        }
        return out;
    }

    /** A call made from inside a callback: on the toolkit itself ("this") or on another peer. */
    FuzzTrace.Action nestedCall(Method m) {
        if (m == null) m = pick(all);
        String cls = peers.peerClass(m.getDeclaringClass()).getName();
        String recv = cls.equals("ja") ? "this" : varOf(cls, null);
        return FuzzTrace.Action.call(recv, m.getName(), args(m, recv, null));
    }

    // --- arguments -------------------------------------------------------------------------------------

    static String role(String name) {
        String n = name.toLowerCase(Locale.ROOT);
        for (String[] r : ROLES) if (n.contains(r[0])) return r[1];
        return null;
    }

    static Cat category(String name) {
        String n = name.toLowerCase(Locale.ROOT);
        if (n.startsWith("ignored") || n.startsWith("unused")) return Cat.ANY;
        if (n.contains("colour") || n.contains("color")) return Cat.COLOUR;
        if (n.contains("stride") || n.contains("pitch")) return Cat.STRIDE;
        if (n.equals("offset")) return Cat.OFFSET;
        if (n.equals("id") || n.endsWith("id")) return Cat.ID;
        if (n.contains("type") || n.contains("mode") || n.endsWith("op") || n.contains("channel")
                || n.contains("flag") || n.contains("kind")) return Cat.MODE;
        if (n.matches("(d|s|m|mask)?[xy][0-9]?") || n.matches("(offset|pad|mask)[xy]?.*") || n.equals("left")
                || n.equals("top") || n.equals("right") || n.equals("bottom")) return Cat.COORD;
        if (n.matches("[wh][0-9]?") || n.contains("width") || n.contains("height") || n.contains("size")
                || n.contains("radius") || n.contains("length") || n.contains("count") || n.equals("first")
                || n.equals("second") || n.contains("resolution") || n.contains("range") || n.contains("distance")
                || n.contains("level")) return Cat.SIZE;
        return Cat.ANY;
    }

    int interesting() { return INTERESTING[rnd.nextInt(INTERESTING.length)]; }

    int intOf(Cat c) {
        switch (c) {
            case SIZE: {
                double r = rnd.nextDouble();
                if (r < 0.6) return rnd.nextInt(chance(0.5) ? 33 : 65);
                if (r < 0.85) return 65 + rnd.nextInt(336);
                return interesting();
            }
            case COORD: return chance(0.7) ? rnd.nextInt(Math.max(seqW, seqH) + 81) - 40 : interesting();
            case COLOUR: {
                double r = rnd.nextDouble();
                if (r < 0.5) return rnd.nextInt();
                if (r < 0.8) return 0xFF000000 | rnd.nextInt(0x1000000);
                return interesting();
            }
            case MODE: {
                double r = rnd.nextDouble();
                if (r < 0.8) return rnd.nextInt(5);
                return r < 0.9 ? new int[] {-1, 5, 6, 255, 3}[rnd.nextInt(5)] : interesting();
            }
            case OFFSET: return chance(0.7) ? 0 : chance(0.5) ? rnd.nextInt(64) : interesting();
            case ID: return chance(0.8) ? rnd.nextInt(211) : chance(0.5) ? 0xFFFF : interesting();
            case STRIDE: return chance(0.5) ? rnd.nextInt(400) : interesting();
            default: return chance(0.5) ? rnd.nextInt(301) : interesting();
        }
    }

    float floatOf(String name) {
        if (chance(0.25)) return INTERESTING_F[rnd.nextInt(INTERESTING_F.length)];
        String n = name.toLowerCase(Locale.ROOT);
        if (n.matches("[xy][0-9]?")) return rnd.nextInt(381) - 40 + (chance(0.5) ? rnd.nextFloat() : 0);
        if (n.contains("z") || n.contains("depth")) return chance(0.5) ? rnd.nextFloat() : rnd.nextFloat() * 10000;
        if (n.contains("ambient") || n.contains("front") || n.contains("back") || n.contains("intens"))
            return rnd.nextFloat() * 2;
        return (rnd.nextFloat() - 0.5f) * 2000;
    }

    List<FuzzTrace.Arg> args(Method m, String recv, List<FuzzTrace.Action> pre) {
        Parameter[] ps = m.getParameters();
        FuzzTrace.Arg[] out = new FuzzTrace.Arg[ps.length];
        long[] ints = new long[ps.length];
        boolean large = false;
        // Scalars first: array lengths follow them.
        for (int i = 0; i < ps.length; ++i) {
            Class<?> t = ps[i].getType();
            String name = ps[i].getName();
            if (t == int.class || t == short.class || t == byte.class) {
                Cat c = category(name);
                int v = intOf(c);
                String ln = name.toLowerCase(Locale.ROOT);
                if (c == Cat.SIZE && chance(0.75) && (ln.matches("w[0-9]?") || ln.contains("width"))) v = seqW;
                if (c == Cat.SIZE && chance(0.75) && (ln.matches("h[0-9]?") || ln.contains("height"))) v = seqH;
                // One large size per call at most: the others stay small, so that no
                // allocation is asked for more memory than a test machine has.
                if (c == Cat.SIZE && Math.abs((long) v) > 4096) {
                    if (large) v = rnd.nextInt(65);
                    large = true;
                }
                if (t == short.class) {
                    if (callbackOwner != null && c == Cat.ID && chance(0.8)) { out[i] = FuzzTrace.Arg.cbid(); continue; }
                    v = (short) v;
                } else if (t == byte.class) v = chance(0.5) ? (byte) rnd.nextInt(8) : (byte) v;
                ints[i] = v;
            } else if (t == boolean.class) {
                ints[i] = rnd.nextBoolean() ? 1 : 0;
            }
        }
        budget(ps, ints);
        // Strides mostly match the width beside them.
        int wi = indexOf(ps, "w", "width");
        for (int i = 0; i < ps.length; ++i)
            if (category(ps[i].getName()) == Cat.STRIDE && wi >= 0 && chance(0.75))
                ints[i] = chance(0.8) ? ints[wi] : ints[wi] + rnd.nextInt(8);
        for (int i = 0; i < ps.length; ++i) {
            if (out[i] != null) continue;
            Class<?> t = ps[i].getType();
            String name = ps[i].getName();
            if (t == int.class) out[i] = FuzzTrace.Arg.lit(Integer.toString((int) ints[i]));
            else if (t == short.class) out[i] = FuzzTrace.Arg.lit("(short)" + (short) ints[i]);
            else if (t == byte.class) out[i] = FuzzTrace.Arg.lit("(byte)" + (byte) ints[i]);
            else if (t == boolean.class) out[i] = FuzzTrace.Arg.lit(ints[i] != 0 ? "true" : "false");
            else if (t == float.class || t == double.class) out[i] = FuzzTrace.Arg.lit(FuzzTrace.floatLiteral(floatOf(name)));
            else if (t == long.class) out[i] = address(name, pre);
            else if (t.isArray()) out[i] = array(t.getComponentType(), name, ps, ints);
            else out[i] = object(name, recv, pre);
        }
        return List.of(out);
    }

    /**
     * Keeps what a call may allocate within what a shared test machine has: a product of sizes
     * (or a byte size) between 2^26 and 2^33 is made small. Larger products stay: no limit of
     * the library admits them, so they must be refused before anything is allocated.
     */
    void budget(Parameter[] ps, long[] ints) {
        List<Integer> sizes = new ArrayList<>();
        boolean bytes = false;
        long product = 1;
        for (int i = 0; i < ps.length; ++i) {
            Class<?> t = ps[i].getType();
            if ((t != int.class && t != short.class) || category(ps[i].getName()) != Cat.SIZE) continue;
            sizes.add(i);
            bytes |= ps[i].getName().toLowerCase(Locale.ROOT).contains("size");
            product *= Math.max(1, Math.abs(ints[i]));
        }
        if ((sizes.size() < 2 && !bytes) || product <= (1L << 26) || product >= (1L << 33)) return;
        int big = sizes.get(0);
        for (int i : sizes) if (Math.abs(ints[i]) > Math.abs(ints[big])) big = i;
        ints[big] = rnd.nextInt(400);
    }

    static int indexOf(Parameter[] ps, String... names) {
        for (int i = 0; i < ps.length; ++i)
            for (String n : names) if (ps[i].getName().equalsIgnoreCase(n)) return i;
        return -1;
    }

    String roleClass(String name) {
        String r = role(name);
        if (r == null) return null;
        List<String> present = new ArrayList<>();
        for (String c : r.split("\\|")) if (peers.byName.containsKey(c)) present.add(c);
        return present.isEmpty() ? null : pick(present);
    }

    String otherClass(String not) {
        List<String> cs = new ArrayList<>();
        for (Class<?> c : peers.nativeid.keySet()) if (!c.getName().equals(not)) cs.add(c.getName());
        return pick(cs);
    }

    FuzzTrace.Arg address(String name, List<FuzzTrace.Action> pre) {
        String cls = roleClass(name);
        boolean ignored = category(name) == Cat.ANY && cls == null;
        if (cls == null) cls = ignored && chance(0.6) ? null : otherClass("");
        double r = rnd.nextDouble();
        if (cls == null) return FuzzTrace.Arg.lit(chance(0.5) ? "0L" : JUNK[rnd.nextInt(JUNK.length)] + "L");
        if (r < 0.62) {
            String v = boundVarOf(cls);
            return FuzzTrace.Arg.addr(v != null && chance(0.9) ? v : varOf(cls, pre), 0);
        }
        if (r < 0.72) return FuzzTrace.Arg.stale(varOf(cls, pre));
        if (r < 0.77) return FuzzTrace.Arg.addr(varOf(cls, pre), new long[] {1, 4, 8, 16, 64, -8, -16}[rnd.nextInt(7)]);
        if (r < 0.86) return FuzzTrace.Arg.addr(varOf(otherClass(cls), pre), 0);
        if (r < 0.93) return FuzzTrace.Arg.lit("0L");
        return FuzzTrace.Arg.lit(JUNK[rnd.nextInt(JUNK.length)] + "L");
    }

    FuzzTrace.Arg object(String name, String recv, List<FuzzTrace.Action> pre) {
        String n = name.toLowerCase(Locale.ROOT);
        double r = rnd.nextDouble();
        if (n.contains("awt")) {
            if (r < 0.6) return FuzzTrace.Arg.awt();
            if (r < 0.8) return FuzzTrace.Arg.nul();
            return r < 0.9 ? FuzzTrace.Arg.newObject("Object") : FuzzTrace.Arg.var(varOf(otherClass(""), pre));
        }
        if (n.contains("texture")) {
            if (r < 0.55) return FuzzTrace.Arg.nul();
            if (r < 0.8) return FuzzTrace.Arg.newObject("Object");
            return FuzzTrace.Arg.var(recv.equals("this") ? varOf("ja", null) : recv);
        }
        String cls = roleClass(name);
        if (cls == null) {
            if (r < 0.4) return FuzzTrace.Arg.nul();
            if (r < 0.6) return FuzzTrace.Arg.newObject("Object");
            return FuzzTrace.Arg.var(varOf(otherClass(""), pre));
        }
        if (r < 0.8) {
            String v = boundVarOf(cls);
            return FuzzTrace.Arg.var(v != null && chance(0.9) ? v : varOf(cls, pre));
        }
        if (r < 0.88) return FuzzTrace.Arg.nul();
        if (r < 0.93) return FuzzTrace.Arg.var(varOf(otherClass(cls), pre));
        if (r < 0.97) return FuzzTrace.Arg.newObject("Object");
        return FuzzTrace.Arg.newObject(cls);
    }

    FuzzTrace.Arg array(Class<?> elem, String name, Parameter[] ps, long[] ints) {
        String e = elem.getName();
        if (!elem.isPrimitive()) return chance(0.5) ? FuzzTrace.Arg.nul() : FuzzTrace.Arg.var(varOf(otherClass(""), null));
        String n = name.toLowerCase(Locale.ROOT);
        double r = rnd.nextDouble();
        int length;
        if (r < 0.04) return FuzzTrace.Arg.nul();
        else if (r < 0.08) length = 0;
        else if (r < 0.16) length = rnd.nextInt(9);
        else if (r < 0.86) length = likelyLength(n, ps, ints);
        else length = rnd.nextInt(1025);
        length = Math.max(0, Math.min(length, 1 << 22));
        boolean matrix = e.equals("float") && length == 16;
        if (length <= 64) {
            long[] v = new long[length];
            for (int i = 0; i < length; ++i) v[i] = element(e, n, matrix, i);
            return FuzzTrace.Arg.array(e, v);
        }
        return FuzzTrace.Arg.filled(e, length, chance(0.3) ? 0 : element(e, n, false, 0));
    }

    long element(String e, String name, boolean matrix, int i) {
        switch (e) {
            case "float": {
                float f;
                if (matrix && chance(0.8)) {
                    boolean diag = i % 5 == 0;
                    f = i >= 12 && i < 15 ? (rnd.nextFloat() - 0.5f) * 2000 : diag ? 0.5f + rnd.nextFloat() : (rnd.nextFloat() - 0.5f) * 0.5f;
                    if (i == 15) f = 1;
                } else f = floatOf(name);
                return Float.floatToRawIntBits(f);
            }
            case "boolean": return rnd.nextBoolean() ? 1 : 0;
            case "byte": return chance(0.5) ? rnd.nextInt(8) : (byte) rnd.nextInt();
            case "long": return chance(0.5) ? rnd.nextInt(300) : rnd.nextLong();
            case "short": return (short) intOf(category(name));
            default: {
                Cat c = name.contains("start") ? Cat.COORD : name.contains("length") ? Cat.SIZE
                        : name.contains("light") ? Cat.ANY : Cat.COLOUR;
                return intOf(c);
            }
        }
    }

    /** The length a method probably reads: from its name and the sizes beside it. */
    int likelyLength(String n, Parameter[] ps, long[] ints) {
        int w = value(ps, ints, "w", "width"), h = value(ps, ints, "h", "height");
        int stride = value(ps, ints, "stride"), offset = value(ps, ints, "offset");
        int count = value(ps, ints, "count");
        int jitter = chance(0.8) ? 0 : rnd.nextInt(3) - 1;
        if (n.contains("out")) return 4 + jitter;
        if (n.contains("camera") || n.contains("projection") || n.contains("matrix")) return 16 + jitter;
        if (n.contains("intens")) return Math.max(0, Math.min(count, 8)) + jitter;
        if (n.contains("light")) return 5 * Math.max(0, Math.min(count, 8)) + jitter;
        if (n.contains("texel")) return chance(0.85) ? 16384 : 16384 + jitter * 128;
        if (n.contains("palette")) return chance(0.7) ? 256 : 1 + rnd.nextInt(16);
        if (n.contains("start") || n.contains("length")) {
            if (chance(0.1)) return 4096 + rnd.nextInt(61441);  // masks that fill their pool
            int rows = value(ps, ints, "second", "height", "h");
            return Math.max(0, rows) + jitter;
        }
        if (w >= 0 && h >= 0) {
            long need = stride >= 0 && h > 0 ? (long) (h - 1) * stride + w : (long) w * h;
            if (offset > 0) need += offset;
            return (int) Math.max(0, Math.min(need + jitter, 1 << 22));
        }
        return chance(0.5) ? 16 : rnd.nextInt(257);
    }

    static int value(Parameter[] ps, long[] ints, String... names) {
        int i = indexOf(ps, names);
        return i < 0 ? -1 : (int) ints[i];
    }
}
