import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.HashMap;
import java.util.Map;
import java.util.TreeMap;

/**
 * Runs trace actions in this JVM: variables are peer objects, calls go through reflection to
 * the peers' native methods. Toolkit variables are {@link Toolkit}s whose callbacks do what the
 * trace's "cb" lines say.
 */
final class FuzzExec {
    /** A toolkit peer with steerable callbacks. */
    static final class Toolkit extends ja {
        final FuzzExec exec;
        final Map<String, FuzzTrace.Action> behaviour = new HashMap<>();
        final Map<String, Boolean> busy = new HashMap<>();

        Toolkit(FuzzExec exec) { this.exec = exec; }

        @Override public boolean SA(short id) {
            Object r = exec.callback(this, "SA", id);
            return r instanceof Boolean && (Boolean) r;
        }
        @Override public void h() { exec.callback(this, "h", (short) 0); }
        @Override public Object WA() {
            Object r = exec.callback(this, "WA", (short) 0);
            return r instanceof Boolean ? null : r;
        }
    }

    static final class Var {
        final String name;
        final Class<?> cls;
        Object obj;
        long last;  // the last non-zero native address seen before a call on this variable
        Var(String name, Class<?> cls) { this.name = name; this.cls = cls; }
    }

    final FuzzPeers peers;
    final Map<String, Var> vars = new HashMap<>();
    final Map<String, Long> calls = new TreeMap<>();
    final Map<String, Long> exceptions = new TreeMap<>();
    final Map<String, Long> absent = new TreeMap<>();
    final Map<String, Long> nanos = new TreeMap<>();
    final Map<String, Long> callbacksBySlot = new HashMap<>();
    /**
     * The own-objects mode's check of a promise: a draw whose callback binds another target
     * ends part-drawn, so that target's pixels stay as the callback left them.
     */
    boolean checkRetarget;
    final Map<Object, String> targets = new HashMap<>();
    private Map<Object, String> targetsAtStart = Map.of();
    private boolean drawing, touchedAfter;
    private ja retargeted;
    private int[] retargetPixels;
    long callCount, normalReturns, callbackCount;
    int depth;

    FuzzExec(FuzzPeers peers) { this.peers = peers; }

    Var var(String name) {
        Var v = vars.get(name);
        if (v == null) {
            Class<?> c = peers.byName.get(FuzzTrace.classOf(name));
            if (c == null) throw new IllegalArgumentException("no peer class for " + name);
            v = new Var(name, c);
            v.obj = newPeer(c);
            vars.put(name, v);
        }
        return v;
    }

    Object newPeer(Class<?> c) {
        if (c == ja.class) return new Toolkit(this);
        try {
            return c.getDeclaredConstructor().newInstance();
        } catch (ReflectiveOperationException e) {
            throw new IllegalStateException("cannot create a " + c.getName(), e);
        }
    }

    long nativeid(Var v) {
        return peers.nativeid(v.obj);
    }

    /** Runs one top-level action; returns what it threw (null: nothing). */
    Throwable run(FuzzTrace.Action a) {
        switch (a.kind) {
            case CALL: {
                Var v = var(a.recv);
                long id = nativeid(v);
                if (id != 0) v.last = id;
                drawing = checkRetarget && a.method.equals("wa") && v.obj instanceof a;
                targetsAtStart = new HashMap<>(targets);
                try {
                    invoke(a, v.obj, (short) 0);
                    return null;
                } catch (Throwable t) {
                    return t;
                } finally {
                    if (retargetPixels != null && !touchedAfter) compareRetarget();
                    drawing = false;
                    retargetPixels = null;
                    retargeted = null;
                }
            }
            case CB: {
                Var v = var(a.recv);
                if (v.obj instanceof Toolkit) ((Toolkit) v.obj).behaviour.put(a.method, a);
                return null;
            }
            case DROP: {
                Var v = var(a.recv);
                long id = nativeid(v);
                if (id != 0) v.last = id;
                v.obj = newPeer(v.cls);
                System.gc();  // at once, so that what the library sees of the old peer does not hang on timing
                return null;
            }
            case GC: {
                long t0 = System.nanoTime();
                System.gc();
                nanos.merge("gc", System.nanoTime() - t0, Long::sum);
                return null;
            }
            default:
                return null;
        }
    }

    /** One call, by reflection; a Java exception of the native method is rethrown as itself. */
    void invoke(FuzzTrace.Action a, Object self, short cbId) throws Throwable {
        Method m = peers.method(self.getClass(), a.method, a.args.size());
        if (m == null) throw new IllegalArgumentException("no native method " + a.method + " on " + self.getClass());
        Object[] args = new Object[a.args.size()];
        Class<?>[] types = m.getParameterTypes();
        for (int i = 0; i < args.length; ++i) args[i] = value(a.args.get(i), types[i], cbId);
        String key = m.getDeclaringClass().getName() + "." + m.getName();
        calls.merge(key, 1L, Long::sum);
        ++callCount;
        long t0 = System.nanoTime();
        try {
            m.invoke(Modifier.isStatic(m.getModifiers()) ? null : self, args);
            ++normalReturns;
            if (self instanceof ja && a.method.equals("d")) targets.put(self, a.args.toString());
        } catch (InvocationTargetException e) {
            Throwable t = e.getCause();
            if (t instanceof UnsatisfiedLinkError) {
                absent.merge(key, 1L, Long::sum);
                peers.absent.add(key);
            } else {
                // The export frame's stand-in for a failure outside the library's exception family.
                boolean foreign = t.getClass() == RuntimeException.class && "System exception occured".equals(t.getMessage());
                exceptions.merge(t.getClass().getName() + (foreign ? "(System exception occured)" : ""), 1L, Long::sum);
            }
            throw t;
        } finally {
            nanos.merge(key, System.nanoTime() - t0, Long::sum);
        }
    }

    /** The behaviour of a toolkit callback; at most one level deep per callback. */
    Object callback(Toolkit tk, String slot, short id) {
        ++callbackCount;
        callbacksBySlot.merge(slot, 1L, Long::sum);
        FuzzTrace.Action b = tk.behaviour.get(slot);
        if (b == null) return null;
        switch (b.mode) {
            case "throw": throw new RuntimeException("from the callback");
            case "accept": return slot.equals("SA") ? Boolean.TRUE : null;
            case "object": return slot.equals("WA") ? new Object() : null;
            case "peer": {
                Class<?> c = peers.byName.get(b.result);
                return slot.equals("WA") && c != null ? newPeer(c) : null;
            }
            case "call": {
                if (Boolean.TRUE.equals(tk.busy.get(slot))) return null;
                tk.busy.put(slot, true);
                try {
                    for (FuzzTrace.Action c = b.nested; c != null; c = c.then) {
                        Object self = c.recv.equals("this") ? tk : var(c.recv).obj;
                        // A texture upload draws nothing.
                        if (retargetPixels != null && !(self == tk && c.method.equals("F"))) touchedAfter = true;
                        invoke(c, self, id);
                        if (drawing && self == tk && c.method.equals("d") && retargetPixels == null
                                && !java.util.Objects.equals(targetsAtStart.get(tk), targets.get(tk))) snapshotRetarget(tk);
                    }
                } catch (RuntimeException | Error e) {
                    throw e;
                } catch (Throwable t) {
                    throw new RuntimeException(t);  // a checked java.lang.Exception of the library
                } finally {
                    tk.busy.put(slot, false);
                }
                if (slot.equals("WA") && peers.byName.containsKey(b.result)) return newPeer(peers.byName.get(b.result));
                return slot.equals("SA") ? Boolean.valueOf("true".equals(b.result)) : null;
            }
            default: return null;
        }
    }

    private void snapshotRetarget(ja tk) {
        try {
            retargetPixels = tk.E(0, 0, FuzzOwn.SIZE, FuzzOwn.SIZE);
            retargeted = tk;
            touchedAfter = false;
        } catch (Exception | Error e) {
            retargetPixels = null;  // nothing to read there
        }
    }

    private void compareRetarget() {
        int[] now;
        try {
            now = retargeted.E(0, 0, FuzzOwn.SIZE, FuzzOwn.SIZE);
        } catch (Exception | Error e) {
            return;  // the target is gone
        }
        int changed = 0;
        for (int i = 0; i < Math.min(now.length, retargetPixels.length); ++i) if (now[i] != retargetPixels[i]) ++changed;
        if (changed > 0) {
            System.out.println("FUZZ-ORACLE a draw went on into the target that its callback bound: " + changed + " pixels");
            System.out.flush();
        }
    }

    Object value(FuzzTrace.Arg g, Class<?> type, short cbId) {
        switch (g.type) {
            case NULL: return null;
            case VAR: return var(g.text).obj;
            case NEW: {
                Class<?> c = peers.byName.get(g.text);
                return c != null ? newPeer(c) : new Object();
            }
            case AWT: return new java.awt.Canvas();
            case ADDR: return nativeid(var(g.text)) + g.offset;
            case STALE: return var(g.text).last;
            case CBID: return primitive(type, cbId);
            case ARRAY: return array(g);
            default: return literal(g.text, type);
        }
    }

    static Object primitive(Class<?> type, long v) {
        if (type == int.class) return (int) v;
        if (type == long.class) return v;
        if (type == short.class) return (short) v;
        if (type == byte.class) return (byte) v;
        if (type == boolean.class) return v != 0;
        if (type == float.class) return (float) v;
        if (type == double.class) return (double) v;
        if (type == char.class) return (char) v;
        return null;
    }

    static Object literal(String t, Class<?> type) {
        if (type == boolean.class) return t.equals("true");
        if (type == float.class) return FuzzTrace.parseFloat(t);
        if (type == double.class) return (double) FuzzTrace.parseFloat(t);
        String s = t.replace("(short)", "").replace("(byte)", "").strip();
        if (s.endsWith("L")) s = s.substring(0, s.length() - 1);
        return primitive(type, Long.parseLong(s));
    }

    static Object array(FuzzTrace.Arg g) {
        int n = g.length;
        switch (g.text) {
            case "int": { int[] a = new int[n]; for (int i = 0; i < n; ++i) a[i] = (int) el(g, i); return a; }
            case "float": { float[] a = new float[n]; for (int i = 0; i < n; ++i) a[i] = Float.intBitsToFloat((int) el(g, i)); return a; }
            case "byte": { byte[] a = new byte[n]; for (int i = 0; i < n; ++i) a[i] = (byte) el(g, i); return a; }
            case "short": { short[] a = new short[n]; for (int i = 0; i < n; ++i) a[i] = (short) el(g, i); return a; }
            case "long": { long[] a = new long[n]; for (int i = 0; i < n; ++i) a[i] = el(g, i); return a; }
            case "boolean": { boolean[] a = new boolean[n]; for (int i = 0; i < n; ++i) a[i] = el(g, i) != 0; return a; }
            default: throw new IllegalArgumentException(g.text);
        }
    }

    private static long el(FuzzTrace.Arg g, int i) { return g.values != null ? g.values[i] : g.fill; }

    /** Counts as one line for the parent: calls, returns, Java exceptions by class. */
    String stats(long sequences) {
        StringBuilder b = new StringBuilder("FUZZ-STATS calls=").append(callCount).append(" normal=")
                .append(normalReturns).append(" sequences=").append(sequences).append(" callbacks=")
                .append(callbackCount);
        for (Map.Entry<String, Long> e : callbacksBySlot.entrySet()) b.append(" cb:").append(e.getKey()).append('=').append(e.getValue());
        for (Map.Entry<String, Long> e : exceptions.entrySet()) b.append(" ex:").append(e.getKey()).append('=').append(e.getValue());
        for (Map.Entry<String, Long> e : calls.entrySet()) b.append(" call:").append(e.getKey()).append('=').append(e.getValue());
        for (Map.Entry<String, Long> e : nanos.entrySet()) b.append(" ms:").append(e.getKey()).append('=').append(e.getValue() / 1000000);
        for (String k : absent.keySet()) b.append(" absent:").append(k).append("=1");
        return b.toString();
    }
}
