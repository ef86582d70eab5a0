/** Depth-buffer peer: a float depth array that can serve as an offscreen depth target. */
public class oa {
    public long nativeid;

    static { ja.loadLibrary(); }

    public native void g(int width, int height);
    public native void za(long depthBuffer, boolean threadCheck);
}
