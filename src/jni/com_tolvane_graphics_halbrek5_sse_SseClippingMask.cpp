// JNI glue of the clipping-mask peer (Java class "wa").
#include "peers/wa.h"

#include "jni/peer.h"
#include "util/array/copiedjniarray.h"
#include "util/exception.h"

extern "C" {

JNIEXPORT void JNICALL Java_wa_l(JNIEnv* env, jobject self, jint, jobject poolPeer, jint first, jint second,
                                 jintArray starts, jintArray lengths) {
    export_guard(env, [&] {
        peer::create<clippingmask>(env, self, [&] {
            // The pool is looked up before the arrays are copied. s and l are locals of this
            // lambda and go when it returns, so the mask has to take what it needs from them
            // inside its constructor.
            memorymanager& pool = peer::find<memorymanager>(env, poolPeer);  // 0: released or destroyed
            copied_jintArrayRO s(starts);
            copied_jintArrayRO l(lengths);
            return new clippingmask(&pool, first, second, s, l);
        });
    });
}

JNIEXPORT void JNICALL Java_wa_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        // Deletes first and unbinds second, since the lookup needs the binding.
        delete peer::find_or_null<clippingmask>(env, self);
        peer::unbind<clippingmask>(env, self);
    });
}

}  // extern "C"
