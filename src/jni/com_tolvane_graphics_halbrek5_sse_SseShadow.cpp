// JNI glue of the shadow peer (Java class "aa").
#include <jni.h>

#include "core/objconvert.h"
#include "terrain/shadow.h"
#include "util/exception.h"

extern "C" {

JNIEXPORT void JNICALL Java_aa_ma(JNIEnv* env, jobject self, jboolean) {
    export_guard(env, [&] {
        delete shadow::of_peer(env, self);
        objconvert::set_shadow(env, self, nullptr);
    });
}

}  // extern "C"
