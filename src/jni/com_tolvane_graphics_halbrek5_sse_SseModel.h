#pragma once
// The model's matrix step for native callers, exported with C++ linkage only: its name
// carries its parameter types, so no JVM binds it to a native method of "h". A native
// exception becomes a pending Java exception.
#include <jni.h>

// Moves the used vertices of the model peer self whose mask bits share one with bits through
// the Matrix_c at address matrix (row vectors, 16-byte aligned), or back through its rotation
// and translation when inverse is nonzero. Nothing without vertex mask bits.
// NullPointerException for a matrix address of 0 (and for the peer as every export of "h").
JNIEXPORT void JNICALL Java_h_aa(JNIEnv* env, jobject self, jlong matrix, jint bits, jbyte inverse);
