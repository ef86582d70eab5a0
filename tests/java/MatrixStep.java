/**
 * The model's matrix step called as a native client of the library calls it: a small test
 * library (named by $VANTREL_MATRIXSTEP_LIB) links libvantrel.so and calls its C++ function
 * Java_h_aa, which no JVM binds to a native method.
 */
final class MatrixStep {
    private MatrixStep() {}

    static {
        ja.loadLibrary();
        String lib = System.getenv("VANTREL_MATRIXSTEP_LIB");
        if (lib == null || lib.isEmpty())
            throw new IllegalStateException("VANTREL_MATRIXSTEP_LIB names no matrix-step test library");
        System.load(new java.io.File(lib).getAbsolutePath());
    }

    /** The step on model with the 16 floats of rows as its matrix (null: an address of 0). */
    static native void apply(h model, float[] rows, int bits, byte inverse);
}
