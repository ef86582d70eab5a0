#include "toolkit/memorypool.h"

#include "toolkit/toolkit.h"
#include "util/exception.h"

memorypool::memorypool(toolkit& tk, jobject javaPool, u32 size)
    : memorymanager(size), m_pToolkit(&tk), m_pJavaVM(tk.m_pJavaVM), m_JavaPool(nullptr) {
    m_JavaPool = env()->NewWeakGlobalRef(javaPool);
}

memorypool::~memorypool() { env()->DeleteWeakGlobalRef(m_JavaPool); }

JNIEnv* memorypool::env() const {
    JNIEnv* e = nullptr;
    m_pJavaVM->GetEnv(reinterpret_cast<void**>(&e), 0x10001);
    return e;
}

void memorypool::garbagecollect() {
    // A toolkit destroyed before its pools has no Java object left to ask.
    if (toolkit::is_live(m_pToolkit)) m_pToolkit->garbagecollect();
}
