#include "core/objconvert.h"

#include "util/exception.h"

namespace objconvert {

// Fills the field-id and class caches on first use. The class is the peer class itself
// (found by its Java name), so that objects of subclasses and of the class share one cache.
// Two threads may fill them at once: the class that one of them stored first stays, and the
// field id, the same for both, is published after it.
static jfieldID cache_field(JNIEnv* env, jobject obj, std::atomic<jfieldID>& field, std::atomic<jclass>& cls,
                            const char* javaname) {
    if (jfieldID id = field.load(std::memory_order_acquire)) return id;
    jclass local = env->FindClass(javaname);
    if (!local) {
        env->ExceptionClear();
        local = env->GetObjectClass(obj);
    }
    jfieldID id = env->GetFieldID(local, "nativeid", "J");
    if (!id) {
        env->DeleteLocalRef(local);
        throw_if_java_exception(env);  // a class without "nativeid"
    }
    jclass weak = (jclass)env->NewWeakGlobalRef(local);
    env->DeleteLocalRef(local);
    jclass none = nullptr;
    if (!cls.compare_exchange_strong(none, weak, std::memory_order_acq_rel)) env->DeleteWeakGlobalRef(weak);
    field.store(id, std::memory_order_release);
    return id;
}

// An object of another class has no "nativeid" at that offset: reject it before reading.
static void check_class(JNIEnv* env, jobject obj, const std::atomic<jclass>& cls, const char* javaname) {
    if (!env->IsInstanceOf(obj, cls.load(std::memory_order_acquire))) throw new ClassCastException(javaname);
}

static void bind(JNIEnv* env, jobject obj, std::atomic<jfieldID>& field, std::atomic<jclass>& cls, const char* javaname,
                 const void* p) {
    jfieldID id = cache_field(env, obj, field, cls, javaname);
    check_class(env, obj, cls, javaname);
    env->SetLongField(obj, id, to_jlong(p));
}

static void* lookup(JNIEnv* env, jobject obj, std::atomic<jfieldID>& field, std::atomic<jclass>& cls,
                    const char* javaname) {
    if (!obj) throw new NullPointerException();
    jfieldID id = cache_field(env, obj, field, cls, javaname);
    check_class(env, obj, cls, javaname);
    return from_jlong<void>(env->GetLongField(obj, id));
}

#define VANTREL_PEER(name, type, javaname)                                                 \
    std::atomic<jfieldID> name##_nativeid{nullptr};                                        \
    static std::atomic<jclass> cl_##name{nullptr};                                         \
    void set_##name(JNIEnv* env, jobject obj, type* p) {                                   \
        bind(env, obj, name##_nativeid, cl_##name, javaname, p);                           \
    }                                                                                      \
    type* get_##name(JNIEnv* env, jobject obj) {                                           \
        return static_cast<type*>(lookup(env, obj, name##_nativeid, cl_##name, javaname)); \
    }
VANTREL_PEER(toolkit, toolkit, "ja")
VANTREL_PEER(memorypool, memorymanager, "ba")
VANTREL_PEER(model, model, "h")
VANTREL_PEER(sprite, Sprite_c, "fa")
VANTREL_PEER(depthbuffer, DepthBuffer_c, "oa")
VANTREL_PEER(clippingmask, clippingmask, "wa")
VANTREL_PEER(ground, ground, "i")
VANTREL_PEER(font_mono, font_mono, "m")
VANTREL_PEER(font_paletted, font_paletted, "ia")
VANTREL_PEER(font_alpha, font_alpha, "ea")
VANTREL_PEER(shadow, shadow, "aa")
VANTREL_PEER(threadresource, threadresource, "a")
VANTREL_PEER(canvas, canvas, "za")
#undef VANTREL_PEER

}  // namespace objconvert
