/**
 * Java's floating-point mode across library calls, in a JVM without -Xcheck:jni (which
 * would reset MXCSR after every call and so hide a library that leaves it changed). Every
 * kind of call: creations, drawing through the guard and without it, exceptions, callbacks,
 * destruction. Exits 0 when a denormal survived each of them.
 */
final class FloatModeChild {
    private FloatModeChild() {}

    static volatile float four = 4f;

    /** Float.MIN_NORMAL / 4, a denormal, computed now: 0 where denormals are flushed. */
    static float denormal() { return Float.MIN_NORMAL / four; }

    static void check(String after) {
        // Compared as bits: a float comparison would itself take the denormal as 0 under DAZ.
        if (Float.floatToRawIntBits(denormal()) != 0x00200000) {
            System.out.println("FloatModeChild: denormals flushed after " + after);
            System.exit(1);
        }
    }

    static void raises(Class<? extends Throwable> cls, Runnable call, String what) {
        try {
            call.run();
        } catch (Throwable t) {
            if (cls.isInstance(t)) {
                check(what);
                return;
            }
            throw t;
        }
        System.out.println("FloatModeChild: no " + cls.getSimpleName() + " from " + what);
        System.exit(1);
    }

    public static void main(String[] args) {
        check("start");
        int[] gcCalls = {0};
        ja tk = new ja() {
            @Override public void h() {
                gcCalls[0]++;
                check("entering the callback \"h\"");
            }
        };
        tk.q(new Object(), 10, 0);
        check("creating the toolkit");
        ba pool = new ba();
        pool.sa(0, 16);
        wa filler = new wa();
        filler.l(0, pool, 0, 0, new int[50000], new int[50000]);
        wa mask = new wa();
        mask.l(0, pool, 0, 0, new int[20000], new int[20000]);
        check("a pool allocation that called \"h\"");
        if (gcCalls[0] == 0) {
            System.out.println("FloatModeChild: the pool never called \"h\"");
            System.exit(1);
        }

        fa sprite = new fa();
        sprite.UA(0, 32, 32);
        oa depth = new oa();
        depth.g(32, 32);
        tk.d(sprite.nativeid, depth.nativeid);
        tk.ba(3, 0xFF000000);
        tk.B(1, 1, 10, 10, 0xFFFF0000, 0);
        check("a guarded drawing export");
        a tr = new a();
        tr.ha(0L, 0, 0, 0);
        tr.ra(0L, 0f, 0f, 30f, 2f, 3f, 29f, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF);
        check("the unguarded triangle export");
        tr.K(tr.nativeid, 0, 1, 1, 30, 20, 0xFFFFFFFF, 4, 0);
        tk.wa(new float[] {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0});
        check("the thick line and the projection");

        raises(IllegalArgumentException.class, () -> tk.B(0, 0, 4, 4, 0, 9), "a bad blend type");
        raises(ArrayIndexOutOfBoundsException.class, () -> tk.AA(new float[3]), "a short matrix");

        tk.d(0L, 0L);
        raises(Exception.class, () -> tk.E(0, 0, 1, 1), "a read-back without a colour buffer");
        tr.R(tr.nativeid, false);
        depth.za(depth.nativeid, false);
        sprite.M(sprite.nativeid, false);
        mask.ma(false);
        filler.ma(false);
        pool.ma(false);
        tk.ma(false);
        check("destroying everything");
        raises(IllegalStateException.class, () -> tk.L(), "a call without a toolkit");
        System.out.println("FloatModeChild: ok");
        System.exit(0);
    }
}
