/**
 * The native stack of the calling thread, seen from Java: a small test library (named by
 * $VANTREL_STACKPROBE_LIB) answers with the address of a local of its own native call.
 */
final class StackProbe {
    private StackProbe() {}

    static {
        String lib = System.getenv("VANTREL_STACKPROBE_LIB");
        if (lib == null || lib.isEmpty())
            throw new IllegalStateException("VANTREL_STACKPROBE_LIB names no stack-probe test library");
        System.load(new java.io.File(lib).getAbsolutePath());
    }

    /** An address inside the calling thread's native stack, below the frames that called Java. */
    static native long here();

    /** The alignment of a native object's address: the size of a native pointer. */
    static int pointerSize() { return Integer.getInteger("sun.arch.data.model", 64) / 8; }
}
