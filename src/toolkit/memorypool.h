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

    // Counts a call of another thread than the toolkit's into each pool of pools that is
    // live (made for Java and not destroyed), in one step with the look-up; the others
    // become null. The call's memorymanager::shared_c counts them out.
    static void enter_shared(memorymanager* (&pools)[3]);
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

// What h.KA and h.pa hold for their length on another thread than the toolkit's: the live
// pools among pools (the model's first) counted in and locked, the demand placed in the
// first (memorymanager::shared_c). Nothing on the toolkit's thread, whose allocations may
// move blocks as ever.
class sharedcall_c {
public:
    // witness: a handle of the model's in its pool (see memorymanager::shared_c).
    sharedcall_c(memorymanager* model, memorymanager* ground1, memorymanager* ground2,
                 const memorymanager::demand_s* demand, int count, const allocatedmemory_autopointer* witness);

private:
    std::optional<memorymanager::shared_c> m_Call;
};
