// Needs: screen=24 no-mit-shm
/** The canvas against an X server started without MIT-SHM: one plain image. */
class X11CanvasNoShmTest extends X11CanvasCase {
    @Override boolean shm() { return false; }
}
