// Native callers of the ground's height queries, for the Java tests: each call goes through
// the exported C++ functions of libvantrel.so with the JVM's own environment.
#include <jni.h>

#include "jni/com_tolvane_graphics_halbrek5_sse_SseGround.h"

extern "C" {

JNIEXPORT jint JNICALL Java_HeightQueries_geth(JNIEnv* env, jclass, jobject ground, jint x, jint z) {
    return SSEGROUND_GETH(env, ground, x, z);
}

JNIEXPORT jint JNICALL Java_HeightQueries_getavh(JNIEnv* env, jclass, jobject ground, jint x, jint z) {
    return SSEGROUND_GETAVH(env, ground, x, z);
}

}  // extern "C"
