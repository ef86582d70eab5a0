#pragma once
// A few values (a rectangle) written into the first n elements of a Java array by one call
// into the VM: pinning the array would take two more, the pin and its release. Reading is
// another matter: a pin and its release cost less than GetArrayRegion in this JVM.
#include <jni.h>

#include "util/exception.h"
#include "util/types.h"

namespace jniregion {

// Bad input from Java: a null array raises NullPointerException, one with fewer than n
// elements ArrayIndexOutOfBoundsException with its length (the first index read beyond
// it). n in 64 bits: a count times a stride can pass 2^31.
inline void require_length(bool present, s32 length, s64 n) {
    if (!present) throw new NullPointerException();
    if (length < n) throw new ArrayIndexOutOfBoundsException(length, length);
}

// The same for a Java array that no wrapper holds.
inline void require_length(JNIEnv* env, jarray array, s64 n) {
    require_length(array != nullptr, array ? env->GetArrayLength(array) : 0, n);
}

inline void write(JNIEnv* env, jintArray array, s32 n, const s32* values) {
    require_length(env, array, n);
    env->SetIntArrayRegion(array, 0, n, reinterpret_cast<const jint*>(values));
}

}  // namespace jniregion
