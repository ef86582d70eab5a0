// Needs: library=modelprobe
import static org.junit.jupiter.api.Assertions.*;

import org.junit.jupiter.api.Test;

/**
 * The model peer's terrain fitting (pa) on grounds made through their peer: a model follows,
 * bends onto, tilts to, hangs from and stretches between grounds, read back through the
 * bounds; a null ground does nothing, a destroyed or foreign one raises.
 */
class ModelFittingTest extends ModelCase {
    ModelFittingTest() { super(-1, 1 << 20); }

    i ground(java.util.function.IntBinaryOperator f) { return ground(pool, f); }

    /** A post 16 wide and deep, 32 high (y up to -32), its base at y 0; every mask bit. */
    h post() {
        ModelArrays a = new ModelArrays();
        a.vertex(-8, 0, -8).vertex(8, 0, -8).vertex(-8, 0, 8).vertex(8, 0, 8).vertex(0, -32, 0);
        a.face(0, 1, 4, 1).face(1, 3, 4, 1).face(3, 2, 4, 1).face(2, 0, 4, 1);
        a.functionMask = -1;
        return a.build(pool);
    }

    @Test void aPostFollowsASlopeAndSettlesOnIt() {
        i g = ground((a, b) -> 64 * a);  // the height at world x is x
        h m = post();
        m.pa(1, 0, g, null, 200, 150, 300);
        // Each vertex keeps its height above the ground under it: y + x - 150.
        assertEquals(58, m.o());
        assertEquals(18, m.YA());
        float[] p = ModelProbe.floats(m, "vpos");
        assertEquals(42.0f, p[1]);
        assertEquals(58.0f, p[4]);
        // Flat at the post's height: nothing changes.
        i flat = ground((a, b) -> 70);
        h n = post();
        n.pa(1, 0, flat, null, 200, 70, 300);
        assertEquals(0, n.o());
        assertEquals(-32, n.YA());
        m.ma(false);
        n.ma(false);
        g.ma(false);
        flat.ma(false);
    }

    @Test void bendingTiltingHangingAndStretching() {
        i slope = ground((a, b) -> 64 * a);
        i high = ground((a, b) -> 64 * a - 500);
        i rising = ground((a, b) -> 1000 - 143 * b);
        // Bend the lower half onto the ground: the base follows, the top stays.
        h bend = post();
        bend.pa(2, 32768, slope, null, 200, 100, 200);
        assertEquals(-32, bend.YA());
        assertEquals(108, bend.o());
        // Tilt: the slope along z is beyond the limit 2048 (byte 2 = 32): turned by 2048 about x.
        h tilt = post();
        tilt.pa(3, 8 | 16 << 8 | 32 << 16 | 64 << 24, rising, null, 256, 50, 256);
        h want = post();
        want.t(2048);
        want.ia(0, ((499 + 356) >> 1) - 50, 0);
        assertArrayEquals(ModelProbe.floats(want, "vpos"), ModelProbe.floats(tilt, "vpos"));
        // Hang from the second ground, and stretch between both.
        h hang = post();
        hang.pa(4, 0, slope, high, 200, 10, 200);
        assertEquals(-310, hang.YA());
        h stretch = post();
        stretch.pa(5, 100, slope, high, 200, 10, 200);
        assertEquals(-210, stretch.YA());
        // Without a second ground nothing moves.
        h alone = post();
        alone.pa(4, 0, slope, null, 200, 10, 200);
        alone.pa(5, 0, slope, null, 200, 10, 200);
        assertEquals(-32, alone.YA());
        for (h m : new h[] {bend, tilt, want, hang, stretch, alone}) m.ma(false);
        for (i g : new i[] {slope, high, rising}) g.ma(false);
    }

    @Test void aNullGroundDoesNothingAndABadOneRaises() {
        i g = ground((a, b) -> 64 * a);
        h m = post();
        m.pa(1, 0, null, null, 200, 10, 200);
        assertEquals(0, m.o());
        h none = new h();
        none.pa(1, 0, null, null, 0, 0, 0);  // not even the model is looked up
        i gone = ground((a, b) -> 0);
        gone.ma(false);
        assertThrows(NullPointerException.class, () -> m.pa(1, 0, gone, null, 200, 10, 200));
        assertThrows(NullPointerException.class, () -> m.pa(4, 0, g, gone, 200, 10, 200));
        assertThrows(ClassCastException.class, () -> m.pa(1, 0, pool, null, 200, 10, 200));
        assertThrows(NullPointerException.class, () -> none.pa(1, 0, g, null, 200, 10, 200));
        ModelArrays a = new ModelArrays();
        a.vertex(0, 0, 0).vertex(1, 0, 0).vertex(0, 1, 0).face(0, 1, 2, 1);
        a.functionMask = 0x5;  // no y
        h fixed = a.build(pool);
        assertEquals("", assertThrows(IllegalStateException.class, () -> fixed.pa(1, 0, g, null, 200, 10, 200))
                             .getMessage());
        assertEquals(0, m.o());
        m.ma(false);
        fixed.ma(false);
        g.ma(false);
    }
}
