// JNI glue of the depth-buffer peer (Java class "oa").
#include "peers/oa.h"

#include "core/objconvert.h"
#include "toolkit/DepthBuffer.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

extern "C" {

JNIEXPORT void JNICALL Java_oa_g(JNIEnv* env, jobject self, jint width, jint height) {
    export_guard(env, [&] {
        objconvert::require_unbound(env, self, objconvert::get_depthbuffer);
        if (width < 0 || height < 0) throw new IllegalArgumentException("negative depth buffer size");
        DepthBuffer_c* db = new DepthBuffer_c();
        try {
            db->Allocate((u32)width, (u32)height);
            objconvert::set_depthbuffer(env, self, db);
        } catch (...) {
            delete db;
            throw;
        }
    });
}

JNIEXPORT void JNICALL Java_oa_za(JNIEnv* env, jobject self, jlong address, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        if (address) delete DepthBuffer_c::from_address(address);
        objconvert::set_depthbuffer(env, self, nullptr);
    });
}

}  // extern "C"
