#pragma once
// A JNI environment without a VM, enough for the toolkit and its texture cache: weak
// references are counted, the "SA" callback goes to a test hook, int arrays are vectors.
#include <jni.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <vector>

namespace texturecache_jni {

// A jintArray of this environment is the address of one of these.
struct IntArray {
    std::vector<jint> data;
};
inline jintArray array(IntArray& a) { return reinterpret_cast<jintArray>(&a); }

struct Env;
struct State {
    Env* current = nullptr;
    std::function<bool(jshort)> onRequest = [](jshort) { return false; };
    std::vector<jshort> requests;  // ids asked for through "SA", in order
    int weakRefs = 0;              // created and not deleted
    int pinned = 0;
    int localRefs = 0;     // taken and not deleted
    bool peerGone = false;  // weak references no longer reach their object
    bool pending = false;  // a Java exception is pending
};
inline State& state() {
    static State s;
    return s;
}

struct Env {
    JNINativeInterface_ table;
    JNIInvokeInterface_ invoke;
    JNIEnv env;
    JavaVM vm;

    Env() {
        std::memset(&table, 0, sizeof table);
        std::memset(&invoke, 0, sizeof invoke);
        table.GetJavaVM = [](JNIEnv*, JavaVM** vm) -> jint {
            *vm = &state().current->vm;
            return JNI_OK;
        };
        table.NewWeakGlobalRef = [](JNIEnv*, jobject o) -> jweak {
            ++state().weakRefs;
            return o;
        };
        table.DeleteWeakGlobalRef = [](JNIEnv*, jweak) { --state().weakRefs; };
        table.FindClass = [](JNIEnv*, const char*) -> jclass {
            return reinterpret_cast<jclass>(8);
        };
        table.GetMethodID = [](JNIEnv*, jclass, const char*, const char*) -> jmethodID {
            return reinterpret_cast<jmethodID>(16);
        };
        table.NewLocalRef = [](JNIEnv*, jobject o) -> jobject {
            if (!o || state().peerGone) return nullptr;
            ++state().localRefs;
            return o;
        };
        table.DeleteLocalRef = [](JNIEnv*, jobject o) {
            if (o != reinterpret_cast<jobject>(8)) --state().localRefs;  // 8: a class of FindClass
        };
        table.ExceptionCheck = [](JNIEnv*) -> jboolean { return state().pending; };
        table.CallBooleanMethodV = [](JNIEnv*, jobject, jmethodID, va_list args) -> jboolean {
            jshort id = (jshort)va_arg(args, int);
            state().requests.push_back(id);
            return state().onRequest(id) ? JNI_TRUE : JNI_FALSE;
        };
        table.GetArrayLength = [](JNIEnv*, jarray a) -> jsize {
            return (jsize) reinterpret_cast<IntArray*>(a)->data.size();
        };
        table.GetPrimitiveArrayCritical = [](JNIEnv*, jarray a, jboolean* isCopy) -> void* {
            if (isCopy) *isCopy = JNI_FALSE;
            ++state().pinned;
            return reinterpret_cast<IntArray*>(a)->data.data();
        };
        table.ReleasePrimitiveArrayCritical = [](JNIEnv*, jarray, void*, jint) {
            --state().pinned;
        };
        invoke.GetEnv = [](JavaVM*, void** penv, jint) -> jint {
            *penv = &state().current->env;
            return JNI_OK;
        };
        env.functions = &table;
        vm.functions = &invoke;
        state() = State();
        state().current = this;
    }
    ~Env() { state().current = nullptr; }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;
};

}  // namespace texturecache_jni
