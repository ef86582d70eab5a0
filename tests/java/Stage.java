/**
 * The offscreen stage of the Java tests that draw: a toolkit peer whose callbacks the test
 * steers, a memory pool, a thread resource and a width x height sprite, with a depth buffer
 * or without, as the render target, read back through the toolkit. Scenes that need a camera
 * or a ground build on it.
 */
class Stage implements AutoCloseable {
    final int width, height;
    Peers.TestToolkit tk;
    final ba pool;  // null: none
    a tr;
    final fa screen = new fa();
    final oa depth;  // null: the target has colour only

    /**
     * A pool of poolSize bytes (0: no pool); a toolkit of the given number of texture
     * descriptions (below 0: no texture source, so no texture cache).
     */
    Stage(int width, int height, boolean withDepth, int poolSize, int textures) {
        this.width = width;
        this.height = height;
        open(textures);
        pool = poolSize > 0 ? new ba() : null;
        if (pool != null) pool.sa(0, poolSize);
        screen.UA(0, width, height);
        depth = withDepth ? new oa() : null;
        if (depth != null) depth.g(width, height);
        target();
    }

    private void open(int textures) {
        tk = new Peers.TestToolkit();
        if (textures < 0) tk.q(null, 0, 0);
        else tk.q(new Object(), textures, 0);
        tr = new a();
        tr.ha(0L, 0, 0, 0);
    }

    /** Makes the stage's sprite and depth buffer the render target. */
    void target() { tk.d(screen.nativeid, depth == null ? 0L : depth.nativeid); }

    /** A new toolkit and thread resource (after {@link #dropToolkit}), drawing into the target. */
    void toolkit(int textures) {
        open(textures);
        target();
    }

    /** Destroys the toolkit and its thread resource. */
    void dropToolkit() {
        tk.d(0L, 0L);
        tr.R(tr.nativeid, false);
        tk.ma(false);
    }

    void clear(int colour) { tk.ba(1, colour); }

    /** A clipping mask as wide as the target, of one span per row, from the pool. */
    wa mask(int[] starts, int[] lengths) {
        wa m = new wa();
        m.l(0, pool, width, starts.length, starts, lengths);
        return m;
    }

    int[] pixels() { return tk.E(0, 0, width, height); }

    /** Destroys what is still alive, the toolkit last. */
    @Override public void close() {
        tk.d(0L, 0L);
        if (depth != null && depth.nativeid != 0) depth.za(depth.nativeid, false);
        if (screen.nativeid != 0) screen.M(screen.nativeid, false);
        if (tr.nativeid != 0) tr.R(tr.nativeid, false);
        if (pool != null && pool.nativeid != 0) pool.ma(false);
        tk.ma(false);
    }
}
