// Fault sites of every kind that the Windows fault handling must carry to the export guard,
// in a DLL built like the library, with the library's own fault handling and guard: a load
// right after an object with a destructor became live (the faulting instruction opens its
// cleanup's region of the unwind tables), a leaf function (no frame: the stack is 8 bytes off
// 16-byte alignment), a destructor and a noexcept function (which may not throw). The host
// faults each through sites_fault with an address no page is mapped at and counts the
// cleanups that ran. On x64 also faults inside the C runtime's routines that the library
// calls (memcpy, memmove, memset, memchr, memcmp, strlen), each called with a live object
// (whose cleanup is skipped: such a call is taken for one that cannot throw).
#include <jni.h>

#include <cstdint>
#include <cstring>

#include "util/exception.h"

namespace {

volatile int cleanups = 0;
volatile int sink = 0;

struct counted {
    ~counted() { cleanups = cleanups + 1; }
};

__attribute__((noipa)) void live_destructor_site(volatile int* p) {
    counted c;
    *p = 1;
}

__attribute__((noipa)) int leaf_site(volatile int* p) { return *p; }

__attribute__((noipa)) void leaf_caller(volatile int* p) {
    counted c;
    sink = leaf_site(p);
}

struct faulting {
    volatile int* p;
    __attribute__((noipa)) ~faulting() {
        counted inner;
        *p = 2;
    }
};

__attribute__((noipa)) void destructor_site(volatile int* p) {
    counted outer;
    faulting f{p};
}

__attribute__((noipa)) void noexcept_site(volatile int* p) noexcept {
    counted c;
    *p = 3;
}

// The length comes from memory, so that the compiler calls the routine.
volatile size_t length = 4096;

char buffer[4096];

__attribute__((noipa)) void runtime_site(int routine, volatile int* p) {
    counted c;
    void* bad = const_cast<int*>(p);
    switch (routine) {
    case 0: std::memcpy(buffer, bad, length); break;
    case 1: std::memmove(bad, buffer, length); break;
    case 2: std::memset(bad, 0, length); break;
    case 3: sink = std::memchr(bad, 1, length) != nullptr; break;
    case 4: sink = std::memcmp(bad, buffer, length); break;
    case 5: sink = (int)std::strlen(static_cast<const char*>(bad)); break;
    }
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL sites_setup(JNIEnv* env) { setup_se_handling(env); }

JNIEXPORT void JNICALL sites_restore() { restore_se_handling(); }

JNIEXPORT jint JNICALL sites_cleanups() { return cleanups; }

// kind 0: live destructor, 1: leaf, 2: destructor, 3: noexcept function; 4 to 9: inside
// memcpy, memmove, memset, memchr, memcmp, strlen.
JNIEXPORT void JNICALL sites_fault(JNIEnv* env, jint kind, jlong address) {
    export_guard(env, [&] {
        volatile int* p = reinterpret_cast<volatile int*>((intptr_t)address);
        switch (kind) {
        case 0: live_destructor_site(p); break;
        case 1: leaf_caller(p); break;
        case 2: destructor_site(p); break;
        case 3: noexcept_site(p); break;
        case 4: case 5: case 6: case 7: case 8: case 9: runtime_site(kind - 4, p); break;
        default: throw new IllegalArgumentException("no such fault site");
        }
    });
}

}  // extern "C"
