import java.util.Random;

/**
 * The fixed cost of an export call, in ns per call, best of several rounds after a warm-up:
 * an export without the guard (ja.j), the guarded export whose body is empty (ja.N: the
 * guard, the floating-point mode and the thread check), a query on a sprite's native address
 * (fa.da: the live-object look-up), two exports through the array wrappers (ja.AA reads a
 * float[16], ja.qa writes an int[4]), and each font kind's placed glyph draw, once with the
 * glyph wholly outside the clip rectangle (everything but the pixels: the look-up of the font
 * through "nativeid", the glyph checks, the clip; the masked draw also with a mask peer that
 * holds no mask) and once drawing an 8 x 12 glyph as FontBench does. Run it pinned to one
 * core (taskset -c N) to compare builds; an argument runs only the calls whose label
 * contains it (for a profiler).
 */
public final class CallBench {
    static final int CALLS = 1 << 20, ROUNDS = 15, GW = GlyphStage.GW, GH = GlyphStage.GH, COUNT = 94;

    interface Calls { void run(int n); }

    static volatile int sink;

    static double nsPerCall(Calls c) {
        for (int i = 0; i < 5; i++) c.run(CALLS);  // warm-up, compiled
        double best = Double.MAX_VALUE;
        for (int r = 0; r < ROUNDS; r++) {
            long t0 = System.nanoTime();
            c.run(CALLS);
            best = Math.min(best, (System.nanoTime() - t0) / (double) CALLS);
        }
        return best;
    }

    static String only = "";

    static void report(String what, Calls c) {
        if (!what.contains(only)) return;
        System.out.printf("%-52s %8.1f%n", what, nsPerCall(c));
    }

    public static void main(String[] args) {
        if (args.length > 0) only = args[0];
        final int tw = 1024, th = 768;
        Random rng = new Random(5);
        byte[][] coverage = new byte[COUNT][GW * GH];
        for (byte[] glyph : coverage)
            for (int j = 0; j < glyph.length; j++) glyph[j] = (byte) (rng.nextInt(4) == 0 ? 0 : rng.nextInt(256));
        short[] text = new short[4096];
        int[] xs = new int[text.length], ys = new int[text.length];
        for (int i = 0; i < text.length; i++) {
            text[i] = (short) rng.nextInt(COUNT);
            xs[i] = GlyphStage.x(i, 100);
            ys[i] = GlyphStage.y(i, 100, th);
        }
        final int mask = text.length - 1;

        GlyphStage stage = new GlyphStage(tw, th, coverage);
        final ja tk = stage.tk;
        final fa target = stage.target;
        final long sprite = target.nativeid;
        final ea alpha = stage.alpha;
        final m mono = stage.mono;
        final ia paletted = stage.paletted;

        System.out.printf("%-52s %8s%n", "call (best of " + ROUNDS + " rounds of " + CALLS + ")", "ns/call");
        report("ja.j, no guard, returns 0", n -> {
            int s = 0;
            for (int i = 0; i < n; i++) s += tk.j();
            sink = s;
        });
        report("ja.N, guarded, empty body", n -> {
            for (int i = 0; i < n; i++) tk.N(i, 0, 0, 0, 0, 0, 0, 0, 0);
        });
        report("fa.da, sprite width from its native address", n -> {
            int s = 0;
            for (int i = 0; i < n; i++) s += target.da(sprite);
            sink = s;
        });
        // The array wrappers: 16 floats read, 4 ints written.
        float[] camera = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        report("ja.AA, camera from a float[16]", n -> {
            for (int i = 0; i < n; i++) tk.AA(camera);
        });
        int[] clip = new int[4];
        report("ja.qa, clip rectangle into an int[4]", n -> {
            for (int i = 0; i < n; i++) tk.qa(clip);
        });
        // Outside the clip rectangle: every step of the call but the row loop.
        report("ea.UA, alpha glyph outside the clip", n -> {
            for (int i = 0; i < n; i++) alpha.UA(text[i & mask], -100, ys[i & mask], 0xFFFFFFFF, false);
        });
        report("m.UA, mono glyph outside the clip", n -> {
            for (int i = 0; i < n; i++) mono.UA(text[i & mask], -100, ys[i & mask], 0xFFFFFF00, false);
        });
        report("ia.UA, paletted glyph outside the clip", n -> {
            for (int i = 0; i < n; i++) paletted.UA(text[i & mask], -100, ys[i & mask], 0, false);
        });
        // A mask peer that holds no mask: the mask peer's look-up (its class test, its field), then
        // the placed draw.
        wa noMask = new wa();
        report("ea.P, alpha glyph outside the clip, unbound mask", n -> {
            for (int i = 0; i < n; i++) alpha.P(text[i & mask], -100, ys[i & mask], 0xFFFFFFFF, false, noMask, 0, 0);
        });
        report("ea.UA, alpha glyph 8 x 12 drawn", n -> {
            for (int i = 0; i < n; i++) alpha.UA(text[i & mask], xs[i & mask], ys[i & mask], 0xFFFFFFFF, false);
        });
        report("m.UA, mono glyph 8 x 12 drawn, opaque", n -> {
            for (int i = 0; i < n; i++) mono.UA(text[i & mask], xs[i & mask], ys[i & mask], 0xFFFFFF00, false);
        });
        report("ia.UA, paletted glyph 8 x 12 drawn", n -> {
            for (int i = 0; i < n; i++) paletted.UA(text[i & mask], xs[i & mask], ys[i & mask], 0, false);
        });

        stage.destroy();
    }
}
