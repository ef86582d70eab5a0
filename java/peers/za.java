/**
 * Canvas peer: the back buffer of an AWT component that the library draws into and shows
 * in the component's window. Make it the render target with {@link ja#PA} after creating
 * or resizing it; every flip shows a rectangle of the back buffer at the component's
 * top-left corner.
 */
public class za {
    public long nativeid;

    static { ja.loadLibrary(); }

    /**
     * Creates the back buffer (colour and depth) of width x height for awtCanvas, a displayable AWT
     * component with a window of its own (a java.awt.Canvas, which may sit inside a JFrame), and
     * binds it; ignored is unread. width and height are in device pixels: on a scaled display
     * (sun.java2d.uiScale or GDK_SCALE above 1) the component's size scaled by its
     * GraphicsConfiguration's default transform. Raises IllegalStateException without a toolkit,
     * in a headless JVM, in a window that is not 24-bit TrueColor with 32 bits per pixel (a
     * translucent one, one on a screen of another depth), for a lightweight component (a
     * Container, a Swing JPanel or JRootPane: "the component is lightweight and has no window of
     * its own: pass a java.awt.Canvas (which may sit inside a JFrame)"), or on Linux for one that
     * is not displayable (never added to a window, removed from it, or in a disposed frame: "the
     * component is not displayable: add it to a window that has been packed or shown"),
     * IllegalArgumentException for a size outside 0..32767 or buffers of 2^31 bytes or more,
     * NullPointerException for a null awtCanvas. On Windows: OutOfMemoryError when the buffers
     * cannot be had.
     * Raises IllegalStateException, too, when this peer already holds a native object.
     */
    public native void n(int ignored, Object awtCanvas, int width, int height);
    /**
     * Destroys the canvas, which stops being the render target, and stores 0; flag says whether
     * the x64 Windows build checks the calling thread, and is unread elsewhere. Raises
     * IllegalArgumentException, destroying nothing, when "nativeid" names no live canvas (on x64
     * Windows with flag true, RuntimeException on a thread other than the library's).
     */
    public native void ma(boolean flag);
    /**
     * Gives the canvas new buffers of width x height for awtCanvas; as the render target it stays
     * one (cleared). Raises NullPointerException when no canvas is bound or awtCanvas is null,
     * IllegalArgumentException for a size as {@link #n} (the canvas then stays as it was) or when
     * "nativeid" names no live canvas, IllegalStateException as {@link #n} (for a lightweight
     * component the canvas stays as it was; otherwise, as for one that is not displayable, it
     * has no back buffer, and shows nothing, until a resize succeeds).
     */
    public native void wa(Object awtCanvas, int width, int height);
    /**
     * Shows the back buffer's rectangle (x, y, w, h), clipped, at the component's top-left corner;
     * with MIT-SHM the other image then becomes the back buffer. Raises NullPointerException when
     * no canvas is bound, IllegalArgumentException when "nativeid" names no live canvas.
     */
    public native void H(int x, int y, int w, int h);
    /**
     * Shows nothing on Linux (only the Windows canvas draws a dirty rectangle); x, y, w, h, dx, dy
     * are unread. On Windows shows the back buffer's rectangle (x + dx, y + dy, w, h), clipped, at
     * the component's (x, y). Raises NullPointerException when no canvas is bound,
     * IllegalArgumentException when "nativeid" names no live canvas.
     */
    public native void CA(int x, int y, int w, int h, int dx, int dy);
}
