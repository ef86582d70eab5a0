#pragma once
// What the tests of the any-thread exports share: the Java exception a call left, and the
// small model that they hand between threads.
#include <string>

#include "fake_jni.h"
#include "model_fixture.h"

namespace thread_kit {

// The Java exception pending on this thread, taken; "" for none.
inline std::string taken() {
    fakejni::Pending p = fakejni::take_exception();
    return p.any ? p.cls + " \"" + p.message + "\"" : "";
}

// A sheet of 2 x 2 quads over (0, 0)-(16, 16) at depth 0, untextured.
inline model_test::Input sheet(u32 functionmask, u32 flags) {
    model_test::Input in;
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 2; ++x) in.vertex(8 * x, 8 * y, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const int a = 3 * y + x;
            in.face(a, a + 1, a + 3, 0x2A5F).face(a + 1, a + 4, a + 3, 0x1D40);
        }
    in.functionmask = functionmask;
    in.flags = flags;
    return in;
}

}  // namespace thread_kit
