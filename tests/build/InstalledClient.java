import java.lang.reflect.Method;

/**
 * A client of an installed vantrel: the peers from the jar, the library from the prefix. Draws
 * one rectangle offscreen, reads it back and prints "ok" when every step held.
 */
public final class InstalledClient {
    public static void main(String[] args) throws Exception {
        // Peers are compiled with -parameters: their argument names are there for reflection.
        Method viewport = ja.class.getMethod("A", int.class, int.class, int.class, int.class);
        String first = viewport.getParameters()[0].getName();
        if (!first.equals("x")) throw new AssertionError("parameter names missing: " + first);

        ja tk = new ja();
        tk.q(null, 0, 0);
        fa target = new fa();
        target.UA(0, 8, 4);
        tk.d(target.nativeid, 0);
        tk.ba(1, 0xFF000000);
        tk.B(2, 1, 3, 2, 0xFF00FF00, 0);
        int[] pixels = tk.E(0, 0, 8, 4);
        tk.d(0, 0);
        target.M(target.nativeid, false);
        tk.ma(false);
        if (pixels[1 * 8 + 2] != 0xFF00FF00 || pixels[0] != 0xFF000000)
            throw new AssertionError(String.format("pixels %08x %08x", pixels[1 * 8 + 2], pixels[0]));
        System.out.println("ok");
    }
}
