import java.awt.AlphaComposite;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.util.Random;

/**
 * A 256 x 256 sprite with varied alpha drawn 1,000 times into a 1024 x 768 target, through the
 * sprite peer and, in the same run, through Java2D (drawImage of a TYPE_INT_ARGB image onto a
 * TYPE_INT_RGB image with AlphaComposite SRC_OVER), the peer a Java user would otherwise use.
 * Prints Mpixels/s, best of several rounds after a warm-up.
 */
public final class SpriteBench {
    static final int TW = 1024, TH = 768, SIZE = 256, DRAWS = 1000, ROUNDS = 5;

    interface Draw { void run(int x); }

    static double mpixels(Draw d, int x) {
        for (int i = 0; i < DRAWS / 10; i++) d.run(x);  // warm-up
        double best = 0;
        for (int r = 0; r < ROUNDS; r++) {
            long t0 = System.nanoTime();
            for (int i = 0; i < DRAWS; i++) d.run(x);
            double s = (System.nanoTime() - t0) / 1e9;
            best = Math.max(best, (double) DRAWS * SIZE * SIZE / s / 1e6);
        }
        return best;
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

        g.dispose();
        sprite.M(sprite.nativeid, false);
        target.M(target.nativeid, false);
        tk.ma(false);
    }
}
