/*
 * Supplies the function tables that native code calls through JNIEnv and JavaVM, backed by plain
 * Object records. A static Setup object points every slot at an aborting stub and then puts in the
 * functions implemented here. References are Object pointers cast to JNI types, and the objects
 * list owns them until the program ends, so releasing a reference frees nothing. The mutex covers
 * the class map, the object list and the weak reference count, while the pending exception belongs
 * to each thread. Tests use the functions at the end to make objects and to read what the library
 * left behind.
 */
#include "fake_jvm.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace fakejvm {
namespace {

std::mutex lock;  // the library is driven from several threads by the thread tests
// One class object per name; the pointers are borrowed from the objects list.
std::map<std::string, Object*> classes;
// Held by pointer so that growth of the vector moves only the pointers and the addresses handed
// out as references stay valid.
std::vector<std::unique_ptr<Object>> objects;
// As in a real VM, an exception is seen only on the thread that raised it, so a test must take it
// on that same thread.
thread_local Pending pending;
int weak_refs = 0;
JNINativeInterface_ functions;
JNIInvokeInterface_ invoke;
// A single environment serves all threads, where a real VM gives each thread its own.
JNIEnv_ the_env;
JavaVM_ the_vm;

Object* obj(jobject o) { return reinterpret_cast<Object*>(o); }

// Takes the lock itself, and std::mutex is not recursive, so callers must not hold it.
Object* new_object(const std::string& cls) {
    std::lock_guard<std::mutex> g(lock);
    objects.push_back(std::make_unique<Object>());
    objects.back()->cls = cls;
    return objects.back().get();
}

// The lock is dropped between lookup and insertion because new_object needs it. If two threads
// miss the same name together, both create an object, but emplace keeps the first and both return
// that one. The other stays in the list unused, so comparing class pointers still works.
Object* class_named(const char* name) {
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = classes.find(name);
        if (it != classes.end()) return it->second;
    }
    Object* c = new_object(name);
    c->is_class = true;
    std::lock_guard<std::mutex> g(lock);
    return classes.emplace(name, c).first->second;
}

// Replaces whatever was pending. The offending index is kept as a number and the message is left
// empty.
void throw_index(int index) {
    pending.any = true;
    pending.cls = "java/lang/ArrayIndexOutOfBoundsException";
    pending.message.clear();
    pending.index = index;
}

// A slot that the library was not expected to call.
void JNICALL unexpected(JNIEnv*) {
    std::fprintf(stderr, "fake JNI: a function without an implementation was called\n");
    // abort need not flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

jint JNICALL GetVersion(JNIEnv*) { return JNI_VERSION_1_6; }
// Any name is found: an unknown class is created on the spot, so a misspelt name does not fail
// here.
jclass JNICALL FindClass(JNIEnv*, const char* name) { return reinterpret_cast<jclass>(class_named(name)); }
// Copies the class and index out of the throwable, which carries no message of its own. As with a
// real VM, native code keeps running after the call and has to return by itself.
jint JNICALL Throw(JNIEnv*, jthrowable t) {
    pending.any = true;
    pending.cls = obj(t)->cls;
    pending.message.clear();
    pending.index = obj(t)->index;
    return 0;
}
jint JNICALL ThrowNew(JNIEnv*, jclass c, const char* message) {
    pending.any = true;
    pending.cls = obj(c)->cls;
    pending.message = message ? message : "";
    pending.index = 0;
    return 0;
}
jboolean JNICALL ExceptionCheck(JNIEnv*) { return pending.any ? JNI_TRUE : JNI_FALSE; }
void JNICALL ExceptionClear(JNIEnv*) { pending = Pending(); }
// Objects outlive every reference, so a new local reference is the same pointer and deleting one
// does nothing.
jobject JNICALL NewLocalRef(JNIEnv*, jobject o) { return o; }
void JNICALL DeleteLocalRef(JNIEnv*, jobject) {}
// Only the count makes a weak reference differ from the object's own pointer. Null is not counted
// on either side, which keeps makes and deletes in balance.
jweak JNICALL NewWeakGlobalRef(JNIEnv*, jobject o) {
    if (!o) return nullptr;
    std::lock_guard<std::mutex> g(lock);
    ++weak_refs;
    return o;
}
void JNICALL DeleteWeakGlobalRef(JNIEnv*, jweak o) {
    if (!o) return;
    std::lock_guard<std::mutex> g(lock);
    --weak_refs;
}
jclass JNICALL GetObjectClass(JNIEnv*, jobject o) { return reinterpret_cast<jclass>(class_named(obj(o)->cls.c_str())); }
// Compares names for equality and knows no inheritance: an object is not an instance of its
// superclass here, and null is an instance of nothing.
jboolean JNICALL IsInstanceOf(JNIEnv*, jobject o, jclass c) {
    return o && obj(o)->cls == obj(c)->cls ? JNI_TRUE : JNI_FALSE;
}
// Field and method ids are only handed back: every object has just "nativeid".
jfieldID JNICALL GetFieldID(JNIEnv*, jclass, const char* name, const char* sig) {
    // strcmp returns nonzero on a difference, so one mismatch is enough to refuse. The id is
    // merely a non-null value; the long field accessors ignore it and go straight to nativeid.
    if (std::strcmp(name, "nativeid") || std::strcmp(sig, "J")) return nullptr;
    return reinterpret_cast<jfieldID>(&functions);
}
jlong JNICALL GetLongField(JNIEnv*, jobject o, jfieldID) { return obj(o)->nativeid; }
void JNICALL SetLongField(JNIEnv*, jobject o, jfieldID, jlong v) { obj(o)->nativeid = v; }
// Succeeds for every name and signature, so a wrong method name is not detected.
jmethodID JNICALL GetMethodID(JNIEnv*, jclass, const char*, const char*) {
    return reinterpret_cast<jmethodID>(&functions);
}
// The variadic C++ wrappers in jni.h forward to the V forms, which is why these are the ones
// implemented.
jobject JNICALL NewObjectV(JNIEnv*, jclass c, jmethodID, va_list args) {
    // Only throwables are made by the library: ArrayIndexOutOfBoundsException(int).
    Object* o = new_object(obj(c)->cls);
    // Reads one int whatever the constructor; one with other parameters would need its own
    // handling.
    o->index = va_arg(args, jint);
    return reinterpret_cast<jobject>(o);
}
// The callbacks into Java answer as the peers' defaults do.
jboolean JNICALL CallBooleanMethodV(JNIEnv*, jobject, jmethodID, va_list) { return JNI_FALSE; }
void JNICALL CallVoidMethodV(JNIEnv*, jobject, jmethodID, va_list) {}
jobject JNICALL CallObjectMethodV(JNIEnv*, jobject, jmethodID, va_list) { return nullptr; }

jsize JNICALL GetArrayLength(JNIEnv*, jarray a) { return obj(a)->length; }
jintArray JNICALL NewIntArray(JNIEnv*, jsize n) {
    Object* o = new_object("[I");
    o->length = n;
    o->element_size = 4;
    // Storage is in bytes and zeroed, as Java arrays start out: n = 3 gives length 3 and 12 bytes.
    o->data.assign((size_t)n * 4, 0);
    return reinterpret_cast<jintArray>(o);
}
// Applies to all arrays and all threads at once, until it is switched off again.
bool poisoned = false;
// Hands out the array's own storage and therefore reports no copy. Writes are visible at once, so
// the release functions have nothing to copy back, and a release mode that discards changes cannot
// undo them.
void* elements(jarray a, jboolean* isCopy) {
    if (isCopy) *isCopy = JNI_FALSE;
    // An address no page is mapped at: the library faults on its first element.
    if (poisoned) return reinterpret_cast<void*>(16);
    return obj(a)->data.data();
}

// java.lang.System.getProperty answers "java.io.tmpdir" from the test's setting.
bool has_tmpdir = false;
// Its address doubles as the method id of getProperty.
std::u16string tmpdir;
jmethodID JNICALL GetStaticMethodID(JNIEnv*, jclass c, const char* name, const char* sig) {
    if (obj(c)->cls == "java/lang/System" && std::strcmp(name, "getProperty") == 0 &&
        std::strcmp(sig, "(Ljava/lang/String;)Ljava/lang/String;") == 0)
        return reinterpret_cast<jmethodID>(&tmpdir);
    return nullptr;
}
// The length counts UTF-16 units and the data holds bytes: 3 units take 6 bytes. No terminator is
// added.
jstring JNICALL NewString(JNIEnv*, const jchar* chars, jsize n) {
    Object* o = new_object("java/lang/String");
    o->length = n;
    o->element_size = 2;
    o->data.assign(reinterpret_cast<const unsigned char*>(chars), reinterpret_cast<const unsigned char*>(chars + n));
    return reinterpret_cast<jstring>(o);
}
// The method id needs no check, since getProperty is the only static method an id is given out
// for.
jobject JNICALL CallStaticObjectMethodV(JNIEnv* e, jclass, jmethodID, va_list args) {
    Object* key = obj(va_arg(args, jobject));
    std::u16string k(reinterpret_cast<const char16_t*>(key->data.data()), (size_t)key->length);
    // An unset property and an unknown key both answer null, as System.getProperty does.
    if (k != u"java.io.tmpdir" || !has_tmpdir) return nullptr;
    return NewString(e, reinterpret_cast<const jchar*>(tmpdir.data()), (jsize)tmpdir.size());
}
jsize JNICALL GetStringLength(JNIEnv*, jstring s) { return obj(s)->length; }
// The characters are not null-terminated, so a reader has to take the size from GetStringLength.
const jchar* JNICALL GetStringChars(JNIEnv*, jstring s, jboolean* c) {
    if (c) *c = JNI_FALSE;
    return reinterpret_cast<const jchar*>(obj(s)->data.data());
}
void JNICALL ReleaseStringChars(JNIEnv*, jstring, const jchar*) {}
// The typed getters share one implementation and do not check that the array holds their element
// type.
jint* JNICALL GetIntArrayElements(JNIEnv*, jintArray a, jboolean* c) { return (jint*)elements(a, c); }
jfloat* JNICALL GetFloatArrayElements(JNIEnv*, jfloatArray a, jboolean* c) { return (jfloat*)elements(a, c); }
jbyte* JNICALL GetByteArrayElements(JNIEnv*, jbyteArray a, jboolean* c) { return (jbyte*)elements(a, c); }
jshort* JNICALL GetShortArrayElements(JNIEnv*, jshortArray a, jboolean* c) { return (jshort*)elements(a, c); }
void JNICALL ReleaseIntArrayElements(JNIEnv*, jintArray, jint*, jint) {}
void JNICALL ReleaseFloatArrayElements(JNIEnv*, jfloatArray, jfloat*, jint) {}
void JNICALL ReleaseByteArrayElements(JNIEnv*, jbyteArray, jbyte*, jint) {}
void JNICALL ReleaseShortArrayElements(JNIEnv*, jshortArray, jshort*, jint) {}
void* JNICALL GetPrimitiveArrayCritical(JNIEnv*, jarray a, jboolean* c) { return elements(a, c); }
void JNICALL ReleasePrimitiveArrayCritical(JNIEnv*, jarray, void*, jint) {}
void JNICALL GetByteArrayRegion(JNIEnv*, jbyteArray a, jsize start, jsize n, jbyte* out) {
    // The sum is made in 64 bits: start = 2147483647 with n = 1 gives 2147483648 and is refused,
    // where 32 bits would overflow. An empty range at the very end is allowed. On failure the
    // output buffer is left untouched.
    if (start < 0 || n < 0 || (int64_t)start + n > obj(a)->length) return throw_index(start);
    // Reads the storage directly, so poisoning does not affect this function.
    std::memcpy(out, obj(a)->data.data() + start, (size_t)n);
}
jint JNICALL GetJavaVM(JNIEnv*, JavaVM** out) {
    *out = &the_vm;
    return 0;
}
// Succeeds on every thread and for every version, so a caller is never told that it must attach
// first. The attach functions in this table would abort.
jint JNICALL GetEnv(JavaVM*, void** out, jint) {
    *out = &the_env;
    return JNI_OK;
}

// Runs during static initialisation, after the tables declared above it in this file. Static
// initialisers elsewhere have no such guarantee and should not use the environment.
struct Setup {
    Setup() {
        // Treats the table as an array of pointers, which works because it consists of nothing but
        // pointer-sized slots, the reserved ones included.
        void** slots = reinterpret_cast<void**>(&functions);
        for (size_t i = 0; i < sizeof functions / sizeof(void*); ++i)
            slots[i] = reinterpret_cast<void*>(&unexpected);
        // These assignments must follow the loop, which would overwrite them. A newly needed
        // function has to be added here as well as defined above; going through the named member
        // lets the compiler check its signature.
        functions.GetVersion = GetVersion;
        functions.FindClass = FindClass;
        functions.Throw = Throw;
        functions.ThrowNew = ThrowNew;
        functions.ExceptionCheck = ExceptionCheck;
        functions.ExceptionClear = ExceptionClear;
        functions.NewLocalRef = NewLocalRef;
        functions.DeleteLocalRef = DeleteLocalRef;
        functions.NewWeakGlobalRef = NewWeakGlobalRef;
        functions.DeleteWeakGlobalRef = DeleteWeakGlobalRef;
        functions.GetObjectClass = GetObjectClass;
        functions.IsInstanceOf = IsInstanceOf;
        functions.GetFieldID = GetFieldID;
        functions.GetLongField = GetLongField;
        functions.SetLongField = SetLongField;
        functions.GetMethodID = GetMethodID;
        functions.NewObjectV = NewObjectV;
        functions.CallBooleanMethodV = CallBooleanMethodV;
        functions.CallVoidMethodV = CallVoidMethodV;
        functions.CallObjectMethodV = CallObjectMethodV;
        functions.GetArrayLength = GetArrayLength;
        functions.NewIntArray = NewIntArray;
        functions.GetIntArrayElements = GetIntArrayElements;
        functions.GetFloatArrayElements = GetFloatArrayElements;
        functions.GetByteArrayElements = GetByteArrayElements;
        functions.GetShortArrayElements = GetShortArrayElements;
        functions.ReleaseIntArrayElements = ReleaseIntArrayElements;
        functions.ReleaseFloatArrayElements = ReleaseFloatArrayElements;
        functions.ReleaseByteArrayElements = ReleaseByteArrayElements;
        functions.ReleaseShortArrayElements = ReleaseShortArrayElements;
        functions.GetPrimitiveArrayCritical = GetPrimitiveArrayCritical;
        functions.ReleasePrimitiveArrayCritical = ReleasePrimitiveArrayCritical;
        functions.GetByteArrayRegion = GetByteArrayRegion;
        functions.GetJavaVM = GetJavaVM;
        functions.GetStaticMethodID = GetStaticMethodID;
        functions.CallStaticObjectMethodV = CallStaticObjectMethodV;
        functions.NewString = NewString;
        functions.GetStringLength = GetStringLength;
        functions.GetStringChars = GetStringChars;
        functions.ReleaseStringChars = ReleaseStringChars;
        the_env.functions = &functions;
        slots = reinterpret_cast<void**>(&invoke);
        for (size_t i = 0; i < sizeof invoke / sizeof(void*); ++i) slots[i] = reinterpret_cast<void*>(&unexpected);
        invoke.GetEnv = GetEnv;
        the_vm.functions = &invoke;
    }
} setup;

}  // namespace

JNIEnv* env() { return &the_env; }
JavaVM* vm() { return &the_vm; }

jobject make_object(const char* cls) {
    // Registers the class too, so that it exists before the library asks for it.
    class_named(cls);
    return reinterpret_cast<jobject>(new_object(cls));
}

jintArray make_ints(const std::vector<int32_t>& values) {
    jintArray a = NewIntArray(&the_env, (jsize)values.size());
    std::memcpy(obj(a)->data.data(), values.data(), values.size() * 4);
    return a;
}

// Returns a copy, unaffected by later writes to the array. It expects four-byte elements, as
// make_ints and NewIntArray create.
std::vector<int32_t> ints_of(jobject array) {
    std::vector<int32_t> v((size_t)obj(array)->length);
    std::memcpy(v.data(), obj(array)->data.data(), v.size() * 4);
    return v;
}

jlong nativeid(jobject peer) { return obj(peer)->nativeid; }

// Returns an empty record, with any false, when nothing was raised on the calling thread.
Pending take_exception() {
    Pending p = pending;
    pending = Pending();
    return p;
}

void poison_arrays(bool on) { poisoned = on; }

// Copies the text, so the caller's string may go away afterwards. No lock is taken here or by the
// reader, so it must be set before other threads use it.
void set_tmpdir(const std::u16string* value) {
    has_tmpdir = value != nullptr;
    tmpdir = value ? *value : std::u16string();
}

// Back to its earlier value once every weak reference made since has been deleted, so a higher
// number after a test shows a leak.
int live_weak_refs() {
    std::lock_guard<std::mutex> g(lock);
    return weak_refs;
}

}  // namespace fakejvm
