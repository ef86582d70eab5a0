#include "toolkit/memorypool.h"

#include "toolkit/toolkit.h"
#include "util/exception.h"
#include "util/liveregistry.h"
#include "util/testpause.h"

namespace {
// Java hands pools back as addresses in the peers' "nativeid"; a pool may be destroyed on any
// thread (Windows x64) while another allocates, so the registry is locked.
typedef LiveRegistry_c<memorymanager, true> live_pools;
}  // namespace

memorypool::memorypool(toolkit& tk, jobject javaPool, u32 size)
    : memorymanager(size), m_pToolkit(&tk), m_ToolkitSerial(tk.m_Serial), m_pJavaVM(tk.m_pJavaVM), m_JavaPool(nullptr) {
    m_JavaPool = env()->NewWeakGlobalRef(javaPool);
    live_pools::Add(this);
}

memorypool::~memorypool() {
    live_pools::Remove(this);
    env()->DeleteWeakGlobalRef(m_JavaPool);
}

bool memorypool::is_live(const memorymanager* p) { return live_pools::Contains(p); }

JNIEnv* memorypool::env() const {
    JNIEnv* e = nullptr;
    m_pJavaVM->GetEnv(reinterpret_cast<void**>(&e), 0x10001);
    return e;
}

// A toolkit destroyed before its pools has no Java object left to ask.
void memorypool::garbagecollect() { toolkit::garbagecollect_live(m_pToolkit, m_ToolkitSerial); }

bool memorypool::enter_shared(memorymanager* p) {
    return live_pools::Enter(p, [](memorymanager& x) -> inuse_c& { return x.shared_calls; });
}

// Another thread's call that has counted the pool in (its lock, or its call for space, may
// be under way), then this thread's own work: an allocation whose call for space runs Java,
// an operation that called Java.
void memorypool::refuse_in_use() const {
    shared_calls.refuse("the pool is in use");
    allocating.refuse("pool is allocating");
    in_use.refuse("the pool is in use");
}

// A call that counts itself in after the check finds the pool released once it holds the
// lock, which the release takes; a destroy leaves the registry in one step with the check.
void memorypool::release() {
    refuse_in_use();
    testpause::at(testpause::place::pool_release);
    release_resources();
}

void memorypool::destroy(memorypool* pool) {
    live_pools::Remove(pool, [](memorymanager& p) { static_cast<memorypool&>(p).refuse_in_use(); });
    delete pool;
}

bool sharedcall_c::toolkit_thread() { return toolkit::on_toolkit_thread(); }
