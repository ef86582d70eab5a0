import static org.junit.jupiter.api.Assertions.*;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Where the peers look for libvantrel.so, and what they say when it is nowhere. */
class LibraryLoadingTest {
    static final File LIB = new File(System.getenv("VANTREL_LIB")).getAbsoluteFile();
    static final String DIR = LIB.getParent();

    @TempDir Path tmp;

    /** The library places of one child JVM (null: not set) and its working directory. */
    record Case(String name, String property, String env, String libraryPath, String workdir) {}

    /** Runs LibraryLoadingChild for the case and returns what it printed. */
    static String load(Case c) throws Exception {
        List<String> cmd = new ArrayList<>(List.of(
            ProcessHandle.current().info().command().orElseThrow(),
            "-Xcheck:jni", "-cp", System.getProperty("java.class.path")));
        if (c.property != null) cmd.add("-Dvantrel.library=" + c.property);
        if (c.libraryPath != null) cmd.add("-Djava.library.path=" + c.libraryPath);
        cmd.add("LibraryLoadingChild");
        ProcessBuilder pb = new ProcessBuilder(cmd).directory(new File(c.workdir));
        // The child's JVM warnings reach the runner, which fails on any JNI warning.
        pb.redirectError(ProcessBuilder.Redirect.INHERIT);
        Map<String, String> env = pb.environment();
        env.remove("VANTREL_LIB");
        if (c.env != null) env.put("VANTREL_LIB", c.env);
        Process p = pb.start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), c.name + ":\n" + out);
        return out;
    }

    @Test void eachPlaceLoadsTheLibrary() throws Exception {
        String empty = tmp.toString();
        Case[] cases = {
            new Case("property relative to the working directory", LIB.getName(), null, empty, DIR),
            new Case("$VANTREL_LIB relative to the working directory", null, LIB.getName(), empty, DIR),
            new Case("java.library.path", null, null, DIR, empty),
            new Case("a missing property falls through to $VANTREL_LIB", "missing.so", LIB.getPath(), empty, empty),
        };
        for (Case c : cases) assertEquals("loaded\n", load(c), c.name);
    }

    @Test void failureNamesEveryPlaceTriedAndWhatToSet() throws Exception {
        Path text = Files.writeString(tmp.resolve("libvantrel.so"), "not a library");
        String empty = Files.createDirectory(tmp.resolve("empty")).toString();
        String hint = "Set -Dvantrel.library=/path/to/libvantrel.so (or the environment variable VANTREL_LIB)";
        Object[][] cases = {
            {new Case("nothing set", null, null, empty, empty),
             List.of("-Dvantrel.library: not set", "$VANTREL_LIB: not set",
                     "java.library.path: no vantrel in java.library.path: " + empty, hint)},
            {new Case("relative property, missing", "missing/libvantrel.so", null, empty, tmp.toString()),
             List.of("-Dvantrel.library=missing/libvantrel.so: ",
                     tmp.resolve("missing/libvantrel.so").toString(), "$VANTREL_LIB: not set",
                     "java.library.path: ", hint)},
            {new Case("$VANTREL_LIB is no library", null, text.toString(), empty, empty),
             List.of("-Dvantrel.library: not set", "$VANTREL_LIB=" + text + ": ",
                     "java.library.path: ", hint)},
        };
        for (Object[] row : cases) {
            Case c = (Case) row[0];
            String out = load(c);
            assertTrue(out.startsWith("java.lang.UnsatisfiedLinkError\nlibvantrel.so could not be loaded. Tried:\n"),
                       c.name + ":\n" + out);
            @SuppressWarnings("unchecked") List<String> fragments = (List<String>) row[1];
            for (String f : fragments) assertTrue(out.contains(f), c.name + ": no \"" + f + "\" in\n" + out);
        }
    }
}
