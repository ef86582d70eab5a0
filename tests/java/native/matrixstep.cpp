// A native caller of the model's matrix step, for the Java tests: it builds the 16-byte
// aligned matrix that the step reads and calls the exported C++ function of libvantrel.so
// with the JVM's own environment.
#include <jni.h>

#include <cstdint>

#include "jni/com_tolvane_graphics_halbrek5_sse_SseModel.h"

extern "C" {

// rows: 16 floats row by row, or null for a matrix address of 0.
JNIEXPORT void JNICALL Java_MatrixStep_apply(JNIEnv* env, jclass, jobject model, jfloatArray rows, jint bits,
                                             jbyte inverse) {
    alignas(16) float matrix[16];
    if (rows) {
        env->GetFloatArrayRegion(rows, 0, 16, matrix);
        if (env->ExceptionCheck()) return;
    }
    Java_h_aa(env, model, rows ? (jlong)(intptr_t)matrix : 0, bits, inverse);
}

}  // extern "C"
