/**
 * Model peer: one triangle mesh held in a memory pool, with its colours, texture mapping,
 * transparency, label groups, billboards and particle points. Faces are numbered as Java gives
 * them ("Java faces"); the model keeps the faces that are drawn, textured ones first. Every
 * method but {@link #U}, {@link #ba} and {@link #ma} raises NullPointerException when this peer
 * holds no model, and IllegalArgumentException when its "nativeid" names no live model.
 *
 * <p>A model given as a copy's cache ({@link #BA}) holds arrays sized for the copies from then
 * on, not for its own counts. Every method that takes such a model, as this peer or as an
 * argument (here and in {@link a}), raises IllegalStateException "the model is a copy's cache"
 * before anything of it is read or changed, but for {@link #ma}, which destroys it, and
 * {@link #BA} given it as dst (which makes it a model again) or as cache. {@link #U} and
 * {@link #ba} make a model: they refuse a peer that holds one, a cache among them, as they say.
 */
public class h {
    public long nativeid;

    static { ja.loadLibrary(); }

    /**
     * Creates a model in memoryPool (a {@link ba}) from parallel arrays and binds it; ignored is
     * unread. Any array may be null unless said otherwise.
     *
     * <p>Vertices: vertexCount (0..65535) positions vx, vy, vz (needed when vertexCount &gt; 0),
     * of which the first usedVertices (0..vertexCount) are those that faces use; vertexLabels
     * (negative: none; read with function bit 0x20) and vertexBits per vertex. A model of more
     * than 16,768 vertices (what a draw projects into a thread resource's scratch) is copied,
     * edited, animated, fitted, bounded, lit and shares light as any other, but is not drawn
     * (also depth only): {@link a#wa} raises IllegalArgumentException "the model's counts exceed
     * the drawing scratch" before reading it. It is picked ({@link a#ya}) up to 20,960 vertices,
     * the whole scratch, and refused so beyond; its shadow ({@link #ga}) needs at most 16,768
     * used vertices.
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
     * that is no ba, IllegalArgumentException for a pool whose "nativeid" names no live pool, for
     * a count out of range (or a negative mapping,
     * emitter or effector count), ArrayIndexOutOfBoundsException (with the length) for an array
     * shorter than its count (every per-face array that is given holds faceCount entries;
     * vertexLabels, when read, vertexCount; particleVertices 3 * emitters + effectors; each
     * mapping array the mappings read) and (with the index) for a corner of a face in the model
     * not below usedVertices, a corner, planar vertex or particle vertex not below vertexCount, a
     * mapping number not below mappingCount, a billboard's face not in 0..faceCount-1, a label
     * read above 255, a texture id not below the toolkit's texture count, or a billboard's
     * texture id other than -1 that is not in 0..65534 or, when the toolkit has a texture cache,
     * not below its texture count (the whole int: 65537 is not texture 1); IllegalStateException
     * for texture ids without a toolkit or when this peer already holds a native object (the
     * peer keeps it), OutOfMemoryError when the pool has no room (after {@link ja#h}). A create
     * that fails binds nothing and leaves nothing in the pool.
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

    // Function mask and copies. The mask's bits each permit one kind of change: 0x1, 0x2, 0x4
    // the x, y, z of positions (resize, translate, turns, terrain fitting), 0x8 turns with
    // normals, 0x10 mirror, 0x20 vertex animation, 0x80 colour animation, 0x100 transparency
    // animation, 0x200 animating normals, 0x400 billboard animation, 0x4000 recolouring,
    // 0x8000 retexturing, 0x10000 light sharing, 0x40000 shadows, 0x80000 tinting; the other
    // bits are kept. A mask only ever loses bits.
    /** The function mask. */
    public native int m();

    /**
     * Lowers the function mask to mask, which must be a subset of it (IllegalArgumentException
     * "Can't re-enable previously disabled functions" otherwise). Dropping 0x10000 makes hidden
     * faces smooth and relights the model at once, in its pool, which may call {@link ja#h} on
     * this thread. Any thread may call it; it holds the model for its length, so that what
     * else would edit, copy, draw or destroy it meanwhile (Java inside {@link ja#h} included)
     * is refused with IllegalStateException "the model is in use". On another thread than the
     * toolkit's it holds the model's pool for its length and moves no block of it: a pool
     * released or destroyed before the call raises IllegalStateException "the model's pool has
     * been released" before anything is read; where the pool's free space does not hold the
     * new arrays even after {@link ja#h}, IllegalStateException "the pool is full, and only
     * the toolkit's thread may compact or grow it: ...". A call that raises (a texture
     * description that cannot be had: "no toolkit", ArrayIndexOutOfBoundsException for an id
     * past the toolkit's descriptions) changes nothing: mask, render types, lit colours and
     * normals stay as they were.
     */
    public native void KA(int mask);

    /**
     * Makes dst (a model, usually empty: {@link #ba}) a copy of this model under mask, a subset
     * of this model's (IllegalArgumentException "Can't re-enable previously disabled functions"
     * otherwise). The copy shares every array that mask keeps fixed with this model and owns
     * those that mask lets change (positions, colours, lit colours, transparencies, normals,
     * texture ids, render types, billboard properties), which it takes from cache: the cache
     * model's array when it lies in this model's pool and is large enough, else a new one in
     * this model's pool, which cache keeps for the next copy. So copies through one cache share
     * their own arrays with each other, and a warm cache allocates nothing. A copy whose mask
     * may change colours or normals is lit again at its first draw. reserve gives a new
     * render-type array 100 spare entries; prelight (true only when 1) lights this model first
     * when the copy takes its lit colours. Raises NullPointerException for a null dst or cache
     * or one that holds no model, IllegalArgumentException when this, dst and cache are not
     * three different models, IllegalStateException for an empty model (no pool) as this one,
     * "the model's pool has been released" for any of the three whose pool has been released
     * or destroyed (before anything is held or written), and for any of the three while an
     * operation that called Java holds it, OutOfMemoryError when the pool has no room (dst is
     * then as it was). A model that has never been a cache lends none of its own arrays: the
     * copy gets new ones; when it first lends, it becomes a copy's cache (see the class
     * comment: as this model it is refused, as dst or cache it is taken) and lets go of its
     * pool and of its own arrays of the kinds that copies take, so that its pool may be
     * released or destroyed while it serves on.
     */
    public native void BA(Object dst, Object cache, int mask, boolean reserve, boolean prelight);

    // Colour and texture edits; each raises IllegalStateException without its mask bit (with
    // an empty message unless said), for a model whose pool has been released, and while an
    // operation that called Java holds the model.
    /** Replaces the HSL colour oldColour of every face by newColour (0x4000); lit again at the next draw. */
    public native void X(short oldColour, short newColour);

    /**
     * Replaces texture oldTexture of every textured face by newTexture (0x8000; -1 is none);
     * lit again at the next draw when the two colour faces differently. Raises
     * IllegalStateException without a toolkit and ArrayIndexOutOfBoundsException for a texture
     * id (other than -1) not below the toolkit's texture count.
     */
    public native void W(short oldTexture, short newTexture);

    /**
     * Pulls every face's hue (0..63), saturation (0..7) and lightness (0..127) toward the given
     * targets (-1 keeps a component) by amount/128, rewrites the billboards' colours from their
     * faces and relights the model (0x80000; IllegalStateException "Can't tint if functionmask
     * does not contain FM_TINT").
     */
    public native void PA(int hue, int saturation, int lightness, int amount);

    // Geometric edits in model space; each needs the mask bits of the coordinates it changes
    // (IllegalStateException with an empty message otherwise, before anything changes), and
    // raises IllegalStateException for a model whose pool has been released, and "the model is
    // in use" while an operation that called Java holds it. Bounds are computed again when
    // next asked for.
    /** Scales each axis by x, y, z / 128 (128 keeps it, needing no bit), flooring every coordinate. */
    public native void oa(int x, int y, int z);

    /** Mirrors in z = 0 (0x10), keeping every face's front; lit again at the next draw. */
    public native void wa();

    /** Moves by (x, y, z); an axis moved by 0 needs no bit. */
    public native void ia(int x, int y, int z);

    // Turns by an angle in 1/16384 of a turn. The plain turns drop the normals; the turns with
    // normals (which also need 0x8) turn them too and relight at the next draw, or turn as the
    // plain ones when the model has no normals. Turns about y of exactly 4096, 8192 and 12288
    // are exact.
    /** Turns about z, with normals (0x1, 0x2, 0x8). */
    public native void K(int angle);
    /** Turns about z (0x1, 0x2). */
    public native void EA(int angle);
    /** Turns about x, with normals (0x2, 0x4, 0x8). */
    public native void VA(int angle);
    /** Turns about x (0x2, 0x4). */
    public native void t(int angle);
    /** Turns about y (0x1, 0x4). */
    public native void f(int angle);
    /** Turns about y, with normals (0x1, 0x4, 0x8). */
    public native void S(int angle);

    // Animation by label groups: steps change the model's own positions, normals,
    // transparencies, colours and billboard properties in place. Step types: 0 origin (the
    // mean of the members plus (x, y, z)), 1 translate, 2 rotate about the origin by the angles
    // x, y, z, 3 scale about it by x, y, z / 128, 5 transparency + 8x (0..255), 7 colour (hue +
    // x, saturation + y, lightness + z), 8 billboard offset, 9 billboard rotation, 10 billboard
    // scale by x, y / 128; others do nothing. Labels not below a group's label count are
    // skipped; a null label array is empty. Each raises IllegalStateException for a model
    // whose pool has been released, and "the model is in use" while an operation that called
    // Java holds it. The matrix step (moving masked vertices through a native
    // matrix) is for native callers only, under its C++ name.
    /** Opens a sequence: 1 with the origin at 0 when the model has vertex labels, else 0. */
    public native int ea();

    /**
     * Closes a sequence: bounds are computed again when next asked for, and after colour
     * steps the model is lit again at its next draw (IllegalStateException then while an
     * operation that called Java holds the model).
     */
    public native void ka();

    /**
     * A step over the members of labels of the model at native address model (this peer's
     * nativeid is not read). Bit 0 of flags turns about x, z, y rather than z, x, y; normals
     * (true only when 1) turns the vertices' normals too, which needs 0x200
     * (IllegalStateException "Attempted to animate normals when function mask doesn't contain
     * FM_ANIMATE_NORMALS: " after the positions turned). NullPointerException for an address
     * of 0, IllegalArgumentException for one that names no live model.
     */
    public native void J(long model, int type, int[] labels, int x, int y, int z, int flags, boolean normals);

    /**
     * As {@link #J} on this model, for the members whose mask bits share one with bits (all when
     * the model has none), turning z, x, y. frame (null: none) holds 15-bit fixed-point numbers:
     * a 3 x 3 basis row by row, then for rotations and scales a translation and an x, z offset;
     * translations, rotations and scales then work in that frame (scales by x, y, z, not / 128;
     * normals are not turned). ArrayIndexOutOfBoundsException (with its length) for a frame
     * shorter than 9 (14 for rotations and scales).
     */
    public native void e(int type, int[] labels, int x, int y, int z, boolean normals, int bits, int[] frame);

    /** The step over every vertex, face and billboard (rotations z, x, y; no normals). */
    public native void w(int type, int x, int y, int z);

    /**
     * Fits the model, standing at world (x, y, z), to ground (an {@link i}; null: nothing
     * happens): type 1 keeps each vertex's height above the ground under it, 2 bends the part
     * from the base up to the fraction value / 65536 of the model's height onto it, 3 tilts the
     * model to the slope under a footprint of value's byte 0 x 4 by byte 1 x 4 units within
     * limits of byte 2 x 64 (about x) and byte 3 x 64 (about z) and settles it (needs 0x1,
     * 0x2, 0x4), 4 hangs it from second, 5 stretches it between ground and second (value above
     * second); every type but 3 needs 0x2 (IllegalStateException otherwise). second must have
     * ground's size and tile size for types 4 and 5. Nothing moves when the model's footprint
     * is off a ground it reads or the ground under it is flat at y, nor for a model without
     * vertices (or with extra points only), which lies on no ground. NullPointerException for a
     * ground that holds none, ClassCastException for one that is no i, IllegalStateException
     * for a ground or model whose pool has been released ("the ground's pool has been
     * released", "the model's pool has been released"). Any thread may call it; a point-lit
     * model's new normals, made before it turns, may call {@link ja#h} on this thread. It holds
     * the model for its length, as {@link #KA} does. On another thread than the toolkit's it
     * holds the model's and the grounds' pools for its length and moves no block of them: a
     * pool of them released or destroyed before the call raises before anything is read;
     * where type 3 may need new normals that the free space does not hold even after
     * {@link ja#h}, IllegalStateException "the pool is full, and only the toolkit's thread
     * may compact or grow it: ...", and nothing changes.
     */
    public native void pa(int type, int value, Object ground, Object second, int x, int y, int z);

    // Screen extent
    /**
     * The screen extent of this model under matrix: never computed between draws (a draw
     * reports it through {@link a#wa}'s rect), so always null. Raises NullPointerException for
     * a model that holds none or a null matrix, ArrayIndexOutOfBoundsException (with the
     * length) for a matrix shorter than 16.
     */
    public native float[] LA(float[] matrix);

    // Shadows
    /**
     * The model's shadow (function bit 0x40000; IllegalStateException "Can't getshadow if
     * functionmask does not contain FM_GETSHADOW" otherwise, even without faces): its faces
     * projected along the toolkit's sun onto the plane y = 0 of the model into a byte mask of
     * the toolkit's shadow cells. shadow (an {@link aa} from an earlier call, or null) is
     * cleared, filled again and returned when its mask is large enough; otherwise the shadow
     * is new, its mask in this model's pool, bound to the object that {@link ja#WA} returns,
     * and shadow keeps its own. Null without faces (shadow untouched). Fully transparent and
     * hidden faces cast none, nor do faces turned away. Raises ClassCastException for a shadow
     * that is no aa; IllegalStateException when WA returns null or a peer that holds a shadow
     * already, the model's pool has been released, or "the model is in use" while an operation
     * that called Java holds the model; IllegalArgumentException for a shadow
     * whose "nativeid" names no live one, or "the model's vertices exceed the shadow's scratch"
     * for a model of more than 16,768 used vertices (before anything is made or called);
     * OutOfMemoryError when the pool has no room; and what WA raises. A new shadow that cannot
     * be bound is freed. The model is held through the pool's {@link ja#h} and through WA (its
     * pool too, once the shadow is made): destroying or editing it there is refused with
     * IllegalStateException "the model is in use", releasing its pool with "the pool is in use".
     */
    public native Object ga(Object shadow);
}
