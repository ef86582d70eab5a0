/** Memory pool peer: owns one native pool in which models, grounds, fonts and masks live. */
public class ba {
    public long nativeid;

    static { ja.loadLibrary(); }

    public native void sa(int ignored, int size);
    public native void ha();
    public native void ma(boolean threadCheck);
    public native void u();
}
