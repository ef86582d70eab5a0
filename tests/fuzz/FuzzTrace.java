import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The fuzzer's call lists: one action per line, in a text form that the executor replays and
 * that reads like Java. Variables are peer objects named by class and number ("fa3"); they are
 * created when first named, so any sub-list of a trace still replays.
 *
 *   ja0.q(null, 0, 0)                   a call; arguments as below
 *   cb ja0 SA throw                     a toolkit callback: decline, accept, object, peer CLS,
 *   cb ja0 h call - ba1.ha()              throw, or call RESULT CALL (RESULT true, false, -, or
 *   cb ja0 h call - ja0.ma(false) ; ja1.q(null, 0, 0)      for WA a peer class); CALL may be
 *                                         several calls joined by " ; ", made in turn
 *   drop fa1                            the variable gets a fresh peer; the old one is collected
 *   gc                                  System.gc()
 *   # seq 4                             a comment (sequence boundaries)
 *
 * Arguments: ints (12), longs (12L), floats (1.5f, NaNf, Inff, -Inff), booleans, (short)3,
 * (byte)3, null, a variable (fa1), new Object(), new fa(), new java.awt.Canvas(), addresses
 * (fa1.nativeid, fa1.nativeid+8, stale(fa1): the last non-zero address of fa1 before its
 * latest call), arrays (int[]{1,2}, int[300]*7 for 300 sevens; float[], byte[], short[],
 * long[]) and id, the short argument of the "SA" callback.
 */
final class FuzzTrace {
    private FuzzTrace() {}

    enum Kind { CALL, CB, DROP, GC, COMMENT }

    static final class Arg {
        enum Type { LIT, NULL, VAR, NEW, AWT, ADDR, STALE, ARRAY, CBID }
        final Type type;
        final String text;   // LIT: literal; VAR/ADDR/STALE: variable; NEW: class; ARRAY: element type
        final long offset;   // ADDR: added to the address
        final long[] values; // ARRAY: explicit elements (raw bits for floats)
        final int length;    // ARRAY: length
        final long fill;     // ARRAY without explicit elements: every element (raw bits)

        private Arg(Type type, String text, long offset, long[] values, int length, long fill) {
            this.type = type; this.text = text; this.offset = offset; this.values = values;
            this.length = length; this.fill = fill;
        }
        static Arg lit(String t) { return new Arg(Type.LIT, t, 0, null, 0, 0); }
        static Arg nul() { return new Arg(Type.NULL, null, 0, null, 0, 0); }
        static Arg var(String v) { return new Arg(Type.VAR, v, 0, null, 0, 0); }
        static Arg newObject(String cls) { return new Arg(Type.NEW, cls, 0, null, 0, 0); }
        static Arg awt() { return new Arg(Type.AWT, null, 0, null, 0, 0); }
        static Arg addr(String v, long off) { return new Arg(Type.ADDR, v, off, null, 0, 0); }
        static Arg stale(String v) { return new Arg(Type.STALE, v, 0, null, 0, 0); }
        static Arg cbid() { return new Arg(Type.CBID, null, 0, null, 0, 0); }
        static Arg array(String elem, long[] values) {
            return new Arg(Type.ARRAY, elem, 0, values, values.length, 0);
        }
        static Arg filled(String elem, int length, long fill) {
            return new Arg(Type.ARRAY, elem, 0, null, length, fill);
        }

        String variable() {
            return type == Type.VAR || type == Type.ADDR || type == Type.STALE ? text : null;
        }

        @Override public String toString() {
            switch (type) {
                case LIT: return text;
                case NULL: return "null";
                case VAR: return text;
                case NEW: return "new " + text + "()";
                case AWT: return "new java.awt.Canvas()";
                case ADDR: return text + ".nativeid" + (offset == 0 ? "" : (offset > 0 ? "+" : "") + offset);
                case STALE: return "stale(" + text + ")";
                case CBID: return "id";
                default:
                    if (values == null) return text + "[" + length + "]*" + element(text, fill);
                    StringBuilder b = new StringBuilder(text).append("[]{");
                    for (int i = 0; i < values.length; ++i) b.append(i > 0 ? "," : "").append(element(text, values[i]));
                    return b.append('}').toString();
            }
        }
    }

    static String element(String type, long bits) {
        switch (type) {
            case "float": return floatLiteral(Float.intBitsToFloat((int) bits));
            case "long": return bits + "L";
            case "int": return Integer.toString((int) bits);
            case "short": return Short.toString((short) bits);
            case "byte": return Byte.toString((byte) bits);
            case "boolean": return bits != 0 ? "true" : "false";
            default: throw new IllegalArgumentException(type);
        }
    }

    static String floatLiteral(float f) {
        if (Float.isNaN(f)) return "NaNf";
        if (f == Float.POSITIVE_INFINITY) return "Inff";
        if (f == Float.NEGATIVE_INFINITY) return "-Inff";
        return f + "f";
    }

    static float parseFloat(String s) {
        s = s.endsWith("f") ? s.substring(0, s.length() - 1) : s;
        switch (s) {
            case "NaN": return Float.NaN;
            case "Inf": return Float.POSITIVE_INFINITY;
            case "-Inf": return Float.NEGATIVE_INFINITY;
            default: return Float.parseFloat(s);
        }
    }

    static long parseElement(String type, String s) {
        switch (type) {
            case "float": return Float.floatToRawIntBits(parseFloat(s));
            case "long": return Long.parseLong(s.endsWith("L") ? s.substring(0, s.length() - 1) : s);
            case "boolean": return s.equals("true") ? 1 : 0;
            default: return Long.parseLong(s);
        }
    }

    static final class Action {
        final Kind kind;
        final String recv;    // CALL: variable or "this" (inside a callback); CB/DROP: variable
        final String method;  // CALL: method; CB: callback name
        final List<Arg> args; // CALL
        final String mode;    // CB: behaviour
        final String result;  // CB call: what the callback returns afterwards
        final Action nested;  // CB call: the call made
        final String text;    // COMMENT
        Action then;          // CALL inside a callback: the call made after this one, or null

        private Action(Kind kind, String recv, String method, List<Arg> args, String mode, String result,
                       Action nested, String text) {
            this.kind = kind; this.recv = recv; this.method = method; this.args = args; this.mode = mode;
            this.result = result; this.nested = nested; this.text = text;
        }
        static Action call(String recv, String method, List<Arg> args) {
            return new Action(Kind.CALL, recv, method, args, null, null, null, null);
        }
        static Action cb(String var, String slot, String mode, String result, Action nested) {
            return new Action(Kind.CB, var, slot, null, mode, result, nested, null);
        }
        static Action drop(String var) { return new Action(Kind.DROP, var, null, null, null, null, null, null); }
        static Action gc() { return new Action(Kind.GC, null, null, null, null, null, null, null); }
        static Action comment(String t) { return new Action(Kind.COMMENT, null, null, null, null, null, null, t); }

        /** Variables this action names, the receiver first. */
        Set<String> variables() {
            Set<String> s = new LinkedHashSet<>();
            if (recv != null && !recv.equals("this")) s.add(recv);
            if (args != null) for (Arg a : args) if (a.variable() != null) s.add(a.variable());
            if (nested != null) s.addAll(nested.variables());
            if (then != null) s.addAll(then.variables());
            return s;
        }

        /** Calls joined in turn (inside a callback). */
        static Action chain(List<Action> calls) {
            for (int i = 0; i + 1 < calls.size(); ++i) calls.get(i).then = calls.get(i + 1);
            return calls.get(0);
        }

        @Override public String toString() {
            switch (kind) {
                case CALL: {
                    StringBuilder b = new StringBuilder(recv).append('.').append(method).append('(');
                    for (int i = 0; i < args.size(); ++i) b.append(i > 0 ? ", " : "").append(args.get(i));
                    b.append(')');
                    if (then != null) b.append(" ; ").append(then);
                    return b.toString();
                }
                case CB:
                    return "cb " + recv + " " + method + " " + mode
                            + (result != null ? " " + result : "") + (nested != null ? " " + nested : "");
                case DROP: return "drop " + recv;
                case GC: return "gc";
                default: return "# " + text;
            }
        }
    }

    /** The class of a variable: its name without the trailing number. */
    static String classOf(String var) {
        int i = var.length();
        while (i > 0 && Character.isDigit(var.charAt(i - 1))) --i;
        return var.substring(0, i);
    }

    // --- parsing -----------------------------------------------------------------------------

    static List<Action> read(Path file) throws IOException {
        List<Action> out = new ArrayList<>();
        for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
            line = line.strip();
            if (line.isEmpty() || line.indexOf('\0') >= 0) continue;
            out.add(parse(line));
        }
        return out;
    }

    static void write(Path file, List<Action> actions, String header) throws IOException {
        StringBuilder b = new StringBuilder();
        if (header != null) for (String h : header.split("\n")) b.append("# ").append(h).append('\n');
        for (Action a : actions) b.append(a).append('\n');
        Files.writeString(file, b.toString(), StandardCharsets.UTF_8);
    }

    static Action parse(String line) {
        if (line.startsWith("#")) return Action.comment(line.substring(1).strip());
        if (line.equals("gc")) return Action.gc();
        if (line.startsWith("drop ")) return Action.drop(line.substring(5).strip());
        if (line.startsWith("cb ")) {
            String[] p = line.split(" ", 5);
            String mode = p[3];
            if (mode.equals("call")) {
                String[] q = p[4].split(" ", 2);
                List<Action> calls = new ArrayList<>();
                for (String c : q[1].split(" ; ")) calls.add(parseCall(c.strip()));
                return Action.cb(p[1], p[2], mode, q[0], Action.chain(calls));
            }
            if (mode.equals("peer")) return Action.cb(p[1], p[2], mode, p[4], null);
            return Action.cb(p[1], p[2], mode, null, null);
        }
        return parseCall(line);
    }

    static Action parseCall(String s) {
        int dot = s.indexOf('.'), open = s.indexOf('(');
        if (dot < 0 || open < dot || !s.endsWith(")")) throw new IllegalArgumentException("bad call: " + s);
        String recv = s.substring(0, dot), method = s.substring(dot + 1, open);
        List<Arg> args = new ArrayList<>();
        String inner = s.substring(open + 1, s.length() - 1).strip();
        for (String t : splitArgs(inner)) args.add(parseArg(t.strip()));
        return Action.call(recv, method, args);
    }

    private static List<String> splitArgs(String s) {
        List<String> out = new ArrayList<>();
        if (s.isEmpty()) return out;
        int depth = 0, start = 0;
        for (int i = 0; i < s.length(); ++i) {
            char c = s.charAt(i);
            if (c == '(' || c == '{' || c == '[') ++depth;
            else if (c == ')' || c == '}' || c == ']') --depth;
            else if (c == ',' && depth == 0) { out.add(s.substring(start, i)); start = i + 1; }
        }
        out.add(s.substring(start));
        return out;
    }

    static Arg parseArg(String t) {
        if (t.equals("null")) return Arg.nul();
        if (t.equals("id")) return Arg.cbid();
        if (t.equals("new java.awt.Canvas()")) return Arg.awt();
        if (t.startsWith("new ") && t.endsWith("()")) return Arg.newObject(t.substring(4, t.length() - 2));
        if (t.startsWith("stale(")) return Arg.stale(t.substring(6, t.length() - 1));
        int nid = t.indexOf(".nativeid");
        if (nid > 0) {
            String rest = t.substring(nid + 9);
            return Arg.addr(t.substring(0, nid), rest.isEmpty() ? 0 : Long.parseLong(rest.replace("+", "")));
        }
        int br = t.indexOf('[');
        if (br > 0 && Character.isLetter(t.charAt(0)) && !t.startsWith("(")) {
            String elem = t.substring(0, br);
            if (t.startsWith(elem + "[]{")) {
                String body = t.substring(br + 3, t.length() - 1);
                List<String> parts = body.isEmpty() ? List.of() : List.of(body.split(","));
                long[] v = new long[parts.size()];
                for (int i = 0; i < v.length; ++i) v[i] = parseElement(elem, parts.get(i).strip());
                return Arg.array(elem, v);
            }
            int close = t.indexOf(']');
            int length = Integer.parseInt(t.substring(br + 1, close));
            String fill = t.substring(close + 1);
            return Arg.filled(elem, length, fill.startsWith("*") ? parseElement(elem, fill.substring(1)) : 0);
        }
        if (Character.isLetter(t.charAt(0)) && !t.equals("true") && !t.equals("false")
                && !t.startsWith("NaN") && !t.startsWith("Inf")) return Arg.var(t);
        return Arg.lit(t);
    }

    // --- the same list as Java statements --------------------------------------------------------

    /**
     * Java statements that make the same calls, for pasting into a test. thrown[i] names the
     * exception class that action i raised when it was last replayed (null: none), so that the
     * statements continue past it as the fuzzer did.
     */
    static String toJava(List<Action> actions, String[] thrown) {
        // Variables in order of first use, renamed compactly per class.
        Map<String, String> names = new LinkedHashMap<>();
        Map<String, Integer> perClass = new LinkedHashMap<>();
        Set<String> captured = new LinkedHashSet<>(), dropped = new LinkedHashSet<>(), stale = new LinkedHashSet<>();
        Map<String, List<Action>> callbacks = new LinkedHashMap<>();
        for (Action a : actions) {
            for (String v : a.variables()) {
                if (!names.containsKey(v)) {
                    String c = classOf(v);
                    int n = perClass.merge(c, 1, Integer::sum) - 1;
                    names.put(v, c + n);
                }
            }
            if (a.kind == Kind.CB) {
                callbacks.computeIfAbsent(a.recv, k -> new ArrayList<>()).add(a);
                if (a.nested != null) captured.addAll(a.nested.variables());
            }
            if (a.kind == Kind.DROP) dropped.add(a.recv);
            if (a.args != null) for (Arg g : a.args) if (g.type == Arg.Type.STALE) stale.add(g.text);
        }
        Set<String> boxed = new LinkedHashSet<>(captured);
        boxed.retainAll(dropped);
        JavaNames jn = new JavaNames(names, boxed);

        StringBuilder b = new StringBuilder();
        // Plain peers first: the toolkits' callbacks may name them.
        for (String v : names.keySet()) {
            String c = classOf(v);
            if (callbacks.containsKey(v)) continue;
            String n = names.get(v);
            if (boxed.contains(v)) b.append(c).append("[] ").append(n).append(" = {new ").append(c).append("()};\n");
            else b.append(c).append(' ').append(n).append(" = new ").append(c).append("();\n");
        }
        for (Map.Entry<String, List<Action>> e : callbacks.entrySet()) {
            String v = e.getKey(), c = classOf(v), n = names.get(v);
            b.append(c).append(' ').append(n).append(" = new ").append(c).append("() {\n");
            for (Action cb : e.getValue()) b.append(callbackJava(cb, jn));
            b.append("};\n");
        }
        for (String v : stale) b.append("long ").append(names.get(v)).append("Old = 0;\n");
        for (int i = 0; i < actions.size(); ++i) {
            Action a = actions.get(i);
            String target = a.recv != null && !a.recv.equals("this") ? a.recv : null;
            if ((a.kind == Kind.CALL || a.kind == Kind.DROP) && target != null && stale.contains(target)) {
                String n = names.get(target), r = jn.ref(target);
                b.append("if (").append(r).append(".nativeid != 0) ").append(n).append("Old = ").append(r)
                        .append(".nativeid;\n");
            }
            switch (a.kind) {
                case CALL: {
                    String call = callJava(a, jn) + ";";
                    String ex = thrown != null && i < thrown.length ? thrown[i] : null;
                    if (ex != null) b.append("try { ").append(call).append(" } catch (").append(ex).append(" expected) {}\n");
                    else b.append(call).append('\n');
                    break;
                }
                case DROP: {
                    String c = classOf(a.recv);
                    b.append(jn.ref(a.recv)).append(" = new ").append(c).append("();\nSystem.gc();\n");
                    break;
                }
                case GC: b.append("System.gc();\n"); break;
                default: break;
            }
        }
        return b.toString();
    }

    private static final class JavaNames {
        final Map<String, String> names;
        final Set<String> boxed;
        JavaNames(Map<String, String> names, Set<String> boxed) { this.names = names; this.boxed = boxed; }
        String ref(String v) { return names.get(v) + (boxed.contains(v) ? "[0]" : ""); }
    }

    private static String callbackJava(Action cb, JavaNames jn) {
        String sig, fallback;
        switch (cb.method) {
            case "SA": sig = "public boolean SA(short id)"; fallback = "return false;"; break;
            case "h": sig = "public void h()"; fallback = "return;"; break;
            default: sig = "public Object WA()"; fallback = "return null;"; break;
        }
        String body;
        switch (cb.mode) {
            case "throw": body = "throw new RuntimeException(\"from the callback\");"; break;
            case "accept": body = cb.method.equals("SA") ? "return true;" : fallback; break;
            case "object": body = cb.method.equals("WA") ? "return new Object();" : fallback; break;
            case "peer": body = cb.method.equals("WA") ? "return new " + cb.result + "();" : fallback; break;
            case "call": {
                String busy = "busy" + cb.method;
                String ret = cb.method.equals("SA") ? "return " + ("true".equals(cb.result)) + ";"
                        : cb.method.equals("WA") ? (cb.result != null && !cb.result.equals("-")
                                ? "return new " + cb.result + "();" : "return null;") : "";
                StringBuilder calls = new StringBuilder();
                for (Action c = cb.nested; c != null; c = c.then) calls.append(callJava(c, jn)).append("; ");
                return "    boolean " + busy + ";\n    @Override " + sig + " {\n"
                        + "        if (" + busy + ") " + fallback + "\n"
                        + "        " + busy + " = true;\n"
                        + "        try { " + calls + "} finally { " + busy + " = false; }\n"
                        + (ret.isEmpty() ? "" : "        " + ret + "\n") + "    }\n";
            }
            default: body = fallback; break;
        }
        return "    @Override " + sig + " { " + body + " }\n";
    }

    private static String callJava(Action a, JavaNames jn) {
        StringBuilder b = new StringBuilder();
        b.append(a.recv.equals("this") ? "" : jn.ref(a.recv) + ".").append(a.method).append('(');
        for (int i = 0; i < a.args.size(); ++i) b.append(i > 0 ? ", " : "").append(argJava(a.args.get(i), jn));
        return b.append(')').toString();
    }

    private static String argJava(Arg g, JavaNames jn) {
        switch (g.type) {
            case LIT: {
                String t = g.text;
                if (t.endsWith("f") && !t.startsWith("(")) {
                    float f = parseFloat(t);
                    if (Float.isNaN(f)) return "Float.NaN";
                    if (Float.isInfinite(f)) return f > 0 ? "Float.POSITIVE_INFINITY" : "Float.NEGATIVE_INFINITY";
                }
                return t;
            }
            case NULL: return "null";
            case VAR: return jn.ref(g.text);
            case NEW: return "new " + g.text + "()";
            case AWT: return "new java.awt.Canvas()";
            case ADDR: return jn.ref(g.text) + ".nativeid" + (g.offset == 0 ? "" : (g.offset > 0 ? " + " : " - ") + Math.abs(g.offset));
            case STALE: return jn.names.get(g.text) + "Old";
            case CBID: return "id";
            default: {
                String e = g.text;
                if (g.values == null) {
                    if (g.fill == 0) return "new " + e + "[" + g.length + "]";
                    String v = javaElement(e, g.fill);
                    return "filled" + Character.toUpperCase(e.charAt(0)) + e.substring(1) + "s(" + g.length + ", " + v + ")";
                }
                StringBuilder b = new StringBuilder("new ").append(e).append("[] {");
                for (int i = 0; i < g.values.length; ++i) b.append(i > 0 ? ", " : "").append(javaElement(e, g.values[i]));
                return b.append('}').toString();
            }
        }
    }

    private static String javaElement(String type, long bits) {
        switch (type) {
            case "float": {
                float f = Float.intBitsToFloat((int) bits);
                if (Float.isNaN(f)) return "Float.NaN";
                if (Float.isInfinite(f)) return f > 0 ? "Float.POSITIVE_INFINITY" : "Float.NEGATIVE_INFINITY";
                return f + "f";
            }
            case "short": return "(short) " + (short) bits;
            case "byte": return "(byte) " + (byte) bits;
            default: return element(type, bits);
        }
    }

    /** Helpers that the Java of a trace with filled arrays needs, to paste beside it. */
    static String javaHelpers(String java) {
        StringBuilder b = new StringBuilder();
        for (String e : new String[] {"int", "float", "byte", "short", "long"}) {
            String name = "filled" + Character.toUpperCase(e.charAt(0)) + e.substring(1) + "s";
            if (java.contains(name + "("))
                b.append("static ").append(e).append("[] ").append(name).append("(int n, ").append(e)
                        .append(" v) { ").append(e).append("[] a = new ").append(e)
                        .append("[n]; java.util.Arrays.fill(a, v); return a; }\n");
        }
        return b.toString();
    }
}
