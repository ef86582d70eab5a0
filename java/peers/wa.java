/** Clipping-mask peer: per-row spans (start, length) held in a memory pool. */
public class wa {
    public long nativeid;

    static { ja.loadLibrary(); }

    /**
     * Creates a mask in memoryPool (a {@link ba}) whose row r covers starts[r] to starts[r] +
     * lengths[r] (a null starts gives no rows), and binds it; ignored is unread, first and second
     * are kept as its width and height. Raises NullPointerException for a null, released or
     * destroyed pool, ClassCastException for an object that is no ba, IllegalArgumentException for
     * a pool whose "nativeid" names no live pool or a negative first or second, ArrayIndexOutOfBoundsException when lengths is shorter than
     * starts, OutOfMemoryError when the pool has no room.
     * Raises IllegalStateException, too, when this peer already holds a native object.
     */
    public native void l(int ignored, Object memoryPool, int first, int second, int[] starts, int[] lengths);
    /**
     * Destroys the mask, its arrays going back to the pool, and stores 0; threadCheck is unread on
     * Linux. Raises IllegalArgumentException, destroying nothing, when "nativeid" names no live
     * mask.
     */
    public native void ma(boolean threadCheck);
}
