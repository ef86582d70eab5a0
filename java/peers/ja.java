/**
 * Toolkit peer: the render context of the native library. The three callbacks are
 * called by the library on the thread that draws; override them to serve textures, free
 * pool memory and create shadow peers.
 */
public class ja {
    public long nativeid;

    private static boolean loaded;

    /**
     * Loads libvantrel once, from the first of these that works: the file named by the system
     * property "vantrel.library", the file named by $VANTREL_LIB (either may be relative to the
     * working directory), or "libvantrel.so" on java.library.path. Raises UnsatisfiedLinkError
     * naming each place tried and why it failed.
     */
    public static synchronized void loadLibrary() {
        if (loaded) return;
        StringBuilder tried = new StringBuilder();
        if (loadFile("-Dvantrel.library", System.getProperty("vantrel.library"), tried)
                || loadFile("$VANTREL_LIB", System.getenv("VANTREL_LIB"), tried)
                || loadFromLibraryPath(tried)) {
            loaded = true;
            return;
        }
        throw new UnsatisfiedLinkError("libvantrel.so could not be loaded. Tried:" + tried
                + "\nSet -Dvantrel.library=/path/to/libvantrel.so (or the environment variable"
                + " VANTREL_LIB) to the library the build made (build/libvantrel.so), or add the"
                + " directory that holds it to java.library.path.");
    }

    private static boolean loadFile(String place, String path, StringBuilder tried) {
        if (path == null || path.isEmpty()) {
            tried.append("\n  ").append(place).append(": not set");
            return false;
        }
        // System.load takes only absolute paths.
        String absolute = new java.io.File(path).getAbsolutePath();
        try {
            System.load(absolute);
            return true;
        } catch (UnsatisfiedLinkError e) {
            tried.append("\n  ").append(place).append('=').append(path).append(": ")
                 .append(e.getMessage());
            return false;
        }
    }

    private static boolean loadFromLibraryPath(StringBuilder tried) {
        try {
            System.loadLibrary("vantrel");
            return true;
        } catch (UnsatisfiedLinkError e) {
            tried.append("\n  java.library.path: ").append(e.getMessage());
            return false;
        }
    }

    static { loadLibrary(); }

    /** A texture is missing: upload it through {@link #F} and answer true, or answer false. */
    public boolean SA(short textureId) { return false; }

    /** A memory pool is full: destroy objects that are no longer needed. */
    public void h() {}

    /** A new shadow was made: return the peer object it is bound to. */
    public Object WA() { return null; }

    // Life cycle
    public native void q(Object textureSource, int textureCount, int ignored);
    public native void ma(boolean threadCheck);
    public native void da();
    public native void n(Object memoryPool);
    public native int za();
    public native int j();
    public native void N(int a, int b, int c, int d, int e, int f, int g, int h, int i);

    // Viewport and clipping
    public native void k();
    public native void A(int x, int y, int width, int height);
    public native void GA(float minZ, float maxZ);
    public native void xa(int[] out);
    public native void r(int left, int top, int right, int bottom);
    public native void o(int left, int top, int right, int bottom);
    public native void L();
    public native void qa(int[] out);

    // Camera, projection, lighting and fog
    public native void AA(float[] camera);
    public native void wa(float[] projection);
    public native void c(int colour, int distance, int ignored);
    public native void m(int colour, float front, float back, float x, float y, float z);
    public native void IA(float ambient);
    public native void Q(int count, int[] lights, float[] intensities);
    public native void M(int level, int colour, int range, int ignored);
    public native void JA(int level, int colour, int range, int ignored);
    public native void O();
    public native void J(int resolution);
    public native void RA(boolean zwrite);

    // 2D drawing into the render target; blend types 0 replace, 1 alpha, 2 additive
    public native void ba(int flags, int colour);
    public native void B(int x, int y, int w, int h, int colour, int type);
    public native void CA(int x, int y, int radius, int colour, int type);
    public native void b(int x, int y, int radius, int colour, int type);
    public native void XA(int x, int y, int length, int colour, int type);
    public native void G(int x, int y, int length, int colour, int type);
    public native void YA(int x1, int y1, int x2, int y2, int colour, int type);
    public native void R(int x1, int y1, int x2, int y2, int colour, int type, Object clippingMask,
                         int mx, int my);
    public native void DA(int colour, Object clippingMask, int x, int y);
    public native int[] E(int x, int y, int w, int h);
    public native void BA(int x, int y, int w, int h, int[] src, int offset, int stride);
    public native void VA(int dx, int dy);

    // Render target: a canvas (za), or null for none
    public native void PA(Object canvas);
    // Offscreen render target: native ids of a sprite (fa) and a depth buffer (oa), 0 for none
    public native void d(long sprite, long depthBuffer);

    // Textures: 128 x 128 texels (u + 128 v), their descriptions and the animation clock
    public native void F(short id, int[] texels, short averageColour, int alphaMode, byte type,
                         byte extraByteA, int extraWordA, boolean extraFlagA, byte greyMix,
                         byte brighten, byte speedU, byte speedV, boolean omit, boolean dropFaces,
                         boolean extraFlagB, boolean wrapU, boolean wrapV, byte extraByteB,
                         boolean extraFlagC, boolean extraFlagD, int extraWordB);
    public native void V(short id, short averageColour, int alphaMode, byte type, byte extraByteA,
                         int extraWordA, boolean extraFlagA, byte greyMix, byte brighten,
                         byte speedU, byte speedV, boolean omit, boolean dropFaces,
                         boolean extraFlagB, boolean wrapU, boolean wrapV, byte extraByteB,
                         boolean extraFlagC, boolean extraFlagD, int extraWordB);
    public native void Y(int timeMillis);
}
