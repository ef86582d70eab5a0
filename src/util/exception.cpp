#include "util/exception.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#endif

static char* copy_text(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

Exception::Exception() : m_Message(copy_text("")) {}
Exception::Exception(const char* text) : m_Message(copy_text(text ? text : "")) {}
Exception::~Exception() { delete[] m_Message; }

const char* Exception::format(char* buffer, unsigned size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, size, fmt, args);
    va_end(args);
    return buffer;
}

void Exception::raise(JNIEnv* env, const char* javaclass) {
    jclass cls = env->FindClass(javaclass);
    if (cls) env->ThrowNew(cls, m_Message);
}

void Exception::throwJavaException(JNIEnv* env) { raise(env, "java/lang/Exception"); }
void RuntimeException::throwJavaException(JNIEnv* env) { raise(env, "java/lang/RuntimeException"); }
void ClassCastException::throwJavaException(JNIEnv* env) { raise(env, "java/lang/ClassCastException"); }
void OutOfMemory::throwJavaException(JNIEnv* env) { raise(env, "java/lang/OutOfMemoryError"); }
void IllegalArgumentException::throwJavaException(JNIEnv* env) {
    raise(env, "java/lang/IllegalArgumentException");
}
void IllegalStateException::throwJavaException(JNIEnv* env) {
    raise(env, "java/lang/IllegalStateException");
}
void NumberFormatException::throwJavaException(JNIEnv* env) {
    raise(env, "java/lang/NumberFormatException");
}

void NullPointerException::throwJavaException(JNIEnv* env) {
    jclass cls = env->FindClass("java/lang/NullPointerException");
    if (cls) env->ThrowNew(cls, "");
}

void NativeError::throwJavaException(JNIEnv* env) {
    std::fputs("Throwing: ", stdout);
    std::fputs(message(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    raise(env, "tolvane3/graphics2/NativeError");
}

void ArrayIndexOutOfBoundsException::throwJavaException(JNIEnv* env) {
    jclass cls = env->FindClass("java/lang/ArrayIndexOutOfBoundsException");
    if (!cls) return;
    jmethodID init = env->GetMethodID(cls, "<init>", "(I)V");
    if (!init) return;
    jobject obj = env->NewObject(cls, init, (jint)m_Index);
    if (obj) env->Throw((jthrowable)obj);
}

#if defined(_WIN32)
// Windows: faults on the creating thread are not translated by this build yet; they end
// the process as they do on Linux.
void setup_se_handling(JNIEnv*) {}
void restore_se_handling() {}

#if defined(_WIN64)
// The system id of the owner thread; all ones until the first check.
static std::atomic<u32> jni_owner_thread{0xFFFFFFFFu};

void check_jni_thread() {
    u32 tid = (u32)GetCurrentThreadId();
    u32 owner = 0xFFFFFFFFu;
    // Of two first calls at once exactly one becomes the owner.
    if (jni_owner_thread.compare_exchange_strong(owner, tid) || owner == tid) return;
    char text[256];
    throw new RuntimeException(Exception::format(text, sizeof text, "native(TH:%d,%d)", (int)owner, (int)tid));
}
#endif

#else
void setup_se_handling(JNIEnv*) {}
void restore_se_handling() {}
#endif

void consistency_failure(const char* expr, const char* file, int line, const char* function) {
    std::fprintf(stderr, "%s:%d: %s: check `%s' failed\n", file, line, function, expr);
    std::fflush(stderr);
    std::abort();
}

void throw_if_java_exception(JNIEnv* env) {
    if (env->ExceptionCheck()) throw new RuntimeException("Java exception pending");
}
