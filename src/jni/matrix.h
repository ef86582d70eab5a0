#pragma once
// A matrix argument: the first 16 floats of a Java float array, row by row. A null array
// raises NullPointerException, a shorter one ArrayIndexOutOfBoundsException.
#include <jni.h>

#include "core/Matrix.h"
#include "util/array/pinnedjniarray.h"

namespace glue {

// Pinned, and released before anything else happens: in this JVM a pin and its release cost
// less than one copy of a region.
inline Matrix_c read_matrix(jfloatArray array) {
    pinned_jfloatArrayRO m(array);
    m.require(16);
    return Matrix_c(m.elements);
}

}  // namespace glue
