// JNI glue of the depth-buffer peer (Java class "oa").
#include "peers/oa.h"

#include "jni/peer.h"
#include "toolkit/DepthBuffer.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

extern "C" {

JNIEXPORT void JNICALL Java_oa_g(JNIEnv* env, jobject self, jint width, jint height) {
    export_guard(env, [&] {
        peer::create<DepthBuffer_c>(env, self, [&] {
            // Has to precede the casts below: a width of -1 would become 4294967295 as u32.
            if (width < 0 || height < 0) throw new IllegalArgumentException("negative depth buffer size");
            // Owns the object while Allocate runs, so a throw there frees it; release then hands
            // it to the peer.
            std::unique_ptr<DepthBuffer_c> db(new DepthBuffer_c());
            db->Allocate((u32)width, (u32)height);
            return db.release();
        });
    });
}

JNIEXPORT void JNICALL Java_oa_za(JNIEnv* env, jobject self, jlong address, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        // Works from the address that Java passes, not from the peer's field. Address 0 skips the
        // delete, but the peer is unbound all the same.
        if (address) delete peer::at<DepthBuffer_c>(address);
        peer::unbind<DepthBuffer_c>(env, self);
    });
}

}  // extern "C"
