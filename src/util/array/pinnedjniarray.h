#pragma once
// Scoped pinned access to a Java primitive array (critical region: no other JNI call and no
// call into Java while it lives), on the environment that the export guard stored.
#include <jni.h>

#include "util/array/jnienv.h"
#include "util/array/jniregion.h"
#include "util/arrayview.h"
#include "util/exception.h"
#include "util/types.h"

extern s32 pin_count;  // arrays pinned at this moment

template <class T, class JArray, bool ReadOnly>
class pinnedjniarray {
public:
    explicit pinnedjniarray(JArray a) : pinnedjniarray(a, length_of(a)) {}
    // Where several arrays are pinned together, every length is read before the first pin
    // (length_of): no other JNI call may come while one is pinned.
    pinnedjniarray(JArray a, s32 n) : isCopy(JNI_FALSE), array(a), elements(nullptr), length(0) {
        if (!array) return;
        length = n;
        elements = static_cast<T*>(env->GetPrimitiveArrayCritical(array, &isCopy));
        if (!elements) {
            array = nullptr;
            length = 0;
            throw_if_java_exception(env);
            throw new OutOfMemory("array elements");
        }
        ++pin_count;
    }
    ~pinnedjniarray() {
        if (!array) return;
        env->ReleasePrimitiveArrayCritical(array, elements, ReadOnly ? JNI_ABORT : 0);
        array = nullptr;
        elements = nullptr;
        --pin_count;
    }

    static s32 length_of(JArray a) { return a ? env->GetArrayLength(a) : 0; }

    // Bad input from Java: the array must hold at least n elements.
    void require(s64 n) const { ::require_length(array != nullptr, length, n); }
    // The elements as the engine takes them; null is absent.
    arrayview<T> view() const { return {elements, length}; }

    jboolean isCopy;
    JArray array;
    T* elements;
    s32 length;

    static constexpr jniarray::thread_env env{};

private:
    pinnedjniarray(const pinnedjniarray&) = delete;
    pinnedjniarray& operator=(const pinnedjniarray&) = delete;
};

typedef pinnedjniarray<int, jintArray, true> pinned_jintArrayRO;
typedef pinnedjniarray<int, jintArray, false> pinned_jintArrayRW;
typedef pinnedjniarray<float, jfloatArray, true> pinned_jfloatArrayRO;
typedef pinnedjniarray<float, jfloatArray, false> pinned_jfloatArrayRW;
typedef pinnedjniarray<short, jshortArray, true> pinned_jshortArrayRO;
typedef pinnedjniarray<unsigned char, jbooleanArray, false> pinned_jbooleanArrayRW;
