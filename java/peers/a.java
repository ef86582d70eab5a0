/** Thread-resource peer: the scratch memory of one drawing thread, and its drawing calls. */
public class a {
    public long nativeid;

    static { ja.loadLibrary(); }

    public native void ha(long ignored, int ignored2, int first, int second);
    public native void R(long threadResource, boolean threadCheck);
    public native void JA(long threadResource);
    public native void UA(long threadResource);

    // 2D drawing: a thick line clipped to the viewport, a Gouraud triangle in screen pixels
    public native void K(long threadResource, int ignored, int x1, int y1, int x2, int y2, int colour,
                         int width, int type);
    public native void ra(long ignored, float x1, float y1, float x2, float y2, float x3, float y3,
                          int colour1, int colour2, int colour3);
}
