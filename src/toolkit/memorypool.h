#pragma once
#include <jni.h>

#include "util/inuse.h"
#include "util/memorymanager/memorymanager.h"

class toolkit;

// A pool owned by a Java memory-pool peer; when full it asks Java (once per allocation)
// to let go of objects before it grows.
class memorypool final : public memorymanager {
public:
    memorypool(toolkit& tk, jobject javaPool, u32 size);
    ~memorypool();

    // Whether p is a pool made for Java and not yet destroyed (a released one still is).
    static bool is_live(const memorymanager* p);

    void garbagecollect() override;

    // Held while an allocation runs: Java must not release or destroy the pool then.
    inuse_c allocating;
    void monitor_enter() override { allocating.enter(); }
    void monitor_exit() override { allocating.leave(); }

    toolkit* m_pToolkit;
    JavaVM* m_pJavaVM;  // outlives any toolkit; used for the environment
    jweak m_JavaPool;

private:
    JNIEnv* env() const;
};
