import static org.junit.jupiter.api.Assertions.*;

import java.util.Arrays;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class TextureCacheTest {
    static final int COUNT = 300;
    static final int TEXELS = 128 * 128;

    Peers.TestToolkit tk;

    @BeforeEach void create() {
        tk = new Peers.TestToolkit();
        tk.q(new Object(), COUNT, 0);
        assertNotEquals(0L, tk.nativeid);
    }

    @AfterEach void destroy() { if (tk != null) tk.ma(false); }

    static void upload(ja t, int id, int[] texels) {
        t.F((short) id, texels, (short) 0x1234, 0, (byte) 3, (byte) 0, 0, false, (byte) 20, (byte) 30,
            (byte) 1, (byte) -1, false, false, false, true, false, (byte) 0, false, false, 0);
    }

    static void describe(ja t, int id) {
        t.V((short) id, (short) 0x1234, 1, (byte) 3, (byte) 0, 0, false, (byte) 20, (byte) 30,
            (byte) 1, (byte) -1, false, false, false, true, false, (byte) 0, false, false, 0);
    }

    static int[] pattern() {
        int[] t = new int[TEXELS];
        for (int i = 0; i < TEXELS; i++) t[i] = i * 0x01020305;
        return t;
    }

    @Test void uploadsDescriptionsAndClockRunThroughMoreIdsThanSlots() {
        int[] texels = pattern();
        for (int id = 0; id < COUNT; id++) {
            describe(tk, id);
            upload(tk, id, texels);
            tk.Y(id * 1000 - 5000);
        }
        assertArrayEquals(pattern(), texels, "the client's texels are read, not written");
        assertTrue(tk.requested.isEmpty());
    }

    @Test void longerTexelArraysAreAccepted() {
        int[] texels = Arrays.copyOf(pattern(), TEXELS + 7);
        for (int i = TEXELS; i < texels.length; i++) texels[i] = 0x5A5A5A00 + i;
        int[] given = texels.clone();
        upload(tk, 0, texels);
        upload(tk, 1, texels);
        assertArrayEquals(given, texels, "read, not written, the elements beyond the texture too");
        assertTrue(tk.requested.isEmpty());
    }

    static void assertIndexOutOfRange(int index, Executable call) {
        ArrayIndexOutOfBoundsException e = assertThrows(ArrayIndexOutOfBoundsException.class, call);
        assertEquals("Array index out of range: " + index, e.getMessage());
    }

    @Test void badInputRaises() {
        int[] texels = new int[TEXELS];
        assertIndexOutOfRange(COUNT, () -> upload(tk, COUNT, texels));
        assertIndexOutOfRange(0xFFFF, () -> upload(tk, 0xFFFF, texels));
        assertIndexOutOfRange(0xFFFE, () -> upload(tk, 0xFFFE, texels));
        assertIndexOutOfRange(COUNT, () -> describe(tk, COUNT));
        assertIndexOutOfRange(0xFFFE, () -> describe(tk, 0xFFFE));
        assertIndexOutOfRange(TEXELS - 1, () -> upload(tk, 1, new int[TEXELS - 1]));
        assertIndexOutOfRange(0, () -> upload(tk, 1, new int[0]));
        assertThrows(NullPointerException.class, () -> upload(tk, 1, null));
        upload(tk, COUNT - 1, texels);  // still usable afterwards
    }

    @Test void textureCountsBeyondTheIdsAreRefused() {
        int[][] cases = {{65537}, {Integer.MAX_VALUE}, {-1}};
        for (int[] c : cases) {
            ja other = new Peers.TestToolkit();
            assertThrows(IllegalArgumentException.class, () -> other.q(new Object(), c[0], 0),
                         "count " + c[0]);
            assertEquals(0L, other.nativeid);
        }
        ja full = new Peers.TestToolkit();
        full.q(new Object(), 65536, 0);
        describe(full, 0xFFFE);
        upload(full, 0xFFFE, new int[TEXELS]);
        full.ma(false);
    }

    @Test void toolkitWithoutTextureSourceHasNoCache() {
        tk.ma(false);
        tk = Peers.toolkit();
        IllegalStateException e =
            assertThrows(IllegalStateException.class, () -> upload(tk, 0, new int[TEXELS]));
        assertEquals("no texture cache", e.getMessage());
        assertThrows(IllegalStateException.class, () -> describe(tk, 0));
        tk.Y(1000);
    }

    @Test void withoutToolkitTheTextureExportsRaise() {
        tk.ma(false);
        ja gone = tk;
        tk = null;
        int[] texels = new int[TEXELS];
        Arrays.fill(texels, 7);
        assertThrows(IllegalStateException.class, () -> upload(gone, 0, texels));
        assertThrows(IllegalStateException.class, () -> describe(gone, 0));
        assertThrows(IllegalStateException.class, () -> gone.Y(0));
    }
}
