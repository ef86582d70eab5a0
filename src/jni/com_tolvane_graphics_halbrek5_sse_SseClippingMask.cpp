// JNI glue of the clipping-mask peer (Java class "wa").
#include "peers/wa.h"

#include "core/objconvert.h"
#include "toolkit/clippingmask.h"
#include "util/array/copiedjniarray.h"
#include "util/exception.h"

extern "C" {

JNIEXPORT void JNICALL Java_wa_l(JNIEnv* env, jobject self, jint, jobject poolPeer, jint first, jint second,
                                 jintArray starts, jintArray lengths) {
    export_guard(env, [&] {
        objconvert::require_unbound(env, self, objconvert::get_clippingmask);
        memorymanager* pool = objconvert::get_memorypool(env, poolPeer);
        if (!pool) throw new NullPointerException();  // a released or destroyed pool
        copied_jintArrayRO s(starts);
        copied_jintArrayRO l(lengths);
        clippingmask* mask = new clippingmask(pool, first, second, s, l);
        try {
            objconvert::set_clippingmask(env, self, mask);
        } catch (...) {
            delete mask;
            throw;
        }
    });
}

JNIEXPORT void JNICALL Java_wa_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        delete clippingmask::of_peer(env, self);
        objconvert::set_clippingmask(env, self, nullptr);
    });
}

}  // extern "C"
