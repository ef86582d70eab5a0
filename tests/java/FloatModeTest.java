import static org.junit.jupiter.api.Assertions.*;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * The library leaves Java's floating-point mode alone: a denormal computed in Java after any
 * library call is still a denormal. The calls run in a child JVM without -Xcheck:jni, which
 * would repair MXCSR after each call; this suite's own -Xcheck:jni runs fail on any MXCSR
 * warning as well (tests/java/run-junit).
 */
class FloatModeTest {
    static String runChild(String... vmOptions) throws Exception {
        List<String> cmd = new ArrayList<>();
        cmd.add(ProcessHandle.current().info().command().orElseThrow());
        cmd.addAll(List.of(vmOptions));
        cmd.addAll(List.of("-Djava.awt.headless=true", "-cp", System.getProperty("java.class.path"), "FloatModeChild"));
        Process p = new ProcessBuilder(cmd).redirectErrorStream(true).start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        int rc = p.waitFor();
        System.out.print(out);
        assertEquals(0, rc, out);
        assertTrue(out.contains("FloatModeChild: ok"), out);
        return out;
    }

    @Test void denormalsSurviveEveryKindOfCall() throws Exception {
        runChild();
    }

    @Test void denormalsSurviveEveryKindOfCallInTheInterpreter() throws Exception {
        runChild("-Xint");
    }
}
