/**
 * Offscreen copies between a sprite and depth buffer and the current render target. Owns no
 * native object; the toolkit (ja), sprite (fa) and depth buffer (oa) are passed as their
 * native ids. A sprite or depth buffer whose part of the copy does not run may be 0.
 */
public class o {
    static { ja.loadLibrary(); }

    /** Sprite and depth buffer (sx, sy) to render target (dx, dy). */
    public native void BA(long toolkit, long sprite, long depthBuffer, int sx, int sy, int w, int h,
                          int dx, int dy, boolean colour, boolean depth);

    /** Render target (sx, sy) to sprite and depth buffer (dx, dy). */
    public native void AA(long toolkit, long sprite, long depthBuffer, int sx, int sy, int w, int h,
                          int dx, int dy, boolean colour, boolean depth);
}
