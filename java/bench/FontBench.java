import java.awt.Color;
import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.image.BufferedImage;
import java.util.Random;

/**
 * 20,000 glyphs of 8 x 12 drawn into a 1024 x 768 target, one export call per glyph, for each
 * font kind, and in the same run Java2D's drawString of anti-aliased text with as many glyphs
 * of the same size into a TYPE_INT_RGB image. The library's glyphs are Java2D's own, rendered
 * once into 8 x 12 coverage bitmaps. Prints glyphs/s, best of several rounds after a warm-up.
 */
public final class FontBench {
    static final int TW = 1024, TH = 768, GW = GlyphStage.GW, GH = GlyphStage.GH, GLYPHS = 20000, LINE = 100,
                     ROUNDS = 30;
    static final int FIRST = 33, COUNT = 94;  // the printable characters but space

    interface Round { void run(); }

    static double glyphsPerSecond(Round r) {
        for (int i = 0; i < 10; i++) r.run();  // warm-up
        double best = 0;
        for (int i = 0; i < ROUNDS; i++) {
            long t0 = System.nanoTime();
            r.run();
            best = Math.max(best, GLYPHS / ((System.nanoTime() - t0) / 1e9));
        }
        return best;
    }

    /** Coverage bytes of each character as Java2D draws it in an 8 x 12 cell. */
    static byte[][] coverage(Font font) {
        byte[][] out = new byte[COUNT][];
        BufferedImage cell = new BufferedImage(GW, GH, BufferedImage.TYPE_BYTE_GRAY);
        Graphics2D g = cell.createGraphics();
        g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
        g.setFont(font);
        int ascent = g.getFontMetrics().getAscent();
        for (int i = 0; i < COUNT; i++) {
            g.setColor(Color.BLACK);
            g.fillRect(0, 0, GW, GH);
            g.setColor(Color.WHITE);
            g.drawString(String.valueOf((char) (FIRST + i)), 0, ascent);
            out[i] = new byte[GW * GH];
            cell.getRaster().getDataElements(0, 0, GW, GH, out[i]);
        }
        g.dispose();
        return out;
    }

    public static void main(String[] args) {
        System.setProperty("java.awt.headless", "true");
        Font awtFont = new Font(Font.SANS_SERIF, Font.PLAIN, 12);
        Random rng = new Random(11);
        short[] text = new short[GLYPHS];
        for (int i = 0; i < GLYPHS; i++) text[i] = (short) rng.nextInt(COUNT);
        int[] background = new int[TW * TH];
        for (int i = 0; i < background.length; i++) background[i] = rng.nextInt() | 0xFF000000;

        int[] xs = new int[GLYPHS], ys = new int[GLYPHS];
        for (int i = 0; i < GLYPHS; i++) {
            xs[i] = GlyphStage.x(i, LINE);
            ys[i] = GlyphStage.y(i, LINE, TH);
        }

        GlyphStage stage = new GlyphStage(TW, TH, coverage(awtFont));
        stage.tk.BA(0, 0, TW, TH, background, 0, TW);
        ea alpha = stage.alpha;
        m mono = stage.mono;
        ia paletted = stage.paletted;

        System.out.printf("%-44s %12s%n", GLYPHS + " glyphs of " + GW + " x " + GH, "glyphs/s");
        double[] library = {
            report("alpha font (ea.UA), coverage blend", () -> {
                for (int i = 0; i < GLYPHS; i++) alpha.UA(text[i], xs[i], ys[i], 0xFFFFFFFF, false);
            }),
            report("mono font (m.UA), opaque colour", () -> {
                for (int i = 0; i < GLYPHS; i++) mono.UA(text[i], xs[i], ys[i], 0xFFFFFF00, false);
            }),
            report("mono font (m.UA), colour alpha 0x80", () -> {
                for (int i = 0; i < GLYPHS; i++) mono.UA(text[i], xs[i], ys[i], 0x80FFFF00, false);
            }),
            report("paletted font (ia.UA), palette words", () -> {
                for (int i = 0; i < GLYPHS; i++) paletted.UA(text[i], xs[i], ys[i], 0, false);
            }),
        };

        // Java2D: the same glyphs as strings of LINE characters at the same places.
        BufferedImage image = new BufferedImage(TW, TH, BufferedImage.TYPE_INT_RGB);
        image.setRGB(0, 0, TW, TH, background, 0, TW);
        Graphics2D g = image.createGraphics();
        g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
        g.setFont(awtFont);
        g.setColor(Color.WHITE);
        FontMetrics fm = g.getFontMetrics();
        String[] lines = new String[GLYPHS / LINE];
        for (int l = 0; l < lines.length; l++) {
            char[] chars = new char[LINE];
            for (int i = 0; i < LINE; i++) chars[i] = (char) (FIRST + text[l * LINE + i]);
            lines[l] = new String(chars);
        }
        double java2d = report("Java2D drawString, anti-aliased, INT_RGB", () -> {
            for (int l = 0; l < lines.length; l++)
                g.drawString(lines[l], xs[l * LINE], ys[l * LINE] + fm.getAscent());
        });
        g.dispose();
        double slowest = Math.min(Math.min(library[0], library[1]), Math.min(library[2], library[3]));
        System.out.printf("library / Java2D: slowest kind %.1fx (alpha %.1fx, mono %.1fx and %.1fx, paletted %.1fx)%n",
                          slowest / java2d, library[0] / java2d, library[1] / java2d, library[2] / java2d,
                          library[3] / java2d);

        stage.destroy();
    }

    static double report(String what, Round r) {
        double v = glyphsPerSecond(r);
        System.out.printf("%-44s %12.0f%n", what, v);
        return v;
    }
}
