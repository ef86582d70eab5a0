/**
 * Ground peer: the terrain of one scene, a square grid of tiles over corner heights, held in
 * a memory pool. Tile (x, z) lies between corners (x, z) and (x + 1, z + 1); corner (i, j) lies
 * at world (i * tileSize, j * tileSize). Every method but {@link #G} and {@link #ma} raises
 * NullPointerException when this peer holds no ground, and IllegalStateException once the
 * ground's pool has been released or destroyed where it needs the ground's arrays.
 */
public class i {
    public long nativeid;

    static { ja.loadLibrary(); }

    /**
     * Creates a ground of width x length tiles in memoryPool (a {@link ba}) and binds it; ignored
     * and unused are unread. heights and lightHeights hold width + 1 rows of at least length + 1
     * corner values; heights are kept, lightHeights give the corners' lighting normals. tileSize
     * is rounded down to a power of two (1 for values below 2). flags: 0x08 faces of texture
     * type 4, 8 or 9 are translucent, 0x10 keep a shadow map (sized by the toolkit's shadow
     * resolution now; none when a tile would have more than 252 cells along an edge or none),
     * 0x20 textures marked omitted count as absent and no shadow map is kept.
     * Raises NullPointerException for a null, released or destroyed pool, a null grid or row,
     * ClassCastException for an object that is no ba, IllegalArgumentException for a pool whose
     * "nativeid" names no live pool and when width and
     * length differ or are below 1 or the ground is too large, ArrayIndexOutOfBoundsException
     * for a grid with fewer than width + 1 rows or a row shorter than length + 1 (with that
     * length), IllegalStateException for a shadow map without a toolkit or when this peer
     * already holds a native object, OutOfMemoryError when the pool has no room.
     */
    public native void G(Object ignored, Object memoryPool, int width, int length, int[][] heights,
                         int[][] lightHeights, int tileSize, int unused, int flags);

    /** Finishes building: releases the corners' soft shadows; no tile may be built afterwards. */
    public native void SA();

    /**
     * Destroys the ground with its tiles and shadow map, its arrays going back to the pool, and
     * stores 0; threadCheck is unread on Linux. Raises IllegalArgumentException when "nativeid"
     * names no live ground, IllegalStateException (destroying nothing) when called from a
     * callback while the ground is being built or shadowed.
     */
    public native void ma(boolean threadCheck);

    /**
     * Builds tile (x, z), replacing the tile built there before. Face f has corners 3f, 3f + 1 and
     * 3f + 2 of every array: local x and z from the tile's corner (0..tileSize), vy a height offset
     * (null: 0), wd a value for height fog (null: none; read when wdEnable is non-zero), colour and
     * planColour 16-bit HSL colours of the 3D and map views (-1 none; planColour may be null),
     * texture ids (-1 none) and texture scales (null: the tile size). tileColour is the tile's
     * colour, caster makes the tile cast shadows; unused is unread. A null or empty vx builds
     * nothing. Raises ArrayIndexOutOfBoundsException for a position outside the grid, an array
     * shorter than vx (with its length) or a texture id past the toolkit's texture descriptions,
     * NullPointerException for a null vz, colour or texture, IllegalArgumentException when vx's
     * length is not a multiple of 3, for more than 85 faces or more than 256 distinct points,
     * IllegalStateException without a toolkit, after {@link #SA}, or when called from a callback
     * while a tile is being built, OutOfMemoryError when the pool has no room.
     */
    public native void ya(int x, int z, int[] vx, int[] vy, int[] vz, int[] wd, int[] colour, int[] planColour,
                          int[] texture, int[] scale, int tileColour, int wdEnable, int unused, boolean caster);

    /**
     * Darkens corner (x, z) by a soft shadow of strength value (0..74; stronger ones darken
     * fully), keeping the strongest given so far; tiles built afterwards see it. Raises
     * ArrayIndexOutOfBoundsException for a corner outside the grid, IllegalStateException after
     * {@link #SA}.
     */
    public native void LA(int x, int z, int value);

    /**
     * The shadow mask of tile (x, z) at the toolkit's shadow resolution, or null for an empty
     * position or a tile that casts none. A given shadow (an {@link aa}) large enough is cleared,
     * filled and returned; otherwise a new mask is bound to the object the toolkit's "WA"
     * returns, which is returned (the given one keeps its mask). Raises
     * ArrayIndexOutOfBoundsException for a position outside the grid, IllegalStateException
     * without a toolkit, when "WA" returns null or a peer that holds a shadow already,
     * ClassCastException when it returns an object that is no aa (no mask is left behind),
     * IllegalArgumentException when shadow's "nativeid" names no live shadow, OutOfMemoryError
     * when the pool has no room.
     */
    public native Object w(int x, int z, Object shadow);

    /**
     * Places shadow (an {@link aa}) on the ground's shadow map for a caster at world (x, y, z):
     * moved along the sun by its height, clipped to the ground, its cells counted and the tiles
     * under it marked for new shadow textures. Nothing happens for a null shadow, a shadow
     * without a mask or a ground without a shadow map; unused and flag are unread. Raises
     * IllegalStateException without a toolkit, IllegalArgumentException when shadow's "nativeid"
     * names no live shadow.
     */
    public native void UA(Object shadow, int x, int y, int z, int unused, boolean flag);

    /** Removes a shadow placed by {@link #UA} with the same arguments; raises as UA. */
    public native void NA(Object shadow, int x, int y, int z, int unused, boolean flag);

    // Point lights of the ground
    /**
     * Adds a light under key at world (x, y, z) (y is height, up being negative) reaching radius
     * units, of colour 0x00RRGGBB; its intensity is set by {@link #t} (until then it is that of the
     * light that last held its slot, or 0, no light, for a slot never used). mask holds one entry
     * per tile of the light's square of tiles (from (x - r) to (x + r) along both axes, r = radius
     * - tileSize / 2, in tiles), row after row along x: entry (tz - zmin) * (xmax - xmin + 1) + (tx
     * - xmin) for tile (tx, tz); 0 skips the tile, 1 lights it whole, 2 its half x >= z, 3 its half
     * x + z <= 128, 4 its half z >= x, 5 its half x + z >= 128 (local coordinates; a tile first lit
     * by half is cut along that diagonal). Only tiles inside the grid read their entry. At most 255
     * lights (more are not added) and 4 a tile. Raises NullPointerException for a null mask,
     * ArrayIndexOutOfBoundsException (with the first missing entry) for one too short, before
     * anything changes; IllegalStateException once the ground's pool has been released, or from a
     * callback while the ground is in use; OutOfMemoryError when the pool has no room.
     */
    public native void A(int key, int x, int y, int z, int radius, int colour, int[] mask);

    /**
     * Removes the oldest light added under key; nothing happens when there is none. Raises
     * IllegalStateException once the ground's pool has been released, or from a callback while
     * the ground is in use.
     */
    public native void d(int key);

    /**
     * Sets the intensities of the lights in the order they were added: light i takes
     * intensities[i], clamped to 0..1 (NaN: 0); only as many as the array holds (null: none).
     */
    public native void t(float[] intensities);
}
