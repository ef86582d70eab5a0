/**
 * Model peer: one triangle mesh held in a memory pool, with its colours, texture mapping,
 * transparency, label groups, billboards and particle points. Faces are numbered as Java gives
 * them ("Java faces"); the model keeps the faces that are drawn, textured ones first. Every
 * method but {@link #U}, {@link #ba} and {@link #ma} raises NullPointerException when this peer
 * holds no model, and IllegalArgumentException when its "nativeid" names no live model.
 */
public class h {
    public long nativeid;

    static { ja.loadLibrary(); }

    /**
     * Creates a model in memoryPool (a {@link ba}) from parallel arrays and binds it; ignored is
     * unread. Any array may be null unless said otherwise.
     *
     * <p>Vertices: vertexCount (0..16768) positions vx, vy, vz (needed when vertexCount &gt; 0),
     * of which the first usedVertices (0..vertexCount) are those that faces use; vertexLabels
     * (negative: none; read with function bit 0x20) and vertexBits per vertex.
     *
     * <p>Faces: faceCount (0..16768) Java faces of corners cornerA, cornerB, cornerC (unsigned
     * vertex indices; needed when faceCount &gt; 0) and 16-bit HSL colours (needed likewise);
     * renderTypes (0 smooth, 1 flat, 2 hidden: not in the model), faceBytes, transparencies
     * (unsigned, 0 opaque, 255 not drawn), mappings (unsigned mapping numbers, 255 none),
     * textures (texture ids, -1 untextured; a face of a texture that drops faces is not in the
     * model, and with flag 0x40 a face of an omitted texture is untextured), faceBits, and
     * faceLabels (negative: none; read with function bit 0x80 or 0x100). faceByteDefault is kept.
     *
     * <p>Texture mappings 0..mappingCount-1 (numbers up to 254 can be named): mappingTypes (0
     * planar through vertices pointP, pointM, pointN; 1 cylindrical, 2 cube, 3 spherical about the
     * axis (pointP, pointM, pointN), 32767 long; other types give a face the whole texture),
     * scaleX, scaleY, scaleZ, axisTurns (1/256 turns about the axis), uvTurns (quarter turns) and
     * offset1..3 (1/256 texture). They are read only for textured faces with mapping numbers.
     *
     * <p>particleVertices: 3 vertices per emitter triangle (emitters of them), then 1 per
     * effector point (effectors). billboards: n = length / 8 records of 7 ints (Java face, width,
     * height, texture id, colour operation, blend mode, flag), the last n ints their labels (read
     * with function bit 0x400); a billboard's face stays in the model, collapsed onto its centre.
     * functionMask, flags (0x10 point-lit, 0x40 as above), ambient (1/128 steps of lightness)
     * and contrast (divides the sun's term) are kept.
     *
     * <p>Everything is checked before anything is allocated. Raises NullPointerException for a
     * null, released or destroyed pool or an array needed and null, ClassCastException for a pool
     * that is no ba, IllegalArgumentException for a count out of range (or a negative mapping,
     * emitter or effector count), ArrayIndexOutOfBoundsException (with the length) for an array
     * shorter than its count (every per-face array that is given holds faceCount entries;
     * vertexLabels, when read, vertexCount; particleVertices 3 * emitters + effectors; each
     * mapping array the mappings read) and (with the index) for a corner of a face in the model
     * not below usedVertices, a corner, planar vertex or particle vertex not below vertexCount, a
     * mapping number not below mappingCount, a billboard's face not below faceCount, a label read
     * above 255, or a texture id not below the toolkit's texture count; IllegalStateException for
     * texture ids without a toolkit or when this peer already holds a native object (the peer
     * keeps it), OutOfMemoryError when the pool has no room (after {@link ja#h}). A create that
     * fails binds nothing and leaves nothing in the pool.
     */
    public native void U(int ignored, Object memoryPool, int vertexCount, int usedVertices, int[] vx, int[] vy,
                         int[] vz, int[] vertexLabels, short[] vertexBits, int faceCount, short[] cornerA,
                         short[] cornerB, short[] cornerC, byte[] renderTypes, byte[] faceBytes,
                         byte[] transparencies, byte[] mappings, short[] colours, short[] textures,
                         int[] faceLabels, byte faceByteDefault, short[] faceBits, int mappingCount,
                         byte[] mappingTypes, short[] pointP, short[] pointM, short[] pointN, int[] scaleX,
                         int[] scaleY, int[] scaleZ, byte[] axisTurns, byte[] uvTurns, int[] offset1,
                         int[] offset2, int[] offset3, int[] particleVertices, int emitters, int effectors,
                         int functionMask, int flags, int ambient, int contrast, int[] billboards);

    /**
     * Creates an empty model (no pool, vertices or faces), the destination of copies, and binds
     * it; ignored is unread. Raises IllegalStateException when this peer already holds a native
     * object.
     */
    public native void ba(int ignored);

    /**
     * Destroys the model, its arrays going back to the pool, and stores 0; threadCheck is unread
     * on Linux. Raises IllegalArgumentException when "nativeid" names no live model.
     */
    public native void ma(boolean threadCheck);

    /** Whether a face's texture scrolls (faces made untextured by flag 0x40 count). */
    public native boolean u();

    /** Whether some face is translucent: a texture blended by texel alpha, or transparencies given. */
    public native boolean i();

    // Bounds of the used vertices, computed when asked after positions changed: extents
    // truncated toward zero and radii rounded up, as 16-bit values (minima 32767, maxima
    // -32768 and radii 0 without used vertices). Each raises IllegalStateException when the
    // bounds must be computed and the model's pool has been released or destroyed.
    /** The largest z. */
    public native int ha();
    /** The smallest z. */
    public native int AA();
    /** The largest y. */
    public native int o();
    /** The smallest y. */
    public native int YA();
    /** The largest x. */
    public native int ya();
    /** The smallest x. */
    public native int RA();
    /** The radius of the bounding sphere about the model's origin. */
    public native int n();
    /** The radius of the bounding cylinder about the model's y axis. */
    public native int N();

    // Lighting terms
    /** The contrast: the sun's directional term is 768 / contrast (flat faces 512 / contrast). */
    public native int Z();
    /** The ambient, in 1/128 steps of lightness. */
    public native int c();
    /** Sets the contrast; it shows from the next draw. */
    public native void Q(int contrast);
    /** Sets the ambient; it shows from the next lighting of the model. */
    public native void p(int ambient);
}
