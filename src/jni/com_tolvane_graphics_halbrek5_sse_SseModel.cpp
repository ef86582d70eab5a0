// JNI glue of the model peer (Java class "h").
#include "peers/h.h"

#include "jni/peer.h"
#include "model/model.h"
#include "util/array/copiedjniarray.h"
#include "util/exception.h"

namespace {
template <class T, class JArray>
model_array<T> view(const copiedjniarray<T, JArray, true>& a) {
    model_array<T> v;
    v.data = a.elements;
    v.length = a.length();
    return v;
}
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_h_U(JNIEnv* env, jobject self, jint, jobject memoryPool, jint vertexCount,
                                jint usedVertices, jintArray vx, jintArray vy, jintArray vz, jintArray vertexLabels,
                                jshortArray vertexBits, jint faceCount, jshortArray cornerA, jshortArray cornerB,
                                jshortArray cornerC, jbyteArray renderTypes, jbyteArray faceBytes,
                                jbyteArray transparencies, jbyteArray mappings, jshortArray colours,
                                jshortArray textures, jintArray faceLabels, jbyte faceByteDefault,
                                jshortArray faceBits, jint mappingCount, jbyteArray mappingTypes, jshortArray pointP,
                                jshortArray pointM, jshortArray pointN, jintArray scaleX, jintArray scaleY,
                                jintArray scaleZ, jbyteArray axisTurns, jbyteArray uvTurns, jintArray offset1,
                                jintArray offset2, jintArray offset3, jintArray particleVertices, jint emitters,
                                jint effectors, jint functionMask, jint flags, jint ambient, jint contrast,
                                jintArray billboards) {
    export_guard(env, [&] {
        peer::create<model>(env, self, [&] {
            memorymanager& pool = peer::find<memorymanager>(env, memoryPool);  // 0: released or destroyed
            // Copies of the arrays, in argument order, released without writing back.
            copied_jintArrayRO avx(vx), avy(vy), avz(vz), avlabel(vertexLabels);
            copied_jshortArrayRO avbits(vertexBits), afa(cornerA), afb(cornerB), afc(cornerC);
            copied_jbyteArrayRO aftype(renderTypes), afextra(faceBytes), aftrans(transparencies), afmap(mappings);
            copied_jshortArrayRO afhsl(colours), aftex(textures);
            copied_jintArrayRO aflabel(faceLabels);
            copied_jshortArrayRO afbits(faceBits);
            copied_jbyteArrayRO amaptype(mappingTypes);
            copied_jshortArrayRO amapp(pointP), amapm(pointM), amapn(pointN);
            copied_jintArrayRO ascalex(scaleX), ascaley(scaleY), ascalez(scaleZ);
            copied_jbyteArrayRO aaxis(axisTurns), auvturn(uvTurns);
            copied_jintArrayRO aoff1(offset1), aoff2(offset2), aoff3(offset3), aps(particleVertices);
            copied_jintArrayRO abb(billboards);

            model_arrays a;
            a.vcount = vertexCount;
            a.vused = usedVertices;
            a.vx = view(avx);
            a.vy = view(avy);
            a.vz = view(avz);
            a.vlabel = view(avlabel);
            a.vbits = view(avbits);
            a.facecount = faceCount;
            a.fa = view(afa);
            a.fb = view(afb);
            a.fc = view(afc);
            a.ftype = view(aftype);
            a.fextra = view(afextra);
            a.ftrans = view(aftrans);
            a.fmap = view(afmap);
            a.fhsl = view(afhsl);
            a.ftex = view(aftex);
            a.flabel = view(aflabel);
            a.fextradefault = faceByteDefault;
            a.fbits = view(afbits);
            a.mapcount = mappingCount;
            a.maptype = view(amaptype);
            a.mapp = view(amapp);
            a.mapm = view(amapm);
            a.mapn = view(amapn);
            a.scalex = view(ascalex);
            a.scaley = view(ascaley);
            a.scalez = view(ascalez);
            a.axisturn = view(aaxis);
            a.uvturn = view(auvturn);
            a.offset1 = view(aoff1);
            a.offset2 = view(aoff2);
            a.offset3 = view(aoff3);
            a.psvertices = view(aps);
            a.emittercount = emitters;
            a.effectorcount = effectors;
            a.functionmask = (u32)functionMask;
            a.flags = (u32)flags;
            a.ambient = (u32)ambient;
            a.contrast = contrast;
            a.billboards = view(abb);
            return model::build(pool, a);
        });
    });
}

JNIEXPORT void JNICALL Java_h_ba(JNIEnv* env, jobject self, jint) {
    export_guard(env, [&] { peer::create<model>(env, self, [] { return new model(); }); });
}

JNIEXPORT void JNICALL Java_h_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        model* m = peer::find_or_null<model>(env, self);
        if (m) m->in_use.refuse("the model is in use");
        delete m;
        peer::unbind<model>(env, self);
    });
}

JNIEXPORT jboolean JNICALL Java_h_u(JNIEnv* env, jobject self) {
    jboolean r = JNI_FALSE;
    export_guard(env, [&] { r = peer::self<model>(env, self).uvanimated ? JNI_TRUE : JNI_FALSE; });
    return r;
}

JNIEXPORT jboolean JNICALL Java_h_i(JNIEnv* env, jobject self) {
    jboolean r = JNI_FALSE;
    export_guard(env, [&] {
        const model& m = peer::self<model>(env, self);
        r = m.hastransparency || !m.ftrans.isnull() ? JNI_TRUE : JNI_FALSE;
    });
    return r;
}

// Bounds
#define VANTREL_MODEL_GETTER(name, getter)                                      \
    JNIEXPORT jint JNICALL name(JNIEnv* env, jobject self) {                    \
        jint r = 0;                                                             \
        export_guard(env, [&] { r = peer::self<model>(env, self).getter(); }); \
        return r;                                                               \
    }
VANTREL_MODEL_GETTER(Java_h_ha, get_maxz)
VANTREL_MODEL_GETTER(Java_h_AA, get_minz)
VANTREL_MODEL_GETTER(Java_h_o, get_maxy)
VANTREL_MODEL_GETTER(Java_h_YA, get_miny)
VANTREL_MODEL_GETTER(Java_h_ya, get_maxx)
VANTREL_MODEL_GETTER(Java_h_RA, get_minx)
VANTREL_MODEL_GETTER(Java_h_n, getradius_sphere)
VANTREL_MODEL_GETTER(Java_h_N, getradius_cylinder)
// Lighting terms
VANTREL_MODEL_GETTER(Java_h_Z, getcontrast)
VANTREL_MODEL_GETTER(Java_h_c, getambient)
#undef VANTREL_MODEL_GETTER

JNIEXPORT void JNICALL Java_h_Q(JNIEnv* env, jobject self, jint value) {
    export_guard(env, [&] { peer::self<model>(env, self).setcontrast((u32)value); });
}

JNIEXPORT void JNICALL Java_h_p(JNIEnv* env, jobject self, jint value) {
    export_guard(env, [&] { peer::self<model>(env, self).setambient((u32)value); });
}

}  // extern "C"
