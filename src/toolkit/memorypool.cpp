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

// A toolkit destroyed before its pools has no Java object left to ask.
void memorypool::garbagecollect() { toolkit::garbagecollect_live(m_pToolkit); }
