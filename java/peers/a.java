/**
 * Thread-resource peer: the scratch memory of one drawing thread, and its drawing calls. The
 * resource is passed to the calls as its native id, the value of {@link #nativeid}. An address
 * that names no live thread resource raises IllegalArgumentException, and 0 raises
 * NullPointerException, unless a method says otherwise. While a draw with a thread resource
 * ({@link #wa}, {@link #v}, {@link #b}) has called back into Java, the thread resource is in
 * use: drawing or picking with it ({@link #K}, {@link #b}, {@link #v}, {@link #i},
 * {@link #wa}, {@link #ya}) raises IllegalStateException "the thread resource is in use",
 * since its scratch holds that draw's vertices; use another thread resource there.
 */
public class a {
    public long nativeid;

    static { ja.loadLibrary(); }

    /**
     * Creates this thread's resource, linked into the toolkit, and binds it; ignored and ignored2
     * are unread, first and second kept. Raises IllegalStateException without a toolkit.
     * Raises IllegalStateException, too, when this peer already holds a native object.
     */
    public native void ha(long ignored, int ignored2, int first, int second);
    /**
     * Destroys the thread resource at threadResource (0 for none) and stores 0; threadCheck is
     * unread on Linux. Raises IllegalArgumentException for an address of no live thread resource,
     * IllegalStateException (destroying nothing) when called from a callback while tiles,
     * particles or models are drawn with it.
     */
    public native void R(long threadResource, boolean threadCheck);
    /**
     * Does nothing, for any address, on any thread (also while another thread creates or destroys
     * thread resources); never checks the thread. Raises nothing.
     */
    public native void JA(long threadResource);
    /**
     * Does nothing, for any address, on any thread (also while another thread creates or destroys
     * thread resources); never checks the thread. Raises nothing.
     */
    public native void UA(long threadResource);

    // 2D drawing: a thick line clipped to the viewport, a Gouraud triangle in screen pixels
    /**
     * Draws a line width pixels thick from (x1, y1) to (x2, y2), taken relative to the clip
     * rectangle's corner, in colour, clipped to the viewport; ignored and type are unread. Raises
     * IllegalStateException without a toolkit.
     */
    public native void K(long threadResource, int ignored, int x1, int y1, int x2, int y2, int colour,
                         int width, int type);
    /**
     * Draws the triangle (x1, y1), (x2, y2), (x3, y3) in screen pixels, blending colour1..3
     * (0xAARRGGBB) of its corners, depth-tested at depth 0 where there is a depth buffer, writing
     * no depth; ignored is unread. Raises nothing; without a render target it draws nothing.
     */
    public native void ra(long ignored, float x1, float y1, float x2, float y2, float x3, float y3,
                          int colour1, int colour2, int colour3);

    // Particles
    /**
     * Draws count particles, each projected with the camera and projection, culled against
     * the viewport and drawn at its projected size over what is there, in array order; ignored
     * is unread. positions holds x, y, z of particle i at 3i, 3i + 1, 3i + 2 in world units
     * with 12 fraction bits (the fraction is dropped), colours its 0xAARRGGBB colour, sizes its
     * radius in the same fixed point, textures its texture id, or -1 for a filled circle. A
     * circle is alpha-blended by the colour's alpha; a texture (asked for through {@link
     * ja#SA} when it is not in the cache; a particle whose texture is not supplied is skipped)
     * is stretched to a square of the projected diameter, modulated by the colour and
     * alpha-blended. With a depth buffer a circle draws where it is nearer than the stored
     * depth, a texture where it is nearer or as near; depth is never written, and with only a
     * depth buffer nothing changes. A count of 0 or less draws nothing. Raises
     * NullPointerException for a null array when count is positive, ArrayIndexOutOfBoundsException
     * (with the array's length) when positions is shorter than 3 * count or another array
     * shorter than count, IllegalStateException without a toolkit, or when a particle names a
     * texture and the toolkit was created without a texture source; nothing is drawn then.
     */
    public native void b(long threadResource, int ignored, int[] positions, int[] colours, int[] sizes,
                         short[] textures, int count);

    // Terrain
    /**
     * Draws tile (x, z) of the ground at native address ground (an {@link i}'s "nativeid") into
     * the render target: lit, textured, fogged and shadowed, with the depth test and write
     * where there is a depth buffer, depth only without a colour buffer; nothing without
     * either. Missing textures are asked for through {@link ja#SA}; a request that changes the
     * render target's buffers (and does not restore them) ends the tile part-drawn. Raises
     * ArrayIndexOutOfBoundsException for a position outside the grid or a texture id not below
     * the texture count, NullPointerException for a ground address of 0 or a ground without
     * normals (its pool released from a request), IllegalArgumentException for an address of
     * no live ground, IllegalStateException without a toolkit or once the ground's pool has
     * been released; the faces drawn before an exception stay drawn.
     */
    public native void v(long threadResource, long ground, int x, int z);
    /**
     * Draws tiles x0..x1 - 1 by z0..z1 - 1 of the ground at native address ground (an {@link
     * i}'s "nativeid") seen from above into the colour buffer, without depth: tile (x, z) as a
     * square of step / 256 whole pixels (step in 8.8 fixed point) at screen (sx + (x - x0) * d,
     * sy + (z1 - z0) * step / 256 - (z - z0) * d), tile z upwards, in the map colours of its
     * faces or their textures' average colours (a face built with neither colours nor map
     * colours is not drawn). A textured face shows the average colour of its texture's
     * description as {@link ja#V} last set it, whatever its map colours, unless that
     * description is marked omitted: the description that {@link ja#F} uploads with the texels
     * is not read, so a texture id never described through {@link ja#V} shows HSL 0 (black).
     * Describe every texture id through {@link ja#V} (with F's values) before the map is drawn,
     * or mark the ids omitted there to have the map colours shown. rows[x - x0][z - z0] selects
     * tile (x, z); tiles outside the grid are skipped. Raises NullPointerException for a null rows or row, or a
     * ground address of 0, ArrayIndexOutOfBoundsException (with the length) for rows or a row
     * too short, IllegalArgumentException for an address of no live ground, IllegalStateException
     * without a toolkit or once the ground's pool has been released.
     */
    public native void i(long threadResource, long ground, int sx, int sy, int step, int x0, int z0, int x1,
                         int z1, boolean[][] rows);

    // Models
    /**
     * Draws the model at native address model (an {@link h}'s "nativeid") with its world matrix
     * (the first 16 floats of matrix, row by row: row vectors, the fourth row the translation)
     * into the render target; ignored is unread. A model without faces, or a target with
     * neither buffer, draws nothing. The model's bounds (a capsule about its y axis of its
     * cylinder radius) are tested against the view; a model outside it is neither drawn nor
     * counted in {@link ja#oa}. A drawn model is lit first when it has no lit colours, then its
     * faces are drawn: culled when they face away or lie wholly outside the viewport, dropped
     * whole when a corner reaches the near side, lit by the sun (and by the toolkit's point
     * lights for a model created with flag 0x10), textured from the cache (missing textures are
     * asked for through {@link ja#SA}), fogged, with translucent faces in a second pass after
     * the opaque ones; then its billboards. With a depth buffer the faces are depth-tested and
     * written as their kind says, without a colour buffer they only write depth. When rect is
     * not null and the model is drawn, rect[0..3] receive the screen x and y of the bottom and
     * the top of its axis, rect[4] its radius in pixels and rect[5] 1; otherwise rect is left as
     * it was. A callback (a texture request, or the pool's {@link ja#h} while the model is lit)
     * that changes the render target's buffers, and a texture request inside which Java writes
     * into any model's arrays (a model that shares them may be moved), end the draw part-drawn;
     * one that raises leaves the model as it was (a lighting made for the draw is given back). Raises NullPointerException for an address of 0 or a null matrix,
     * IllegalArgumentException for an address of no live thread resource or model, or "the
     * model's counts exceed the drawing scratch" for a model of more than 16,768 vertices (the
     * thread resource's vertex slots; extra points count), ArrayIndexOutOfBoundsException
     * (with the length) for a matrix shorter than 16 or a rect shorter than 6,
     * IllegalStateException without a toolkit, once the model's pool has been released, or
     * when the model's arrays do not cover its counts; nothing is drawn then. A face or
     * billboard that names a vertex past the used ones raises ArrayIndexOutOfBoundsException
     * (with the vertex), the faces before it staying drawn. From the callbacks of the draw
     * (texture requests, and the pool's {@link ja#h} while the model is lit) the model may not
     * be destroyed, edited, copied, shared or drawn ("the model is in use"), nor the thread
     * resource destroyed or drawn with ("the thread resource is in use"), nor any toolkit
     * destroyed; a billboard whose request changes the target ends the draw, as a face does.
     * IllegalStateException "the model is in use", too, when the model is drawn from inside a
     * call that works on it, and "the model is a copy's cache" for a model that lent its arrays
     * to a copy ({@link h}).
     */
    public native void wa(long threadResource, long model, float[] matrix, int[] rect, int ignored);

    // Picking, particle points and light sharing
    /**
     * 1 when screen point (x, y) falls on the model at native address model (an {@link h}'s
     * "nativeid") as it would be drawn with its world matrix (the first 16 floats of matrix, as
     * for {@link #wa}) and the toolkit's current camera, projection and viewport, else 0. The
     * point must lie strictly inside the screen rectangle of the corners of the model's
     * bounding box that are not before the near side (none such: 0); with boundsOnly (true
     * only when 1) that is the answer, otherwise it must also lie in the screen box, edges
     * included, of at least one face (hidden, transparent and back faces too) with no corner
     * of negative depth. A model without faces is never picked. Computes the model's bounds
     * when they are not valid; draws nothing. Raises NullPointerException for an address of 0
     * or a null matrix, IllegalArgumentException for an address of no live thread resource or
     * model, or "the model's counts exceed the drawing scratch" for a model with faces and more
     * than 20,960 vertices (all of the thread resource's scratch, past the 16,768 that
     * {@link #wa} takes), ArrayIndexOutOfBoundsException (with the length) for a matrix
     * shorter than 16, IllegalStateException without a toolkit, once the model's pool has
     * been released, or "the model is a copy's cache" ({@link h}); the result is 0 then.
     */
    public native int ya(long threadResource, long model, int x, int y, float[] matrix, boolean boundsOnly);

    /**
     * Writes the particle points of the model at native address model through matrix (the
     * first 16 floats, row vectors, no division) into out from index 0: x, y, z of each,
     * truncated toward zero, first the three vertices of each emitter triangle, then one point
     * per effector, 3 * (3 * emitters + effectors) ints in all; a model with neither writes
     * nothing. Raises NullPointerException for an address of 0, a null matrix or a null out,
     * IllegalArgumentException for an address of no live thread resource or model,
     * ArrayIndexOutOfBoundsException (with the length) for a matrix shorter than 16 or an out
     * too short for every point (nothing is written then), IllegalStateException once the
     * model's pool has been released or "the model is a copy's cache" ({@link h}).
     */
    public native void J(long threadResource, long model, int[] out, float[] matrix);

    /**
     * Lets the models at native addresses model and other share their lighting where they
     * touch: both get fresh bounds and vertex normals, then each vertex of model used by a
     * smooth face, moved by (-dx, -dy, -dz) and inside other's bounds, that lies less than
     * 0.01 from a vertex of other used by a smooth face on each axis adds that vertex's normal
     * to its shared sum, and the other vertex adds its normal back; from their next draws
     * both are lit through the mean of these sums. Calling it again adds the normals again.
     * flag changes nothing. Raises NullPointerException for an address of 0 (the thread
     * resource first, then model, then other), IllegalArgumentException for an address of no
     * live object, IllegalStateException "Can't sharelight if functionmask does not contain
     * FM_SHARELIGHT" when either model's mask lacks 0x10000, once a model's pool has been
     * released, "the model is a copy's cache" for either ({@link h}, before the masks), or "the
     * model is in use" from a callback of a call that works on either; nothing changes then.
     * From the pools' {@link ja#h} during the sharing neither model may be destroyed nor
     * either pool released or destroyed.
     */
    public native void P(long threadResource, long model, long other, int dx, int dy, int dz, boolean flag);
}
