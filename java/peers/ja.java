/**
 * Toolkit peer: the render context of the native library. The three callbacks are
 * called by the library on the thread that draws; override them to serve textures, free
 * pool memory and create shadow peers. From inside one, any method may be called except on
 * what the call that is calling back works with: no toolkit may be destroyed, and its
 * models, their pools and its thread resource refuse what would change or free them (each
 * method's documentation says what), with IllegalStateException naming the object in use.
 *
 * <p>Rectangles are (x, y, width, height) in pixels of the render target and are clipped to it;
 * colours are 0xAARRGGBB. Blend types: 0 replace, 1 alpha (the colour's top byte), 2 additive.
 * Every method but {@link #q}, {@link #ma}, {@link #za}, {@link #j} and {@link #N} raises
 * IllegalStateException when no toolkit exists. Without a colour buffer the 2D draws do
 * nothing and check nothing more.
 */
public class ja {
    public long nativeid;

    private static boolean loaded;

    /**
     * Loads libvantrel once, from the first of these that works: the file named by the system
     * property "vantrel.library", the file named by $VANTREL_LIB (either may be relative to the
     * working directory), or "libvantrel.so" on java.library.path. Raises UnsatisfiedLinkError
     * naming each place tried and why it failed.
     */
    public static synchronized void loadLibrary() {
        if (loaded) return;
        StringBuilder tried = new StringBuilder();
        if (loadFile("-Dvantrel.library", System.getProperty("vantrel.library"), tried)
                || loadFile("$VANTREL_LIB", System.getenv("VANTREL_LIB"), tried)
                || loadFromLibraryPath(tried)) {
            loaded = true;
            return;
        }
        throw new UnsatisfiedLinkError("libvantrel.so could not be loaded. Tried:" + tried
                + "\nSet -Dvantrel.library=/path/to/libvantrel.so (or the environment variable"
                + " VANTREL_LIB) to the library the build made (build/libvantrel.so), or add the"
                + " directory that holds it to java.library.path.");
    }

    private static boolean loadFile(String place, String path, StringBuilder tried) {
        if (path == null || path.isEmpty()) {
            tried.append("\n  ").append(place).append(": not set");
            return false;
        }
        // System.load takes only absolute paths.
        String absolute = new java.io.File(path).getAbsolutePath();
        try {
            System.load(absolute);
            return true;
        } catch (UnsatisfiedLinkError e) {
            tried.append("\n  ").append(place).append('=').append(path).append(": ")
                 .append(e.getMessage());
            return false;
        }
    }

    private static boolean loadFromLibraryPath(StringBuilder tried) {
        try {
            System.loadLibrary("vantrel");
            return true;
        } catch (UnsatisfiedLinkError e) {
            tried.append("\n  java.library.path: ").append(e.getMessage());
            return false;
        }
    }

    static { loadLibrary(); }

    /** A texture is missing: upload it through {@link #F} and answer true, or answer false. */
    public boolean SA(short textureId) { return false; }

    /** A memory pool is full: destroy objects that are no longer needed. */
    public void h() {}

    /** A new shadow was made: return a fresh shadow peer ({@link aa}) for it to be bound to. */
    public Object WA() { return new aa(); }

    // Life cycle
    /**
     * Creates the toolkit, the current one from now on; with a textureSource, a texture cache of
     * textureCount descriptions; ignored is unread. Raises IllegalArgumentException for a negative
     * textureCount (above 65536 with a source), OutOfMemoryError when the cache cannot be had.
     * Raises IllegalStateException, too, when this peer already holds a native object.
     */
    public native void q(Object textureSource, int textureCount, int ignored);
    /**
     * Destroys this peer's toolkit, if it holds one, and stores 0; threadCheck is unread on Linux.
     * Raises IllegalStateException "the toolkit is in use" (destroying nothing) when called from
     * inside a callback ({@link #SA}, {@link #h}, {@link #WA}), or while another thread's
     * {@link h#KA} or {@link h#pa} runs {@link #h}, and IllegalArgumentException (destroying
     * nothing) when "nativeid" names no live toolkit.
     */
    public native void ma(boolean threadCheck);
    /** Marks the toolkit as quitting; nothing else changes. */
    public native void da();
    /**
     * Makes memoryPool (a {@link ba}; a released or destroyed one means none) the current pool.
     * Raises NullPointerException for null, ClassCastException for an object that is no ba,
     * IllegalArgumentException when its "nativeid" names no live pool.
     */
    public native void n(Object memoryPool);
    /**
     * Returns the bytes allocated in all memory pools together. Needs no toolkit; raises nothing.
     */
    public native int za();
    /**
     * Returns the number of models drawn since the last call: 0, as models are not built yet.
     * Raises nothing.
     */
    public native int j();
    /** Does nothing: its nine arguments are unread. */
    public native void N(int a, int b, int c, int d, int e, int f, int g, int h, int i);

    // Viewport and clipping
    /** Resets the viewport to the whole render target. */
    public native void k();
    /**
     * Sets the viewport (x, y, width, height) that triangles are drawn in, clamped to the render
     * target.
     */
    public native void A(int x, int y, int width, int height);
    /** Sets the viewport's depth range, minZ to maxZ. */
    public native void GA(float minZ, float maxZ);
    /**
     * Writes the viewport (x, y, width, height) into out[0..3]. Raises NullPointerException for
     * null, ArrayIndexOutOfBoundsException when out is shorter than 4.
     */
    public native void xa(int[] out);
    /**
     * Sets the clip rectangle, right and bottom exclusive, clamped to the render target (an
     * inverted one draws nothing).
     */
    public native void r(int left, int top, int right, int bottom);
    /** Narrows the clip rectangle to its intersection with (left, top, right, bottom). */
    public native void o(int left, int top, int right, int bottom);
    /** Resets the clip rectangle to the whole render target. */
    public native void L();
    /**
     * Writes the clip rectangle (left, top, right, bottom) into out[0..3]. Raises
     * NullPointerException for null, ArrayIndexOutOfBoundsException when out is shorter than 4.
     */
    public native void qa(int[] out);

    // Camera, projection, lighting and fog
    /**
     * Sets the camera matrix from 16 floats, row by row, and the frustum from it. Raises
     * NullPointerException for null, ArrayIndexOutOfBoundsException when camera is shorter than 16.
     */
    public native void AA(float[] camera);
    /**
     * Sets the projection matrix from 16 floats, row by row, and the near and far planes and the
     * fog start from it. Raises NullPointerException for null, ArrayIndexOutOfBoundsException when
     * projection is shorter than 16.
     */
    public native void wa(float[] projection);
    /**
     * Sets the distance fog: its colour (0xRRGGBB) and how far before the far plane it starts
     * (negative counts as 0); ignored is unread.
     */
    public native void c(int colour, int distance, int ignored);
    /**
     * Sets the sun: its colour (0xRRGGBB), the light factors of faces towards it (front) and away
     * from it (back), and its direction (x, y, z).
     */
    public native void m(int colour, float front, float back, float x, float y, float z);
    /** Sets the ambient light factor. */
    public native void IA(float ambient);
    /**
     * Sets count point lights, at most 4 (none for count 0 or less): lights holds x, y, z, range
     * and colour of each, intensities one factor each, capped at 1. Raises NullPointerException for
     * a null array, ArrayIndexOutOfBoundsException when lights is shorter than 5 * count or
     * intensities than count (count capped at 4).
     */
    public native void Q(int count, int[] lights, float[] intensities);
    /**
     * Turns underwater mode on, saving the fog colour: height fog of colour below level, thickening
     * over range; ignored is unread.
     */
    public native void M(int level, int colour, int range, int ignored);
    /**
     * Changes the underwater level, colour and range, leaving the mode on or off as it is; ignored
     * is unread.
     */
    public native void JA(int level, int colour, int range, int ignored);
    /** Turns underwater mode off and restores the fog colour saved by {@link #M}. */
    public native void O();
    /**
     * Sets the shadow resolution to the largest power of two not above resolution (1 for 1 or
     * less).
     */
    public native void J(int resolution);
    /** Turns the depth writes of triangles on (true) or off. */
    public native void RA(boolean zwrite);

    // 2D drawing into the render target; blend types 0 replace, 1 alpha, 2 additive
    /**
     * Clears inside the clip rectangle: flags bit 0 fills the colour buffer with colour, bit 1 sets
     * the depth buffer to 3.4e38.
     */
    public native void ba(int flags, int colour);
    /**
     * Fills the rectangle (x, y, w, h), clipped, with colour in blend type. Raises
     * IllegalArgumentException for a type other than 0, 1, 2.
     */
    public native void B(int x, int y, int w, int h, int colour, int type);
    /**
     * Fills the disc of radius around (x, y) with colour in blend type, only where the depth buffer
     * (if any) holds more than 0; writes no depth. Raises IllegalArgumentException for a type other
     * than 0, 1, 2.
     */
    public native void CA(int x, int y, int radius, int colour, int type);
    /** Does nothing: circle outlines are not drawn. */
    public native void b(int x, int y, int radius, int colour, int type);
    /**
     * Draws the horizontal line of length pixels from (x, y) rightwards with colour in blend type.
     * Raises IllegalArgumentException for a type other than 0, 1, 2.
     */
    public native void XA(int x, int y, int length, int colour, int type);
    /**
     * Draws the vertical line of length pixels from (x, y) downwards with colour in blend type.
     * Raises IllegalArgumentException for a type other than 0, 1, 2.
     */
    public native void G(int x, int y, int length, int colour, int type);
    /**
     * Draws the line from (x1, y1) to (x2, y2), both ends included, with colour in blend type.
     * Raises IllegalArgumentException for a type other than 0, 1, 2.
     */
    public native void YA(int x1, int y1, int x2, int y2, int colour, int type);
    /**
     * Draws the line from (x1, y1) to (x2, y2) with colour in blend type, only inside the spans of
     * clippingMask (a {@link wa}) placed at (mx, my). Raises NullPointerException for a null or
     * destroyed mask, ClassCastException for an object that is no wa, IllegalArgumentException for
     * a type other than 0, 1, 2 or a mask peer whose address names no live mask.
     */
    public native void R(int x1, int y1, int x2, int y2, int colour, int type, Object clippingMask,
                         int mx, int my);
    /**
     * Fills the spans of clippingMask (a {@link wa}) placed at (x, y) with colour, replacing,
     * clipped. Raises NullPointerException for a null or destroyed mask, ClassCastException for an
     * object that is no wa, IllegalArgumentException for a mask peer whose address names no live
     * mask.
     */
    public native void DA(int colour, Object clippingMask, int x, int y);
    /**
     * Returns the w * h pixels of the rectangle (x, y, w, h) of the colour buffer, row by row;
     * those outside the target are 0. Raises Exception "No colour buffer" without one,
     * IllegalArgumentException for a negative size or w * h above 2^31 - 1, OutOfMemoryError when
     * Java has no room for the array.
     */
    public native int[] E(int x, int y, int w, int h);
    /**
     * Writes the rectangle (x, y, w, h) of the colour buffer, clipped, from src: pixel (c, r) is
     * src[offset + r * stride + c]. Raises NullPointerException for a null src,
     * ArrayIndexOutOfBoundsException when the rectangle reaches outside src.
     */
    public native void BA(int x, int y, int w, int h, int[] src, int offset, int stride);
    /**
     * Scrolls the colour and depth buffers by dx + dy * width pixels, each taken as one run; pixels
     * scrolled away from keep their values.
     */
    public native void VA(int dx, int dy);

    // Render target: a canvas (za), or null for none
    /**
     * Makes canvas (a {@link za}) the render target, resetting clip and viewport and clearing it
     * (colour 0, depth 3.4e38); null, or a za without a canvas, leaves none. Raises
     * ClassCastException for an object that is no za, IllegalArgumentException when its "nativeid"
     * names no live canvas.
     */
    public native void PA(Object canvas);
    // Offscreen render target: native ids of a sprite (fa) and a depth buffer (oa), 0 for none
    /**
     * Makes the sprite and the depth buffer (their nativeid; 0 for none) the render target,
     * resetting clip and viewport, clearing nothing. Raises IllegalArgumentException for an address
     * of no live sprite or depth buffer, or a depth buffer whose width differs from the sprite's or
     * whose height is smaller.
     */
    public native void d(long sprite, long depthBuffer);

    // Textures: 128 x 128 texels (u + 128 v), their descriptions and the animation clock
    /**
     * Uploads texture id: texels (128 x 128, u + 128 v) blurred into the least recently used cache
     * slot, and its description (the 19 arguments after texels), kept with those texels for
     * drawing them. It does not set the id's description that {@link #V} sets, which the
     * ground's tiles and map view ({@link a#i}) and the models read. Raises IllegalStateException
     * without a texture cache, NullPointerException for null texels, ArrayIndexOutOfBoundsException
     * for an id of 0xFFFF or not below the texture count, or fewer than 16384 texels.
     */
    public native void F(short id, int[] texels, short averageColour, int alphaMode, byte type,
                         byte extraByteA, int extraWordA, boolean extraFlagA, byte greyMix,
                         byte brighten, byte speedU, byte speedV, boolean omit, boolean dropFaces,
                         boolean extraFlagB, boolean wrapU, boolean wrapV, byte extraByteB,
                         boolean extraFlagC, boolean extraFlagD, int extraWordB);
    /**
     * Sets the description of texture id (the 19 arguments after id) without texels: the one that
     * building grounds and models and the map view ({@link a#i}) read, whether or not the
     * texture is in the cache (never described: every field 0). Raises
     * IllegalStateException without a texture cache, ArrayIndexOutOfBoundsException for an id of
     * 0xFFFF or not below the texture count.
     */
    public native void V(short id, short averageColour, int alphaMode, byte type, byte extraByteA,
                         int extraWordA, boolean extraFlagA, byte greyMix, byte brighten,
                         byte speedU, byte speedV, boolean omit, boolean dropFaces,
                         boolean extraFlagB, boolean wrapU, boolean wrapV, byte extraByteB,
                         boolean extraFlagC, boolean extraFlagD, int extraWordB);
    /**
     * Sets the texture animation clock to timeMillis: moves the cached textures that scroll
     * (speedU, speedV not 0).
     */
    public native void Y(int timeMillis);

    // Models
    /**
     * Returns the number of models drawn (not culled) through {@link a#wa} since the last call,
     * in every thread resource, and starts the count again from 0. Raises nothing; needs no
     * toolkit.
     */
    public native int oa();
}
