#pragma once
// A few values (a rectangle) written into the first n elements of a Java array by one call
// into the VM: pinning the array would take two more, the pin and its release. Reading is
// another matter: a pin and its release cost less than GetArrayRegion in this JVM.
#include <jni.h>

#include "util/arrayview.h"
#include "util/exception.h"
#include "util/types.h"

namespace jniregion {

// A Java array that no wrapper holds: null or shorter than n raises as an absent or short view.
inline void require_length(JNIEnv* env, jarray array, s64 n) {
    ::require_length(array != nullptr, array ? env->GetArrayLength(array) : 0, n);
}

inline void write(JNIEnv* env, jintArray array, s32 n, const s32* values) {
    require_length(env, array, n);
    env->SetIntArrayRegion(array, 0, n, reinterpret_cast<const jint*>(values));
}

}  // namespace jniregion
