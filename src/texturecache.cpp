/*
 * Refuses every request to create a texture cache, and destroys nothing.
 */
#include <jni.h>

#include "util/exception.h"

class texturecache;

texturecache* create_texturecache(JNIEnv*, jobject, int) {
    throw new IllegalArgumentException("texture source not supported");
}
void destroy_texturecache(texturecache*) {}
