/**
 * A model's native record seen from Java, where no export reports it: a small test library
 * (named by $VANTREL_MODELPROBE_LIB), built from the library's own sources, reads the fields
 * and arrays of the model a peer holds. Absent arrays come back null.
 */
final class ModelProbe {
    private ModelProbe() {}

    static {
        ja.loadLibrary();
        String lib = System.getenv("VANTREL_MODELPROBE_LIB");
        if (lib == null || lib.isEmpty())
            throw new IllegalStateException("VANTREL_MODELPROBE_LIB names no model-probe test library");
        System.load(new java.io.File(lib).getAbsolutePath());
    }

    /** A count or flag: vcount, vused, fcount, ftexcount, functionmask, flags, fextradefault,
     *  ambient, contrast, emittercount, effectorcount, boundsvalid, hastransparency, uvanimated,
     *  haspool. */
    static native int field(h model, String name);

    /** vbits, fa, fb, fc, ftex, ftype, fextra, ftrans, fhsl, fbits, psvertices; frgb (three
     *  colours a face); billboards (face, width, height, texture, colour op, blend mode, flag
     *  each); bbcolours; plist, flist, bblist (start and count per label, then the items). */
    static native int[] ints(h model, String name);

    /** vpos (x, y, z a vertex), vnormal and fnormal (x, y, z, w), fuva, fuvb, fuvc (u, v a face);
     *  bbprops (offset x, y, scale x, y, rotation a billboard). */
    static native float[] floats(h model, String name);

    /** A shadow peer's (an {@link aa}) x0, z0, x1, z1, width, height and mask capacity, then
     *  the mask's bytes; null when it holds none. */
    static native int[] shadow(Object shadow);
}
