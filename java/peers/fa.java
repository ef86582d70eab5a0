/**
 * Sprite peer: owns one native 32-bit sprite (stored pixels with four trims). Every method but
 * the creating ones and {@link #M} takes the sprite as its native id, the value of
 * {@link #nativeid}; clipping masks likewise (the {@code nativeid} of a {@code wa}).
 * Colour operations: 0 modulate, 1 none, 2 fade, 3 add, 4 subtract. Blend modes: 0 replace,
 * 1 alpha, 2 add. Other numbers draw nothing.
 */
public class fa {
    public long nativeid;

    static { ja.loadLibrary(); }

    // Queries and trims
    public native int da(long sprite);
    public native int GA(long sprite);
    public native int WA(long sprite);
    public native int ba(long sprite);
    public native void U(long sprite, int offsetX, int offsetY, int padRight, int padBottom);
    public native void F(long sprite, int[] out);

    // Creation (binds nativeid) and destruction (stores 0)
    public native void UA(int ignored, int w, int h);
    public native void RA(int ignored, int[] pixels, int unused, int stride, int w, int h,
                          boolean alphaFromNonZero);
    public native void EA(int ignored, int[] palette, byte[] indices, byte[] alpha, int unused,
                          int stride, int w, int h);
    public native void K(Object ignored1, Object ignored2, int x, int y, int w, int h,
                         boolean alphaFromNonZero);
    public native void M(long sprite, boolean flag);

    // Pixel transfers into the sprite
    public native void na(long sprite, int x, int y, int w, int h, int[] src, int offset, int stride);
    public native void ea(long sprite, int dx, int dy, int w, int h, int sx, int sy);
    public native void j(long sprite, int sx, int sy, int channel);

    // Draws into the render target
    public native void Y(long sprite, int x, int y, int colourOp, int colour, int blendMode);
    public native void o(long sprite, int x, int y, long clippingMask, int maskX, int maskY);
    /** Draws sprite's full size stretched to w x h at (x, y) with colourOp, colour, blendMode; ignored is not read; raises NullPointerException for sprite 0, IllegalArgumentException for a foreign one. */
    public native void ha(long sprite, int x, int y, int w, int h, int colourOp, int colour, int blendMode,
                          int ignored);
    /** Like {@link #ha}, drawing only where depth z is nearer than or equal to the depth buffer, which it never writes (the colour form without one, nothing without colour); raises as {@link #ha}. */
    public native void G(long sprite, int x, int y, int z, int w, int h, int colourOp, int colour, int blendMode,
                         int ignored);
    /** Repeats sprite at its natural size over the w x h area at (x, y) with colourOp, colour, blendMode, leaving the clip rectangle as it was; raises as {@link #ha}. */
    public native void aa(long sprite, int x, int y, int w, int h, int colourOp, int colour, int blendMode);
    /** Maps sprite onto the parallelogram of its top-left (x0, y0), top-right (x1, y1) and bottom-left (x2, y2) corners with colourOp, colour, blendMode; ignored is not read; raises as {@link #ha}. */
    public native void e(long sprite, float x0, float y0, float x1, float y1, float x2, float y2, int colourOp,
                         int colour, int blendMode, int ignored);
    /** Like {@link #e} without a colour operation, cut to clippingMask placed at (maskX, maskY): copies when opaque, else blends by alpha; unused is not read; raises as {@link #ha} for sprite or mask. */
    public native void FA(long sprite, float x0, float y0, float x1, float y1, float x2, float y2, int unused,
                          long clippingMask, int maskX, int maskY, boolean opaque);
}
