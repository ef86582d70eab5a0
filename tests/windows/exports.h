#pragma once
// The library's exports as the test programs call them: looked up by name at run time, as
// the JVM does, with the types of their Java declarations.
#include <jni.h>

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
typedef HMODULE library_handle;
inline void* find_export(library_handle lib, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(lib, name));
}
#else
#include <dlfcn.h>
typedef void* library_handle;
inline void* find_export(library_handle lib, const char* name) { return dlsym(lib, name); }
#endif

// The export of that name as a function of type F; a missing one ends the program.
template <class F>
F export_of(library_handle lib, const char* name) {
    void* p = find_export(lib, name);
    if (!p) {
        std::fprintf(stderr, "export %s not found\n", name);
        std::exit(2);
    }
    return reinterpret_cast<F>(p);
}
#define EXPORT(lib, name, type) export_of<type>(lib, #name)

// Checks count their failures; the programs exit with 1 when there was any.
extern int failures;
#define EXPECT(cond, ...)                                                   \
    do {                                                                    \
        if (!(cond)) {                                                      \
            ++failures;                                                     \
            std::printf("FAIL %s:%d: %s: ", __FILE__, __LINE__, #cond);    \
            std::printf(__VA_ARGS__);                                       \
            std::printf("\n");                                              \
        }                                                                   \
    } while (0)
