#pragma once
// The native exception family. Failures are thrown as heap objects by pointer and caught
// only by the export guard, which turns them into the matching Java exception.
#include <jni.h>

#include <type_traits>

#include "util/array/jnienv.h"
#include "util/floatmode.h"
#include "util/types.h"

class Exception {
public:
    Exception();
    explicit Exception(const char* text);
    virtual ~Exception();
    virtual void throwJavaException(JNIEnv* env);
    const char* message() const { return m_Message; }

    // printf-style message; the result is owned by the caller (pass it to a constructor).
    static const char* format(char* buffer, unsigned size, const char* fmt, ...)
        __attribute__((format(printf, 3, 4)));

protected:
    void raise(JNIEnv* env, const char* javaclass);

private:
    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;
    char* m_Message;
};

#define VANTREL_SIMPLE_EXCEPTION(name)                                   \
    class name : public Exception {                                      \
    public:                                                              \
        name() : Exception() {}                                          \
        explicit name(const char* text) : Exception(text) {}             \
        void throwJavaException(JNIEnv* env) override;                   \
    };

VANTREL_SIMPLE_EXCEPTION(RuntimeException)
VANTREL_SIMPLE_EXCEPTION(NativeError)
VANTREL_SIMPLE_EXCEPTION(ClassCastException)
VANTREL_SIMPLE_EXCEPTION(NullPointerException)
VANTREL_SIMPLE_EXCEPTION(OutOfMemory)
VANTREL_SIMPLE_EXCEPTION(IllegalArgumentException)
VANTREL_SIMPLE_EXCEPTION(IllegalStateException)
VANTREL_SIMPLE_EXCEPTION(NumberFormatException)
#undef VANTREL_SIMPLE_EXCEPTION

class ArrayIndexOutOfBoundsException : public Exception {
public:
    ArrayIndexOutOfBoundsException(int index, int length)
        : Exception(), m_Index(index), m_Length(length) {}
    void throwJavaException(JNIEnv* env) override;
    int index() const { return m_Index; }
    int length() const { return m_Length; }

private:
    int m_Index;
    int m_Length;
};

// Fault handling of the creating thread; nothing to install on Linux.
void setup_se_handling(JNIEnv* env);
void restore_se_handling();

// The library's globals have no locks. The x64 Windows build holds every export to the
// first thread that passed this check (for good) and refuses any other with
// RuntimeException "native(TH:owner,caller)"; elsewhere there is no check.
#if defined(_WIN32) && defined(_WIN64)
void check_jni_thread();
#else
inline void check_jni_thread() {}
#endif

// Consistency checks stay in release builds: report expression, file, line, function, end.
[[noreturn]] void consistency_failure(const char* expr, const char* file, int line,
                                      const char* function);
#define VANTREL_CHECK_AT(expr, file, line)                                         \
    do {                                                                           \
        if (!(expr)) consistency_failure(#expr, file, line, __PRETTY_FUNCTION__);  \
    } while (0)
#define VANTREL_CHECK(expr) VANTREL_CHECK_AT(expr, __FILE__, __LINE__)

// A Java callback or JNI call left an exception pending: end the export without further
// JNI calls. The guard sees the pending exception and leaves it for the caller.
void throw_if_java_exception(JNIEnv* env);

// What the export guard raises for a failure that is no Exception of the library's own,
// unless Java already has one pending.
void raise_system_exception(JNIEnv* env);

// The export guard: every export whose work can throw runs its body through it, in the
// library's floating-point mode; the caller's mode is back when it returns. It gives the
// Java-array wrappers this export's environment. The thread check comes first, so a
// refused call does none of its work.
#if defined(_WIN32)
// On Windows the guard is also where a native fault on the toolkit's thread ends
// (util/exception.cpp), one copy for every export.
void run_export(JNIEnv* env, bool checkThread, void (*body)(void*), void* context);

template <class Body>
inline void export_guard_with_check(JNIEnv* env, bool checkThread, Body&& body) {
    typedef typename std::remove_reference<Body>::type body_t;
    run_export(env, checkThread, [](void* b) { (*static_cast<body_t*>(b))(); },
               const_cast<void*>(static_cast<const void*>(&body)));
}
#else
template <class Body>
inline void export_guard_with_check(JNIEnv* env, bool checkThread, Body&& body) {
    LibraryFloatMode_c mode;
    jniarray::env = env;
    try {
        if (checkThread) check_jni_thread();
        body();
    } catch (Exception* e) {
        if (!env->ExceptionCheck()) e->throwJavaException(env);
        delete e;
    } catch (...) {
        raise_system_exception(env);
    }
}
#endif

template <class Body>
inline void export_guard(JNIEnv* env, Body&& body) {
    export_guard_with_check(env, true, body);
}
