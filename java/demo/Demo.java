import java.awt.Canvas;
import java.awt.Color;
import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.Frame;
import java.awt.Graphics;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;

/**
 * The demo client: draws one scene of everything the library can draw, either offscreen into
 * a PNG (the default) or animated in an AWT window (--window).
 */
public final class Demo {
    static final int W = 640, H = 480;

    public static void main(String[] args) throws Exception {
        boolean window = false;
        String out = "vantrel-demo.png";
        double seconds = 5;
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "--window": window = true; break;
                case "--seconds": seconds = Double.parseDouble(args[++i]); break;
                default: out = args[i];
            }
        }
        if (window) runWindow(seconds);
        else runOffscreen(new File(out));
    }

    /** What the scene draws with: created once, destroyed in reverse order. */
    static final class Scene implements AutoCloseable {
        /**
         * Serves the textures when the library asks for them ("SA"): an upload takes the least
         * recently fetched slot, so one uploaded ahead may be gone when it is drawn.
         */
        final ja tk = new ja() {
            @Override public boolean SA(short textureId) {
                return Terrain.supply(this, textureId) || Burst.supply(this, textureId);
            }
        };
        final ba pool = new ba();
        final a thread = new a();
        Terrain terrain;
        Houses houses;
        final fa ball = new fa();
        final fa stripes = new fa();
        final Glyphs glyphs = new Glyphs(new Font(Font.SANS_SERIF, Font.BOLD, 16));
        final ea alphaFont = new ea();
        final m monoFont = new m();
        final ia palettedFont = new ia();

        Scene() {
            tk.q(new Object(), Terrain.FIRST_TEXTURE + Terrain.TEXTURES, 0);
            pool.sa(0, 1 << 20);
            tk.n(pool);
            thread.ha(0, 0, 0, 0);
            terrain = new Terrain(pool);
            houses = new Houses(pool, terrain);
            ball.RA(0, ballPixels(48), 0, 48, 48, 48, false);
            stripes.RA(0, stripePixels(64, 32), 0, 64, 64, 32, false);
            glyphs.create(pool, alphaFont, monoFont, palettedFont);
            Burst.upload(tk);
        }

        /** One frame; t runs from 0 upwards and moves things about. */
        void draw(int t) {
            tk.ba(3, 0xFF182838);
            // The landscape behind everything; what follows tests depth against a cleared buffer.
            terrain.draw(tk, thread, t);
            houses.draw(tk, thread, t);
            tk.ba(2, 0);
            // Rectangles in the three blend types.
            tk.B(20, 20, 180, 120, 0xFFC04020, 0);
            tk.B(120, 70, 180, 120, 0x8020A0F0, 1);
            tk.B(220, 120, 180, 120, 0xFF406020, 2);
            // Gouraud triangles.
            float dx = (float) (40 * Math.sin(t * 0.05));
            thread.ra(0, 430 + dx, 30, 620, 200, 380, 220, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF);
            thread.ra(0, 460, 250, 630, 260, 540 - dx, 460, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF);
            // Lines: plain, horizontal, vertical and thick.
            for (int i = 0; i < 12; i++) {
                int x = 20 + i * 30;
                tk.YA(x, 270, x + 60 + (t % 40), 460, 0xFFE0E0E0 - i * 0x00101000, i % 3);
            }
            tk.XA(20, 262, 380, 0xFFFFFFFF, 0);
            tk.G(410, 20, 440, 0xFF808080, 0);
            thread.K(thread.nativeid, 0, 30, 450, 380, 300, 0xFFFFD040, 5, 0);
            // Discs: opaque, translucent, additive.
            tk.CA(330 + (t % 60), 330, 50, 0xFF2060C0, 0);
            tk.CA(380, 360, 40, 0x80FF8000, 1);
            tk.CA(300, 390, 30, 0xFF404040, 2);
            // Sprites with several colour operations and blend modes.
            long b = ball.nativeid, s = stripes.nativeid;
            ball.Y(b, 40, 160, 1, 0, 0);                       // plain copy
            ball.Y(b, 100, 160, 1, 0, 1);                      // alpha blend
            ball.Y(b, 160, 160, 0, 0xFF40FF40, 1);             // modulate + alpha
            ball.Y(b, 220, 160, 3, 0x00600000, 1);             // add + alpha
            ball.Y(b, 280, 160, 2, 0x80FFFFFF, 1);             // fade
            ball.Y(s, 30 + (t * 3) % 300, 210, 1, 0, 2);       // additive
            ball.Y(s, 330, 140, 4, 0x00303030, 1);             // subtract + alpha
            // Scaled: growing and shrinking, then stretched and depth-tested against the
            // cleared depth buffer.
            int size = 24 + (int) (40 * (1 + Math.sin(t * 0.07)));
            ball.ha(b, 500 - size / 2, 320 - size / 2, size, size, 1, 0, 1, 0);
            ball.G(b, 540, 20, 0, 96, 40, 0, 0xFFFFC080, 1, 0);
            // Tiled stripes across a band, modulated and blended.
            ball.aa(s, 20 + t % 64, 364, 360, 40, 0, 0xC0FFFFFF, 1);
            // The stripes rotated about their centre onto a parallelogram, and a sheared ball.
            double a = 0.6 + t * 0.05, cos = Math.cos(a), sin = Math.sin(a);
            float[] k = new float[6];
            double[][] corner = {{-32, -16}, {32, -16}, {-32, 16}};
            for (int i = 0; i < 3; i++) {
                k[2 * i] = (float) (560 + corner[i][0] * cos - corner[i][1] * sin);
                k[2 * i + 1] = (float) (400 + corner[i][0] * sin + corner[i][1] * cos);
            }
            ball.e(s, k[0], k[1], k[2], k[3], k[4], k[5], 1, 0, 1, 0);
            ball.e(b, 420, 170, 480, 170, 400, 230, 2, 0x80FFFFFF, 1, 0);
            // A burst of particles in perspective: circles and a soft textured spark.
            Burst.draw(tk, thread, t);
            // Text in the three font kinds, and the alpha font running upwards.
            glyphs.text(alphaFont::UA, "Anti-aliased text, alpha font", 20, 470, 0xFFFFFFFF);
            glyphs.text(monoFont::UA, "One-bit text, mono font", 20, 446, 0xFFFFE080);
            glyphs.text(monoFont::UA, "translucent mono", 250, 446, 0x8040FF40);
            glyphs.text(palettedFont::UA, "Paletted text: four shades", 20, 422, 0);
            glyphs.upwards(alphaFont::f, "upwards", 616, 470 - (t % 120), 0xFFFF8040);
        }

        @Override public void close() {
            palettedFont.ma(false);
            monoFont.ma(false);
            alphaFont.ma(false);
            ball.M(ball.nativeid, false);
            stripes.M(stripes.nativeid, false);
            thread.R(thread.nativeid, false);
            houses.close();
            terrain.close();
            pool.ma(false);
            tk.ma(false);
        }
    }

    static void runOffscreen(File out) throws Exception {
        try (Scene scene = new Scene()) {
            fa target = new fa();
            target.UA(0, W, H);
            oa depth = new oa();
            depth.g(W, H);
            scene.tk.d(target.nativeid, depth.nativeid);
            scene.draw(0);
            int[] pixels = scene.tk.E(0, 0, W, H);
            scene.tk.d(0, 0);
            depth.za(depth.nativeid, false);
            target.M(target.nativeid, false);

            BufferedImage image = new BufferedImage(W, H, BufferedImage.TYPE_INT_RGB);
            image.setRGB(0, 0, W, H, pixels, 0, W);
            if (!ImageIO.write(image, "png", out)) throw new IllegalStateException("no PNG writer");
            System.out.println(out.getAbsolutePath());
        }
    }

    /** A canvas that AWT never paints over: the library owns its pixels. */
    static final class Surface extends Canvas {
        @Override public void paint(Graphics g) {}
        @Override public void update(Graphics g) {}
    }

    static void runWindow(double seconds) throws Exception {
        System.setProperty("sun.awt.noerasebackground", "true");
        Frame frame = new Frame("vantrel demo");
        Surface surface = new Surface();
        surface.setSize(W, H);
        frame.add(surface);
        frame.pack();
        final boolean[] closed = {false};
        frame.addWindowListener(new WindowAdapter() {
            @Override public void windowClosing(WindowEvent e) { closed[0] = true; }
        });
        frame.setVisible(true);
        while (!surface.isShowing()) Thread.sleep(10);
        Thread.sleep(200);
        try (Scene scene = new Scene()) {
            za canvas = new za();
            canvas.n(0, surface, W, H);
            scene.tk.PA(canvas);
            long end = System.nanoTime() + (long) (seconds * 1e9);
            int frames = 0;
            while (!closed[0] && System.nanoTime() < end) {
                scene.draw(frames++);
                canvas.H(0, 0, W, H);
                Thread.sleep(16);
            }
            System.out.println("frames shown: " + frames);
            scene.tk.PA(null);
            canvas.ma(false);
        } finally {
            frame.dispose();
        }
    }

    /**
     * The printable ASCII characters of an AWT font as glyph bitmaps: coverage bytes for the
     * alpha font, ink above half coverage for the mono font, and four palette shades (a warm
     * gradient from top to bottom) for the paletted font. Glyph y offsets put y on the baseline;
     * text is laid out here, each glyph one width to the right of the one before.
     */
    static final class Glyphs {
        static final int FIRST = 32, COUNT = 95;
        final byte[][] coverage = new byte[COUNT][];
        final int[] widths = new int[COUNT], heights = new int[COUNT], xOffsets = new int[COUNT],
                    yOffsets = new int[COUNT];

        interface Draw { void glyph(short glyph, int x, int y, int colour, boolean flag); }

        Glyphs(Font font) {
            BufferedImage probe = new BufferedImage(1, 1, BufferedImage.TYPE_BYTE_GRAY);
            FontMetrics fm = probe.createGraphics().getFontMetrics(font);
            int h = fm.getAscent() + fm.getDescent();
            for (int i = 0; i < COUNT; i++) {
                int w = Math.max(1, fm.charWidth((char) (FIRST + i)));
                BufferedImage cell = new BufferedImage(w, h, BufferedImage.TYPE_BYTE_GRAY);
                Graphics2D g = cell.createGraphics();
                g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
                g.setFont(font);
                g.setColor(Color.WHITE);
                g.drawString(String.valueOf((char) (FIRST + i)), 0, fm.getAscent());
                g.dispose();
                coverage[i] = new byte[w * h];
                cell.getRaster().getDataElements(0, 0, w, h, coverage[i]);
                widths[i] = w;
                heights[i] = h;
                yOffsets[i] = -fm.getAscent();
            }
        }

        void create(ba pool, ea alpha, m mono, ia paletted) {
            byte[][] ink = new byte[COUNT][], shades = new byte[COUNT][];
            for (int i = 0; i < COUNT; i++) {
                ink[i] = new byte[coverage[i].length];
                shades[i] = new byte[coverage[i].length];
                for (int j = 0; j < coverage[i].length; j++) {
                    int c = coverage[i][j] & 0xFF;
                    ink[i][j] = (byte) (c >= 128 ? 1 : 0);
                    shades[i][j] = (byte) (c < 64 ? 0 : 1 + Math.min(3, 4 * (j / widths[i]) / heights[i]));
                }
            }
            alpha.n(0, pool, coverage, widths, heights, xOffsets, yOffsets);
            mono.n(0, pool, ink, widths, heights, xOffsets, yOffsets);
            int[] palette = {0, 0xFFFFF0A0, 0xFFFFC040, 0xFFFF8020, 0xFFD04010};
            paletted.EA(0, pool, shades, palette, widths, heights, xOffsets, yOffsets);
        }

        short glyph(char c) { return (short) (c >= FIRST && c < FIRST + COUNT ? c - FIRST : '?' - FIRST); }

        void text(Draw draw, String s, int x, int baseline, int colour) {
            for (char c : s.toCharArray()) {
                draw.glyph(glyph(c), x, baseline, colour, false);
                x += widths[glyph(c)];
            }
        }

        /** Bottom to top from (x, bottom): each glyph turned, one width further up. */
        void upwards(Draw draw, String s, int x, int bottom, int colour) {
            for (char c : s.toCharArray()) {
                short g = glyph(c);
                bottom -= widths[g];
                draw.glyph(g, x, bottom, colour, false);
            }
        }
    }

    /**
     * A particle burst: sparks flying out of one point in a perspective view, every other one a
     * filled circle, the rest the spark texture, fading from yellow-white to red as they age.
     */
    static final class Burst {
        static final int TEXTURES = 1, COUNT = 240, ONE = 4096;
        static final short SPARK = 0, CIRCLE = -1;
        final int[] positions = new int[3 * COUNT], colours = new int[COUNT], sizes = new int[COUNT];
        final short[] textures = new short[COUNT];

        /** The library asks for texture id: upload the spark, or answer false for another id. */
        static boolean supply(ja tk, short id) {
            if (id != SPARK) return false;
            upload(tk);
            return true;
        }

        /** The spark: white, its alpha falling off from the centre. */
        static void upload(ja tk) {
            int[] t = new int[128 * 128];
            for (int y = 0; y < 128; y++)
                for (int x = 0; x < 128; x++) {
                    double d = Math.hypot(x - 63.5, y - 63.5) / 64;
                    int a = d >= 1 ? 0 : (int) (255 * (1 - d) * (1 - d));
                    t[y * 128 + x] = (a << 24) | 0xFFFFFF;
                }
            tk.F(SPARK, t, (short) 0, 2, (byte) 0, (byte) 0, 0, false, (byte) 0, (byte) 0, (byte) 0, (byte) 0,
                 false, false, false, false, false, (byte) 0, false, false, 0);
        }

        static void draw(ja tk, a thread, int t) {
            // Camera at the origin looking along +z; depth 0..1 from z = 50 to 1000.
            float n = 50, f = 1000, aspect = (float) W / H;
            tk.GA(0f, 1f);
            tk.AA(new float[] {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
            tk.wa(new float[] {1.6f / aspect, 0, 0, 0, 0, 1.6f, 0, 0, 0, 0, (f + n) / (f - n), 1,
                               0, 0, -2 * f * n / (f - n), 0});
            Burst b = new Burst();
            java.util.Random rnd = new java.util.Random(12);
            for (int i = 0; i < COUNT; i++) {
                double u = rnd.nextDouble() * 2 - 1, phi = rnd.nextDouble() * 2 * Math.PI, s = Math.sqrt(1 - u * u);
                double age = (t * 0.015 + (double) i / COUNT) % 1, reach = 90 * Math.sqrt(age);
                double x = 95 + s * Math.cos(phi) * reach, y = -60 + u * reach + 40 * age * age,
                       z = 300 + s * Math.sin(phi) * reach;
                b.positions[3 * i] = (int) (x * ONE);
                b.positions[3 * i + 1] = (int) (y * ONE);
                b.positions[3 * i + 2] = (int) (z * ONE);
                int alpha = (int) (255 * (1 - age)), green = (int) (240 * (1 - age)), blue = (int) (200 * (1 - age) * (1 - age));
                b.colours[i] = (alpha << 24) | 0xFF0000 | (green << 8) | blue;
                boolean circle = i % 2 == 0;
                b.sizes[i] = (int) ((circle ? 2.5 : 7) * (1.2 - age) * 2 * ONE);
                b.textures[i] = circle ? CIRCLE : SPARK;
            }
            thread.b(thread.nativeid, 0, b.positions, b.colours, b.sizes, b.textures, COUNT);
        }
    }

    /**
     * A small lit landscape: 8 x 8 tiles of 128 units over rolling heights, every corner taking
     * grass, sand, rock or earth by its height and place, the faces blending the textures of
     * their corners. The sun and an orange ground light light it, distance fog takes its far
     * side, and the shadow mask of one tile lies on it through the ground's shadow map.
     */
    static final class Terrain implements AutoCloseable {
        // StrictMath: the heights and camera are the same on every platform's JVM, and so is the
        // picture the 32-bit build is compared by.
        static final int TILES = 8, SIZE = 128, FIRST_TEXTURE = Burst.TEXTURES, TEXTURES = 4;
        static final int GRASS = FIRST_TEXTURE, SAND = FIRST_TEXTURE + 1, ROCK = FIRST_TEXTURE + 2,
                         EARTH = FIRST_TEXTURE + 3;
        final i ground = new i();
        final int[][] heights = new int[TILES + 1][TILES + 1];
        aa shadow;

        Terrain(ba pool) {
            for (int x = 0; x <= TILES; x++)
                for (int z = 0; z <= TILES; z++)
                    heights[x][z] = (int) (-70 * StrictMath.sin(x * 0.9) * StrictMath.cos(z * 0.7)
                                           - 50 * StrictMath.sin(z * 0.5 + 1));
            ground.G(null, pool, TILES, TILES, heights, heights, SIZE, 0, 0x10);  // with a shadow map
            // Faces (0, 0), (T, 0), (T, T) and (0, 0), (T, T), (0, T) of each tile.
            int[] cx = {0, 1, 1, 0, 1, 0}, cz = {0, 0, 1, 0, 1, 1};
            for (int x = 0; x < TILES; x++)
                for (int z = 0; z < TILES; z++) {
                    int[] vx = new int[6], vz = new int[6], colour = new int[6], texture = new int[6];
                    for (int k = 0; k < 6; k++) {
                        vx[k] = cx[k] * SIZE;
                        vz[k] = cz[k] * SIZE;
                        colour[k] = 52 + 3 * ((x + cx[k] + z + cz[k]) % 3);  // mid grey: lit, it leaves the lights room
                        texture[k] = textureAt(x + cx[k], z + cz[k]);
                    }
                    boolean caster = x == 2 && z == 5;
                    ground.ya(x, z, vx, null, vz, null, colour, null, texture, null, 0x406030, 0, 0, caster);
                }
            ground.SA();
            // An orange light over the near middle, reaching the whole of every tile around it.
            int[] mask = new int[TILES * TILES * 4];
            java.util.Arrays.fill(mask, 1);
            ground.A(1, 470, -150, 250, 480, 0xFF8020, mask);
            ground.t(new float[] {1f});
            // The caster tile's mask, lifted and moved along the sun onto the near tiles.
            shadow = (aa) ground.w(2, 5, null);
            ground.UA(shadow, 560, -140, 180, 0, false);
        }

        int textureAt(int x, int z) {
            int h = heights[x][z];
            if (h < -70) return ROCK;
            if (h > 60) return SAND;
            return (x * 7 + z * 3) % 5 == 0 ? EARTH : GRASS;
        }

        /** The library asks for texture id: upload it, or answer false for an id not ours. */
        static boolean supply(ja tk, short id) {
            if (id < FIRST_TEXTURE || id >= FIRST_TEXTURE + TEXTURES) return false;
            int[][] base = {{110, 190, 70}, {235, 215, 150}, {170, 168, 160}, {170, 120, 80}};
            int[] c = base[id - FIRST_TEXTURE];
            int[] t = new int[128 * 128];
            java.util.Random rnd = new java.util.Random(id);
            for (int v = 0; v < 128; v++)
                for (int u = 0; u < 128; u++) {
                    int n = rnd.nextInt(50) - 25;
                    if (id == ROCK && ((u / 16 + v / 11) % 3 == 0)) n -= 30;  // cracks
                    int r = clamp(c[0] + n), g = clamp(c[1] + n), b = clamp(c[2] + n);
                    t[v * 128 + u] = 0xFF000000 | r << 16 | g << 8 | b;
                }
            short average = (short) (((id - FIRST_TEXTURE) * 12) << 10 | 3 << 7 | 60);
            tk.F(id, t, average, 0, (byte) 0, (byte) 0, 0, false, (byte) 0, (byte) 0, (byte) 0, (byte) 0,
                 false, false, false, true, true, (byte) 0, false, false, 0);
            return true;
        }

        static int clamp(int v) { return Math.max(0, Math.min(255, v)); }

        /** Seen from above its near edge, the camera swaying a little with t. */
        void draw(ja tk, a thread, int t) {
            float ex = 512 + (float) (60 * StrictMath.sin(t * 0.02)), ey = -620, ez = -330;
            float tx = 512, ty = 0, tz = 560;
            tk.A(0, 0, W, H);
            tk.GA(0f, 1f);
            tk.m(0xFFF0D8, 0.7f, 1.2f, -0.5f, -1f, 0.4f);
            tk.AA(lookAt(ex, ey, ez, tx, ty, tz));
            float n = 50, f = 2000, aspect = (float) W / H;
            tk.wa(new float[] {1.5f / aspect, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, (f + n) / (f - n), 1,
                               0, 0, -2 * f * n / (f - n), 0});
            tk.c(0x182838, 900, 0);  // fades into the background towards the far plane
            for (int x = 0; x < TILES; x++)
                for (int z = 0; z < TILES; z++) thread.v(thread.nativeid, ground.nativeid, x, z);
        }

        /** Row-vector camera matrix: right, down (world up is -y) and forward as its columns. */
        static float[] lookAt(float ex, float ey, float ez, float tx, float ty, float tz) {
            float[] f = normal(tx - ex, ty - ey, tz - ez);
            float[] r = normal(f[2], 0, -f[0]);  // down x forward
            float[] d = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
            return new float[] {r[0], d[0], f[0], 0, r[1], d[1], f[1], 0, r[2], d[2], f[2], 0,
                                -(ex * r[0] + ey * r[1] + ez * r[2]), -(ex * d[0] + ey * d[1] + ez * d[2]),
                                -(ex * f[0] + ey * f[1] + ez * f[2]), 1};
        }

        static float[] normal(float x, float y, float z) {
            float l = (float) StrictMath.sqrt(x * x + y * y + z * z);
            return new float[] {x / l, y / l, z / l};
        }

        @Override public void close() {
            if (shadow != null) shadow.ma(false);
            ground.ma(false);
        }
    }

    /**
     * Houses standing on the terrain: textured walls and a roof, lit by the sun (the last one
     * also by a point light of the toolkit), each with a lamp above it drawn as a billboard of
     * the spark texture, seen by the terrain's camera and depth-tested against its tiles.
     */
    static final class Houses implements AutoCloseable {
        static final int[][] PLACES = {{2, 2, 0}, {4, 1, 3000}, {6, 2, 9000}, {5, 4, 13000}};  // corner x, z; turn
        final h[] models = new h[PLACES.length];
        final float[][] worlds = new float[PLACES.length][];

        Houses(ba pool, Terrain terrain) {
            for (int k = 0; k < PLACES.length; k++) {
                int[] p = PLACES[k];
                models[k] = house(pool, k % 2 == 0 ? Terrain.EARTH : Terrain.ROCK, k == PLACES.length - 1);
                // A turn about the vertical, then the ground's corner; the ground's up is -y.
                double a = p[2] * 2 * Math.PI / 16384;
                float c = (float) StrictMath.cos(a), s = (float) StrictMath.sin(a);
                worlds[k] = new float[] {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, p[0] * Terrain.SIZE,
                                         terrain.heights[p[0]][p[1]] + 8, p[1] * Terrain.SIZE, 1};
            }
        }

        /**
         * Walls of 160 x 160 x 120 units (y from 0 down to -120) under a roof up to -200, the
         * walls each textured by a planar mapping of its own, and a hidden face at -260 that the
         * lamp stands on.
         */
        static h house(ba pool, int wallTexture, boolean pointLit) {
            int[] vx = {-80, -80, 80, 80, -80, -80, 80, 80, 0, -2, 2, 0};
            int[] vy = {0, -120, -120, 0, 0, -120, -120, 0, -200, -260, -260, -262};
            int[] vz = {-80, -80, -80, -80, 80, 80, 80, 80, 0, 0, 0, 0};
            // Quads counter-clockwise about their outward normals: -z, +x, +z, -x walls; then
            // the roof's four sides and the lamp's face.
            int[][] walls = {{0, 3, 2, 1}, {3, 7, 6, 2}, {7, 4, 5, 6}, {4, 0, 1, 5}};
            int[][] roof = {{1, 2, 8}, {2, 6, 8}, {6, 5, 8}, {5, 1, 8}};
            int faces = 2 * walls.length + roof.length + 1;
            short[] a = new short[faces], b = new short[faces], cc = new short[faces], colour = new short[faces],
                    texture = new short[faces];
            byte[] type = new byte[faces], mapping = new byte[faces];
            int f = 0;
            byte[] mapType = new byte[walls.length];
            short[] mp = new short[walls.length], mm = new short[walls.length], mn = new short[walls.length];
            for (int w = 0; w < walls.length; w++) {
                int[] q = walls[w];
                for (int[] t : new int[][] {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}}) {
                    a[f] = (short) t[0];
                    b[f] = (short) t[1];
                    cc[f] = (short) t[2];
                    colour[f] = (short) 0x2A50;
                    texture[f] = (short) wallTexture;
                    type[f] = 1;
                    mapping[f] = (byte) w;
                    f++;
                }
                // The texture spans the wall: from its foot along the ground and upwards.
                mp[w] = (short) q[0];
                mm[w] = (short) q[1];
                mn[w] = (short) q[3];
            }
            for (int[] t : roof) {
                a[f] = (short) t[0];
                b[f] = (short) t[1];
                cc[f] = (short) t[2];
                colour[f] = (short) (0x0380 | 44);  // a red roof
                texture[f] = -1;
                type[f] = 1;
                mapping[f] = (byte) 255;
                f++;
            }
            a[f] = 9;
            b[f] = 10;
            cc[f] = 11;
            colour[f] = (short) (0x2000 | 0x0300 | 100);  // the lamp's colour: warm and light
            texture[f] = -1;
            type[f] = 2;
            mapping[f] = (byte) 255;
            int[] scale = new int[walls.length];
            java.util.Arrays.fill(scale, 1024);
            byte[] zero = new byte[walls.length];
            int[] none = new int[walls.length];
            // The lamp: the spark 120 units across, modulated by its face's colour, blended by
            // its alpha.
            int[] boards = {faces - 1, 60, 60, Burst.SPARK, 0, 1, 0, -1};
            h house = new h();
            house.U(0, pool, vx.length, vx.length, vx, vy, vz, null, null, faces, a, b, cc, type, null, null,
                    mapping, colour, texture, null, (byte) -1, null, walls.length, mapType, mp, mm, mn, scale, scale,
                    scale, zero, zero, none, none, none, null, 0, 0, 0, pointLit ? 0x10 : 0, 128, 256, boards);
            return house;
        }

        void draw(ja tk, a thread, int t) {
            // The toolkit's point light by the last house, breathing with t.
            int[] p = PLACES[PLACES.length - 1];
            int[] light = {p[0] * Terrain.SIZE - 180, -200, p[1] * Terrain.SIZE - 120, 240, 0x60A0FF};
            tk.Q(1, light, new float[] {0.75f + 0.25f * (float) StrictMath.sin(t * 0.1)});
            for (int k = 0; k < models.length; k++) thread.wa(thread.nativeid, models[k].nativeid, worlds[k], null, 0);
            tk.Q(0, light, new float[] {0f});
        }

        @Override public void close() {
            for (h m : models) m.ma(false);
        }
    }

    /** A disc with a soft alpha edge. */
    static int[] ballPixels(int n) {
        int[] p = new int[n * n];
        double r = n / 2.0;
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                double d = Math.hypot(x + 0.5 - r, y + 0.5 - r) / r;
                int a = d >= 1 ? 0 : (int) Math.min(255, (1 - d) * 512);
                int c = (int) (255 * (1 - 0.6 * d));
                p[y * n + x] = (a << 24) | (c << 16) | ((c * 3 / 4) << 8) | 0x30;
            }
        return p;
    }

    /** Diagonal stripes, opaque and half transparent in turn. */
    static int[] stripePixels(int w, int h) {
        int[] p = new int[w * h];
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                p[y * w + x] = ((x + y) / 8 % 2 == 0) ? 0xFF30C0A0 : 0x80F0F0F0;
        return p;
    }
}
