#pragma once
// A recording JNI environment for engine tests that need one but no real JVM: one Env is
// current at a time; it records the calls the engine makes, counts what must be given back
// (local and weak references, array copies and pins), hands the "SA" texture request to a
// test hook, and lets a test make a Java exception pending or the Java peer unreachable.
// Only the plain C JNI tables are used, so a program without GoogleTest can use it as well.
#include <jni.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace fakejni {

struct Recorder {
    std::vector<std::string> calls;  // FindClass, GetMethodID, Throw*, NewObject, Call*, weak refs
    bool pending = false;            // a Java exception is pending
    bool peerGone = false;           // weak references no longer reach their object
    int localRefs = 0;               // taken and not deleted
    int weakRefs = 0;                // created and not deleted
    int pinned = 0;                  // critical sections entered and not left
    // Critical sections hand out the array itself, as a VM that pins does, instead of a copy:
    // for benchmarks, which must not time the copy.
    bool pinInPlace = false;
    std::vector<jshort> requests;    // texture ids asked for through "SA", in order
    std::function<void()> onCall = [] {};  // runs inside every Java method called
    // Java's answer to "SA": by default a toolkit that has no such texture declines.
    std::function<bool(jshort)> onRequest = [](jshort) { return false; };
};
inline Recorder& rec() {
    static Recorder r;
    return r;
}

// What FindClass hands out; not a local reference the engine must count.
inline jclass theClass() { return reinterpret_cast<jclass>(1); }

inline jclass JNICALL FindClass(JNIEnv*, const char* name) {
    rec().calls.push_back(std::string("FindClass ") + name);
    return theClass();
}
inline jint JNICALL ThrowNew(JNIEnv*, jclass, const char* msg) {
    rec().calls.push_back(std::string("ThrowNew \"") + msg + "\"");
    rec().pending = true;
    return 0;
}
inline jmethodID JNICALL GetMethodID(JNIEnv*, jclass, const char* name, const char* sig) {
    rec().calls.push_back(std::string("GetMethodID ") + name + " " + sig);
    return reinterpret_cast<jmethodID>(2);
}
inline jobject JNICALL NewObjectV(JNIEnv*, jclass, jmethodID, va_list args) {
    rec().calls.push_back("NewObject " + std::to_string(va_arg(args, jint)));
    return reinterpret_cast<jobject>(3);
}
inline jint JNICALL Throw(JNIEnv*, jthrowable) {
    rec().calls.push_back("Throw");
    rec().pending = true;
    return 0;
}
inline jboolean JNICALL ExceptionCheck(JNIEnv*) { return rec().pending ? JNI_TRUE : JNI_FALSE; }
inline jweak JNICALL NewWeakGlobalRef(JNIEnv*, jobject o) {
    rec().calls.push_back("NewWeakGlobalRef");
    ++rec().weakRefs;
    return o;
}
inline void JNICALL DeleteWeakGlobalRef(JNIEnv*, jweak) {
    rec().calls.push_back("DeleteWeakGlobalRef");
    --rec().weakRefs;
}
inline jobject JNICALL NewLocalRef(JNIEnv*, jobject o) {
    if (rec().peerGone || !o) return nullptr;
    ++rec().localRefs;
    return o;
}
inline void JNICALL DeleteLocalRef(JNIEnv*, jobject o) {
    if (o && o != theClass()) --rec().localRefs;
}
inline void JNICALL CallVoidMethodV(JNIEnv*, jobject, jmethodID, va_list) {
    rec().calls.push_back("CallVoidMethod");
    rec().onCall();
}
// The only boolean method the engine calls is "SA" (short id).
inline jboolean JNICALL CallBooleanMethodV(JNIEnv*, jobject, jmethodID, va_list args) {
    const jshort id = (jshort)va_arg(args, int);
    rec().calls.push_back("CallBooleanMethod " + std::to_string(id));
    rec().requests.push_back(id);
    rec().onCall();
    return rec().onRequest(id) ? JNI_TRUE : JNI_FALSE;
}
inline jobject JNICALL CallObjectMethodV(JNIEnv*, jobject, jmethodID, va_list) {
    rec().calls.push_back("CallObjectMethod");
    rec().onCall();
    return reinterpret_cast<jobject>(4);
}

// A Java int array: the elements handed out are always copies, as a VM may make them, so a
// wrapper that forgets to write back or to release is seen.
struct IntArray {
    std::vector<jint> values;
    int outstanding = 0;  // copies handed out and not yet released
};
inline jintArray wrap(IntArray& a) { return reinterpret_cast<jintArray>(&a); }
inline IntArray& unwrap(jarray a) { return *reinterpret_cast<IntArray*>(a); }

inline jsize JNICALL GetArrayLength(JNIEnv*, jarray a) { return (jsize)unwrap(a).values.size(); }
inline jint* JNICALL GetIntArrayElements(JNIEnv*, jintArray a, jboolean* isCopy) {
    IntArray& arr = unwrap(a);
    jint* copy = new jint[arr.values.size() + 1];  // + 1: never a zero-length new
    std::memcpy(copy, arr.values.data(), arr.values.size() * sizeof(jint));
    if (isCopy) *isCopy = JNI_TRUE;
    ++arr.outstanding;
    return copy;
}
inline void JNICALL ReleaseIntArrayElements(JNIEnv*, jintArray a, jint* elems, jint mode) {
    IntArray& arr = unwrap(a);
    if (mode != JNI_ABORT) std::memcpy(arr.values.data(), elems, arr.values.size() * sizeof(jint));
    delete[] elems;
    --arr.outstanding;
}
inline void* JNICALL GetPrimitiveArrayCritical(JNIEnv* e, jarray a, jboolean* isCopy) {
    ++rec().pinned;
    if (!rec().pinInPlace) return GetIntArrayElements(e, (jintArray)a, isCopy);
    if (isCopy) *isCopy = JNI_FALSE;
    return unwrap(a).values.data();
}
inline void JNICALL ReleasePrimitiveArrayCritical(JNIEnv* e, jarray a, void* elems, jint mode) {
    --rec().pinned;
    if (!rec().pinInPlace) ReleaseIntArrayElements(e, (jintArray)a, (jint*)elems, mode);
}

struct Env;
inline Env*& current() {
    static Env* e = nullptr;
    return e;
}

struct Env {
    JNINativeInterface_ table;
    JNIInvokeInterface_ vmtable;
    JNIEnv env;
    JavaVM vm;

    static jint JNICALL GetJavaVM(JNIEnv*, JavaVM** out) {
        *out = &current()->vm;
        return JNI_OK;
    }
    static jint JNICALL GetEnv(JavaVM*, void** out, jint) {
        *out = &current()->env;
        return JNI_OK;
    }

    Env() {
        std::memset(&table, 0, sizeof table);
        std::memset(&vmtable, 0, sizeof vmtable);
        table.FindClass = FindClass;
        table.ThrowNew = ThrowNew;
        table.GetMethodID = GetMethodID;
        table.NewObjectV = NewObjectV;
        table.Throw = Throw;
        table.ExceptionCheck = ExceptionCheck;
        table.NewWeakGlobalRef = NewWeakGlobalRef;
        table.DeleteWeakGlobalRef = DeleteWeakGlobalRef;
        table.NewLocalRef = NewLocalRef;
        table.DeleteLocalRef = DeleteLocalRef;
        table.CallVoidMethodV = CallVoidMethodV;
        table.CallBooleanMethodV = CallBooleanMethodV;
        table.CallObjectMethodV = CallObjectMethodV;
        table.GetJavaVM = GetJavaVM;
        table.GetArrayLength = GetArrayLength;
        table.GetIntArrayElements = GetIntArrayElements;
        table.ReleaseIntArrayElements = ReleaseIntArrayElements;
        table.GetPrimitiveArrayCritical = GetPrimitiveArrayCritical;
        table.ReleasePrimitiveArrayCritical = ReleasePrimitiveArrayCritical;
        vmtable.GetEnv = GetEnv;
        env.functions = &table;
        vm.functions = &vmtable;
        rec() = Recorder();
        current() = this;
    }
    ~Env() { current() = nullptr; }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;
};

}  // namespace fakejni
