// JNI glue of the model peer (Java class "h").
#include "jni/com_tolvane_graphics_halbrek5_sse_SseModel.h"

#include "peers/h.h"

#include "jni/matrix.h"
#include "jni/peer.h"
#include "jni/shadow_peer.h"
#include "model/model.h"
#include "terrain/ground.h"
#include "util/array/copiedjniarray.h"
#include "util/array/pinnedjniarray.h"
#include "util/exception.h"
#include "util/testpause.h"

namespace {
// A Java boolean counts as true only when it is 1.
inline bool is_true(jboolean b) { return b == 1; }

// This peer's model, refused when it is a copy's cache.
model& usable(JNIEnv* env, jobject self) { return peer::usable(peer::self<model>(env, self)); }

// The model of an edit, an animation step or a shadow: refused, too, while an operation that
// called Java holds it. An edit that gets past its own checks counts its write
// (model::count_array_write): a draw that asked Java for a texture meanwhile may be reading
// the arrays through a sharer.
model& edited(model& m) {
    peer::usable(m).check_not_in_use();
    return m;
}
model& edited(JNIEnv* env, jobject self) { return edited(peer::self<model>(env, self)); }

// The address that this peer holds, live or not (NullPointerException for none): h.KA and
// h.pa look it up in one step with their hold (model::any_thread_c).
model* bound(JNIEnv* env, jobject self) {
    const jfieldID field = peer::binding<model>::field();
    model* m = field ? objconvert::from_jlong<model>(env->GetLongField(self, field))
                     : peer::binding<model>::get(env, self);
    if (!m) throw new NullPointerException();
    return m;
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
            a.vx = avx.view();
            a.vy = avy.view();
            a.vz = avz.view();
            a.vlabel = avlabel.view();
            a.vbits = avbits.view();
            a.facecount = faceCount;
            a.fa = afa.view();
            a.fb = afb.view();
            a.fc = afc.view();
            a.ftype = aftype.view();
            a.fextra = afextra.view();
            a.ftrans = aftrans.view();
            a.fmap = afmap.view();
            a.fhsl = afhsl.view();
            a.ftex = aftex.view();
            a.flabel = aflabel.view();
            a.fextradefault = faceByteDefault;
            a.fbits = afbits.view();
            a.mapcount = mappingCount;
            a.maptype = amaptype.view();
            a.mapp = amapp.view();
            a.mapm = amapm.view();
            a.mapn = amapn.view();
            a.scalex = ascalex.view();
            a.scaley = ascaley.view();
            a.scalez = ascalez.view();
            a.axisturn = aaxis.view();
            a.uvturn = auvturn.view();
            a.offset1 = aoff1.view();
            a.offset2 = aoff2.view();
            a.offset3 = aoff3.view();
            a.psvertices = aps.view();
            a.emittercount = emitters;
            a.effectorcount = effectors;
            a.functionmask = (u32)functionMask;
            a.flags = (u32)flags;
            a.ambient = (u32)ambient;
            a.contrast = contrast;
            a.billboards = abb.view();
            return model::build(pool, a);
        });
    });
}

JNIEXPORT void JNICALL Java_h_ba(JNIEnv* env, jobject self, jint) {
    export_guard(env, [&] { peer::create<model>(env, self, [] { return new model(); }); });
}

JNIEXPORT void JNICALL Java_h_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        model::destroy(peer::find_or_null<model>(env, self));
        peer::unbind<model>(env, self);
    });
}

JNIEXPORT jboolean JNICALL Java_h_u(JNIEnv* env, jobject self) {
    jboolean r = JNI_FALSE;
    export_guard(env, [&] { r = usable(env, self).uvanimated ? JNI_TRUE : JNI_FALSE; });
    return r;
}

JNIEXPORT jboolean JNICALL Java_h_i(JNIEnv* env, jobject self) {
    jboolean r = JNI_FALSE;
    export_guard(env, [&] {
        const model& m = usable(env, self);
        r = m.hastransparency || !m.ftrans.isnull() ? JNI_TRUE : JNI_FALSE;
    });
    return r;
}

// Bounds
#define VANTREL_MODEL_GETTER(name, getter)                                      \
    JNIEXPORT jint JNICALL name(JNIEnv* env, jobject self) {                    \
        jint r = 0;                                                             \
        export_guard(env, [&] { r = usable(env, self).getter(); });             \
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
    export_guard(env, [&] { usable(env, self).setcontrast((u32)value); });
}

JNIEXPORT void JNICALL Java_h_p(JNIEnv* env, jobject self, jint value) {
    export_guard(env, [&] { usable(env, self).setambient((u32)value); });
}

// Function mask and copies

JNIEXPORT jint JNICALL Java_h_m(JNIEnv* env, jobject self) {
    jint r = 0;
    export_guard(env, [&] { r = (jint)usable(env, self).functionmask; });
    return r;
}

// No thread check: the x64 Windows build lets any thread lower a mask.
// h.KA and h.pa run on any thread: a model that an operation holds (the toolkit's thread
// drawing, lighting or copying it, or a callback inside one) is refused to them, and they
// hold it for their length, so that Java inside their call for space cannot edit it. On
// another thread than the toolkit's they hold the pools they work in for their length, and
// what they allocate is placed first (sharedcall_c). The model is held from its look-up on,
// so that a destroy on the toolkit's thread either comes before or is refused.
JNIEXPORT void JNICALL Java_h_KA(JNIEnv* env, jobject self, jint mask) {
    export_guard_with_check(env, false, [&] {
        const model::any_thread_c held(bound(env, self));
        model& m = *held;
        testpause::at(testpause::place::model_held);
        const memorymanager::shared_pool_s pools[3] = {
            {m.pool, &m.vpos.handle, "the model's pool has been released"}, {}, {}};
        const sharedcall_c call(pools, [&](memorymanager::demand_s* out) { return m.mask_demand((u32)mask, out); });
        model::count_array_write();
        m.updatefunctionmask((u32)mask);
    });
}

JNIEXPORT void JNICALL Java_h_BA(JNIEnv* env, jobject self, jobject dst, jobject cache, jint mask,
                                 jboolean reserve, jboolean prelight) {
    export_guard(env, [&] {
        // dst and cache may be caches: a copy's dst becomes a model again.
        model& source = usable(env, self);
        model& to = peer::find<model>(env, dst);
        model& through = peer::find<model>(env, cache);
        source.copy(to, through, (u32)mask, is_true(reserve), is_true(prelight));
    });
}

// Colour and texture edits

JNIEXPORT void JNICALL Java_h_X(JNIEnv* env, jobject self, jshort oldColour, jshort newColour) {
    export_guard(env, [&] { edited(env, self).recol((u16)oldColour, (u16)newColour); });
}

JNIEXPORT void JNICALL Java_h_W(JNIEnv* env, jobject self, jshort oldTexture, jshort newTexture) {
    export_guard(env, [&] { edited(env, self).retex(oldTexture, newTexture); });
}

JNIEXPORT void JNICALL Java_h_PA(JNIEnv* env, jobject self, jint hue, jint saturation, jint lightness,
                                 jint amount) {
    export_guard(env, [&] { edited(env, self).tint(hue, saturation, lightness, amount); });
}

// Geometric edits

JNIEXPORT void JNICALL Java_h_oa(JNIEnv* env, jobject self, jint x, jint y, jint z) {
    export_guard(env, [&] { edited(env, self).resize(x, y, z); });
}

JNIEXPORT void JNICALL Java_h_wa(JNIEnv* env, jobject self) {
    export_guard(env, [&] { edited(env, self).mirror_z(); });
}

JNIEXPORT void JNICALL Java_h_ia(JNIEnv* env, jobject self, jint x, jint y, jint z) {
    export_guard(env, [&] { edited(env, self).translate(x, y, z); });
}

#define VANTREL_MODEL_TURN(name, turn)                                          \
    JNIEXPORT void JNICALL name(JNIEnv* env, jobject self, jint angle) {        \
        export_guard(env, [&] { edited(env, self).turn(angle); });              \
    }
VANTREL_MODEL_TURN(Java_h_K, zaxis_rotate_withnormals)
VANTREL_MODEL_TURN(Java_h_EA, zaxis_rotate)
VANTREL_MODEL_TURN(Java_h_VA, xaxis_rotate_withnormals)
VANTREL_MODEL_TURN(Java_h_t, xaxis_rotate)
VANTREL_MODEL_TURN(Java_h_f, yaxis_rotate)
VANTREL_MODEL_TURN(Java_h_S, yaxis_rotate_withnormals)
#undef VANTREL_MODEL_TURN

// Animation

JNIEXPORT jint JNICALL Java_h_ea(JNIEnv* env, jobject self) {
    jint r = 0;
    export_guard(env, [&] { r = edited(env, self).animate_start(); });
    return r;
}

JNIEXPORT void JNICALL Java_h_ka(JNIEnv* env, jobject self) {
    export_guard(env, [&] { edited(env, self).animate_end(); });
}

// The model comes as its native address; the arrays are pinned after every look-up, and
// the step makes no JNI call while they are.
JNIEXPORT void JNICALL Java_h_J(JNIEnv* env, jobject, jlong address, jint type, jintArray labels, jint x, jint y,
                                jint z, jint flags, jboolean normals) {
    export_guard(env, [&] {
        model& m = edited(*peer::at<model>(address));
        pinned_jintArrayRO members(labels);
        m.animate_transform(type, members.view(), x, y, z, flags, is_true(normals));
    });
}

JNIEXPORT void JNICALL Java_h_e(JNIEnv* env, jobject self, jint type, jintArray labels, jint x, jint y, jint z,
                                jboolean normals, jint bits, jintArray frame) {
    export_guard(env, [&] {
        model& m = edited(env, self);
        const s32 nlabels = pinned_jintArrayRO::length_of(labels), nframe = pinned_jintArrayRO::length_of(frame);
        pinned_jintArrayRO members(labels, nlabels), basis(frame, nframe);
        m.animate_partialtransform(type, members.view(), x, y, z, is_true(normals), bits, basis.view());
    });
}

JNIEXPORT void JNICALL Java_h_w(JNIEnv* env, jobject self, jint type, jint x, jint y, jint z) {
    export_guard(env, [&] { edited(env, self).animate_shadowtransform(type, x, y, z); });
}

// Terrain fitting. A null ground is no call at all; no thread check on the x64 Windows build.
JNIEXPORT void JNICALL Java_h_pa(JNIEnv* env, jobject self, jint type, jint value, jobject first,
                                 jobject second, jint x, jint y, jint z) {
    if (!first) return;
    export_guard_with_check(env, false, [&] {
        const model::any_thread_c held(bound(env, self));
        model& m = *held;
        testpause::at(testpause::place::model_held);
        ground& g = peer::find<ground>(env, first);
        ground* g2 = second ? &peer::find<ground>(env, second) : nullptr;
        // Held while they are read: a destroy on the toolkit's thread is refused meanwhile.
        const ground::fit_c fitFirst(&g), fitSecond(g2);
        const char* const groundGone = "the ground's pool has been released";
        const memorymanager::shared_pool_s pools[3] = {
            {m.pool, &m.vpos.handle, "the model's pool has been released"},
            {g.manager, &g.heights.handle, groundGone},
            {g2 ? g2->manager : nullptr, g2 ? &g2->heights.handle : nullptr, groundGone}};
        const sharedcall_c call(pools, [&](memorymanager::demand_s* out) { return m.fit_demand(type, out); });
        model::count_array_write();
        m.hillchange(type, value, g, g2, x, y, z);
    });
}

// Screen extent between draws: never computed, so always null. The model and the matrix are
// checked all the same.
JNIEXPORT jfloatArray JNICALL Java_h_LA(JNIEnv* env, jobject self, jfloatArray matrix) {
    jfloatArray result = nullptr;
    export_guard(env, [&] {
        model& m = usable(env, self);
        const Matrix_c world = glue::read_matrix(matrix);
        float answer[6];
        if (!m.getscreenrect(world, answer)) return;
        jfloatArray a = env->NewFloatArray(6);
        if (!a) return;  // OutOfMemoryError pending
        env->SetFloatArrayRegion(a, 0, 6, answer);
        result = a;
    });
    return result;
}

// Shadows.
JNIEXPORT jobject JNICALL Java_h_ga(JNIEnv* env, jobject self, jobject shadowPeer) {
    jobject result = nullptr;
    export_guard(env, [&] {
        model& m = edited(env, self);
        shadow* reuse = shadowPeer ? peer::find_or_null<shadow>(env, shadowPeer) : nullptr;
        // Java runs in the mask's call for space and in "WA": the model stays meanwhile, so
        // that the bounds given back on a raise go into the model they came from.
        const inuse_c::hold_c held(m.in_use);
        const model::bounds_s was(m);
        shadow* s = m.getshadow(reuse);
        if (!s) return;
        // And its pool, found alive by the shadow (which held it through its call for space).
        const model::hold_c pooled(m);
        // The peer is asked of Java, which may raise: the bounds worked out go again.
        try {
            result = peer::shadow_peer_for(env, s, reuse, shadowPeer);
        } catch (...) {
            was.restore(m);
            throw;
        }
    });
    return result;
}

}  // extern "C"

JNIEXPORT void JNICALL Java_h_aa(JNIEnv* env, jobject self, jlong matrix, jint bits, jbyte inverse) {
    export_guard(env, [&] {
        model& m = edited(env, self);
        const Matrix_c* rows = objconvert::from_jlong<Matrix_c>(matrix);
        if (!rows) throw new NullPointerException();
        m.matrix_partialtransform(*rows, bits, inverse != 0);
    });
}
