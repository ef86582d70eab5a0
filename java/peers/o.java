/**
 * Offscreen copies between a sprite and depth buffer and the current render target. Owns no
 * native object; the toolkit (ja), sprite (fa) and depth buffer (oa) are passed as their
 * native ids. A sprite or depth buffer whose part of the copy does not run may be 0. A part
 * runs when its flag is set and the render target has that buffer; nothing runs when w or h is
 * 0 or less. Depth copied with colour is indexed with the sprite's width.
 */
public class o {
    static { ja.loadLibrary(); }

    /**
     * Copies the rectangle (sx, sy, w, h) of the sprite (when colour) and the depth buffer (when
     * depth) to (dx, dy) of the render target, clipped to both. Raises NullPointerException for a
     * toolkit of 0 or a sprite or depth buffer of 0 whose part runs, IllegalStateException for a
     * destroyed toolkit, IllegalArgumentException for an address of no live sprite or depth buffer,
     * or a depth buffer whose width differs from the sprite's.
     */
    public native void BA(long toolkit, long sprite, long depthBuffer, int sx, int sy, int w, int h,
                          int dx, int dy, boolean colour, boolean depth);

    /**
     * Copies the rectangle (sx, sy, w, h) of the render target to (dx, dy) of the sprite (when
     * colour) and the depth buffer (when depth), clipped to both. Raises as {@link #BA}.
     */
    public native void AA(long toolkit, long sprite, long depthBuffer, int sx, int sy, int w, int h,
                          int dx, int dy, boolean colour, boolean depth);
}
