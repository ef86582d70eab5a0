import java.io.BufferedOutputStream;
import java.io.DataOutputStream;
import java.io.FileOutputStream;

/**
 * The demo's scene, frame by frame, timed part by part: the best time of each part over many
 * frames (the machine is shared, so the best is the least disturbed), the best whole frame,
 * and each part's share of the sum of the bests. offscreen draws into a sprite and reads the
 * frame back; window draws on a canvas and flips it to the window (under Xvfb in
 * scripts/bench). With a file name, offscreen also writes the scene's triangles there for
 * bench_osmesa.
 *   SceneBench offscreen|window [MESHES]
 */
public final class SceneBench {
    static final int WARM = 20, FRAMES = 100;

    public static void main(String[] args) throws Exception {
        boolean window = args[0].equals("window");
        try (Demo.Scene scene = new Demo.Scene()) {
            if (window) {
                try (Demo.Window w = new Demo.Window(scene.tk)) {
                    run(scene, "flip to the window", w::flip);
                }
                return;
            }
            fa target = new fa();
            target.UA(0, Demo.W, Demo.H);
            oa depth = new oa();
            depth.g(Demo.W, Demo.H);
            scene.tk.d(target.nativeid, depth.nativeid);
            run(scene, "read-back", () -> scene.tk.E(0, 0, Demo.W, Demo.H));
            if (args.length > 1) {
                try (DataOutputStream out = new DataOutputStream(new BufferedOutputStream(new FileOutputStream(args[1])))) {
                    scene.writeMeshes(out);
                }
            }
            scene.tk.d(0, 0);
            depth.za(depth.nativeid, false);
            target.M(target.nativeid, false);
        }
    }

    static void run(Demo.Scene scene, String last, Runnable end) {
        Demo.Phase[] phases = Demo.Phase.values();
        long[] best = new long[phases.length + 1];
        java.util.Arrays.fill(best, Long.MAX_VALUE);
        long bestFrame = Long.MAX_VALUE;
        for (int f = 0; f < WARM + FRAMES; f++) {
            // The same frame every time (t = 0), so that the bests are of one picture.
            long start = System.nanoTime(), before = start;
            for (int p = 0; p <= phases.length; p++) {
                if (p < phases.length) scene.draw(phases[p], 0, null);
                else end.run();
                long now = System.nanoTime();
                if (f >= WARM) best[p] = Math.min(best[p], now - before);
                before = now;
            }
            if (f >= WARM) bestFrame = Math.min(bestFrame, before - start);
        }
        long sum = 0;
        for (long b : best) sum += b;
        System.out.printf("%-26s %9s %7s%n", "part of the frame", "ms", "share");
        for (int p = 0; p <= phases.length; p++)
            System.out.printf("%-26s %9.3f %6.1f%%%n", p < phases.length ? phases[p].label : last, best[p] / 1e6,
                              100.0 * best[p] / sum);
        System.out.printf("%-26s %9.3f %7s   (%.1f frames per second; sum of the bests %.3f ms)%n", "whole frame (best)",
                          bestFrame / 1e6, "", 1e9 / bestFrame, sum / 1e6);
        // What bench_osmesa draws of the same frame: a clear, the terrain and the models.
        System.out.printf("%-26s %9.3f%n", "clear + terrain + models",
                          (best[Demo.Phase.CLEAR.ordinal()] + best[Demo.Phase.TERRAIN.ordinal()]
                           + best[Demo.Phase.MODELS.ordinal()]) / 1e6);
    }
}
