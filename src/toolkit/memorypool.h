#pragma once
#include <jni.h>

#include <optional>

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

    // Counts a call of another thread than the toolkit's into p when p is live (made for
    // Java and not destroyed), in one step with the look-up; false when it is not. The call's
    // memorymanager::shared_c counts it out.
    static bool enter_shared(memorymanager* p);
    // The release and the destroy of the Java peer, refused ("the pool is in use") while
    // another thread's call has counted the pool in, and while this thread's own work holds
    // it (as refuse_in_use says).
    void release();
    static void destroy(memorypool* pool);
    // Held while an allocation runs: Java must not release or destroy the pool then.
    inuse_c allocating;
    void monitor_enter() override { allocating.enter(); }
    void monitor_exit() override { allocating.leave(); }

    toolkit* m_pToolkit;
    const u64 m_ToolkitSerial;  // tells m_pToolkit from a later toolkit at its address
    JavaVM* m_pJavaVM;  // outlives any toolkit; used for the environment
    jweak m_JavaPool;

private:
    JNIEnv* env() const;
    void refuse_in_use() const;
};

// What h.KA and h.pa hold for their length on another thread than the toolkit's: their live
// pools (the model's first) counted in and locked, the demand placed in the first
// (memorymanager::shared_c); a pool that has gone refuses the call first. Nothing on the
// toolkit's thread, whose allocations may move blocks as ever, and whose operations check
// the pools themselves.
class sharedcall_c {
public:
    template <class Demand>
    sharedcall_c(const memorymanager::shared_pool_s (&pools)[3], const Demand& demand) {
        if (!toolkit_thread()) m_Call.emplace(pools, &memorypool::enter_shared, demand);
    }

private:
    static bool toolkit_thread();
    std::optional<memorymanager::shared_c> m_Call;
};
