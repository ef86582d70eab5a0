/**
 * What FontBench and CallBench draw glyphs with: the toolkit, a pool, a sprite of the given
 * size as the render target, and a font of each kind made from the same 8 x 12 coverage
 * bitmaps (mono: ink where the coverage is at least 128; paletted: 0 and four grey shades).
 * Glyphs are laid out in lines 8 pixels apart, each line a pixel further right than the one
 * above (three steps), wrapped down the target.
 */
final class GlyphStage {
    static final int GW = 8, GH = 12;
    static final int[] PALETTE = {0, 0xFF404040, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF};

    final ja tk = new ja();
    final ba pool = new ba();
    final fa target = new fa();
    final ea alpha = new ea();
    final m mono = new m();
    final ia paletted = new ia();

    GlyphStage(int width, int height, byte[][] coverage) {
        int count = coverage.length;
        byte[][] ink = new byte[count][GW * GH], shades = new byte[count][GW * GH];
        for (int g = 0; g < count; g++)
            for (int j = 0; j < GW * GH; j++) {
                int c = coverage[g][j] & 0xFF;
                ink[g][j] = (byte) (c >= 128 ? 1 : 0);
                shades[g][j] = (byte) ((c + 63) / 64);
            }
        int[] widths = new int[count], heights = new int[count], zero = new int[count];
        java.util.Arrays.fill(widths, GW);
        java.util.Arrays.fill(heights, GH);
        tk.q(null, 0, 0);
        pool.sa(0, 1 << 20);
        target.UA(0, width, height);
        tk.d(target.nativeid, 0);
        alpha.n(0, pool, coverage, widths, heights, zero, zero);
        mono.n(0, pool, ink, widths, heights, zero, zero);
        paletted.EA(0, pool, shades, PALETTE, widths, heights, zero, zero);
    }

    /** Where glyph i of lines of perLine glyphs goes on a target height rows tall. */
    static int x(int i, int perLine) { return 4 + (i % perLine) * GW + (i / perLine) % 3; }
    static int y(int i, int perLine, int height) { return 4 + ((i / perLine) * 14) % (height - 20); }

    void destroy() {
        paletted.ma(false);
        mono.ma(false);
        alpha.ma(false);
        tk.d(0, 0);
        target.M(target.nativeid, false);
        pool.ma(false);
        tk.ma(false);
    }
}
