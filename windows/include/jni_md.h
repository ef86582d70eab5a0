/* The Windows types that jni.h leaves to the platform: exports by declaration, the
   standard calling convention (it decorates names on x86 only), and Windows' integer
   widths (long is 32 bits in both builds). */
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef __int64 jlong;
typedef signed char jbyte;

#endif
