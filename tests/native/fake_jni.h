#pragma once
// The one JNI environment written by hand, for programs that drive the engine or the whole
// library without a Java VM: the engine tests, their benchmarks, and the Windows test host.
// One Env is current at a time (a program without GoogleTest keeps program_env() for its
// whole run). It records the calls the engine makes, counts what must be given back (local
// and weak references, array copies and pins), hands the "SA" texture request to a test
// hook, lets a test make a Java exception pending or the Java peer unreachable, and holds
// plain C++ objects for peers, classes, strings and arrays, never moved or collected. A
// pending exception belongs to the thread that raised it, as in Java; the rest is shared
// under one lock, since the Windows host drives the library from several threads. A JNI
// function that it does not implement aborts the program. Only the plain C JNI tables are
// used, so a program without GoogleTest can use it as well.
#include <jni.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace fakejni {

struct Recorder {
    std::vector<std::string> calls;  // FindClass, GetMethodID, Throw*, NewObject, Call*, weak refs
    bool peerGone = false;           // weak references no longer reach their object
    int localRefs = 0;               // taken and not deleted
    int weakRefs = 0;                // created and not deleted
    int pinned = 0;                  // critical sections entered and not left
    // Critical sections hand out the array itself, as a VM that pins does, instead of a copy:
    // for benchmarks, which must not time the copy.
    bool pinInPlace = false;
    std::vector<jshort> requests;    // texture ids asked for through "SA", in order
    std::function<void()> onCall = [] {};  // runs inside every Java method called
    std::function<void()> onGetEnv = [] {};  // runs as the library asks the VM for its environment
    // Java's answer to "SA": by default a toolkit that has no such texture declines.
    std::function<bool(jshort)> onRequest = [](jshort) { return false; };
    // Java's answer to "WA": by default an object to bind the new shadow to.
    std::function<jobject()> onObject = [] { return reinterpret_cast<jobject>(4); };
};
inline Recorder& rec() {
    static Recorder r;
    return r;
}
inline std::recursive_mutex& lock() {
    static std::recursive_mutex m;
    return m;
}
inline void record(std::string call) {
    std::lock_guard<std::recursive_mutex> g(lock());
    rec().calls.push_back(std::move(call));
}

// The Java exception pending on this thread.
struct Pending {
    bool any = false;
    std::string cls;
    std::string message;
    int index = 0;  // ArrayIndexOutOfBoundsException's
};
inline Pending& pending() {
    static thread_local Pending p;
    return p;
}
// The pending exception, cleared by taking it.
inline Pending take_exception() {
    Pending p = pending();
    pending() = Pending();
    return p;
}

// Peers, classes, strings and throwables.
struct Object {
    std::string cls;  // class name; for a class object, the class it names
    jlong nativeid = 0;
    std::u16string chars;  // a string's
    int index = 0;         // ArrayIndexOutOfBoundsException's index
};
inline Object* obj(jobject o) { return reinterpret_cast<Object*>(o); }

// A Java int array: the elements handed out are always copies, as a VM may make them, so a
// wrapper that forgets to write back or to release is seen.
struct IntArray {
    std::vector<jint> values;
    int outstanding = 0;  // copies handed out and not yet released
};
inline jintArray wrap(IntArray& a) { return reinterpret_cast<jintArray>(&a); }
inline IntArray& unwrap(jarray a) { return *reinterpret_cast<IntArray*>(a); }

// What the fake made itself; kept to the end of the program.
struct Heap {
    std::deque<Object> objects;
    std::deque<IntArray> arrays;
    std::map<std::string, Object*> classes;
    std::set<const void*> classObjects;
};
inline Heap& heap() {
    static Heap h;
    return h;
}
inline Object* new_object(const std::string& cls) {
    std::lock_guard<std::recursive_mutex> g(lock());
    heap().objects.emplace_back();
    heap().objects.back().cls = cls;
    return &heap().objects.back();
}
inline Object* class_named(const char* name) {
    std::lock_guard<std::recursive_mutex> g(lock());
    auto it = heap().classes.find(name);
    if (it != heap().classes.end()) return it->second;
    Object* c = new_object(name);
    heap().classObjects.insert(c);
    return heap().classes.emplace(name, c).first->second;
}
inline bool is_class(const void* o) {
    std::lock_guard<std::recursive_mutex> g(lock());
    return heap().classObjects.count(o) != 0;
}

// A slot that the engine was not expected to call.
inline void JNICALL unexpected(JNIEnv*) {
    std::fprintf(stderr, "fake JNI: a function without an implementation was called\n");
    std::fflush(stderr);
    std::abort();
}

inline jint JNICALL GetVersion(JNIEnv*) { return JNI_VERSION_1_6; }
inline jclass JNICALL FindClass(JNIEnv*, const char* name) {
    record(std::string("FindClass ") + name);
    return reinterpret_cast<jclass>(class_named(name));
}
inline jint JNICALL ThrowNew(JNIEnv*, jclass c, const char* msg) {
    record(std::string("ThrowNew \"") + msg + "\"");
    pending() = {true, obj(c)->cls, msg ? msg : "", 0};
    return 0;
}
inline jmethodID JNICALL GetMethodID(JNIEnv*, jclass, const char* name, const char* sig) {
    record(std::string("GetMethodID ") + name + " " + sig);
    return reinterpret_cast<jmethodID>(2);
}
// The only objects the engine makes: ArrayIndexOutOfBoundsException(int).
inline jobject JNICALL NewObjectV(JNIEnv*, jclass c, jmethodID, va_list args) {
    const jint index = va_arg(args, jint);
    record("NewObject " + std::to_string(index));
    Object* o = new_object(obj(c)->cls);
    o->index = index;
    return reinterpret_cast<jobject>(o);
}
inline jint JNICALL Throw(JNIEnv*, jthrowable t) {
    record("Throw");
    pending() = {true, obj(t)->cls, "", obj(t)->index};
    return 0;
}
inline jboolean JNICALL ExceptionCheck(JNIEnv*) { return pending().any ? JNI_TRUE : JNI_FALSE; }
inline void JNICALL ExceptionClear(JNIEnv*) { pending() = Pending(); }
inline jweak JNICALL NewWeakGlobalRef(JNIEnv*, jobject o) {
    if (!o) return nullptr;
    record("NewWeakGlobalRef");
    std::lock_guard<std::recursive_mutex> g(lock());
    ++rec().weakRefs;
    return o;
}
inline void JNICALL DeleteWeakGlobalRef(JNIEnv*, jweak o) {
    if (!o) return;
    record("DeleteWeakGlobalRef");
    std::lock_guard<std::recursive_mutex> g(lock());
    --rec().weakRefs;
}
inline jobject JNICALL NewLocalRef(JNIEnv*, jobject o) {
    std::lock_guard<std::recursive_mutex> g(lock());
    if (rec().peerGone || !o) return nullptr;
    ++rec().localRefs;
    return o;
}
// Classes are handed out by FindClass and GetObjectClass without a count.
inline void JNICALL DeleteLocalRef(JNIEnv*, jobject o) {
    std::lock_guard<std::recursive_mutex> g(lock());
    if (o && !is_class(o)) --rec().localRefs;
}
inline jclass JNICALL GetObjectClass(JNIEnv*, jobject o) {
    return reinterpret_cast<jclass>(class_named(obj(o)->cls.c_str()));
}
inline jboolean JNICALL IsInstanceOf(JNIEnv*, jobject o, jclass c) {
    return o && obj(o)->cls == obj(c)->cls ? JNI_TRUE : JNI_FALSE;
}
// Every object has just "nativeid".
inline jfieldID JNICALL GetFieldID(JNIEnv*, jclass, const char* name, const char* sig) {
    if (std::strcmp(name, "nativeid") || std::strcmp(sig, "J")) return nullptr;
    return reinterpret_cast<jfieldID>(1);
}
// A Java field read on one thread while another writes it is no data race of the program's:
// relaxed atomic accesses, as the VM's own are.
inline jlong JNICALL GetLongField(JNIEnv*, jobject o, jfieldID) {
    return __atomic_load_n(&obj(o)->nativeid, __ATOMIC_RELAXED);
}
inline void JNICALL SetLongField(JNIEnv*, jobject o, jfieldID, jlong v) {
    __atomic_store_n(&obj(o)->nativeid, v, __ATOMIC_RELAXED);
}

inline void JNICALL CallVoidMethodV(JNIEnv*, jobject, jmethodID, va_list) {
    record("CallVoidMethod");
    rec().onCall();
}
// The only boolean method the engine calls is "SA" (short id).
inline jboolean JNICALL CallBooleanMethodV(JNIEnv*, jobject, jmethodID, va_list args) {
    const jshort id = (jshort)va_arg(args, int);
    record("CallBooleanMethod " + std::to_string(id));
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        rec().requests.push_back(id);
    }
    rec().onCall();
    return rec().onRequest(id) ? JNI_TRUE : JNI_FALSE;
}
inline jobject JNICALL CallObjectMethodV(JNIEnv*, jobject, jmethodID, va_list) {
    record("CallObjectMethod");
    rec().onCall();
    return rec().onObject();
}

inline jsize JNICALL GetArrayLength(JNIEnv*, jarray a) { return (jsize)unwrap(a).values.size(); }
inline jintArray JNICALL NewIntArray(JNIEnv*, jsize n) {
    std::lock_guard<std::recursive_mutex> g(lock());
    heap().arrays.emplace_back();
    heap().arrays.back().values.assign((size_t)n, 0);
    return wrap(heap().arrays.back());
}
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
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        ++rec().pinned;
    }
    if (!rec().pinInPlace) return GetIntArrayElements(e, (jintArray)a, isCopy);
    if (isCopy) *isCopy = JNI_FALSE;
    return unwrap(a).values.data();
}
inline void JNICALL ReleasePrimitiveArrayCritical(JNIEnv* e, jarray a, void* elems, jint mode) {
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        --rec().pinned;
    }
    if (!rec().pinInPlace) ReleaseIntArrayElements(e, (jintArray)a, (jint*)elems, mode);
}

// java.lang.System.getProperty answers "java.io.tmpdir" from the test's setting.
struct TmpDir {
    bool set = false;
    std::u16string value;
};
inline TmpDir& tmpdir() {
    static TmpDir t;
    return t;
}
inline jmethodID JNICALL GetStaticMethodID(JNIEnv*, jclass c, const char* name, const char* sig) {
    if (obj(c)->cls == "java/lang/System" && std::strcmp(name, "getProperty") == 0 &&
        std::strcmp(sig, "(Ljava/lang/String;)Ljava/lang/String;") == 0)
        return reinterpret_cast<jmethodID>(3);
    return nullptr;
}
inline jstring JNICALL NewString(JNIEnv*, const jchar* chars, jsize n) {
    Object* o = new_object("java/lang/String");
    o->chars.assign(reinterpret_cast<const char16_t*>(chars), (size_t)n);
    return reinterpret_cast<jstring>(o);
}
inline jobject JNICALL CallStaticObjectMethodV(JNIEnv* e, jclass, jmethodID, va_list args) {
    const Object* key = obj(va_arg(args, jobject));
    if (key->chars != u"java.io.tmpdir" || !tmpdir().set) return nullptr;
    return NewString(e, reinterpret_cast<const jchar*>(tmpdir().value.data()), (jsize)tmpdir().value.size());
}
inline jsize JNICALL GetStringLength(JNIEnv*, jstring s) { return (jsize)obj(s)->chars.size(); }
inline const jchar* JNICALL GetStringChars(JNIEnv*, jstring s, jboolean* c) {
    if (c) *c = JNI_FALSE;
    return reinterpret_cast<const jchar*>(obj(s)->chars.data());
}
inline void JNICALL ReleaseStringChars(JNIEnv*, jstring, const jchar*) {}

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
        rec().onGetEnv();
        *out = &current()->env;
        return JNI_OK;
    }

    Env() {
        void** slots = reinterpret_cast<void**>(&table);
        for (size_t i = 0; i < sizeof table / sizeof(void*); ++i) slots[i] = reinterpret_cast<void*>(&unexpected);
        slots = reinterpret_cast<void**>(&vmtable);
        for (size_t i = 0; i < sizeof vmtable / sizeof(void*); ++i) slots[i] = reinterpret_cast<void*>(&unexpected);
        table.GetVersion = GetVersion;
        table.FindClass = FindClass;
        table.ThrowNew = ThrowNew;
        table.GetMethodID = GetMethodID;
        table.NewObjectV = NewObjectV;
        table.Throw = Throw;
        table.ExceptionCheck = ExceptionCheck;
        table.ExceptionClear = ExceptionClear;
        table.NewWeakGlobalRef = NewWeakGlobalRef;
        table.DeleteWeakGlobalRef = DeleteWeakGlobalRef;
        table.NewLocalRef = NewLocalRef;
        table.DeleteLocalRef = DeleteLocalRef;
        table.GetObjectClass = GetObjectClass;
        table.IsInstanceOf = IsInstanceOf;
        table.GetFieldID = GetFieldID;
        table.GetLongField = GetLongField;
        table.SetLongField = SetLongField;
        table.CallVoidMethodV = CallVoidMethodV;
        table.CallBooleanMethodV = CallBooleanMethodV;
        table.CallObjectMethodV = CallObjectMethodV;
        table.GetJavaVM = GetJavaVM;
        table.GetArrayLength = GetArrayLength;
        table.NewIntArray = NewIntArray;
        table.GetIntArrayElements = GetIntArrayElements;
        table.ReleaseIntArrayElements = ReleaseIntArrayElements;
        table.GetPrimitiveArrayCritical = GetPrimitiveArrayCritical;
        table.ReleasePrimitiveArrayCritical = ReleasePrimitiveArrayCritical;
        table.GetStaticMethodID = GetStaticMethodID;
        table.CallStaticObjectMethodV = CallStaticObjectMethodV;
        table.NewString = NewString;
        table.GetStringLength = GetStringLength;
        table.GetStringChars = GetStringChars;
        table.ReleaseStringChars = ReleaseStringChars;
        vmtable.GetEnv = GetEnv;
        env.functions = &table;
        vm.functions = &vmtable;
        rec() = Recorder();
        pending() = Pending();
        current() = this;
    }
    ~Env() { current() = nullptr; }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;
};

// ---- For programs that drive the whole library as Java would ---------------------------------
// One Env for the whole run; the callbacks into Java answer as the peers' defaults do.

inline Env& program_env() {
    static Env* e = [] {
        Env* made = new Env;  // never destroyed: threads may still call in at exit
        rec().onObject = [] { return jobject(nullptr); };
        return made;
    }();
    return *e;
}
inline JNIEnv* env() { return &program_env().env; }
inline JavaVM* vm() { return &program_env().vm; }

// A peer of class cls, with a "nativeid" field.
inline jobject make_object(const char* cls) {
    class_named(cls);
    return reinterpret_cast<jobject>(new_object(cls));
}
inline jlong nativeid(jobject peer) { return __atomic_load_n(&obj(peer)->nativeid, __ATOMIC_RELAXED); }
inline jintArray make_ints(const std::vector<int32_t>& values) {
    jintArray a = NewIntArray(nullptr, (jsize)values.size());
    std::memcpy(unwrap(a).values.data(), values.data(), values.size() * 4);
    return a;
}
inline std::vector<int32_t> ints_of(jobject array) {
    const std::vector<jint>& v = unwrap(reinterpret_cast<jarray>(array)).values;
    return std::vector<int32_t>(v.begin(), v.end());
}
// The value of the "java.io.tmpdir" property; null: no such property.
inline void set_tmpdir(const std::u16string* value) {
    tmpdir().set = value != nullptr;
    tmpdir().value = value ? *value : std::u16string();
}
// Weak global references made and not yet deleted.
inline int live_weak_refs() {
    std::lock_guard<std::recursive_mutex> g(lock());
    return rec().weakRefs;
}

}  // namespace fakejni
