// The record of a model as the Java tests read it where no export reports it: the fields and
// arrays of the model that a peer's "nativeid" names, in the layout of the library's own
// build (the same sources and flags). It only reads; it calls nothing of the library.
#include <jni.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/model.h"
#include "terrain/shadow.h"

namespace {

const model* model_of(JNIEnv* env, jobject peer) {
    jclass cls = env->GetObjectClass(peer);
    jfieldID id = env->GetFieldID(cls, "nativeid", "J");
    env->DeleteLocalRef(cls);
    return reinterpret_cast<const model*>((intptr_t)env->GetLongField(peer, id));
}

jintArray ints(JNIEnv* env, const std::vector<jint>& v) {
    jintArray a = env->NewIntArray((jsize)v.size());
    if (a) env->SetIntArrayRegion(a, 0, (jsize)v.size(), v.data());
    return a;
}

jfloatArray floats(JNIEnv* env, const std::vector<jfloat>& v) {
    jfloatArray a = env->NewFloatArray((jsize)v.size());
    if (a) env->SetFloatArrayRegion(a, 0, (jsize)v.size(), v.data());
    return a;
}

// The elements of a model's array as ints; null for an absent array.
template <class T>
jintArray ints_of(JNIEnv* env, const sharedarray<T>& a) {
    if (a.isnull()) return nullptr;
    std::vector<jint> v;
    for (s32 i = 0; i < a.count(); ++i) v.push_back((jint)a[i]);
    return ints(env, v);
}

// A label group as ints: for each label its start and count, then the items.
jintArray group_of(JNIEnv* env, const sharedarray2d<unsigned short>& g) {
    if (g.map.isnull()) return nullptr;
    std::vector<jint> v;
    for (s32 i = 0; i < g.map.count(); ++i) {
        v.push_back(g.map[i].start);
        v.push_back(g.map[i].count);
    }
    for (s32 i = 0; i < g.items.count(); ++i) v.push_back(g.items[i]);
    return ints(env, v);
}

bool is(JNIEnv* env, jstring name, const char* text) {
    const char* n = env->GetStringUTFChars(name, nullptr);
    bool same = std::strcmp(n, text) == 0;
    env->ReleaseStringUTFChars(name, n);
    return same;
}

}  // namespace

extern "C" {

// A count or flag of the record by its field name.
JNIEXPORT jint JNICALL Java_ModelProbe_field(JNIEnv* env, jclass, jobject peer, jstring name) {
    const model& m = *model_of(env, peer);
    const struct {
        const char* name;
        jint value;
    } fields[] = {
        {"vcount", m.vcount},
        {"vused", m.vused},
        {"fcount", m.fcount},
        {"ftexcount", m.ftexcount},
        {"functionmask", (jint)m.functionmask},
        {"flags", (jint)m.flags},
        {"fextradefault", m.fextradefault},
        {"ambient", (jint)m.ambient},
        {"contrast", m.contrast},
        {"emittercount", m.emittercount},
        {"effectorcount", m.effectorcount},
        {"boundsvalid", m.boundsvalid},
        {"hastransparency", m.hastransparency},
        {"uvanimated", m.uvanimated},
        {"haspool", m.pool != nullptr},
    };
    for (const auto& f : fields)
        if (is(env, name, f.name)) return f.value;
    env->ThrowNew(env->FindClass("java/lang/IllegalArgumentException"), "no such field");
    return 0;
}

// An array of the record as ints (positions and texture coordinates: see floats); null when
// absent. Billboards come as their seven fields each, label groups as group_of makes them.
JNIEXPORT jintArray JNICALL Java_ModelProbe_ints(JNIEnv* env, jclass, jobject peer, jstring name) {
    const model& m = *model_of(env, peer);
    if (is(env, name, "vbits")) return ints_of(env, m.vbits);
    if (is(env, name, "fa")) return ints_of(env, m.fa);
    if (is(env, name, "fb")) return ints_of(env, m.fb);
    if (is(env, name, "fc")) return ints_of(env, m.fc);
    if (is(env, name, "ftex")) return ints_of(env, m.ftex);
    if (is(env, name, "ftype")) return ints_of(env, m.ftype);
    if (is(env, name, "fextra")) return ints_of(env, m.fextra);
    if (is(env, name, "ftrans")) return ints_of(env, m.ftrans);
    if (is(env, name, "fhsl")) return ints_of(env, m.fhsl);
    if (is(env, name, "fbits")) return ints_of(env, m.fbits);
    if (is(env, name, "psvertices")) return ints_of(env, m.psvertices);
    if (is(env, name, "plist")) return group_of(env, m.plist);
    if (is(env, name, "flist")) return group_of(env, m.flist);
    if (is(env, name, "bblist")) return group_of(env, m.bblist);
    if (is(env, name, "frgb")) {
        if (m.frgb.isnull()) return nullptr;
        std::vector<jint> v;
        for (s32 i = 0; i < m.frgb.count(); ++i)
            for (u32 c : {m.frgb[i].a, m.frgb[i].b, m.frgb[i].c}) v.push_back((jint)c);
        return ints(env, v);
    }
    if (is(env, name, "billboards")) {
        if (m.billboards.isnull()) return nullptr;
        std::vector<jint> v;
        for (s32 i = 0; i < m.billboards.count(); ++i) {
            const billboard& b = m.billboards[i];
            for (jint x : {(jint)b.face, (jint)b.width, (jint)b.height, (jint)b.texture, (jint)b.colourop,
                           (jint)b.blendmode, (jint)b.flag})
                v.push_back(x);
        }
        return ints(env, v);
    }
    if (is(env, name, "bbcolours")) {
        if (m.bbprops.isnull()) return nullptr;
        std::vector<jint> v;
        for (s32 i = 0; i < m.bbprops.count(); ++i) v.push_back((jint)m.bbprops[i].colour);
        return ints(env, v);
    }
    env->ThrowNew(env->FindClass("java/lang/IllegalArgumentException"), "no such array");
    return nullptr;
}

// Positions (x, y, z a vertex), normals (x, y, z, w), texture coordinates (u, v a face) and
// billboard properties (offsets x, y, scales x, y, rotation) as floats; null when absent.
JNIEXPORT jfloatArray JNICALL Java_ModelProbe_floats(JNIEnv* env, jclass, jobject peer, jstring name) {
    const model& m = *model_of(env, peer);
    const bool positions = is(env, name, "vpos");
    if (positions || is(env, name, "vnormal") || is(env, name, "fnormal")) {
        const sharedarray<Vector4_s>& a = positions ? m.vpos : is(env, name, "vnormal") ? m.vnormal : m.fnormal;
        if (a.isnull()) return nullptr;
        std::vector<jfloat> v;
        for (s32 i = 0; i < a.count(); ++i) {
            v.insert(v.end(), {a[i].x, a[i].y, a[i].z});
            if (!positions) v.push_back(a[i].w);
        }
        return floats(env, v);
    }
    if (is(env, name, "bbprops")) {
        if (m.bbprops.isnull()) return nullptr;
        std::vector<jfloat> v;
        for (s32 i = 0; i < m.bbprops.count(); ++i) {
            const billboard_properties& b = m.bbprops[i];
            v.insert(v.end(), {b.offsetx, b.offsety, b.scalex, b.scaley, (jfloat)b.rotation});
        }
        return floats(env, v);
    }
    for (auto [n, uvs] : {std::pair<const char*, const sharedarray<uv>*>{"fuva", &m.fuva}, {"fuvb", &m.fuvb},
                          {"fuvc", &m.fuvc}})
        if (is(env, name, n)) {
            if (uvs->isnull()) return nullptr;
            std::vector<jfloat> v;
            for (s32 i = 0; i < uvs->count(); ++i) v.insert(v.end(), {(*uvs)[i].u, (*uvs)[i].v});
            return floats(env, v);
        }
    env->ThrowNew(env->FindClass("java/lang/IllegalArgumentException"), "no such array");
    return nullptr;
}

// A shadow peer's rectangle and mask: x0, z0, x1, z1, width, height, the mask's capacity,
// then its bytes; null for a peer that holds none.
JNIEXPORT jintArray JNICALL Java_ModelProbe_shadow(JNIEnv* env, jclass, jobject peer) {
    jclass cls = env->GetObjectClass(peer);
    jfieldID id = env->GetFieldID(cls, "nativeid", "J");
    env->DeleteLocalRef(cls);
    const shadow* s = reinterpret_cast<const shadow*>((intptr_t)env->GetLongField(peer, id));
    if (!s) return nullptr;
    std::vector<jint> v = {s->x0, s->z0, s->x1, s->z1, s->width, s->height, s->capacity()};
    for (s32 i = 0; i < s->capacity(); ++i) v.push_back(s->mask[i]);
    return ints(env, v);
}

}  // extern "C"
