/**
 * The ground's height queries called as a native client of the library calls them: a small
 * test library (named by $VANTREL_HEIGHTQUERY_LIB) links libvantrel.so and forwards to them.
 */
final class HeightQueries {
    private HeightQueries() {}

    static {
        ja.loadLibrary();
        String lib = System.getenv("VANTREL_HEIGHTQUERY_LIB");
        if (lib == null || lib.isEmpty())
            throw new IllegalStateException("VANTREL_HEIGHTQUERY_LIB names no height-query test library");
        System.load(new java.io.File(lib).getAbsolutePath());
    }

    /** SSEGROUND_GETH: the corner height at grid (x, z). */
    static native int geth(Object ground, int x, int z);

    /** SSEGROUND_GETAVH: the height at world (x, z). */
    static native int getavh(Object ground, int x, int z);
}
