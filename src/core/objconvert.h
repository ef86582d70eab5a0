#pragma once
// Binding of Java peers to native objects through their long field "nativeid".
#include <jni.h>

#include <atomic>
#include <cstdint>

#include "util/exception.h"

class toolkit;
class memorymanager;
class model;
class Sprite_c;
class DepthBuffer_c;
class clippingmask;
class ground;
class font_mono;
class font_paletted;
class font_alpha;
class shadow;
class threadresource;
class canvas;

namespace objconvert {

// Native address <-> Java long; null is 0.
inline jlong to_jlong(const void* p) { return (jlong)(intptr_t)p; }
template <class T> inline T* from_jlong(jlong v) { return reinterpret_cast<T*>((intptr_t)v); }

// Each class's field id of "nativeid", filled on first use by whichever thread comes first
// (h.KA and h.pa look peers up on any thread); null until then.
#define VANTREL_PEER(name, type)                         \
    extern std::atomic<jfieldID> name##_nativeid;        \
    void set_##name(JNIEnv* env, jobject obj, type* p);  \
    type* get_##name(JNIEnv* env, jobject obj);
VANTREL_PEER(toolkit, toolkit)
VANTREL_PEER(memorypool, memorymanager)
VANTREL_PEER(model, model)
VANTREL_PEER(sprite, Sprite_c)
VANTREL_PEER(depthbuffer, DepthBuffer_c)
VANTREL_PEER(clippingmask, clippingmask)
VANTREL_PEER(ground, ground)
VANTREL_PEER(font_mono, font_mono)
VANTREL_PEER(font_paletted, font_paletted)
VANTREL_PEER(font_alpha, font_alpha)
VANTREL_PEER(shadow, shadow)
VANTREL_PEER(threadresource, threadresource)
VANTREL_PEER(canvas, canvas)
#undef VANTREL_PEER

// Element i of a Java object array as a local reference, deleted when this goes; a pending
// Java exception, and a null element, raise.
class array_element {
public:
    array_element(JNIEnv* env, jobjectArray array, jsize i) : m_Env(env), m_Ref(env->GetObjectArrayElement(array, i)) {
        throw_if_java_exception(env);
        if (!m_Ref) throw new NullPointerException();
    }
    ~array_element() { m_Env->DeleteLocalRef(m_Ref); }
    array_element(const array_element&) = delete;
    array_element& operator=(const array_element&) = delete;
    jobject get() const { return m_Ref; }

private:
    JNIEnv* m_Env;
    jobject m_Ref;
};

}  // namespace objconvert
