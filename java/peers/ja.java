/**
 * Toolkit peer: the render context of the native library. The three callbacks are
 * called by the library on the thread that draws; override them to serve textures, free
 * pool memory and create shadow peers.
 */
public class ja {
    public long nativeid;

    private static boolean loaded;

    /** Loads libvantrel once: from -Dvantrel.library, $VANTREL_LIB, or java.library.path. */
    public static synchronized void loadLibrary() {
        if (loaded) return;
        String path = System.getProperty("vantrel.library");
        if (path == null || path.isEmpty()) path = System.getenv("VANTREL_LIB");
        if (path != null && !path.isEmpty()) System.load(path);
        else System.loadLibrary("vantrel");
        loaded = true;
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
}
