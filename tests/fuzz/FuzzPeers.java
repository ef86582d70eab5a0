import java.io.File;
import java.io.IOException;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.jar.JarFile;

/**
 * The peer classes and their native methods, found by reflection: every class of the default
 * package on the class path (outside the fuzzer) that declares a native method. Exports added
 * later are picked up without changes here; methods whose export is missing are marked absent
 * on their first call and then skipped.
 */
final class FuzzPeers {
    final Map<String, Class<?>> byName = new LinkedHashMap<>();
    final Map<Class<?>, List<Method>> natives = new LinkedHashMap<>();
    final Map<Class<?>, Field> nativeid = new LinkedHashMap<>();
    final Set<String> absent = new HashSet<>();

    FuzzPeers() {
        List<String> names = new ArrayList<>();
        for (String entry : System.getProperty("java.class.path").split(File.pathSeparator)) {
            File f = new File(entry);
            if (f.isDirectory()) {
                String[] list = f.list();
                if (list != null) for (String n : list) if (n.endsWith(".class")) names.add(n.substring(0, n.length() - 6));
            } else if (f.getName().endsWith(".jar")) {
                try (JarFile jar = new JarFile(f)) {
                    jar.stream().map(e -> e.getName())
                            .filter(n -> n.endsWith(".class") && n.indexOf('/') < 0)
                            .forEach(n -> names.add(n.substring(0, n.length() - 6)));
                } catch (IOException e) {
                    // not a readable jar: nothing of ours in it
                }
            }
        }
        names.sort(Comparator.naturalOrder());
        for (String n : names) {
            if (n.contains("$") || n.startsWith("Fuzz")) continue;
            Class<?> c;
            try {
                c = Class.forName(n, false, FuzzPeers.class.getClassLoader());
            } catch (ClassNotFoundException | LinkageError e) {
                continue;
            }
            List<Method> ms = new ArrayList<>();
            for (Method m : c.getDeclaredMethods())
                if (Modifier.isNative(m.getModifiers()) && Modifier.isPublic(m.getModifiers())) ms.add(m);
            if (ms.isEmpty()) continue;
            ms.sort(Comparator.comparing(Method::getName).thenComparing(m -> Arrays.toString(m.getParameterTypes())));
            byName.put(n, c);
            natives.put(c, ms);
            try {
                Field f = c.getField("nativeid");
                if (f.getType() == long.class) nativeid.put(c, f);
            } catch (NoSuchFieldException e) {
                // a peer without a native object of its own (the offscreen copies)
            }
        }
        if (!byName.containsKey("ja")) throw new IllegalStateException("the toolkit peer ja is not on the class path");
    }

    long nativeid(Object peer) {
        Field f = peer == null ? null : fieldOf(peer.getClass());
        try {
            return f == null ? 0 : f.getLong(peer);
        } catch (IllegalAccessException e) {
            throw new IllegalStateException(e);
        }
    }

    private Field fieldOf(Class<?> c) {
        for (; c != null; c = c.getSuperclass()) {
            Field f = nativeid.get(c);
            if (f != null) return f;
        }
        return null;
    }

    /** The peer class of an object (a fuzzer subclass counts as its peer class). */
    Class<?> peerClass(Class<?> c) {
        for (; c != null; c = c.getSuperclass()) if (natives.containsKey(c)) return c;
        return null;
    }

    Method method(Class<?> c, String name, int arity) {
        List<Method> ms = natives.get(peerClass(c));
        if (ms == null) return null;
        for (Method m : ms) if (m.getName().equals(name) && m.getParameterCount() == arity) return m;
        return null;
    }

    static String key(Method m) { return m.getDeclaringClass().getName() + "." + m.getName(); }

    int methodCount() {
        int n = 0;
        for (List<Method> l : natives.values()) n += l.size();
        return n;
    }
}
