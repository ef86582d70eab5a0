#pragma once
#include <jni.h>

#include "util/memorymanager/memorymanager.h"

class toolkit;

// A pool owned by a Java memory-pool peer; when full it asks Java (once per allocation)
// to let go of objects before it grows.
class memorypool final : public memorymanager {
public:
    memorypool(toolkit& tk, jobject javaPool, u32 size);
    ~memorypool();

    void garbagecollect() override;

    // True while an allocation is running: Java must not release or destroy the pool then.
    bool allocating() const { return m_Allocating > 0; }
    void monitor_enter() override { ++m_Allocating; }
    void monitor_exit() override { --m_Allocating; }

    toolkit* m_pToolkit;
    JavaVM* m_pJavaVM;  // outlives any toolkit; used for the environment
    jweak m_JavaPool;

private:
    JNIEnv* env() const;
    s32 m_Allocating;
};
