/** Clipping-mask peer: per-row spans (start, length) held in a memory pool. */
public class wa {
    public long nativeid;

    static { ja.loadLibrary(); }

    public native void l(int ignored, Object memoryPool, int first, int second, int[] starts, int[] lengths);
    public native void ma(boolean threadCheck);
}
