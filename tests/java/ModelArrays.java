import java.util.Arrays;

/**
 * The 43 arguments of a model's creation ({@link h#U}) as the model tests fill them: arrays
 * null until given, counts null for the arrays' lengths, ambient 128 and contrast 256.
 */
final class ModelArrays implements Cloneable {
    Integer vertexCount, usedVertices, faceCount, mappingCount;
    int[] vx, vy, vz, vertexLabels;
    short[] vertexBits;
    short[] cornerA, cornerB, cornerC;
    byte[] renderTypes, faceBytes, transparencies, mappings;
    short[] colours, textures;
    int[] faceLabels;
    byte faceByteDefault = -1;
    short[] faceBits;
    byte[] mappingTypes;
    short[] pointP, pointM, pointN;
    int[] scaleX, scaleY, scaleZ;
    byte[] axisTurns, uvTurns;
    int[] offset1, offset2, offset3;
    int[] particleVertices;
    int emitters, effectors, functionMask, flags, ambient = 128, contrast = 256;
    int[] billboards;

    static int[] add(int[] a, int v) {
        int[] r = a == null ? new int[1] : Arrays.copyOf(a, a.length + 1);
        r[r.length - 1] = v;
        return r;
    }
    static short[] add(short[] a, int v) {
        short[] r = a == null ? new short[1] : Arrays.copyOf(a, a.length + 1);
        r[r.length - 1] = (short) v;
        return r;
    }
    static byte[] add(byte[] a, int v) {
        byte[] r = a == null ? new byte[1] : Arrays.copyOf(a, a.length + 1);
        r[r.length - 1] = (byte) v;
        return r;
    }
    static int length(Object a) { return a == null ? 0 : java.lang.reflect.Array.getLength(a); }

    ModelArrays vertex(int x, int y, int z) {
        vx = add(vx, x);
        vy = add(vy, y);
        vz = add(vz, z);
        return this;
    }

    ModelArrays face(int a, int b, int c, int colour) {
        cornerA = add(cornerA, a);
        cornerB = add(cornerB, b);
        cornerC = add(cornerC, c);
        colours = add(colours, colour);
        return this;
    }

    ModelArrays mapping(int type, int p, int m, int n, int sx, int sy, int sz, int axisTurn, int uvTurn, int o1,
                        int o2, int o3) {
        mappingTypes = add(mappingTypes, type);
        pointP = add(pointP, p);
        pointM = add(pointM, m);
        pointN = add(pointN, n);
        scaleX = add(scaleX, sx);
        scaleY = add(scaleY, sy);
        scaleZ = add(scaleZ, sz);
        axisTurns = add(axisTurns, axisTurn);
        uvTurns = add(uvTurns, uvTurn);
        offset1 = add(offset1, o1);
        offset2 = add(offset2, o2);
        offset3 = add(offset3, o3);
        return this;
    }

    /** A billboard record: Java face, width, height, texture, colour op, blend mode, flag. */
    ModelArrays billboard(int face, int width, int height, int texture, int op, int blend, int flag) {
        for (int v : new int[] {face, width, height, texture, op, blend, flag}) billboards = add(billboards, v);
        return this;
    }

    void create(h model, Object pool) {
        int vc = vertexCount != null ? vertexCount : length(vx);
        model.U(0, pool, vc, usedVertices != null ? usedVertices : vc, vx, vy, vz, vertexLabels, vertexBits,
                faceCount != null ? faceCount : length(cornerA), cornerA, cornerB, cornerC, renderTypes, faceBytes,
                transparencies, mappings, colours, textures, faceLabels, faceByteDefault, faceBits,
                mappingCount != null ? mappingCount : length(mappingTypes), mappingTypes, pointP, pointM, pointN,
                scaleX, scaleY, scaleZ, axisTurns, uvTurns, offset1, offset2, offset3, particleVertices, emitters,
                effectors, functionMask, flags, ambient, contrast, billboards);
    }

    h build(Object pool) {
        h model = new h();
        create(model, pool);
        return model;
    }

    /** The empty model (h.ba): no arrays, no pool. */
    static h empty() {
        h m = new h();
        m.ba(0);
        return m;
    }

    static void destroy(h... models) {
        for (h m : models) m.ma(false);
    }

    /** A copy whose arrays can be changed without changing these. */
    @Override public ModelArrays clone() {
        try {
            ModelArrays c = (ModelArrays) super.clone();
            for (java.lang.reflect.Field f : ModelArrays.class.getDeclaredFields()) {
                Object v = f.get(c);
                if (v != null && v.getClass().isArray()) {
                    Object copy = java.lang.reflect.Array.newInstance(v.getClass().getComponentType(), length(v));
                    System.arraycopy(v, 0, copy, 0, length(v));
                    f.set(c, copy);
                }
            }
            return c;
        } catch (CloneNotSupportedException | IllegalAccessException e) {
            throw new AssertionError(e);
        }
    }

    /** Describes texture id on the toolkit: alpha mode, scrolling, omitted, dropping faces. */
    static void describe(ja tk, int id, int alphaMode, int speedU, int speedV, boolean omit, boolean dropFaces) {
        tk.V((short) id, (short) 0, alphaMode, (byte) 0, (byte) 0, 0, false, (byte) 0, (byte) 0, (byte) speedU,
             (byte) speedV, omit, dropFaces, false, false, false, (byte) 0, false, false, 0);
    }
}
