/**
 * Paletted-font peer: owns one native font of multicoloured glyphs held in a memory pool (a
 * {@code ba}). A glyph byte is an index into the font's palette, 0 being transparent; with
 * singleColour every non-zero byte stores the draw's colour instead. Words are stored whole,
 * never blended. Destroy the font before its pool is released or destroyed.
 */
public class ia {
    public long nativeid;

    static { ja.loadLibrary(); }

    /** Creates the font: ignored, memoryPool (ba), glyphBitmaps (width x height bytes each, rows from the top), palette (0xAARRGGBB per index), widths, heights, xOffsets, yOffsets (one per glyph; null is empty); raises NullPointerException (null or released pool, null glyphBitmaps), ArrayIndexOutOfBoundsException (a metric array shorter than glyphBitmaps, a bitmap shorter than its size), IllegalArgumentException (a pool whose nativeid names no live pool), IllegalStateException (already created), OutOfMemoryError. */
    public native void EA(int ignored, Object memoryPool, byte[][] glyphBitmaps, int[] palette, int[] widths,
                          int[] heights, int[] xOffsets, int[] yOffsets);
    /** Destroys the font and stores 0 in nativeid: threadCheck (not read); raises IllegalArgumentException (nativeid names no paletted font). */
    public native void ma(boolean threadCheck);
    /** Draws a glyph at (x + its x offset, y + its y offset): glyph, x, y, colour (0xAARRGGBB, read only with singleColour), singleColour; raises ArrayIndexOutOfBoundsException (glyph outside the font; without singleColour, a glyph index beyond the palette), NullPointerException (no font), IllegalStateException (no toolkit, pool released). */
    public native void UA(short glyph, int x, int y, int colour, boolean singleColour);
    /** Draws a glyph as UA does, only within the spans of a mask placed at (maskX, maskY): glyph, x, y, colour, singleColour, clippingMask (wa; unbound draws as UA), maskX, maskY; raises as UA, and NullPointerException for a null mask. */
    public native void GA(short glyph, int x, int y, int colour, boolean singleColour, Object clippingMask,
                          int maskX, int maskY);
    /** Draws a glyph turned a quarter anticlockwise (height columns by width rows, offsets not applied) with its top-left at (x, y): glyph, x, y, colour, singleColour; raises as UA. */
    public native void f(short glyph, int x, int y, int colour, boolean singleColour);
}
