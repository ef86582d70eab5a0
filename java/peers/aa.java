/** Shadow peer: a byte mask of shadow cells made by {@link i#w} (or by models). */
public class aa {
    public long nativeid;

    static { ja.loadLibrary(); }

    /**
     * Destroys the mask, its cells going back to the pool, and stores 0; threadCheck is unread on
     * Linux. A mask still placed on a shadow map stays counted there. Raises
     * IllegalArgumentException, destroying nothing, when "nativeid" names no live shadow.
     */
    public native void ma(boolean threadCheck);
}
