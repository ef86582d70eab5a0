import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;

/** Compares two images pixel by pixel: exit 0 when they are identical, 1 otherwise. */
public class SamePixels {
    public static void main(String[] args) throws Exception {
        BufferedImage a = ImageIO.read(new File(args[0]));
        BufferedImage b = ImageIO.read(new File(args[1]));
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) {
            System.out.printf("sizes differ: %dx%d, %dx%d%n", a.getWidth(), a.getHeight(), b.getWidth(), b.getHeight());
            System.exit(1);
        }
        long differing = 0;
        String first = null;
        for (int y = 0; y < a.getHeight(); ++y) {
            for (int x = 0; x < a.getWidth(); ++x) {
                int p = a.getRGB(x, y), q = b.getRGB(x, y);
                if (p == q) continue;
                if (differing++ == 0) first = String.format("(%d, %d): %08x, %08x", x, y, p, q);
            }
        }
        if (differing == 0) {
            System.out.printf("%dx%d pixels identical%n", a.getWidth(), a.getHeight());
            return;
        }
        System.out.printf("%d pixels differ, the first at %s%n", differing, first);
        System.exit(1);
    }
}
