/** Depth-buffer peer: a float depth array that can serve as an offscreen depth target. */
public class oa {
    public long nativeid;

    static { ja.loadLibrary(); }

    /**
     * Creates a width x height depth buffer, not cleared, and binds it. Raises
     * IllegalArgumentException for a negative or too large size, RuntimeException when the memory
     * cannot be had.
     * Raises IllegalStateException, too, when this peer already holds a native object.
     */
    public native void g(int width, int height);
    /**
     * Destroys the depth buffer at depthBuffer (this peer's nativeid; 0 for none), which stops
     * being a render target, and stores 0; threadCheck is unread on Linux. Raises
     * IllegalArgumentException for an address of no live depth buffer.
     */
    public native void za(long depthBuffer, boolean threadCheck);
}
