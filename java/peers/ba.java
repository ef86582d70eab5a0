/** Memory pool peer: owns one native pool in which models, grounds, fonts and masks live. */
public class ba {
    public long nativeid;

    static { ja.loadLibrary(); }

    /**
     * Creates a pool of size bytes (and 200 KB of slack) and binds it; ignored is unread. Raises
     * IllegalStateException without a toolkit, IllegalArgumentException for a negative size,
     * OutOfMemoryError "native(MPA)" when the memory cannot be had.
     * Raises IllegalStateException, too, when this peer already holds a native object.
     */
    public native void sa(int ignored, int size);
    /**
     * Releases the pool's memory, leaving the arrays of the objects in it empty, and stores 0.
     * Raises IllegalStateException when called while the pool allocates (from {@link ja#h}).
     */
    public native void ha();
    /**
     * Destroys the pool and stores 0; threadCheck is unread on Linux. Raises IllegalStateException
     * when called while the pool allocates (from {@link ja#h}).
     */
    public native void ma(boolean threadCheck);
    /** Does nothing. */
    public native void u();
}
