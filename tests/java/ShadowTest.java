import static org.junit.jupiter.api.Assertions.*;

import java.util.function.Supplier;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** Shadow peers: masks of tiles made through "WA", reused, placed on a shadow map, destroyed. */
class ShadowTest {
    /** A toolkit whose "WA" answers what the test says and counts its calls. */
    static final class ShadowToolkit extends Peers.TestToolkit {
        int shadowCalls;
        Supplier<Object> onShadow = aa::new;

        @Override public Object WA() {
            shadowCalls++;
            return onShadow.get();
        }
    }

    ShadowToolkit tk;
    ba pool;
    i ground;

    @BeforeEach void create() {
        tk = new ShadowToolkit();
        tk.q(null, 0, 0);
        pool = new ba();
        pool.sa(0, 1 << 16);
        ground = new i();
        ground.G(null, pool, 2, 2, GroundTest.grid(3, (a, b) -> 0), GroundTest.grid(3, (a, b) -> 0), 128, 0, 0x10);
        GroundTest.buildCovering(ground, 0, 0, 128, true);
        GroundTest.buildCovering(ground, 1, 0, 128, false);  // casts nothing
    }

    @AfterEach void destroy() {
        ground.ma(false);
        pool.ma(false);
        tk.ma(false);
    }

    @Test void aTileShadowIsBoundToTheObjectOfWAAndReused() {
        int before = tk.za();
        Object s = ground.w(0, 0, null);
        assertInstanceOf(aa.class, s);
        assertEquals(1, tk.shadowCalls);
        aa shadow = (aa) s;
        assertNotEquals(0L, shadow.nativeid);
        assertEquals(before + 256, tk.za());  // 16 x 16 cells at the toolkit's resolution 8
        assertSame(shadow, ground.w(0, 0, shadow));  // large enough: cleared and drawn again
        assertEquals(1, tk.shadowCalls);
        assertNull(ground.w(1, 0, shadow));  // a tile that casts none
        assertNull(ground.w(1, 1, null));    // no tile
        assertEquals(1, tk.shadowCalls);
        shadow.ma(false);
        assertEquals(0L, shadow.nativeid);
        assertEquals(before, tk.za());
        shadow.ma(true);  // unbound: only stores 0
    }

    @Test void aMaskTooSmallIsLeftAndANewOneMade() {
        aa small = (aa) ground.w(0, 0, null);  // 16 x 16 cells
        tk.J(64);  // 2 x 2 cells fit in its 256 bytes
        assertSame(small, ground.w(0, 0, small));
        tk.J(4);   // 32 x 32 cells do not
        Object bigger = ground.w(0, 0, small);
        assertNotSame(small, bigger);
        assertNotEquals(0L, small.nativeid);
        ((aa) bigger).ma(false);
        small.ma(false);
    }

    @Test void WAThatGivesNoShadowPeerLeavesNothingBehind() {
        int before = tk.za();
        Object[] answers = {null, new Object(), "text"};
        Class<?>[] raised = {IllegalStateException.class, ClassCastException.class, ClassCastException.class};
        for (int k = 0; k < answers.length; ++k) {
            Object answer = answers[k];
            tk.onShadow = () -> answer;
            assertThrows(raised[k].asSubclass(Throwable.class), () -> ground.w(0, 0, null));
            assertEquals(before, tk.za());
        }
        aa taken = new aa();
        tk.onShadow = aa::new;
        aa first = (aa) ground.w(0, 0, null);
        tk.onShadow = () -> first;  // already holds a shadow
        tk.J(4);
        assertThrows(IllegalStateException.class, () -> ground.w(0, 0, first));
        tk.onShadow = () -> { throw new UnsupportedOperationException("from WA"); };
        assertThrows(UnsupportedOperationException.class, () -> ground.w(0, 0, taken));
        first.ma(false);
        assertEquals(before, tk.za());
    }

    @Test void shadowsArePlacedAndRemovedOnTheShadowMap() {
        aa s = (aa) ground.w(0, 0, null);
        tk.m(0xFFFFFF, 1.0f, 1.0f, 0.5f, -1.0f, 0.0f);  // the sun sets the shadows' skew
        for (int k = 0; k < 3; ++k) ground.UA(s, 64, -256, 64, 0, false);
        for (int k = 0; k < 3; ++k) ground.NA(s, 64, -256, 64, 0, true);
        ground.UA(s, Integer.MAX_VALUE, Integer.MIN_VALUE, Integer.MIN_VALUE, 0, false);  // off the map
        ground.UA(null, 0, 0, 0, 0, false);
        ground.NA(new aa(), 0, 0, 0, 0, false);  // no mask: nothing
        i plain = new i();
        plain.G(null, pool, 1, 1, GroundTest.grid(2, (a, b) -> 0), GroundTest.grid(2, (a, b) -> 0), 128, 0, 0);
        plain.UA(s, 0, 0, 0, 0, false);  // no shadow map: nothing
        plain.ma(false);
        s.ma(false);
        assertThrows(ClassCastException.class, () -> ground.UA(new Object(), 0, 0, 0, 0, false));
    }
}
