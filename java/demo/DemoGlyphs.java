import java.awt.Font;
import java.io.BufferedOutputStream;
import java.io.DataOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;

/**
 * Draws the demo's two fonts with Java2D into resources beside its classes, at build time:
 * DemoGlyphs DIR. The demo loads them ({@link Demo.Glyphs#load}) rather than a font.
 */
public final class DemoGlyphs {
    static final String TITLE = "title.glyphs", CAPTION = "caption.glyphs";

    public static void main(String[] args) throws IOException {
        if (args.length != 1) throw new IllegalArgumentException("usage: DemoGlyphs DIR");
        write(new File(args[0], TITLE), new Font(Font.SERIF, Font.BOLD, 40));
        write(new File(args[0], CAPTION), new Font(Font.SANS_SERIF, Font.BOLD, 15));
    }

    static void write(File file, Font font) throws IOException {
        try (DataOutputStream out = new DataOutputStream(new BufferedOutputStream(new FileOutputStream(file)))) {
            Demo.Glyphs.rasterised(font).write(out);
        }
    }
}
