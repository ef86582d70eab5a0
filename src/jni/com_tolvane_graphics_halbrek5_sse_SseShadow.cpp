// JNI glue of the shadow peer (Java class "aa").
#include "peers/aa.h"

#include "core/objconvert.h"
#include "terrain/shadow.h"
#include "util/exception.h"

extern "C" {

JNIEXPORT void JNICALL Java_aa_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        delete shadow::of_peer(env, self);
        objconvert::set_shadow(env, self, nullptr);
    });
}

}  // extern "C"
