// Needs: screen=16,24 no-mit-shm
/** The canvas on the second screen of an X server without MIT-SHM: one plain image. */
class X11CanvasSecondScreenNoShmTest extends X11CanvasSecondScreenTest {
    @Override boolean shm() { return false; }
}
