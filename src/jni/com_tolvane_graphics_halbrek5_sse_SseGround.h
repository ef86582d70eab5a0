#pragma once
// The height queries of a ground for native callers, exported with C++ linkage. A native
// exception becomes a pending Java exception and the result is 0.
#include <jni.h>

// Corner height at grid (x, z); 0 outside the grid.
JNIEXPORT jint JNICALL SSEGROUND_GETH(JNIEnv* env, jobject ground, jint x, jint z);
// Height at world (x, z), bilinear over the tile that holds it; 0 outside the grid.
JNIEXPORT jint JNICALL SSEGROUND_GETAVH(JNIEnv* env, jobject ground, jint x, jint z);
