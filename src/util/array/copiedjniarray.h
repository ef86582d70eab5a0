/*
 * Wraps a Java array for the length of a scope: construction obtains the elements from the VM, and
 * destruction hands them back, with ReadOnly deciding whether changes are written to Java. A null
 * array is accepted and behaves as length 0 with null elements. Unlike a pinned array, this one
 * allows other JNI calls while it lives. It must be destroyed on the thread that made it, since
 * both ends use the current thread's environment.
 */
#pragma once
// Scoped access to a Java primitive array by copy (Get/Release<Type>ArrayElements) on the
// environment that the export guard stored (util/array/jnienv.h).
#include <jni.h>

#include "util/array/jnienv.h"
#include "util/array/jniregion.h"
#include "util/array/sharedarray.h"
#include "util/arrayview.h"
#include "util/exception.h"

// Left undefined, so an element and array pair without a specialisation below fails to compile.
template <class T, class JArray> struct jni_elements;

#define VANTREL_JNI_ELEMENTS(T, JArray, JType, Name)                                    \
    template <> struct jni_elements<T, JArray> {                                        \
        static T* get(JNIEnv* e, JArray a, jboolean* c) {                               \
            return reinterpret_cast<T*>(e->Get##Name##ArrayElements(a, c));             \
        }                                                                               \
        static void release(JNIEnv* e, JArray a, T* p, jint mode) {                     \
            e->Release##Name##ArrayElements(a, reinterpret_cast<JType*>(p), mode);      \
        }                                                                               \
    };
VANTREL_JNI_ELEMENTS(int, jintArray, jint, Int)
VANTREL_JNI_ELEMENTS(short, jshortArray, jshort, Short)
VANTREL_JNI_ELEMENTS(signed char, jbyteArray, jbyte, Byte)
VANTREL_JNI_ELEMENTS(unsigned char, jbooleanArray, jboolean, Boolean)
VANTREL_JNI_ELEMENTS(float, jfloatArray, jfloat, Float)
#undef VANTREL_JNI_ELEMENTS

template <class T, class JArray, bool ReadOnly>
class copiedjniarray {
public:
    explicit copiedjniarray(JArray a) : isCopy(JNI_FALSE), array(a), elements(nullptr) {
        if (array) getElements();
    }
    ~copiedjniarray() {
        if (array) releaseElements();
        array = nullptr;
        elements = nullptr;
    }

    void getElements() {
        elements = jni_elements<T, JArray>::get(env, array, &isCopy);
        // Out of memory in the VM: its exception is pending, end the export.
        if (!elements) {
            // With array null, a later destructor run releases nothing.
            array = nullptr;
            throw_if_java_exception(env);
            throw new OutOfMemory("array elements");
        }
    }
    void releaseElements() {
        // JNI_ABORT frees a copy without writing it back; 0 copies back and frees. If the VM gave
        // direct access instead of a copy, JNI_ABORT undoes nothing, so read-only users must not
        // write to elements.
        jni_elements<T, JArray>::release(env, array, elements, ReadOnly ? JNI_ABORT : 0);
    }

    s32 length() const { return array ? env->GetArrayLength(array) : 0; }

    // Bad input from Java: the array must hold at least n elements.
    void require(s64 n) const { ::require_length(array != nullptr, length(), n); }
    // The elements as the engine takes them; null is absent.
    arrayview<T> view() const { return {elements, length()}; }

    // Converts by value, element by element: a signed char -1 becomes int -1, while an unsigned
    // char 255 stays 255. The out pointer is taken after the allocation, and the loop allocates
    // nothing that could move the block.
    template <class U>
    sharedarray<U> toSharedarray(memorymanager* pool) const {
        if (!array) return sharedarray<U>();
        s32 n = length();
        sharedarray<U> result(pool, (u32)n);
        U* out = result.elements();
        for (s32 i = 0; i < n; ++i) out[i] = (U)elements[i];
        return result;
    }

    jboolean isCopy;
    JArray array;
    T* elements;

    // Holds no pointer itself; every use reads the calling thread's variable.
    static constexpr jniarray::thread_env env{};

private:
    copiedjniarray(const copiedjniarray&) = delete;
    copiedjniarray& operator=(const copiedjniarray&) = delete;
};

typedef copiedjniarray<int, jintArray, true> copied_jintArrayRO;
typedef copiedjniarray<int, jintArray, false> copied_jintArrayRW;
typedef copiedjniarray<short, jshortArray, true> copied_jshortArrayRO;
typedef copiedjniarray<short, jshortArray, false> copied_jshortArrayRW;
typedef copiedjniarray<signed char, jbyteArray, true> copied_jbyteArrayRO;
typedef copiedjniarray<signed char, jbyteArray, false> copied_jbyteArrayRW;
typedef copiedjniarray<unsigned char, jbooleanArray, true> copied_jbooleanArrayRO;
typedef copiedjniarray<unsigned char, jbooleanArray, false> copied_jbooleanArrayRW;
typedef copiedjniarray<float, jfloatArray, true> copied_jfloatArrayRO;
typedef copiedjniarray<float, jfloatArray, false> copied_jfloatArrayRW;
