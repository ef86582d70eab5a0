// JNI glue of the memory-pool peer (Java class "ba").
#include "peers/ba.h"

#include "jni/peer.h"
#include "toolkit/memorypool.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace {
memorypool* find_pool(JNIEnv* env, jobject self) {
    return static_cast<memorypool*>(peer::find_or_null<memorymanager>(env, self));
}
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_ba_sa(JNIEnv* env, jobject self, jint, jint size) {
    export_guard(env, [&] {
        peer::create<memorymanager>(env, self, [&] {
            toolkit& tk = toolkit::instance();
            if (size < 0) throw new IllegalArgumentException("negative pool size");
            return new memorypool(tk, self, (u32)size);
        });
    });
}

JNIEXPORT void JNICALL Java_ba_ha(JNIEnv* env, jobject self) {
    export_guard(env, [&] {
        memorypool* pool = find_pool(env, self);
        if (pool) {
            // The record stays for the rest of the process: handles may still leave its list.
            // Refused from inside the pool's own allocation (its Java "h") or an operation on
            // objects in it that called Java, and while another thread's call works in it.
            pool->release();
            toolkit* tk = toolkit::m_pInstance;
            if (tk && tk->m_pCurrentPool == pool) tk->m_pCurrentPool = nullptr;
        }
        peer::unbind<memorymanager>(env, self);
    });
}

JNIEXPORT void JNICALL Java_ba_ma(JNIEnv* env, jobject self, jboolean checkThread) {
    export_guard_with_check(env, checkThread != JNI_FALSE, [&] {
        memorypool* pool = find_pool(env, self);
        if (pool) {
            memorypool::destroy(pool);
            toolkit* tk = toolkit::m_pInstance;
            if (tk && tk->m_pCurrentPool == pool) tk->m_pCurrentPool = nullptr;
        }
        peer::unbind<memorymanager>(env, self);
    });
}

// Nothing to do, but the thread check all the same.
JNIEXPORT void JNICALL Java_ba_u(JNIEnv* env, jobject) {
    export_guard(env, [] {});
}

}  // extern "C"
