// Where the calling thread's native stack is, for the Java tests that look for native objects
// on it: the address of a local of this call, just below the frames of the JNI calls that
// led to it.
#include <jni.h>

#include <cstdint>

extern "C" JNIEXPORT jlong JNICALL Java_StackProbe_here(JNIEnv*, jclass) {
    volatile char mark = 0;
    return (jlong)(uintptr_t)&mark;
}
