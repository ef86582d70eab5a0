#pragma once
// The floating-point mode of the library's arithmetic. Drawing runs with denormals flushed
// (FTZ) and denormal inputs taken as zero (DAZ), round to nearest, every exception masked:
// denormals would slow the vector code, and the drawing results are defined in this mode.
// MXCSR belongs to the calling Java thread, so the library holds its mode only for the
// length of an export and hands the caller's mode back on return and around every callback.
#include <xmmintrin.h>

#include "util/types.h"

// Every export reads and writes the frame pointer below twice. In a shared library the
// default TLS model calls __tls_get_addr for each access; the initial-exec model is one
// thread-pointer-relative load. It takes one pointer of the static TLS that the C library
// keeps spare for libraries loaded later (the JVM loads this one with dlopen). MinGW
// emulates TLS: no model there.
#if defined(__ELF__)
#define VANTREL_TLS_FAST __attribute__((tls_model("initial-exec")))
#else
#define VANTREL_TLS_FAST
#endif

namespace FloatMode_n {
// 0x1F80 (round to nearest, all six exceptions masked) | FTZ (bit 15) | DAZ (bit 6).
constexpr u32 Library = 0x9FC0;
}  // namespace FloatMode_n

// Held by the export frame: the library's mode from here to the end of the scope, then the
// caller's MXCSR again, whichever way the scope is left. Frames nest (an export called from
// a callback into Java); each remembers its own caller.
class LibraryFloatMode_c {
public:
    LibraryFloatMode_c() : m_Caller(_mm_getcsr()), m_pOuter(s_pCaller) {
        s_pCaller = &m_Caller;
        _mm_setcsr(FloatMode_n::Library);
    }
    ~LibraryFloatMode_c() {
        s_pCaller = m_pOuter;
        _mm_setcsr(m_Caller);
    }
    // The caller's MXCSR of the innermost frame on this thread; null outside every frame.
    static const u32* caller() { return s_pCaller; }

private:
    LibraryFloatMode_c(const LibraryFloatMode_c&) = delete;
    LibraryFloatMode_c& operator=(const LibraryFloatMode_c&) = delete;
    u32 m_Caller;
    const u32* m_pOuter;
    static inline thread_local const u32* s_pCaller VANTREL_TLS_FAST = nullptr;
};

// Around a call into Java: the mode of the export's caller for the call, then the mode the
// library had before it. Outside every frame it changes nothing.
class JavaFloatMode_c {
public:
    JavaFloatMode_c() : m_Saved(_mm_getcsr()) {
        if (const u32* c = LibraryFloatMode_c::caller()) _mm_setcsr(*c);
    }
    ~JavaFloatMode_c() { _mm_setcsr(m_Saved); }

private:
    JavaFloatMode_c(const JavaFloatMode_c&) = delete;
    JavaFloatMode_c& operator=(const JavaFloatMode_c&) = delete;
    u32 m_Saved;
};
