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
import java.io.BufferedInputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.util.ArrayList;
import java.util.List;
import java.util.Objects;
import java.util.Random;
import javax.imageio.ImageIO;

/**
 * The demo client: a village in rolling country, drawn with every part of the library, either
 * offscreen into a PNG (the default) or animated in an AWT window (--window). The benchmark
 * harness (java/bench/SceneBench.java) draws the same {@link Scene} phase by phase.
 */
public final class Demo {
    static final int W = 1024, H = 768;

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

    /** Texture ids the scene uses; the toolkit asks for them through "SA". */
    static final int SPARK = 0, GRASS = 1, SAND = 2, ROCK = 3, EARTH = 4, WALL = 5, TREE = 6, TEXTURES = 7;

    /**
     * The parts of a frame, in drawing order. The benchmark times each one; {@link Scene#draw}
     * draws them all.
     */
    enum Phase {
        CLEAR("clear, sky, camera"), ANIMATION("mill copied, sails turned"), SHADOWS("model shadows"),
        TERRAIN("terrain"), MODELS("models"),
        BILLBOARDS("billboards (trees)"), PARTICLES("particles"), SPRITES("sprites"), TEXT("text"),
        PRIMITIVES("2D: panels, map, lines");
        final String label;
        Phase(String label) { this.label = label; }
    }

    /** What the scene draws with: created once, destroyed in reverse order. */
    static final class Scene implements AutoCloseable {
        /**
         * Serves the textures when the library asks for them ("SA"): an upload takes the least
         * recently fetched slot, so one uploaded ahead may be gone when it is drawn.
         */
        final ja tk = new ja() {
            @Override public boolean SA(short textureId) { return Textures.supply(this, textureId); }
        };
        final ba pool = new ba();
        final a thread = new a();
        final Terrain terrain;
        final Village village;
        final Forest forest;
        final Sky sky = new Sky();
        final Hud hud;
        final Camera camera = new Camera();

        Scene() {
            tk.q(new Object(), TEXTURES, 0);
            Textures.describeGround(tk);
            pool.sa(0, 4 << 20);
            tk.n(pool);
            thread.ha(0, 0, 0, 0);
            terrain = new Terrain(pool);
            village = new Village(pool, terrain);
            forest = new Forest(pool, terrain);
            hud = new Hud(pool);
            Textures.supply(tk, SPARK);
        }

        /** One frame; t counts frames from 0 and moves things about; status goes in the panel. */
        void draw(int t, String status) {
            for (Phase p : Phase.values()) draw(p, t, status);
        }

        void draw(Phase phase, int t, String status) {
            switch (phase) {
                case CLEAR:
                    tk.ba(3, Sky.HORIZON);
                    sky.draw(tk, thread);
                    camera.set(tk, t);
                    break;
                case ANIMATION: village.animate(t); break;
                // Before the terrain, which draws the shadows placed on its shadow map.
                case SHADOWS: village.placeShadows(terrain); break;
                case TERRAIN: terrain.draw(tk, thread); break;
                case MODELS: village.draw(tk, thread, t); break;
                case BILLBOARDS: forest.draw(thread); break;
                case PARTICLES: village.particles(thread, terrain, t); break;
                case SPRITES: sky.clouds(t); hud.compass(camera, t); break;
                case TEXT: hud.text(status); break;
                case PRIMITIVES: hud.map(tk, thread, terrain, village, camera); break;
            }
        }

        /**
         * The terrain's and the models' triangles in world space, for drawing the same geometry
         * through another renderer: the camera and projection, then per mesh its triangle count
         * and x, y, z, normal, 0xRRGGBB colour and u, v of each corner. Models are written as
         * built, before the ground fitting moves their vertices by a few units.
         */
        void writeMeshes(DataOutputStream out) throws IOException {
            for (float v : camera.view(0)) out.writeFloat(v);
            for (float v : Camera.projection()) out.writeFloat(v);
            float[] sun = Camera.SUN;
            for (float v : sun) out.writeFloat(v);
            terrain.triangles().write(out);
            Triangles models = new Triangles();
            village.triangles(models);
            models.write(out);
        }

        @Override public void close() {
            hud.close();
            sky.close();
            forest.close();
            village.close();
            terrain.close();
            thread.R(thread.nativeid, false);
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
            scene.draw(0, null);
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

    /** An AWT window showing the library's frames; the caller draws and flips. */
    static final class Window implements AutoCloseable {
        final Frame frame = new Frame("vantrel demo");
        final Surface surface = new Surface();
        final za canvas = new za();
        final ja tk;
        volatile boolean closed;

        Window(ja tk) throws InterruptedException {
            this.tk = tk;
            System.setProperty("sun.awt.noerasebackground", "true");
            surface.setSize(W, H);
            frame.add(surface);
            frame.pack();
            frame.addWindowListener(new WindowAdapter() {
                @Override public void windowClosing(WindowEvent e) { closed = true; }
            });
            frame.setVisible(true);
            while (!surface.isShowing()) Thread.sleep(10);
            Thread.sleep(200);
            canvas.n(0, surface, W, H);
            tk.PA(canvas);
        }

        void flip() { canvas.H(0, 0, W, H); }

        @Override public void close() {
            tk.PA(null);
            canvas.ma(false);
            frame.dispose();
        }
    }

    static void runWindow(double seconds) throws Exception {
        try (Scene scene = new Scene(); Window window = new Window(scene.tk)) {
            long end = System.nanoTime() + (long) (seconds * 1e9);
            int frames = 0;
            String status = "frame time: -";
            while (!window.closed && System.nanoTime() < end) {
                long start = System.nanoTime();
                scene.draw(frames++, status);
                window.flip();
                // The time of drawing and showing this frame appears in the next one.
                status = String.format("frame time: %.1f ms", (System.nanoTime() - start) / 1e6);
                Thread.sleep(10);
            }
            System.out.println("frames shown: " + frames);
        }
    }

    /** The terrain's camera, projection, sun and fog; models and particles are seen through it. */
    static final class Camera {
        // StrictMath: the camera is the same on every platform's JVM, and so is the picture the
        // 32-bit build is compared by.
        static final float NEAR = 50, FAR = 2600, FOCAL = 1.8f;
        static final float[] SUN = {-0.5f, -1f, 0.4f};
        float eyeX, eyeZ, yaw;

        /** The eye above the village's near side, swaying a little with t. */
        float[] view(int t) {
            eyeX = 1536 + (float) (90 * StrictMath.sin(t * 0.01));
            eyeZ = -150;
            float tx = 1536, tz = 1400;
            yaw = (float) StrictMath.atan2(tx - eyeX, tz - eyeZ);
            return lookAt(eyeX, -430, eyeZ, tx, -40, tz);
        }

        static float[] projection() {
            float aspect = (float) W / H;
            return new float[] {FOCAL / aspect, 0, 0, 0, 0, FOCAL, 0, 0, 0, 0, (FAR + NEAR) / (FAR - NEAR), 1,
                                0, 0, -2 * FAR * NEAR / (FAR - NEAR), 0};
        }

        void set(ja tk, int t) {
            tk.A(0, 0, W, H);
            tk.GA(0f, 1f);
            tk.m(0xFFF0D8, 0.7f, 1.2f, SUN[0], SUN[1], SUN[2]);
            tk.AA(view(t));
            tk.wa(projection());
            tk.c(Sky.HORIZON & 0xFFFFFF, 1700, 0);  // the far country fades into the haze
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
    }

    /** The textures, made here: 128 x 128 texels each, uploaded when the library asks. */
    static final class Textures {
        static boolean supply(ja tk, int id) {
            if (id < 0 || id >= TEXTURES) return false;
            int[] t = new int[128 * 128];
            Random rnd = new Random(id);
            if (id == SPARK || id == TREE) {
                for (int v = 0; v < 128; v++)
                    for (int u = 0; u < 128; u++) t[v * 128 + u] = id == SPARK ? spark(u, v) : tree(u, v, rnd);
                upload(tk, id, t, (short) 0, 2, false);
                return true;
            }
            int[][] base = {{110, 190, 70}, {235, 215, 150}, {170, 168, 160}, {170, 120, 80}, {226, 214, 190}};
            int[] c = base[id - GRASS];
            for (int v = 0; v < 128; v++)
                for (int u = 0; u < 128; u++) {
                    int n = rnd.nextInt(50) - 25;
                    if (id == ROCK && ((u / 16 + v / 11) % 3 == 0)) n -= 30;  // cracks
                    if (id == WALL) {
                        n = n / 3;
                        // Timber framing over whitewash: posts, a rail and a brace.
                        if (u < 8 || u >= 120 || (v >= 60 && v < 68) || Math.abs(u - v) < 5) n = -150;
                    }
                    t[v * 128 + u] = 0xFF000000 | clamp(c[0] + n) << 16 | clamp(c[1] + n) << 8 | clamp(c[2] + n);
                }
            upload(tk, id, t, average(id), 0, true);
            return true;
        }

        /** The ground's textures' average colours: their faces' colours on the map. */
        static short average(int id) { return (short) (id == WALL ? 0 : Terrain.PLAN[id - GRASS]); }

        /**
         * Describes the ground's textures ahead of their texels, as they are uploaded: the map
         * view reads these descriptions, not the ones that come with the texels.
         */
        static void describeGround(ja tk) {
            for (int id = GRASS; id <= EARTH; id++)
                tk.V((short) id, average(id), 0, (byte) 0, (byte) 0, 0, false, (byte) 0, (byte) 0, (byte) 0, (byte) 0,
                     false, false, false, true, true, (byte) 0, false, false, 0);
        }

        /** White, its alpha falling off from the centre. */
        static int spark(int x, int y) {
            double d = StrictMath.hypot(x - 63.5, y - 63.5) / 64;
            int a = d >= 1 ? 0 : (int) (255 * (1 - d) * (1 - d));
            return (a << 24) | 0xFFFFFF;
        }

        /** A fir: three tiers of dark green over a brown trunk, clear around it. */
        static int tree(int x, int y, Random rnd) {
            int dx = Math.abs(x - 64);
            boolean trunk = y >= 108 && dx < 7;
            boolean crown = false;
            for (int tier = 0; tier < 3; tier++) {
                int top = 4 + tier * 30, bottom = top + 50;
                if (y >= top && y < bottom && dx < (y - top) * (22 + tier * 8) / 50 + 2) crown = true;
            }
            if (!trunk && !crown) return 0;
            int n = rnd.nextInt(40) - 20;
            int shade = crown ? Math.max(0, 40 - dx) : 0;  // lighter towards the middle
            return crown ? 0xFF000000 | clamp(30 + n / 2) << 16 | clamp(90 + n + shade) << 8 | clamp(40 + n / 2)
                         : 0xFF000000 | clamp(100 + n) << 16 | clamp(70 + n) << 8 | clamp(40 + n);
        }

        static void upload(ja tk, int id, int[] texels, short average, int alphaMode, boolean wrap) {
            tk.F((short) id, texels, average, alphaMode, (byte) 0, (byte) 0, 0, false, (byte) 0, (byte) 0, (byte) 0, (byte) 0,
                 false, false, false, wrap, wrap, (byte) 0, false, false, 0);
        }

        static int clamp(int v) { return Math.max(0, Math.min(255, v)); }
    }

    /**
     * A rolling landscape of 24 x 24 tiles of 128 units rising towards the far hills, every
     * corner taking grass, sand, rock or earth by its height and place, the faces blending the
     * textures of their corners. The sun lights it, two warm lights by the village glow on it,
     * distance fog takes the far country, and a rocky tile casts its shadow through the
     * ground's shadow map.
     */
    static final class Terrain implements AutoCloseable {
        static final int TILES = 24, SIZE = 128;
        static final int[] CX = {0, 1, 1, 0, 1, 0}, CZ = {0, 0, 1, 0, 1, 1};  // two faces per tile
        /** The map's colours of grass, sand, rock and earth. */
        static final int[] PLAN = {hsl(16, 4, 50), hsl(8, 4, 90), hsl(0, 0, 70), hsl(5, 3, 50)};
        final i ground = new i();
        final int[][] heights = new int[TILES + 1][TILES + 1];
        final aa shadow;

        Terrain(ba pool) {
            for (int x = 0; x <= TILES; x++)
                for (int z = 0; z <= TILES; z++) {
                    double far = Math.max(0, (z - 13) / 11.0);
                    heights[x][z] = (int) (-45 * StrictMath.sin(x * 0.6) * StrictMath.cos(z * 0.5)
                                           - 30 * StrictMath.sin(z * 0.35 + 1) - 260 * far * far
                                           - 40 * StrictMath.cos(x * 0.3 + z * 0.2));
                }
            ground.G(null, pool, TILES, TILES, heights, heights, SIZE, 0, 0x10);  // with a shadow map
            for (int x = 0; x < TILES; x++)
                for (int z = 0; z < TILES; z++) {
                    int[] vx = new int[6], vz = new int[6], colour = new int[6], plan = new int[6], texture = new int[6];
                    for (int k = 0; k < 6; k++) {
                        vx[k] = CX[k] * SIZE;
                        vz[k] = CZ[k] * SIZE;
                        colour[k] = 52 + 3 * ((x + CX[k] + z + CZ[k]) % 3);  // mid grey: lit, it leaves the lights room
                        texture[k] = textureAt(x + CX[k], z + CZ[k]);
                        plan[k] = PLAN[texture[k] - GRASS];
                    }
                    ground.ya(x, z, vx, null, vz, null, colour, plan, texture, null, 0x406030, 0, 0, x == 8 && z == 6);
                }
            ground.SA();
            // Warm lights on the village square and by the mill, each reaching the tiles about it.
            int[] mask = new int[100];
            java.util.Arrays.fill(mask, 1);
            ground.A(1, 1536, heightAt(1536, 700) - 60, 700, 420, 0xFF8020, mask);
            ground.A(1, 1700, heightAt(1700, 1300) - 60, 1300, 400, 0xFFB040, mask);
            ground.t(new float[] {1f, 0.8f});
            // The rocky tile's mask, lifted and moved along the sun onto the tiles beside it.
            shadow = (aa) ground.w(8, 6, null);
            ground.UA(shadow, 8 * SIZE + 64, -160, 6 * SIZE + 64, 0, false);
        }

        int textureAt(int x, int z) {
            int h = heights[x][z];
            if (h < -160 || (x == 8 && z == 6)) return ROCK;
            if (h > 60) return SAND;
            return (x * 7 + z * 3) % 11 == 0 ? EARTH : GRASS;
        }

        /** The height of the ground at world (x, z), interpolated between the four corners. */
        int heightAt(double x, double z) {
            int gx = Math.min(TILES - 1, (int) (x / SIZE)), gz = Math.min(TILES - 1, (int) (z / SIZE));
            double fx = x / SIZE - gx, fz = z / SIZE - gz;
            return (int) ((heights[gx][gz] * (1 - fx) + heights[gx + 1][gz] * fx) * (1 - fz)
                          + (heights[gx][gz + 1] * (1 - fx) + heights[gx + 1][gz + 1] * fx) * fz);
        }

        void draw(ja tk, a thread) {
            for (int x = 0; x < TILES; x++)
                for (int z = 0; z < TILES; z++) thread.v(thread.nativeid, ground.nativeid, x, z);
        }

        /** The tiles' faces in world space, coloured by their corners' textures. */
        Triangles triangles() {
            int[][] rgb = {{110, 190, 70}, {235, 215, 150}, {170, 168, 160}, {170, 120, 80}};
            Triangles out = new Triangles();
            for (int x = 0; x < TILES; x++)
                for (int z = 0; z < TILES; z++)
                    for (int f = 0; f < 2; f++) {
                        float[] p = new float[9];
                        int[] colours = new int[3];
                        float[] uv = new float[6];
                        for (int k = 0; k < 3; k++) {
                            int cx = x + CX[3 * f + k], cz = z + CZ[3 * f + k];
                            p[3 * k] = cx * SIZE;
                            p[3 * k + 1] = heights[cx][cz];
                            p[3 * k + 2] = cz * SIZE;
                            int[] c = rgb[textureAt(cx, cz) - GRASS];
                            colours[k] = c[0] << 16 | c[1] << 8 | c[2];
                            uv[2 * k] = CX[3 * f + k];
                            uv[2 * k + 1] = CZ[3 * f + k];
                        }
                        out.add(p, colours, uv);
                    }
            out.faceUp();
            return out;
        }

        @Override public void close() {
            shadow.ma(false);
            ground.ma(false);
        }
    }

    /** 16-bit HSL colours: hue (6 bits), saturation (3), lightness (7). */
    static short hsl(int hue, int saturation, int lightness) {
        return (short) (hue << 10 | saturation << 7 | lightness);
    }

    /** An HSL colour as 0xRRGGBB, for drawing the same faces through another renderer. */
    static int rgb(short colour) {
        double h = (colour >> 10 & 63) / 64.0, s = (colour >> 7 & 7) / 8.0, l = (colour & 127) / 128.0;
        double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
        int rgb = 0;
        for (double t : new double[] {h + 1 / 3.0, h, h - 1 / 3.0}) {
            t = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
            double c = t < 1 / 6.0 ? p + (q - p) * 6 * t : t < 0.5 ? q : t < 2 / 3.0 ? p + (q - p) * (2 / 3.0 - t) * 6 : p;
            rgb = rgb << 8 | (int) Math.round(255 * c);
        }
        return rgb;
    }

    /** Triangles in world space for another renderer: corners of x, y, z, normal, colour, u, v. */
    static final class Triangles {
        final List<float[]> corners = new ArrayList<>();

        void add(float[] p, int[] colours, float[] uv) {
            float ax = p[3] - p[0], ay = p[4] - p[1], az = p[5] - p[2];
            float bx = p[6] - p[0], by = p[7] - p[1], bz = p[8] - p[2];
            float[] n = Camera.normal(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx);
            for (int k = 0; k < 3; k++)
                corners.add(new float[] {p[3 * k], p[3 * k + 1], p[3 * k + 2], n[0], n[1], n[2],
                                         Float.intBitsToFloat(colours[k]), uv[2 * k], uv[2 * k + 1]});
        }

        /** Turns every normal to face upwards (-y), as the ground's do. */
        void faceUp() {
            for (float[] c : corners)
                if (c[4] > 0)
                    for (int k = 3; k < 6; k++) c[k] = -c[k];
        }

        void write(DataOutputStream out) throws IOException {
            out.writeInt(corners.size() / 3);
            for (float[] c : corners)
                for (int k = 0; k < c.length; k++) {
                    if (k == 6) out.writeInt(Float.floatToRawIntBits(c[k]));
                    else out.writeFloat(c[k]);
                }
        }
    }

    /**
     * A model under construction: vertices with labels, faces with their colours, textures and
     * planar mappings, and billboards; {@link #build} makes the model of it.
     */
    static final class Mesh {
        final List<int[]> vertices = new ArrayList<>();  // x, y, z, label
        final List<int[]> faces = new ArrayList<>();     // a, b, c, render type, colour, texture, mapping
        final List<int[]> mappings = new ArrayList<>();  // p, m, n
        final List<int[]> boards = new ArrayList<>();    // face, width, height, texture, colour op, blend, flag
        int label;

        int vertex(int x, int y, int z) {
            vertices.add(new int[] {x, y, z, label});
            return vertices.size() - 1;
        }

        int face(int a, int b, int c, int type, short colour, int texture, int mapping) {
            faces.add(new int[] {a, b, c, type, colour, texture, mapping});
            return faces.size() - 1;
        }

        /**
         * A quad a, b, c, d counter-clockwise about its outward normal; a textured one takes
         * the whole texture from a (along a-b and a-d).
         */
        void quad(int a, int b, int c, int d, short colour, int texture) {
            int mapping = 255;
            if (texture >= 0) {
                mappings.add(new int[] {a, b, d});
                mapping = mappings.size() - 1;
            }
            face(a, b, c, 1, colour, texture, mapping);
            face(a, c, d, 1, colour, texture, mapping);
        }

        /**
         * Walls of a box over x0..x1, z0..z1 from y0 up to y1 (up is -y), faces towards -z, +x,
         * +z, -x; returns its eight corners: 0..3 around the -z side (foot, top, top, foot), then
         * 4..7 around the +z side.
         */
        int[] box(int x0, int x1, int y0, int y1, int z0, int z1, short colour, int texture) {
            int[] v = {vertex(x0, y0, z0), vertex(x0, y1, z0), vertex(x1, y1, z0), vertex(x1, y0, z0),
                       vertex(x0, y0, z1), vertex(x0, y1, z1), vertex(x1, y1, z1), vertex(x1, y0, z1)};
            int[][] walls = {{0, 3, 2, 1}, {3, 7, 6, 2}, {7, 4, 5, 6}, {4, 0, 1, 5}};
            for (int[] q : walls) quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]], colour, texture);
            return v;
        }

        /** A pyramid over a box's top corners, its apex at height y. */
        void pyramid(int[] box, int y, short colour) {
            int x = (vertices.get(box[1])[0] + vertices.get(box[2])[0]) / 2;
            int z = (vertices.get(box[1])[2] + vertices.get(box[5])[2]) / 2;
            int apex = vertex(x, y, z);
            int[][] sides = {{1, 2}, {2, 6}, {6, 5}, {5, 1}};
            for (int[] s : sides) face(box[s[0]], box[s[1]], apex, 1, colour, -1, 255);
        }

        /** A billboard of texture, centred on a hidden face at (x, y, z). */
        void billboard(int x, int y, int z, int width, int height, int texture, int blend, short colour) {
            int f = face(vertex(x - 2, y, z), vertex(x + 2, y, z), vertex(x, y - 2, z), 2, colour, -1, 255);
            boards.add(new int[] {f, width, height, texture, 0, blend, 0});
        }

        h build(ba pool, int functionMask, int flags) {
            int nv = vertices.size(), nf = faces.size(), nm = Math.max(1, mappings.size());
            int[] vx = new int[nv], vy = new int[nv], vz = new int[nv], labels = new int[nv];
            for (int k = 0; k < nv; k++) {
                int[] v = vertices.get(k);
                vx[k] = v[0];
                vy[k] = v[1];
                vz[k] = v[2];
                labels[k] = v[3];
            }
            short[] a = new short[nf], b = new short[nf], c = new short[nf], colour = new short[nf],
                    texture = new short[nf];
            byte[] type = new byte[nf], mapping = new byte[nf];
            for (int k = 0; k < nf; k++) {
                int[] f = faces.get(k);
                a[k] = (short) f[0];
                b[k] = (short) f[1];
                c[k] = (short) f[2];
                type[k] = (byte) f[3];
                colour[k] = (short) f[4];
                texture[k] = (short) f[5];
                mapping[k] = (byte) f[6];
            }
            byte[] mapType = new byte[nm], zero = new byte[nm];
            short[] mp = new short[nm], mm = new short[nm], mn = new short[nm];
            for (int k = 0; k < mappings.size(); k++) {
                mp[k] = (short) mappings.get(k)[0];
                mm[k] = (short) mappings.get(k)[1];
                mn[k] = (short) mappings.get(k)[2];
            }
            int[] scale = new int[nm], none = new int[nm];
            java.util.Arrays.fill(scale, 1024);
            int[] bb = new int[8 * boards.size()];
            for (int k = 0; k < boards.size(); k++) {
                System.arraycopy(boards.get(k), 0, bb, 7 * k, 7);
                bb[7 * boards.size() + k] = -1;
            }
            h model = new h();
            model.U(0, pool, nv, nv, vx, vy, vz, labels, null, nf, a, b, c, type, null, null, mapping, colour,
                    texture, null, (byte) -1, null, mappings.size(), mapType, mp, mm, mn, scale, scale, scale, zero,
                    zero, none, none, none, null, 0, 0, functionMask, flags, 128, 256, bb);
            return model;
        }

        /** The drawn faces in world space: turned about y by angle (1/16384 turns), then moved. */
        void triangles(Triangles out, int angle, float x, float y, float z) {
            double r = angle * 2 * Math.PI / 16384;
            float cos = (float) Math.cos(r), sin = (float) Math.sin(r);
            for (int[] f : faces) {
                if (f[3] == 2) continue;
                float[] p = new float[9];
                for (int k = 0; k < 3; k++) {
                    int[] v = vertices.get(f[k]);
                    p[3 * k] = x + v[0] * cos + v[2] * sin;
                    p[3 * k + 1] = y + v[1];
                    p[3 * k + 2] = z - v[0] * sin + v[2] * cos;
                }
                int c = rgb((short) f[4]);
                out.add(p, new int[] {c, c, c}, new float[] {0, 0, 1, 0, 1, 1});
            }
        }
    }

    /**
     * The village: timber-framed houses with red roofs, a chimney and a lamp by the door,
     * turned and tilted to the slope under them, and a windmill on the rise behind whose sails
     * turn: each frame copies the mill into a second model through a cache and turns the sails'
     * label group in the copy. Smoke rises from the first house and a fire burns in the square.
     */
    static final class Village implements AutoCloseable {
        static final int[][] HOUSES = {{1380, 560, 0}, {1700, 480, 3000}, {1800, 800, 9000}, {1300, 860, 13000},
                                       {1560, 1000, 6000}};  // world x, z; turn
        static final int MILL_X = 1800, MILL_Z = 1150, SAILS = 1;
        static final int SQUARE_X = 1536, SQUARE_Z = 700;
        static final short WALLS = hsl(10, 2, 80), ROOF = hsl(0, 6, 44), STONE = hsl(8, 1, 60);
        static final short SAIL = hsl(8, 2, 110), LAMP = hsl(8, 6, 100);
        // Positions (0x1, 0x2, 0x4: turns and fitting), vertex animation (0x20), shadows (0x40000).
        static final int MASK = 0x40027;
        final Mesh houseMesh = house(), millMesh = mill();
        final h[] houses = new h[HOUSES.length];
        final float[][] worlds = new float[HOUSES.length][];
        final int[] footing = new int[HOUSES.length];
        final h mill, turning = new h(), cache = new h();
        final aa[] houseShadows = new aa[HOUSES.length];
        aa millShadow;
        final float[] millWorld;
        final int millFooting;

        Village(ba pool, Terrain terrain) {
            // Footprints of 160 x 160 units, tilted at most 768 / 16384 of a turn either way.
            int tilt = 40 | 40 << 8 | 12 << 16 | 12 << 24;
            for (int k = 0; k < HOUSES.length; k++) {
                int[] p = HOUSES[k];
                houses[k] = houseMesh.build(pool, MASK, k == 0 ? 0x10 : 0);  // the first is lit by the lamps too
                houses[k].f(p[2]);
                footing[k] = terrain.heightAt(p[0], p[1]);
                houses[k].pa(3, tilt, terrain.ground, null, p[0], footing[k], p[1]);
                worlds[k] = translation(p[0], footing[k], p[1]);
            }
            mill = millMesh.build(pool, MASK, 0);
            millFooting = terrain.heightAt(MILL_X, MILL_Z);
            mill.pa(3, 30 | 30 << 8 | 8 << 16 | 8 << 24, terrain.ground, null, MILL_X, millFooting, MILL_Z);
            millWorld = translation(MILL_X, millFooting, MILL_Z);
            turning.ba(0);
            cache.ba(0);
        }

        static float[] translation(float x, float y, float z) {
            return new float[] {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
        }

        /** Walls of 160 x 160 x 110 units (up is -y) under a gabled roof, a chimney and a lamp. */
        static Mesh house() {
            Mesh m = new Mesh();
            int[] v = m.box(-80, 80, 0, -110, -80, 80, WALLS, WALL);
            int left = m.vertex(-80, -175, 0), right = m.vertex(80, -175, 0);
            m.quad(v[1], v[2], right, left, ROOF, -1);
            m.quad(v[6], v[5], left, right, ROOF, -1);
            m.face(v[5], v[1], left, 1, WALLS, -1, 255);
            m.face(v[2], v[6], right, 1, WALLS, -1, 255);
            m.box(30, 56, -120, -200, 30, 56, STONE, ROCK);  // the chimney, through the back of the roof
            m.billboard(50, -85, -96, 44, 44, SPARK, 1, LAMP);
            return m;
        }

        /** A tapering stone tower under a cap, four sails on its -z side about a hub. */
        static Mesh mill() {
            Mesh m = new Mesh();
            int[] v = m.box(-60, 60, 0, -270, -60, 60, STONE, ROCK);
            m.pyramid(v, -350, ROOF);
            m.label = SAILS;
            int hubY = -235, z = -72;
            for (int blade = 0; blade < 4; blade++) {
                double a = blade * Math.PI / 2 + 0.3;
                int dx = (int) Math.round(StrictMath.cos(a) * 1000), dy = (int) Math.round(StrictMath.sin(a) * 1000);
                int[] along = {20, 190}, across = {-6, 34};
                int[] q = new int[4];
                int[][] corner = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (int k = 0; k < 4; k++) {
                    int s = along[corner[k][0]], w = across[corner[k][1]];
                    q[k] = m.vertex((s * dx - w * dy) / 1000, hubY + (s * dy + w * dx) / 1000, z);
                }
                m.quad(q[0], q[1], q[2], q[3], SAIL, -1);  // cloth seen from both sides
                m.quad(q[0], q[3], q[2], q[1], SAIL, -1);
            }
            return m;
        }

        /** The mill's sails turned by t: the mill copied through the cache, its sails' group turned. */
        void animate(int t) {
            mill.BA(turning, cache, MASK, false, false);
            turning.ea();
            turning.J(turning.nativeid, 0, new int[] {SAILS}, 0, 0, 0, 0, false);  // about the hub
            turning.J(turning.nativeid, 2, new int[] {SAILS}, 0, 0, (t * 60) % 16384, 0, false);
            turning.ka();
        }

        /**
         * The models' shadows on the ground's shadow map, cast along the toolkit's sun: the
         * houses' once, the turning mill's each frame, the last one taken off first and its
         * shadow made again in the same mask.
         */
        void placeShadows(Terrain terrain) {
            if (houseShadows[0] == null)
                for (int k = 0; k < houses.length; k++) {
                    houseShadows[k] = (aa) houses[k].ga(null);
                    terrain.ground.UA(houseShadows[k], HOUSES[k][0], footing[k], HOUSES[k][1], 0, false);
                }
            if (millShadow != null) terrain.ground.NA(millShadow, MILL_X, millFooting, MILL_Z, 0, false);
            millShadow = (aa) turning.ga(millShadow);
            terrain.ground.UA(millShadow, MILL_X, millFooting, MILL_Z, 0, false);
        }

        void draw(ja tk, a thread, int t) {
            // The toolkit's point light: the lamp by the first house's door, flickering with t.
            int[] p = HOUSES[0];
            int[] light = {p[0] + 50, footing[0] - 85, p[1] - 110, 260, 0xFFB060};
            tk.Q(1, light, new float[] {0.8f + 0.2f * (float) StrictMath.sin(t * 0.3)});
            for (int k = 0; k < houses.length; k++) thread.wa(thread.nativeid, houses[k].nativeid, worlds[k], null, 0);
            tk.Q(0, light, new float[] {0f});
            thread.wa(thread.nativeid, turning.nativeid, millWorld, null, 0);
        }

        /** Smoke from the first house's chimney, and the fire in the square: circles and sparks. */
        void particles(a thread, Terrain terrain, int t) {
            final int smoke = 48, fire = 120, n = smoke + fire, one = 4096;
            int[] positions = new int[3 * n], colours = new int[n], sizes = new int[n];
            short[] textures = new short[n];
            Random rnd = new Random(12);
            int[] chimney = {HOUSES[0][0] + 43, footing[0] - 205, HOUSES[0][1] + 43};
            for (int k = 0; k < smoke; k++) {
                double age = (t * 0.01 + (double) k / smoke) % 1;
                double x = chimney[0] + 60 * age + 8 * StrictMath.sin(k * 1.7 + t * 0.05);
                double y = chimney[1] - 220 * age, z = chimney[2] + 20 * age;
                set(positions, k, x, y, z);
                int grey = 150 + (int) (60 * age);
                colours[k] = (int) (150 * (1 - age)) << 24 | grey << 16 | grey << 8 | grey;
                sizes[k] = (int) ((8 + 30 * age) * one);
                textures[k] = -1;
            }
            int ground = terrain.heightAt(SQUARE_X, SQUARE_Z);
            for (int k = smoke; k < n; k++) {
                double u = rnd.nextDouble() * 2 - 1, phi = rnd.nextDouble() * 2 * Math.PI;
                double age = (t * 0.02 + (double) (k - smoke) / fire) % 1, reach = 30 * StrictMath.sqrt(age);
                double x = SQUARE_X + StrictMath.cos(phi) * reach * (1 - u * u),
                       y = ground - 6 - 110 * age * (0.5 + 0.5 * Math.abs(u)),
                       z = SQUARE_Z + StrictMath.sin(phi) * reach;
                set(positions, k, x, y, z);
                int alpha = (int) (255 * (1 - age)), green = (int) (220 * (1 - age)), blue = (int) (120 * (1 - age) * (1 - age));
                colours[k] = alpha << 24 | 0xFF0000 | green << 8 | blue;
                boolean circle = k % 2 == 0;
                sizes[k] = (int) ((circle ? 4 : 12) * (1.2 - age) * one);
                textures[k] = circle ? -1 : (short) SPARK;
            }
            thread.b(thread.nativeid, 0, positions, colours, sizes, textures, n);
        }

        static void set(int[] positions, int k, double x, double y, double z) {
            positions[3 * k] = (int) (x * 4096);
            positions[3 * k + 1] = (int) (y * 4096);
            positions[3 * k + 2] = (int) (z * 4096);
        }

        void triangles(Triangles out) {
            for (int k = 0; k < HOUSES.length; k++)
                houseMesh.triangles(out, HOUSES[k][2], HOUSES[k][0], footing[k], HOUSES[k][1]);
            millMesh.triangles(out, 0, MILL_X, millFooting, MILL_Z);
        }

        @Override public void close() {
            if (millShadow != null) millShadow.ma(false);
            for (aa s : houseShadows)
                if (s != null) s.ma(false);
            cache.ma(false);
            turning.ma(false);
            mill.ma(false);
            for (h m : houses) m.ma(false);
        }
    }

    /**
     * Fir trees over the country around the village: one model of hidden faces, each carrying
     * the billboard of a tree, fitted to the ground so that every tree stands on it.
     */
    static final class Forest implements AutoCloseable {
        static final int TREES = 90;
        final h model;
        static final float[] WORLD = Village.translation(0, 0, 0);

        Forest(ba pool, Terrain terrain) {
            Mesh m = new Mesh();
            Random rnd = new Random(7);
            int planted = 0;
            while (planted < TREES) {
                int x = 200 + rnd.nextInt(2700), z = 250 + rnd.nextInt(2300);
                boolean village = Math.abs(x - 1600) < 420 && z > 350 && z < 1450;
                if (village || (Math.abs(x - 1536) < 160 && z < 900)) continue;
                int size = 110 + rnd.nextInt(70);
                m.billboard(x, -size / 2, z, size * 2 / 3, size, TREE, 1, hsl(0, 0, 100 + rnd.nextInt(20)));
                planted++;
            }
            model = m.build(pool, 0x2, 0);
            model.pa(1, 0, terrain.ground, null, 0, 0, 0);  // each tree keeps its height above the ground
        }

        void draw(a thread) { thread.wa(thread.nativeid, model.nativeid, WORLD, null, 0); }

        @Override public void close() { model.ma(false); }
    }

    /** The sky: a gradient down to the haze of the horizon, the sun's glow and drifting clouds. */
    static final class Sky {
        static final int TOP = 0xFF3C6EB4, HORIZON = 0xFFC8D8E4, HORIZON_Y = 300;
        final fa cloud = new fa();

        Sky() {
            int w = 256, h = 96;
            int[] p = new int[w * h];
            double[][] puffs = {{70, 60, 42}, {125, 45, 48}, {180, 58, 40}, {110, 66, 36}, {215, 68, 26}};
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    double a = 0;
                    for (double[] q : puffs) {
                        double d = StrictMath.hypot(x - q[0], (y - q[1]) * 1.3) / q[2];
                        a = Math.max(a, d >= 1 ? 0 : 1 - d * d);
                    }
                    int shade = 255 - (int) (40.0 * y / h);  // greyer underneath
                    p[y * w + x] = (int) (230 * a) << 24 | shade << 16 | shade << 8 | Math.min(255, shade + 8);
                }
            cloud.RA(0, p, 0, w, w, h, false);
        }

        void draw(ja tk, a thread) {
            thread.ra(0, 0, 0, W, 0, 0, HORIZON_Y, TOP, TOP, HORIZON);
            thread.ra(0, W, 0, W, HORIZON_Y, 0, HORIZON_Y, TOP, HORIZON, HORIZON);
            tk.CA(600, 130, 44, 0x40FFF0C0, 1);  // the sun's glow
            tk.CA(600, 130, 20, 0xFFFFFBE8, 0);
        }

        /** Clouds scaled by their distance, drifting with t. */
        void clouds(int t) {
            int[][] c = {{60, 40, 300}, {520, 20, 380}, {760, 100, 200}, {330, 150, 160}, {700, 190, 120}};
            for (int[] k : c) {
                int w = k[2], h = w * 96 / 256, x = (k[0] + t * w / 300) % (W + 400) - 200;
                cloud.ha(cloud.nativeid, x, k[1], w, h, 1, 0, 1, 0);
            }
        }

        void close() { cloud.M(cloud.nativeid, false); }
    }

    /**
     * What lies over the picture: the village's name (paletted font), a caption (alpha font),
     * a panel of figures (mono font, translucent), a map of the ground with the village and
     * the camera's view on it, and a compass turning with the camera.
     */
    static final class Hud implements AutoCloseable {
        final Glyphs large = Glyphs.load(DemoGlyphs.TITLE), small = Glyphs.load(DemoGlyphs.CAPTION);
        final ea titleAlpha = new ea(), alpha = new ea();
        final m titleMono = new m(), mono = new m();
        final ia title = new ia(), paletted = new ia();
        final fa compass = new fa();
        static final int MAP_X = W - 16 - 6 * Terrain.TILES, MAP_Y = 16, PANEL_Y = H - 126;
        static final boolean[][] EVERY_TILE = new boolean[Terrain.TILES][Terrain.TILES];
        static {
            for (boolean[] row : EVERY_TILE) java.util.Arrays.fill(row, true);
        }

        Hud(ba pool) {
            large.create(pool, titleAlpha, titleMono, title);
            small.create(pool, alpha, mono, paletted);
            int n = 72;
            int[] p = new int[n * n];
            for (int y = 0; y < n; y++)
                for (int x = 0; x < n; x++) {
                    double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0, d = StrictMath.hypot(dx, dy);
                    int c = 0;
                    if (d < 34 && d > 30) c = 0xFFE8E0C8;                                    // the ring
                    else if (d < 30 && Math.abs(dx) < 7 - 7 * Math.abs(dy) / 30) c = dy < 0 ? 0xFFD03020 : 0xFFF0F0F0;
                    else if (d < 30) c = 0x60202830;
                    p[y * n + x] = c;
                }
            compass.RA(0, p, 0, n, n, n, false);
        }

        /** The compass needle's north turns against the camera's heading. */
        void compass(Camera camera, int t) {
            double a = -camera.yaw, cos = StrictMath.cos(a), sin = StrictMath.sin(a);
            float cx = MAP_X - 56, cy = MAP_Y + 44;
            float[] k = new float[6];
            double[][] corner = {{-36, -36}, {36, -36}, {-36, 36}};
            for (int i = 0; i < 3; i++) {
                k[2 * i] = (float) (cx + corner[i][0] * cos - corner[i][1] * sin);
                k[2 * i + 1] = (float) (cy + corner[i][0] * sin + corner[i][1] * cos);
            }
            compass.e(compass.nativeid, k[0], k[1], k[2], k[3], k[4], k[5], 1, 0, 1, 0);
        }

        void text(String status) {
            large.text(title::UA, "Millbrook", 24, 58, 0);
            small.text(alpha::UA, "a village drawn by vantrel, in software", 28, 84, 0xFFFFFFFF);
            int y = PANEL_Y + 26;
            small.text(mono::UA, "houses " + Village.HOUSES.length + "   mill 1   trees " + Forest.TREES, 30, y, 0xFFFFE080);
            small.text(mono::UA, "ground " + Terrain.TILES + " x " + Terrain.TILES + " tiles, fog, 2 lights", 30, y + 22,
                       0xFFE0E0E0);
            small.text(mono::UA, "1024 x 768, drawn in software", 30, y + 44, 0xC0A0E0FF);
            if (status != null) small.text(alpha::UA, status, 30, y + 70, 0xFF80FF80);
        }

        void map(ja tk, a thread, Terrain terrain, Village village, Camera camera) {
            int size = 6 * Terrain.TILES;
            // The panel under the figures, framed by lines.
            tk.B(16, PANEL_Y, 380, 110, 0x90101820, 1);
            tk.XA(16, PANEL_Y, 380, 0xFFE8E0C8, 0);
            tk.XA(16, PANEL_Y + 110, 380, 0xFFE8E0C8, 0);
            tk.G(16, PANEL_Y, 110, 0xFFE8E0C8, 0);
            tk.G(396, PANEL_Y, 110, 0xFFE8E0C8, 0);
            // The map: the ground seen from above in a dark frame, the camera's view as a wedge
            // (2D triangles are drawn opaque: the colours' alpha is not blended), the buildings
            // as discs, the road from the camera to the square as a thick line.
            tk.B(MAP_X - 4, MAP_Y - 4, size + 8, size + 8, 0xB0203018, 1);
            thread.i(thread.nativeid, terrain.ground.nativeid, MAP_X, MAP_Y, 6 << 8, 0, 0, Terrain.TILES, Terrain.TILES,
                     EVERY_TILE);
            float ex = mapX(camera.eyeX), ey = mapY(Math.max(0, camera.eyeZ));
            double spread = StrictMath.atan(W / (double) H / Camera.FOCAL), reach = 80;
            float lx = ex + (float) (reach * StrictMath.sin(camera.yaw - spread)),
                  ly = ey - (float) (reach * StrictMath.cos(camera.yaw - spread)),
                  rx = ex + (float) (reach * StrictMath.sin(camera.yaw + spread)),
                  ry = ey - (float) (reach * StrictMath.cos(camera.yaw + spread));
            thread.ra(0, ex, ey, lx, ly, rx, ry, 0xA0FFFFFF, 0x20FFFFFF, 0x20FFFFFF);
            // The thick line's ends are taken from the clip rectangle's corner: the target's own.
            thread.K(thread.nativeid, 0, (int) ex, (int) ey, (int) mapX(Village.SQUARE_X), (int) mapY(Village.SQUARE_Z),
                     0xFFB09060, 3, 0);
            for (int[] p : Village.HOUSES) tk.CA((int) mapX(p[0]), (int) mapY(p[1]), 3, 0xFFD04020, 0);
            tk.CA((int) mapX(Village.MILL_X), (int) mapY(Village.MILL_Z), 4, 0xFFF0F0F0, 0);
            tk.CA((int) mapX(Village.SQUARE_X), (int) mapY(Village.SQUARE_Z), 6, 0xC0FF8000, 2);
            int x0 = MAP_X - 4, y0 = MAP_Y - 4, x1 = MAP_X + size + 4, y1 = MAP_Y + size + 4;
            tk.YA(x0, y0, x1, y0, 0xFFE8E0C8, 0);
            tk.YA(x1, y0, x1, y1, 0xFFE8E0C8, 0);
            tk.YA(x1, y1, x0, y1, 0xFFE8E0C8, 0);
            tk.YA(x0, y1, x0, y0, 0xFFE8E0C8, 0);
        }

        static float mapX(float x) { return MAP_X + x * 6 / Terrain.SIZE; }
        static float mapY(float z) { return MAP_Y + 6 * Terrain.TILES - z * 6 / Terrain.SIZE; }

        @Override public void close() {
            compass.M(compass.nativeid, false);
            for (ia f : new ia[] {title, paletted}) f.ma(false);
            for (m f : new m[] {titleMono, mono}) f.ma(false);
            for (ea f : new ea[] {titleAlpha, alpha}) f.ma(false);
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

        /** The glyphs of font, drawn by Java2D: at build time only (DemoGlyphs). */
        static Glyphs rasterised(Font font) {
            Glyphs glyphs = new Glyphs();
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
                glyphs.coverage[i] = new byte[w * h];
                cell.getRaster().getDataElements(0, 0, w, h, glyphs.coverage[i]);
                glyphs.widths[i] = w;
                glyphs.heights[i] = h;
                glyphs.yOffsets[i] = -fm.getAscent();
            }
            return glyphs;
        }

        void write(DataOutputStream out) throws IOException {
            for (int i = 0; i < COUNT; i++) {
                out.writeInt(widths[i]);
                out.writeInt(heights[i]);
                out.writeInt(yOffsets[i]);
                out.write(coverage[i]);
            }
        }

        /**
         * The glyphs that the build drew into the resource named (DemoGlyphs): the demo itself
         * loads no font, since the JDK's font scaler misuses JNI, and -Xcheck:jni would report
         * it among the library's calls.
         */
        static Glyphs load(String name) {
            try (DataInputStream in = new DataInputStream(new BufferedInputStream(
                     Objects.requireNonNull(Demo.class.getResourceAsStream(name), name)))) {
                Glyphs glyphs = new Glyphs();
                for (int i = 0; i < COUNT; i++) {
                    glyphs.widths[i] = in.readInt();
                    glyphs.heights[i] = in.readInt();
                    glyphs.yOffsets[i] = in.readInt();
                    glyphs.coverage[i] = new byte[glyphs.widths[i] * glyphs.heights[i]];
                    in.readFully(glyphs.coverage[i]);
                }
                return glyphs;
            } catch (IOException e) {
                throw new UncheckedIOException(name, e);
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

}
