/**
 * Canvas peer: the back buffer of an AWT component that the library draws into and shows
 * in the component's window. Make it the render target with {@link ja#PA} after creating
 * or resizing it; every flip shows a rectangle of the back buffer at the component's
 * top-left corner.
 */
public class za {
    public long nativeid;

    static { ja.loadLibrary(); }

    public native void n(int ignored, Object awtCanvas, int width, int height);
    public native void ma(boolean flag);
    public native void wa(Object awtCanvas, int width, int height);
    public native void H(int x, int y, int w, int h);
    public native void CA(int x, int y, int w, int h, int dx, int dy);
}
