#pragma once
// How the getshadow exports of grounds and models answer with a shadow peer.
#include <jni.h>

#include "jni/peer.h"
#include "terrain/shadow.h"
#include "toolkit/toolkit.h"
#include "util/exception.h"

namespace peer {

// The Java object for shadow m made for the call that was given peer given (or null) to
// reuse, whose native shadow was reuse: given itself when m is reuse, else a new shadow peer
// from the toolkit's "WA" bound to m. When "WA" raises, gives null or no shadow peer, or a
// peer that holds a shadow already, m is freed and the Java object given keeps its own.
inline jobject shadow_peer_for(JNIEnv* env, shadow* m, shadow* reuse, jobject given) {
    if (m == reuse) return given;
    try {
        jobject fresh = toolkit::instance().createshadow();
        if (!fresh) throw new IllegalStateException("\"WA\" gave no shadow peer");
        try {
            bind<shadow>(env, fresh, m);
        } catch (...) {
            env->DeleteLocalRef(fresh);
            throw;
        }
        return fresh;
    } catch (...) {
        delete m;
        throw;
    }
}

}  // namespace peer
