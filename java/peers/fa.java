/**
 * Sprite peer: owns one native 32-bit sprite (stored pixels with four trims). Every method but
 * the creating ones and {@link #M} takes the sprite as its native id, the value of
 * {@link #nativeid}; clipping masks likewise (the {@code nativeid} of a {@code wa}). A sprite
 * is drawn with its stored pixels at (x + offsetX, y + offsetY); its full size adds the trims.
 * Colour operations: 0 modulate, 1 none, 2 fade, 3 add, 4 subtract. Blend modes: 0 replace,
 * 1 alpha, 2 add. Other numbers draw nothing. A sprite address of 0 raises
 * NullPointerException and one that names no live sprite IllegalArgumentException; methods
 * that use the render target raise IllegalStateException without a toolkit.
 */
public class fa {
    public long nativeid;

    static { ja.loadLibrary(); }

    // Queries and trims
    /** Returns the width of the sprite's stored pixels. */
    public native int da(long sprite);
    /** Returns the height of the sprite's stored pixels. */
    public native int GA(long sprite);
    /** Returns the sprite's full width: offsetX + width + padRight. */
    public native int WA(long sprite);
    /** Returns the sprite's full height: offsetY + height + padBottom. */
    public native int ba(long sprite);
    /** Sets the sprite's four trims: offsetX, offsetY, padRight, padBottom. */
    public native void U(long sprite, int offsetX, int offsetY, int padRight, int padBottom);
    /**
     * Writes the trims (offsetX, offsetY, padRight, padBottom) into out[0..3]. Raises
     * NullPointerException for a null out, ArrayIndexOutOfBoundsException when out is shorter than
     * 4.
     */
    public native void F(long sprite, int[] out);

    // Creation (binds nativeid) and destruction (stores 0)
    /**
     * Creates a w x h sprite, its pixels not cleared, and binds it; ignored is unread. Raises
     * IllegalArgumentException for a negative or too large size, RuntimeException when the memory
     * cannot be had.
     * Raises IllegalStateException, too, when this peer already holds a native object.
     */
    public native void UA(int ignored, int w, int h);
    /**
     * Creates a w x h sprite from pixels (row r starts at r * stride) and binds it; with
     * alphaFromNonZero, pixels of 0 become transparent and all others opaque; ignored and unused
     * are unread. Raises IllegalArgumentException for a negative w, h or stride,
     * NullPointerException for null pixels, ArrayIndexOutOfBoundsException when pixels is shorter
     * than (h - 1) * stride + w.
     * Raises IllegalStateException, too, when this peer already holds a native object.
     */
    public native void RA(int ignored, int[] pixels, int unused, int stride, int w, int h,
                          boolean alphaFromNonZero);
    /**
     * Creates a w x h sprite from the palette indices (row r starts at r * stride) and the alpha
     * plane, and binds it; with a null alpha, index 0 is transparent and the others opaque; ignored
     * and unused are unread. Raises IllegalArgumentException for a negative w, h or stride,
     * NullPointerException for a null palette or indices, ArrayIndexOutOfBoundsException when
     * indices or alpha is shorter than (h - 1) * stride + w or an index read is past the palette.
     * Raises IllegalStateException, too, when this peer already holds a native object.
     */
    public native void EA(int ignored, int[] palette, byte[] indices, byte[] alpha, int unused,
                          int stride, int w, int h);
    /**
     * Creates a w x h sprite from the render target's rectangle (x, y, w, h), the part outside the
     * target transparent 0, and binds it; with alphaFromNonZero, pixels of 0 become transparent and
     * all others opaque; ignored1 and ignored2 are unread. Raises Exception "No colour buffer"
     * without one, IllegalArgumentException for a negative size.
     * Raises IllegalStateException, too, when this peer already holds a native object.
     */
    public native void K(Object ignored1, Object ignored2, int x, int y, int w, int h,
                         boolean alphaFromNonZero);
    /**
     * Destroys the sprite at sprite (this peer's nativeid; 0 for none), which stops being the
     * render target, and stores 0; flag is unread. Raises IllegalArgumentException for an address
     * of no live sprite.
     */
    public native void M(long sprite, boolean flag);

    // Pixel transfers into the sprite
    /**
     * Copies the rectangle (x, y, w, h) of the sprite, clipped to it, from src: pixel (c, r) comes
     * from src[offset + r * stride + c]. Raises IllegalArgumentException for a negative w, h or
     * stride, NullPointerException for a null src, ArrayIndexOutOfBoundsException when the clipped
     * rectangle reaches outside src.
     */
    public native void na(long sprite, int x, int y, int w, int h, int[] src, int offset, int stride);
    /**
     * Copies the render target's rectangle (sx, sy, w, h) to (dx, dy) of the sprite, clipped to
     * both; pixels of 0 become transparent, all others opaque. Raises Exception "No colour buffer"
     * without one, IllegalArgumentException for a negative size.
     */
    public native void ea(long sprite, int dx, int dy, int w, int h, int sx, int sy);
    /**
     * Sets the sprite's alpha from the render target's pixels from (sx, sy) on: channel 0, 1, 2
     * takes red, green, blue, channel 3 gives 255 where the pixel is not 0 and 0 elsewhere; colours
     * stay, other channels change nothing. Raises Exception "No colour buffer" without one.
     */
    public native void j(long sprite, int sx, int sy, int channel);

    // Draws into the render target
    /** Draws the sprite at (x, y), clipped, with colourOp and colour (0xAARRGGBB) in blendMode. */
    public native void Y(long sprite, int x, int y, int colourOp, int colour, int blendMode);
    /**
     * Draws the sprite at (x, y), alpha-blended, only inside the spans of the clipping mask at
     * clippingMask placed at (maskX, maskY). Raises NullPointerException for a mask of 0,
     * IllegalArgumentException for an address of no live mask.
     */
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
