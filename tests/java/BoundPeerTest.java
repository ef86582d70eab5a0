import static org.junit.jupiter.api.Assertions.*;

import java.util.function.Consumer;
import java.util.function.ToLongFunction;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Every create export on a peer that already holds a native object raises
 * IllegalStateException and keeps the object it holds; nothing is made and nothing is lost.
 * (The canvas, which needs a window, is in X11CanvasCase.)
 */
class BoundPeerTest {
    Peers.TestToolkit tk;
    ba pool;

    @BeforeEach void create() {
        tk = Peers.toolkit();
        pool = new ba();
        pool.sa(0, 1 << 16);
    }

    @AfterEach void destroy() {
        pool.ma(false);
        tk.ma(false);
    }

    /** One peer: how it is created, its native id, a use that must still work, its destruction. */
    static final class Case<P> {
        final String name;
        final P peer;
        final Consumer<P> create;
        final ToLongFunction<P> id;
        final Consumer<P> use;
        final Consumer<P> destroy;

        Case(String name, P peer, Consumer<P> create, ToLongFunction<P> id, Consumer<P> use, Consumer<P> destroy) {
            this.name = name;
            this.peer = peer;
            this.create = create;
            this.id = id;
            this.use = use;
            this.destroy = destroy;
        }

        void check(ja tk) {
            create.accept(peer);
            long bound = id.applyAsLong(peer);
            assertNotEquals(0L, bound, name);
            int allocated = tk.za();
            IllegalStateException e = assertThrows(IllegalStateException.class, () -> create.accept(peer), name);
            assertEquals("the peer already holds a native object", e.getMessage(), name);
            assertEquals(bound, id.applyAsLong(peer), name);
            assertEquals(allocated, tk.za(), name);  // no pool block was taken for a new object
            use.accept(peer);
            destroy.accept(peer);
            assertEquals(0L, id.applyAsLong(peer), name);
        }
    }

    static <P> Case<P> of(String name, P peer, Consumer<P> create, ToLongFunction<P> id, Consumer<P> use,
                          Consumer<P> destroy) {
        return new Case<>(name, peer, create, id, use, destroy);
    }

    /** A sprite peer made by one of the four sprite creates; the first one made is 4 x 3. */
    Case<fa> sprite(String name, Consumer<fa> create) {
        return of(name, new fa(), create, s -> s.nativeid, s -> {
            assertEquals(4, s.da(s.nativeid), name);
            assertEquals(3, s.GA(s.nativeid), name);
        }, s -> s.M(s.nativeid, false));
    }

    @Test void createOnABoundPeerKeepsItsObject() {
        fa screen = new fa();  // the render target: the sprite grab and the masked fill use it
        screen.UA(0, 4, 3);
        tk.d(screen.nativeid, 0);
        int[] clip = new int[4];
        Case<?>[] cases = {
            of("ba.sa", new ba(), p -> p.sa(0, 1 << 20), p -> p.nativeid, p -> {
                wa mask = new wa();
                mask.l(0, p, 1, 1, new int[] {0}, new int[] {1});
                mask.ma(false);
            }, p -> p.ma(false)),
            of("oa.g", new oa(), d -> d.g(5, 7), d -> d.nativeid, d -> {
                tk.d(0, d.nativeid);
                tk.qa(clip);
                assertArrayEquals(new int[] {0, 0, 5, 7}, clip);
                tk.d(screen.nativeid, 0);
            }, d -> d.za(d.nativeid, false)),
            of("wa.l", new wa(), m -> m.l(0, pool, 2, 1, new int[] {0}, new int[] {2}), m -> m.nativeid,
               m -> tk.DA(0xFF00FF00, m, 0, 0), m -> m.ma(false)),
            of("a.ha", new a(), t -> t.ha(0, 0, 1, 2), t -> t.nativeid,
               t -> t.K(t.nativeid, 0, 0, 0, 3, 2, -1, 1, 0), t -> t.R(t.nativeid, false)),
            sprite("fa.UA", s -> s.UA(0, 4, 3)),
            sprite("fa.RA", s -> s.RA(0, new int[12], 0, 4, 4, 3, false)),
            sprite("fa.EA", s -> s.EA(0, new int[1], new byte[12], null, 0, 4, 4, 3)),
            sprite("fa.K", s -> s.K(null, null, 0, 0, 4, 3, false)),
        };
        for (Case<?> c : cases) c.check(tk);
        screen.M(screen.nativeid, false);

        // Last: a second toolkit is the current one while it lives. The refused creation
        // leaves it current, so the toolkit exports still find a toolkit.
        of("ja.q", new Peers.TestToolkit(), t -> t.q(null, 0, 0), t -> t.nativeid, t -> t.qa(clip),
           t -> t.ma(false)).check(tk);
    }
}
