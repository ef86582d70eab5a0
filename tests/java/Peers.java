import java.util.ArrayList;
import java.util.List;

/** Shared fixtures: a toolkit peer whose callbacks the tests can observe and steer. */
final class Peers {
    private Peers() {}

    /** A toolkit peer that records its callbacks and runs a hook on "h". */
    static class TestToolkit extends ja {
        int gcCalls;
        Runnable onGc = () -> {};
        final List<Short> requested = new ArrayList<>();
        java.util.function.Predicate<Short> onRequest = id -> false;

        @Override public boolean SA(short id) { requested.add(id); return onRequest.test(id); }
        @Override public void h() { gcCalls++; onGc.run(); }
    }

    static TestToolkit toolkit() {
        TestToolkit tk = new TestToolkit();
        tk.q(null, 0, 0);
        return tk;
    }
}
