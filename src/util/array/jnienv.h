#pragma once
// The JNI environment that every Java-array wrapper (copied and pinned, all element types)
// works on. The export guard stores its own environment here on entry, so an export never
// sets it by hand. It is the thread's own: a few exports run on any thread, and an
// environment used on another thread than its own aborts the VM. (__thread: constant
// initialisation, so no access goes through a wrapper function.)
#include <jni.h>

namespace jniarray {
extern __thread JNIEnv* env;

// The wrappers' `env` member: this thread's environment, read and set as a plain pointer.
struct thread_env {
    operator JNIEnv*() const { return env; }
    JNIEnv* operator->() const { return env; }
    const thread_env& operator=(JNIEnv* e) const {
        env = e;
        return *this;
    }
};
}  // namespace jniarray
