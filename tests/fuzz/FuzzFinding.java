import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * What a child JVM's output and exit say: a sanitizer report, a JVM crash, a JNI fatal error or
 * -Xcheck:jni warning, a heap-check abort, a hang; or nothing. The signature (kind and the first
 * library frame or message) is what a reduced sequence must still produce.
 */
final class FuzzFinding {
    final String kind;       // e.g. "asan heap-use-after-free", "jni-warning", "crash SIGSEGV", "hang"
    final String where;      // first frame in the library, the JNI message, or the hung call
    final String excerpt;    // the lines of the report

    FuzzFinding(String kind, String where, String excerpt) {
        this.kind = kind; this.where = where == null ? "" : where; this.excerpt = excerpt;
    }

    String signature() { return kind + " | " + where; }

    boolean sameAs(FuzzFinding o) { return o != null && kind.equals(o.kind) && where.equals(o.where); }

    @Override public String toString() { return signature(); }

    private static final Pattern ASAN = Pattern.compile("ERROR: AddressSanitizer: ([\\w-]+)");
    private static final Pattern UBSAN = Pattern.compile("(\\S+:\\d+:\\d+): runtime error: ([^\\n]*)");
    private static final Pattern FRAME = Pattern.compile("(?m)^\\s*#\\d+ 0x[0-9a-f]+ (?:in (.*) (\\S+)|\\(<unknown module>\\))$");
    private static final Pattern JNI_FATAL = Pattern.compile("FATAL ERROR in native method: ([^\\n]*)");
    private static final Pattern JNI_WARN = Pattern.compile("(?:WARNING in native method: |Warning: (?=Calling other JNI functions in the scope of ))([^\\n]*)");
    private static final Pattern MXCSR = Pattern.compile("[^\\n]*MXCSR[^\\n]*");
    private static final Pattern JVM_CRASH = Pattern.compile("#\\s+(SIG\\w+|EXCEPTION_\\w+|Internal Error|Out of Memory Error)[^\\n]*");
    private static final Pattern PROBLEM = Pattern.compile("# Problematic frame:\\s*\\n#\\s+\\S\\s+\\[([^\\]]+)\\]\\s*([^\\n]*)");
    private static final Pattern GLIBC = Pattern.compile("(?m)^((?:free|malloc|realloc|munmap_chunk|malloc_consolidate|double free|corrupted)[^\\n]*)$");
    private static final Pattern CHECK = Pattern.compile("([^\\n:]+:\\d+): [^\\n]*check `([^\\n]*)' failed");
    private static final Pattern HANG = Pattern.compile("FUZZ-HANG action \\d+: (\\S+?)\\(");
    private static final Pattern ORACLE = Pattern.compile("FUZZ-ORACLE ([^:\\n]*)");

    /** The first finding in a child's output whose signature ignore does not match, or null. */
    static FuzzFinding scan(String out, int exit, boolean expectStats, String ignore) {
        boolean ignoredEnd = false;  // an ignored report that ends the JVM explains its exit
        for (FuzzFinding f : scanAll(out, exit, expectStats)) {
            boolean exitOnly = f.kind.startsWith("crash exit");
            if (ignore != null && f.signature().matches(ignore)) ignoredEnd |= !f.kind.equals("jni-warning") && !f.kind.equals("mxcsr");
            else if (!exitOnly || !ignoredEnd) return f;
        }
        return null;
    }

    /** The findings in a child's output, the most telling first. exit: the exit code (-1: killed). */
    static java.util.List<FuzzFinding> scanAll(String out, int exit, boolean expectStats) {
        java.util.List<FuzzFinding> all = new java.util.ArrayList<>();
        for (int kind = 0; kind < 12; ++kind) {
            FuzzFinding f = scanKind(kind, out, exit, expectStats);
            if (f != null) all.add(f);
        }
        return all;
    }

    private static FuzzFinding scanKind(int kind, String out, int exit, boolean expectStats) {
        Matcher m;
        switch (kind) {
            case 0:
                if (!(m = ASAN.matcher(out)).find()) return null;
                return new FuzzFinding("asan " + m.group(1), firstLibraryFrame(out.substring(m.start())),
                        excerpt(out, m.start(), 40));
            case 1:
                if (!(m = UBSAN.matcher(out)).find()) return null;
                return new FuzzFinding("ubsan", m.group(1).replaceAll(".*/", "") + " "
                        + m.group(2).replaceAll("-?\\d+", "N"), excerpt(out, m.start(), 30));
            case 2:
                if (!(m = JNI_FATAL.matcher(out)).find()) return null;
                return new FuzzFinding("jni-fatal", m.group(1).replaceAll("0x[0-9a-f]+|\\d+", "N"), excerpt(out, m.start(), 30));
            case 3:
                if (!(m = CHECK.matcher(out)).find()) return null;
                return new FuzzFinding("check", m.group(2), excerpt(out, m.start(), 5));
            case 4: {
                if (!(m = JVM_CRASH.matcher(out)).find() || !out.contains("A fatal error has been detected")) return null;
                Matcher p = PROBLEM.matcher(out);
                String where = p.find() ? p.group(2).replaceAll("\\+0x[0-9a-f]+", "").strip() + " in "
                        + p.group(1).replaceAll("\\+0x[0-9a-f]+", "") : "";
                return new FuzzFinding("crash " + m.group(1).split("\\s")[0], where,
                        excerpt(out, out.indexOf("A fatal error"), 25));
            }
            case 5:
                // A sanitizer's report has lines of the same words ("freed by thread"): its own.
                if (out.contains("ERROR: AddressSanitizer") || !(m = GLIBC.matcher(out)).find()) return null;
                return new FuzzFinding("heap-check", m.group(1).strip(), excerpt(out, m.start(), 5));
            case 6:
                if (!(m = JNI_WARN.matcher(out)).find()) return null;
                return new FuzzFinding("jni-warning", m.group(1).replaceAll("0x[0-9a-f]+|\\d+", "N"), excerpt(out, m.start(), 20));
            case 7:
                if (!(m = MXCSR.matcher(out)).find()) return null;
                return new FuzzFinding("mxcsr", "", excerpt(out, m.start(), 5));
            case 8:
                if (!(m = HANG.matcher(out)).find()) return null;
                return new FuzzFinding("hang", m.group(1), excerpt(out, m.start(), 20));
            case 9:
                return exit == -1 ? new FuzzFinding("hang", "killed", tail(out, 20)) : null;
            case 10:
                if (!(m = ORACLE.matcher(out)).find()) return null;
                return new FuzzFinding("oracle", m.group(1), excerpt(out, m.start(), 5));
            default:
                if (exit == 0 && (!expectStats || out.contains("FUZZ-STATS"))) return null;
                return new FuzzFinding("crash exit " + exit, "", tail(out, 25));
        }
    }

    /** The first frame in the library's own sources, as a bare function name. */
    private static String firstLibraryFrame(String report) {
        Matcher f = FRAME.matcher(report);
        String first = null;
        while (f.find()) {
            if (f.group(1) == null) break;  // a Java frame: the report is past the library
            String fn = bare(f.group(1)), where = f.group(2);
            if (first == null) first = fn;
            if (where.contains("/src/") && !where.contains("libsanitizer")) return fn;
        }
        return first == null ? "" : first;
    }

    /** A function name without template and parameter lists: "Rasterizer_n::RenderQuad". */
    static String bare(String fn) {
        StringBuilder b = new StringBuilder();
        int depth = 0;
        String s = fn.replace("(anonymous namespace)", "anon").replace("operator()", "operator-call");
        for (int i = 0; i < s.length(); ++i) {
            char c = s.charAt(i);
            if (c == '<' || c == '(') ++depth;
            else if (c == '>' || c == ')') depth = Math.max(0, depth - 1);
            else if (depth == 0) b.append(c);
        }
        String r = b.toString().strip();
        int sp = r.lastIndexOf(' ');
        return sp >= 0 ? r.substring(sp + 1) : r;  // drop a return type
    }

    private static String excerpt(String out, int from, int lines) {
        int start = Math.max(0, from);
        int end = start;
        for (int i = 0; i < lines && end >= 0; ++i) end = out.indexOf('\n', end + 1);
        return out.substring(start, end < 0 ? out.length() : end);
    }

    private static String tail(String out, int lines) {
        int i = out.length();
        for (int n = 0; n < lines && i > 0; ++n) i = out.lastIndexOf('\n', i - 1);
        return out.substring(Math.max(0, i));
    }
}
