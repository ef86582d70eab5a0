/**
 * Alpha-font peer: owns one native font of coverage glyphs held in a memory pool (a {@code ba}).
 * A glyph byte m blends the colour over the pixel by m / 256; the colour's alpha is not read and
 * every pixel drawn gets alpha 0. Glyphs go to the toolkit's render target within its clip
 * rectangle. Destroy the font before its pool is released or destroyed.
 */
public class ea {
    public long nativeid;

    static { ja.loadLibrary(); }

    /** Creates the font: ignored, memoryPool (ba), glyphBitmaps (width x height bytes each, rows from the top), widths, heights, xOffsets, yOffsets (one per glyph; null is empty); raises NullPointerException (null or released pool, null glyphBitmaps), ArrayIndexOutOfBoundsException (a metric array shorter than glyphBitmaps, a bitmap shorter than its size), IllegalArgumentException (a pool whose nativeid names no live pool), IllegalStateException (already created), OutOfMemoryError. */
    public native void n(int ignored, Object memoryPool, byte[][] glyphBitmaps, int[] widths, int[] heights,
                         int[] xOffsets, int[] yOffsets);
    /** Destroys the font and stores 0 in nativeid: threadCheck (not read); raises IllegalArgumentException (nativeid names no alpha font). */
    public native void ma(boolean threadCheck);
    /** Draws a glyph at (x + its x offset, y + its y offset): glyph, x, y, colour (0xAARRGGBB), flag (not read); raises ArrayIndexOutOfBoundsException (glyph outside the font), NullPointerException (no font), IllegalStateException (no toolkit, pool released). */
    public native void UA(short glyph, int x, int y, int colour, boolean flag);
    /** Draws a glyph as UA does, only within the spans of a mask placed at (maskX, maskY): glyph, x, y, colour, flag, clippingMask (wa; unbound draws as UA), maskX, maskY; raises as UA, and NullPointerException for a null mask. */
    public native void P(short glyph, int x, int y, int colour, boolean flag, Object clippingMask, int maskX,
                         int maskY);
    /** Draws a glyph turned a quarter anticlockwise (height columns by width rows, offsets not applied) with its top-left at (x, y): glyph, x, y, colour, flag (not read); raises as UA. */
    public native void f(short glyph, int x, int y, int colour, boolean flag);
}
