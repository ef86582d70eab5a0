/**
 * Loads the library in a JVM of its own, for LibraryLoadingTest: prints "loaded" once a native
 * call went through, or the class and message of the error that loading raised.
 */
final class LibraryLoadingChild {
    private LibraryLoadingChild() {}

    public static void main(String[] args) {
        try {
            ja.loadLibrary();
            new ja().za();
            System.out.println("loaded");
        } catch (UnsatisfiedLinkError e) {
            System.out.println(e.getClass().getName());
            System.out.println(e.getMessage());
        }
    }
}
