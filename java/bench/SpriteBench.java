import java.awt.AlphaComposite;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.geom.AffineTransform;
import java.awt.image.BufferedImage;
import java.util.Random;

/**
 * Sprite draws into a 1024 x 768 target through the sprite peer and, in the same run, through
 * Java2D (drawImage of a TYPE_INT_ARGB image onto a TYPE_INT_RGB image with AlphaComposite
 * SRC_OVER, nearest-neighbour interpolation), the peer a Java user would otherwise use: a
 * 256 x 256 sprite with varied alpha unscaled, 64 x 64 scaled to 200 x 200 and 128 x 128 to
 * 16 x 16 (with and without the depth test), and the 256 x 256 sprite turned by 30 degrees.
 * Prints Mpixels/s of destination pixels, best of several rounds after a warm-up.
 */
public final class SpriteBench {
    static final int TW = 1024, TH = 768, SIZE = 256, DRAWS = 1000, ROUNDS = 5;

    interface Draw { void run(int x); }

    static double mpixels(Draw d, int x) { return mpixels(d, x, DRAWS, SIZE * SIZE); }

    /** Best rate of draws calls of d(x + small offsets), each covering pixels destination pixels. */
    static double mpixels(Draw d, int x, int draws, long pixels) {
        for (int i = 0; i < draws / 10; i++) d.run(x + (i & 7));  // warm-up
        double best = 0;
        for (int r = 0; r < ROUNDS; r++) {
            long t0 = System.nanoTime();
            for (int i = 0; i < draws; i++) d.run(x + (i & 7));
            double s = (System.nanoTime() - t0) / 1e9;
            best = Math.max(best, (double) draws * pixels / s / 1e6);
        }
        return best;
    }

    static BufferedImage argb(int size, Random rng) {
        BufferedImage img = new BufferedImage(size, size, BufferedImage.TYPE_INT_ARGB);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) img.setRGB(x, y, rng.nextInt());
        return img;
    }

    static fa peerOf(BufferedImage img) {
        int w = img.getWidth(), h = img.getHeight();
        fa s = new fa();
        s.RA(0, img.getRGB(0, 0, w, h, null, 0, w), 0, w, w, h, false);
        return s;
    }

    static void row(String what, double library, double java2d) {
        System.out.printf("%-40s %10.0f %10.0f %7.1fx%n", what, library, java2d, library / java2d);
    }

    public static void main(String[] args) {
        System.setProperty("java.awt.headless", "true");
        Random rng = new Random(7);
        int[] pixels = new int[SIZE * SIZE];
        for (int i = 0; i < pixels.length; i++) pixels[i] = rng.nextInt();
        int[] background = new int[TW * TH];
        for (int i = 0; i < background.length; i++) background[i] = rng.nextInt() | 0xFF000000;

        ja tk = new ja();
        tk.q(null, 0, 0);
        fa target = new fa();
        target.UA(0, TW, TH);
        fa sprite = new fa();
        sprite.RA(0, pixels, 0, SIZE, SIZE, SIZE, false);
        tk.d(target.nativeid, 0);
        tk.BA(0, 0, TW, TH, background, 0, TW);
        long id = sprite.nativeid;

        BufferedImage dst = new BufferedImage(TW, TH, BufferedImage.TYPE_INT_RGB);
        dst.setRGB(0, 0, TW, TH, background, 0, TW);
        BufferedImage src = new BufferedImage(SIZE, SIZE, BufferedImage.TYPE_INT_ARGB);
        src.setRGB(0, 0, SIZE, SIZE, pixels, 0, SIZE);
        Graphics2D g = dst.createGraphics();

        String[] names = {"plain (none, replace)", "alpha (none, alpha)", "modulate+alpha"};
        int[][] modes = {{1, 0}, {1, 1}, {0, 1}};
        System.out.printf("%-34s %12s %12s%n", "Mpixels/s", "x=64 (alig.)", "x=61 (unal.)");
        double library = 0;
        for (int m = 0; m < modes.length; m++) {
            final int op = modes[m][0], blend = modes[m][1];
            Draw d = x -> sprite.Y(id, x, 100, op, 0xC0FFFFFF, blend);
            double a = mpixels(d, 64), u = mpixels(d, 61);
            if (m == 2) library = Math.min(a, u);
            System.out.printf("%-34s %12.0f %12.0f%n", "library " + names[m], a, u);
        }
        g.setComposite(AlphaComposite.SrcOver);
        Draw plain = x -> g.drawImage(src, x, 100, null);
        double pa = mpixels(plain, 64), pu = mpixels(plain, 61);
        System.out.printf("%-34s %12.0f %12.0f%n", "Java2D SRC_OVER", pa, pu);
        g.setComposite(AlphaComposite.getInstance(AlphaComposite.SRC_OVER, 0.75f));
        Draw faded = x -> g.drawImage(src, x, 100, null);
        double fadedA = mpixels(faded, 64), fadedU = mpixels(faded, 61);
        System.out.printf("%-34s %12.0f %12.0f%n", "Java2D SRC_OVER, extra alpha 0.75", fadedA, fadedU);
        double java2d = Math.max(Math.max(pa, pu), Math.max(fadedA, fadedU));
        System.out.printf("library modulate+alpha (slower position) / best Java2D: %.1fx%n", library / java2d);

        // Scaled and rotated, nearest neighbour, modulate (library) / SRC_OVER (Java2D).
        g.setComposite(AlphaComposite.SrcOver);
        g.setRenderingHint(RenderingHints.KEY_INTERPOLATION, RenderingHints.VALUE_INTERPOLATION_NEAREST_NEIGHBOR);
        oa depth = new oa();
        depth.g(TW, TH);
        System.out.printf("%n%-40s %10s %10s %8s%n", "Mpixels/s", "library", "Java2D", "ratio");
        int[][] scales = {{64, 200, 1000}, {128, 16, 100000}};
        for (int[] sc : scales) {
            final int from = sc[0], to = sc[1], draws = sc[2];
            BufferedImage img = argb(from, rng);
            fa small = peerOf(img);
            long sid = small.nativeid;
            long px = (long) to * to;
            double java = mpixels(x -> g.drawImage(img, x, 100, to, to, null), 61, draws, px);
            tk.d(target.nativeid, 0);
            double lib = mpixels(x -> small.ha(sid, x, 100, to, to, 0, 0xC0FFFFFF, 1, 0), 61, draws, px);
            row("scaled " + from + " -> " + to, lib, java);
            tk.d(target.nativeid, depth.nativeid);
            tk.ba(2, 0);
            double libz = mpixels(x -> small.G(sid, x, 100, 1, to, to, 0, 0xC0FFFFFF, 1, 0), 61, draws, px);
            row("scaled " + from + " -> " + to + ", depth-tested", libz, java);
            tk.d(target.nativeid, 0);
            small.M(sid, false);
        }
        AffineTransform at = new AffineTransform();
        at.translate(400, 150);
        at.rotate(Math.toRadians(30));
        float[] c = new float[6];
        at.transform(new float[] {0, 0, SIZE, 0, 0, SIZE}, 0, c, 0, 3);
        double javaRot = mpixels(x -> g.drawImage(src, at, null), 0, DRAWS, (long) SIZE * SIZE);
        double libRot = mpixels(x -> sprite.e(id, c[0] + x, c[1], c[2] + x, c[3], c[4] + x, c[5], 1, 0, 1, 0), 0,
                                DRAWS, (long) SIZE * SIZE);
        row("rotated 256 x 256 by 30 degrees, alpha", libRot, javaRot);

        depth.za(depth.nativeid, false);
        g.dispose();
        sprite.M(sprite.nativeid, false);
        target.M(target.nativeid, false);
        tk.ma(false);
    }
}
