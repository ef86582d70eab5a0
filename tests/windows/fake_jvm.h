#pragma once
// A JNI environment written by hand for test programs that load the library without a Java
// VM: only the functions the library calls, over plain C++ objects that are never moved or
// collected. Java exceptions are recorded, one pending at a time, for the test to read.
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fakejvm {

struct Object {
    std::string cls;                 // class name; for a class object, the class it names
    bool is_class = false;
    jlong nativeid = 0;
    std::vector<unsigned char> data; // array elements
    int length = 0;                  // array length
    int element_size = 0;
    int index = 0;                   // ArrayIndexOutOfBoundsException's index
};

struct Pending {
    bool any = false;
    std::string cls;
    std::string message;
    int index = 0;
};

JNIEnv* env();
JavaVM* vm();

// An object of class name, with a "nativeid" field, and Java arrays.
jobject make_object(const char* cls);
jintArray make_ints(const std::vector<int32_t>& values);
std::vector<int32_t> ints_of(jobject array);
jlong nativeid(jobject peer);

// The pending exception, cleared by taking it.
Pending take_exception();
// While on, array elements are handed out at an unmapped address.
void poison_arrays(bool on);
// The value of the "java.io.tmpdir" property; null: no such property.
void set_tmpdir(const std::u16string* value);
// Weak global references made and not yet deleted.
int live_weak_refs();

}  // namespace fakejvm
