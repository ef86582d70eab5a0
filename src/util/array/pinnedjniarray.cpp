/*
 * Holds storage for one process-wide pin count and each thread's environment.
 */
#include "util/array/pinnedjniarray.h"

#include "util/array/jnienv.h"

s32 pin_count = 0;
__thread JNIEnv* jniarray::env = nullptr;
