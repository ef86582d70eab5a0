/**
 * Models from Java, in ms per 10,000 models of 500 faces and models per second, best of
 * several rounds after a warm-up: the time Java takes to fill the 43 arrays of each model,
 * creating the models through h.U, and the share of that spent copying the arrays across JNI,
 * timed with a bench library (named by -Dvantrel.modelcopies) that makes the same copies and
 * releases as h.U and nothing else. Run it pinned to one core (taskset -c N). The model is
 * bench/bench_model.cpp's, which times the building without JNI and the lighting.
 */
public final class ModelBench {
    static final int MODELS = 10000, ROUNDS = 7, W = 26, H = 11;

    /** The same Get/Release of every non-null array as h.U, in the same order. */
    static native void copies(int ignored, Object memoryPool, int vertexCount, int usedVertices, int[] vx,
                              int[] vy, int[] vz, int[] vertexLabels, short[] vertexBits, int faceCount,
                              short[] cornerA, short[] cornerB, short[] cornerC, byte[] renderTypes,
                              byte[] faceBytes, byte[] transparencies, byte[] mappings, short[] colours,
                              short[] textures, int[] faceLabels, byte faceByteDefault, short[] faceBits,
                              int mappingCount, byte[] mappingTypes, short[] pointP, short[] pointM,
                              short[] pointN, int[] scaleX, int[] scaleY, int[] scaleZ, byte[] axisTurns,
                              byte[] uvTurns, int[] offset1, int[] offset2, int[] offset3,
                              int[] particleVertices, int emitters, int effectors, int functionMask,
                              int flags, int ambient, int contrast, int[] billboards);

    /** One model's arrays: a grid of W x H vertices, two faces a quad (see bench_model.cpp). */
    static final class Arrays {
        final int[] vx = new int[W * H], vy = new int[W * H], vz = new int[W * H], vlabel = new int[W * H];
        static final int F = 2 * (W - 1) * (H - 1);
        final short[] fa = new short[F], fb = new short[F], fc = new short[F], fhsl = new short[F], ftex = new short[F];
        final byte[] ftype = new byte[F], ftrans = new byte[F], fmap = new byte[F];
        final int[] flabel = new int[F];
        final byte[] maptype = {0, 1, 2}, axisturn = new byte[3], uvturn = new byte[3];
        final short[] mapp = {0, 0, 0}, mapm = {W - 1, 32767, 32767}, mapn = {W * (H - 1), 0, 0};
        final int[] scalex = {0, 1024, 64}, scaley = {0, 64, 64}, scalez = {0, 1024, 64};
        final int[] offset1 = new int[3], offset2 = new int[3], offset3 = new int[3];

        Arrays() {
            for (int j = 0; j < H; ++j)
                for (int i = 0; i < W; ++i) {
                    int v = i + W * j;
                    vx[v] = i * 16;
                    vy[v] = i * j % 7 * 8 - 24;
                    vz[v] = j * 16;
                    vlabel[v] = j;
                }
            for (int j = 0; j < H - 1; ++j)
                for (int i = 0; i < W - 1; ++i) {
                    int q = i + (W - 1) * j, v = i + W * j;
                    boolean textured = (i + j) % 2 == 0;
                    int[][] corners = {{v, v + 1, v + W + 1}, {v, v + W + 1, v + W}};
                    for (int k = 0; k < 2; ++k) {
                        int f = 2 * q + k;
                        fa[f] = (short) corners[k][0];
                        fb[f] = (short) corners[k][1];
                        fc[f] = (short) corners[k][2];
                        fhsl[f] = (short) (0x1000 + f * 97);
                        ftype[f] = (byte) (f % 10 == 9 ? 1 : 0);
                        ftrans[f] = (byte) (f % 25 == 0 ? 100 : 0);
                        ftex[f] = (short) (textured ? 1 + q % 4 : -1);
                        fmap[f] = (byte) (textured ? q % 3 : 255);
                        flabel[f] = i / 5;
                    }
                }
        }
    }

    static final int MASK = 0x20 | 0x80 | 0x4000;

    static void create(h m, ba pool, Arrays a) {
        m.U(0, pool, W * H, W * H, a.vx, a.vy, a.vz, a.vlabel, null, Arrays.F, a.fa, a.fb, a.fc, a.ftype, null,
            a.ftrans, a.fmap, a.fhsl, a.ftex, a.flabel, (byte) -1, null, 3, a.maptype, a.mapp, a.mapm, a.mapn,
            a.scalex, a.scaley, a.scalez, a.axisturn, a.uvturn, a.offset1, a.offset2, a.offset3, null, 0, 0, MASK,
            0, 128, 256, null);
    }

    static void copy(ba pool, Arrays a) {
        copies(0, pool, W * H, W * H, a.vx, a.vy, a.vz, a.vlabel, null, Arrays.F, a.fa, a.fb, a.fc, a.ftype, null,
               a.ftrans, a.fmap, a.fhsl, a.ftex, a.flabel, (byte) -1, null, 3, a.maptype, a.mapp, a.mapm, a.mapn,
               a.scalex, a.scaley, a.scalez, a.axisturn, a.uvturn, a.offset1, a.offset2, a.offset3, null, 0, 0,
               MASK, 0, 128, 256, null);
    }

    interface Round { void run(); }

    /** The fastest of the rounds in ms, after two warm-up rounds; between runs, after. */
    static double best(Round round, Runnable after) {
        double best = Double.MAX_VALUE;
        for (int r = 0; r < ROUNDS + 2; ++r) {
            long t0 = System.nanoTime();
            round.run();
            double ms = (System.nanoTime() - t0) / 1e6;
            if (r >= 2) best = Math.min(best, ms);
            after.run();
        }
        return best;
    }

    static volatile Object sink;

    public static void main(String[] args) {
        String copiesLib = System.getProperty("vantrel.modelcopies");
        if (copiesLib == null) throw new IllegalStateException("-Dvantrel.modelcopies names no model-copies bench library");
        ja.loadLibrary();
        System.load(new java.io.File(copiesLib).getAbsolutePath());
        ja tk = new ja();
        tk.q(new Object(), 8, 0);
        // Texture 2 mixes toward grey, texture 3 brightens, as in bench_model.cpp.
        tk.V((short) 2, (short) 0, 0, (byte) 0, (byte) 0, 0, false, (byte) 64, (byte) 0, (byte) 0, (byte) 0, false,
             false, false, false, false, (byte) 0, false, false, 0);
        tk.V((short) 3, (short) 0, 0, (byte) 0, (byte) 0, 0, false, (byte) 0, (byte) 32, (byte) 0, (byte) 0, false,
             false, false, false, false, (byte) 0, false, false, 0);
        ba pool = new ba();
        pool.sa(0, 256 << 20);
        h[] models = new h[MODELS];
        for (int i = 0; i < MODELS; ++i) models[i] = new h();
        final Arrays arrays = new Arrays();

        double fill = best(() -> {
            for (int i = 0; i < MODELS; ++i) sink = new Arrays();
        }, () -> {});
        double create = best(() -> {
            for (h m : models) create(m, pool, arrays);
        }, () -> {
            for (h m : models) m.ma(false);
        });
        double copy = best(() -> {
            for (int i = 0; i < MODELS; ++i) copy(pool, arrays);
        }, () -> {});

        System.out.printf("%-58s %10s %12s%n", "10,000 models of " + Arrays.F + " faces (best of " + ROUNDS + ")", "ms",
                          "models/s");
        System.out.printf("%-58s %10.1f %12.0f%n", "Java fills the 43 arrays", fill, MODELS / fill * 1000);
        System.out.printf("%-58s %10.1f %12.0f%n", "h.U creates the models", create, MODELS / create * 1000);
        System.out.printf("%-58s %10.1f %12s%n", "  of which the JNI copies of the arrays", copy, "");
        System.out.printf("%-58s %9.0f%%%n", "  share of the JNI copies in h.U", 100 * copy / create);
        pool.ma(false);
        tk.ma(false);
    }
}
