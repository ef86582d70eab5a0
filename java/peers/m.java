/**
 * Mono-font peer: owns one native font of one-bit glyphs held in a memory pool (a {@code ba}).
 * A glyph byte 0 is no ink, any other ink. By the colour's alpha A the placed and masked draws
 * store the colour word (255), draw nothing (0) or blend by A with alpha 0 (1 to 254); the upwards
 * draw stores the colour word for any A. Destroy the font before its pool is released or destroyed.
 */
public class m {
    public long nativeid;

    static { ja.loadLibrary(); }

    /** Creates the font: ignored, memoryPool (ba), glyphBitmaps (width x height bytes each, rows from the top), widths, heights, xOffsets, yOffsets (one per glyph; null is empty); raises NullPointerException (null or released pool, null glyphBitmaps), ArrayIndexOutOfBoundsException (a metric array shorter than glyphBitmaps, a bitmap shorter than its size), IllegalArgumentException (a pool whose nativeid names no live pool), IllegalStateException (already created), OutOfMemoryError. */
    public native void n(int ignored, Object memoryPool, byte[][] glyphBitmaps, int[] widths, int[] heights,
                         int[] xOffsets, int[] yOffsets);
    /** Destroys the font and stores 0 in nativeid: threadCheck (not read); raises IllegalArgumentException (nativeid names no mono font). */
    public native void ma(boolean threadCheck);
    /** Draws a glyph at (x + its x offset, y + its y offset): glyph, x, y, colour (0xAARRGGBB), flag (not read); raises ArrayIndexOutOfBoundsException (glyph outside the font), NullPointerException (no font), IllegalStateException (no toolkit, pool released). */
    public native void UA(short glyph, int x, int y, int colour, boolean flag);
    /** Draws a glyph as UA does, only within the spans of a mask placed at (maskX, maskY): glyph, x, y, colour, flag, clippingMask (wa; unbound draws as UA), maskX, maskY; raises as UA, and NullPointerException for a null mask. */
    public native void MA(short glyph, int x, int y, int colour, boolean flag, Object clippingMask, int maskX,
                          int maskY);
    /** Stores the colour word at a glyph's ink turned a quarter anticlockwise (height columns by width rows, offsets not applied) with its top-left at (x, y): glyph, x, y, colour, flag (not read); raises as UA. */
    public native void f(short glyph, int x, int y, int colour, boolean flag);
}
