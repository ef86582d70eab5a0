/**
 * Memory pool peer: owns one native pool in which models, grounds, fonts and masks live. A
 * "nativeid" that names no live pool (a destroyed pool's address, written back or copied into
 * another peer before the destroy) is refused with IllegalArgumentException "not a memory pool",
 * leaving "nativeid" as it is, by {@link #ha}, {@link #ma} and every export that takes a pool:
 * {@link ja#n} and the creates of models, grounds, clipping masks and fonts.
 */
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
     * Raises IllegalStateException when called while the pool allocates (from {@link ja#h}),
     * and "the pool is in use" from a callback of a call that works on a model in this pool
     * (lighting, copying, sharing light, making a shadow; a draw's texture request may release
     * the pool of the model drawn, which ends the draw), and IllegalArgumentException when
     * "nativeid" names no live pool; "the pool is in use" also while another thread's
     * {@link h#KA} or {@link h#pa} works in the pool.
     */
    public native void ha();
    /**
     * Destroys the pool and stores 0; threadCheck is unread on Linux. Raises IllegalStateException
     * when called while the pool allocates (from {@link ja#h}) and when {@link #ha} would raise
     * "the pool is in use", and IllegalArgumentException, destroying nothing, when "nativeid"
     * names no live pool.
     */
    public native void ma(boolean threadCheck);
    /** Does nothing. */
    public native void u();
}
