// Needs: screen=24 library=failshm
import static org.junit.jupiter.api.Assertions.*;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.lang.ProcessBuilder.Redirect;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import org.junit.jupiter.api.Test;

/** The canvas against an X server with MIT-SHM: two shared images; and its fallbacks. */
class X11CanvasTest extends X11CanvasCase {
    @Override boolean shm() { return true; }

    /** The library that makes System V shared memory fail in the process it is preloaded into. */
    static String failShm() {
        String lib = System.getenv("VANTREL_FAILSHM_LIB");
        assertNotNull(lib, "VANTREL_FAILSHM_LIB is not set (run the test through ctest)");
        return lib;
    }

    /**
     * A child JVM running X11CanvasChild, with JVM options; with a failing call, its shared
     * memory fails there.
     */
    static ProcessBuilder child(String failing, String mode, String... options) {
        List<String> cmd = new ArrayList<>();
        String preload = System.getenv("LD_PRELOAD");
        if (failing != null) preload = preload == null ? failShm() : preload + ":" + failShm();
        if (preload != null) {
            cmd.add("env");
            cmd.add("LD_PRELOAD=" + preload);
        }
        cmd.add(ProcessHandle.current().info().command().orElseThrow());
        cmd.addAll(List.of(options));
        cmd.addAll(List.of("-Xcheck:jni", "-cp", System.getProperty("java.class.path"), "X11CanvasChild", mode));
        ProcessBuilder pb = new ProcessBuilder(cmd).redirectErrorStream(true);
        pb.environment().remove("LD_PRELOAD");
        if (failing != null) pb.environment().put("VANTREL_FAIL_SHM", failing);
        return pb;
    }

    static String run(ProcessBuilder pb) throws Exception {
        Process p = pb.start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        int rc = p.waitFor();
        System.out.print(out);
        assertEquals(0, rc, out);
        assertFalse(out.contains("WARNING in native method"), out);
        return out;
    }

    @Test void failedShmgetFallsBackToThePlainImage() throws Exception {
        run(child("shmget", "plain"));
    }

    @Test void serverThatCannotAttachGetsThePlainImage() throws Exception {
        // An X server whose every shmat fails cannot attach our segments.
        ProcessBuilder sb = new ProcessBuilder("Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24",
                "-nolisten", "tcp").redirectError(Redirect.DISCARD);
        sb.environment().put("LD_PRELOAD", failShm());
        sb.environment().put("VANTREL_FAIL_SHM", "shmat");
        Process server = sb.start();
        try {
            String display = new BufferedReader(new InputStreamReader(server.getInputStream())).readLine();
            assertNotNull(display, "Xvfb gave no display");
            ProcessBuilder pb = child(null, "plain");
            pb.environment().put("DISPLAY", ":" + display.trim());
            pb.environment().remove("XAUTHORITY");
            run(pb);
        } finally {
            server.destroy();
            server.waitFor();
        }
    }

    @Test void segmentsGoWhenTheProcessEndsWithoutDestroyingTheCanvas() throws Exception {
        String out = run(child(null, "exit"));
        int at = out.indexOf("segments [");
        assertTrue(at >= 0, out);
        Set<Integer> ids = new TreeSet<>();
        for (String id : out.substring(at + 10, out.indexOf(']', at)).split(", ")) ids.add(Integer.parseInt(id));
        assertEquals(2, ids.size(), out);
        // The server lets go of them when it sees the connection close.
        Set<Integer> left = new TreeSet<>(ids);
        for (int i = 0; i < 200 && !left.isEmpty(); ++i) {
            Thread.sleep(50);
            left = new TreeSet<>(ids);
            left.retainAll(allSegments());
        }
        assertTrue(left.isEmpty(), "segments left: " + left);
    }

    /**
     * On a display scaled by 2 (through the JVM's option, through GDK's variable) a canvas
     * fills its window when made at its Java size scaled by its default transform, and only a
     * quarter of it when made at its Java size.
     */
    @Test void canvasOfTheScaledSizeFillsAScaledWindow() throws Exception {
        record Scaling(String gdkScale, String... options) {}
        Scaling[] scalings = {new Scaling(null, "-Dsun.java2d.uiScale=2"), new Scaling("2")};
        for (Scaling s : scalings) {
            ProcessBuilder pb = child(null, "scaled", s.options());
            pb.environment().remove("J2D_UISCALE");
            pb.environment().remove("GDK_SCALE");
            if (s.gdkScale() != null) pb.environment().put("GDK_SCALE", s.gdkScale());
            run(pb);
        }
    }

    static Set<Integer> allSegments() throws Exception {
        Set<Integer> ids = new TreeSet<>();
        List<String> lines = java.nio.file.Files.readAllLines(java.nio.file.Paths.get("/proc/sysvipc/shm"));
        for (String line : lines.subList(1, lines.size())) ids.add(Integer.parseInt(line.trim().split("\\s+")[1]));
        return ids;
    }
}
