#pragma once
// The JNI environment that every Java-array wrapper (copied and pinned, all element types)
// works on. The export guard stores its own environment here on entry, so an export never
// sets it by hand; one Java thread drives the library at a time.
#include <jni.h>

namespace jniarray {
extern JNIEnv* env;
}  // namespace jniarray
