// The export guard against a recording JNI environment: each native exception class must
// raise its Java class with its message, and nothing else may leave the guard.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "util/exception.h"


namespace {

// Runs body under the guard with a fresh Env, whose constructor empties the recorder and clears
// any pending exception, so cases can't affect each other. The calls are returned as a copy.
template <class Body> std::vector<std::string> guarded(Body body) {
    fakejni::Env fake;
    export_guard(&fake.env, body);
    return fakejni::rec().calls;
}

typedef std::vector<std::string> Calls;

}  // namespace

// The text given to NullPointerException is dropped, so both of its cases expect an empty message.
// A std::bad_alloc and a plain int end alike, as a RuntimeException with one fixed text, and a
// body that throws nothing expects no calls.
TEST(ExportGuard, EachClassRaisesItsJavaException) {
    struct Case {
        std::function<void()> thrower;
        // Compared whole and in order, so an extra call fails as well as a missing one.
        // ArrayIndexOutOfBoundsException goes through its int constructor: (7, 5) gives NewObject
        // 7 and then Throw, with no ThrowNew.
        Calls expected;
    } cases[] = {
        {[] { throw new Exception("No colour buffer"); },
         {"FindClass java/lang/Exception", "ThrowNew \"No colour buffer\""}},
        {[] { throw new RuntimeException("boom"); },
         {"FindClass java/lang/RuntimeException", "ThrowNew \"boom\""}},
        {[] { throw new ClassCastException("ba"); },
         {"FindClass java/lang/ClassCastException", "ThrowNew \"ba\""}},
        {[] { throw new NullPointerException(); },
         {"FindClass java/lang/NullPointerException", "ThrowNew \"\""}},
        {[] { throw new NullPointerException("ignored text"); },
         {"FindClass java/lang/NullPointerException", "ThrowNew \"\""}},
        {[] { throw new OutOfMemory("native(MPA)"); },
         {"FindClass java/lang/OutOfMemoryError", "ThrowNew \"native(MPA)\""}},
        {[] { throw new IllegalArgumentException(); },
         {"FindClass java/lang/IllegalArgumentException", "ThrowNew \"\""}},
        {[] { throw new IllegalStateException("no toolkit"); },
         {"FindClass java/lang/IllegalStateException", "ThrowNew \"no toolkit\""}},
        {[] { throw new NumberFormatException("x"); },
         {"FindClass java/lang/NumberFormatException", "ThrowNew \"x\""}},
        {[] { throw new ArrayIndexOutOfBoundsException(7, 5); },
         {"FindClass java/lang/ArrayIndexOutOfBoundsException", "GetMethodID <init> (I)V", "NewObject 7",
          "Throw"}},
        {[] { throw std::bad_alloc(); },
         {"FindClass java/lang/RuntimeException", "ThrowNew \"System exception occured\""}},
        {[] { throw 42; },
         {"FindClass java/lang/RuntimeException", "ThrowNew \"System exception occured\""}},
        {[] {}, {}},
    };
    for (auto& c : cases) EXPECT_EQ(guarded(c.thrower), c.expected);
}

TEST(ExportGuard, NativeErrorPrintsBeforeRaising) {
    // Capturing has to start before the body runs, or the printed line would be missed.
    testing::internal::CaptureStdout();
    Calls calls = guarded([] { throw new NativeError("/tmp/dump.dmp"); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Throwing: /tmp/dump.dmp\n");
    EXPECT_EQ(calls, (Calls{"FindClass tolvane3/graphics2/NativeError", "ThrowNew \"/tmp/dump.dmp\""}));
}

TEST(ExportGuard, PendingJavaExceptionIsLeftAlone) {
    // A callback into Java threw: the export ends without another JNI call.
    Calls calls = guarded([] {
        // Set inside the body because guarded builds its Env first, and that constructor would
        // clear a flag set earlier.
        fakejni::pending().any = true;
        throw new IllegalStateException("after callback");
    });
    // The fake doesn't record ExceptionCheck, so the guard may still ask whether an exception is
    // pending.
    EXPECT_EQ(calls, Calls{});
}

TEST(Exception, MessagesAreCopies) {
    char text[] = "abc";
    Exception e(text);
    // Overwriting the source buffer would show through message() if the exception had kept the
    // pointer.
    text[0] = 'x';
    EXPECT_STREQ(e.message(), "abc");
    Exception empty;
    EXPECT_STREQ(empty.message(), "");
    char buf[32];
    // The shift divides by 1024 and drops the remainder: 1100000 / 1024 is about 1074.2, printed
    // as 1074.
    EXPECT_STREQ(Exception::format(buf, sizeof buf, "native(MPR: %d)", 1100000 >> 10), "native(MPR: 1074)");
}
