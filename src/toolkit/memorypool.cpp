#include "toolkit/memorypool.h"

#include "toolkit/toolkit.h"
#include "util/exception.h"
#include "util/liveregistry.h"

namespace {
// Java hands pools back as addresses in the peers' "nativeid"; a pool may be destroyed on any
// thread (Windows x64) while another allocates, so the registry is locked.
typedef LiveRegistry_c<memorymanager, true> live_pools;
}  // namespace

memorypool::memorypool(toolkit& tk, jobject javaPool, u32 size)
    : memorymanager(size), m_pToolkit(&tk), m_pJavaVM(tk.m_pJavaVM), m_JavaPool(nullptr) {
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

void memorypool::garbagecollect() {
    // A toolkit destroyed before its pools has no Java object left to ask.
    if (toolkit::is_live(m_pToolkit)) m_pToolkit->garbagecollect();
}
