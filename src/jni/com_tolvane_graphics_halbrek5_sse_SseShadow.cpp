// JNI glue of the shadow peer (Java class "aa").
#include "peers/aa.h"

#include "jni/peer.h"
#include "util/exception.h"

extern "C" {

JNIEXPORT void JNICALL Java_aa_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        delete peer::find_or_null<shadow>(env, self);
        peer::unbind<shadow>(env, self);
    });
}

}  // extern "C"
