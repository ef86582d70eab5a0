#pragma once
// A recording JNI environment for engine tests that need one but no real JVM.
#include <jni.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace fakejni {

struct Recorder {
    std::vector<std::string> calls;
    bool pending = false;
    bool peerGone = false;  // weak references no longer reach their object
    int localRefs = 0;      // taken and not deleted
    std::function<void()> onCall = [] {};  // runs inside every Java method called
};
inline Recorder& rec() {
    static Recorder r;
    return r;
}

inline jclass JNICALL FindClass(JNIEnv*, const char* name) {
    rec().calls.push_back(std::string("FindClass ") + name);
    return reinterpret_cast<jclass>(1);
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
    return o;
}
inline void JNICALL DeleteWeakGlobalRef(JNIEnv*, jweak) { rec().calls.push_back("DeleteWeakGlobalRef"); }
inline jobject JNICALL NewLocalRef(JNIEnv*, jobject o) {
    if (rec().peerGone || !o) return nullptr;
    ++rec().localRefs;
    return o;
}
inline void JNICALL DeleteLocalRef(JNIEnv*, jobject o) {
    if (o && o != reinterpret_cast<jobject>(1)) --rec().localRefs;  // 1: a class of FindClass
}
inline void JNICALL CallVoidMethodV(JNIEnv*, jobject, jmethodID, va_list) {
    rec().calls.push_back("CallVoidMethod");
    rec().onCall();
}
inline jboolean JNICALL CallBooleanMethodV(JNIEnv*, jobject, jmethodID, va_list args) {
    rec().calls.push_back("CallBooleanMethod " + std::to_string(va_arg(args, int)));
    rec().onCall();
    return JNI_TRUE;
}
inline jobject JNICALL CallObjectMethodV(JNIEnv*, jobject, jmethodID, va_list) {
    rec().calls.push_back("CallObjectMethod");
    rec().onCall();
    return reinterpret_cast<jobject>(4);
}

// A Java int array: the elements handed out are always copies, as a VM may make them.
struct IntArray {
    std::vector<int> values;
    int outstanding = 0;  // copies handed out and not yet released
};
inline jintArray wrap(IntArray& a) { return reinterpret_cast<jintArray>(&a); }
inline IntArray& unwrap(jarray a) { return *reinterpret_cast<IntArray*>(a); }

inline jsize JNICALL GetArrayLength(JNIEnv*, jarray a) { return (jsize)unwrap(a).values.size(); }
inline jint* JNICALL GetIntArrayElements(JNIEnv*, jintArray a, jboolean* isCopy) {
    IntArray& arr = unwrap(a);
    jint* copy = new jint[arr.values.size() + 1];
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
    return GetIntArrayElements(e, (jintArray)a, isCopy);
}
inline void JNICALL ReleasePrimitiveArrayCritical(JNIEnv* e, jarray a, void* elems, jint mode) {
    ReleaseIntArrayElements(e, (jintArray)a, (jint*)elems, mode);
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
        return 0;
    }
    static jint JNICALL GetEnv(JavaVM*, void** out, jint) {
        *out = &current()->env;
        return 0;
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
};

}  // namespace fakejni
