#pragma once
// A toolkit built over the recording JNI environment, made the singleton for one test, which
// runs in the library's floating-point mode as an export would.
#include <gtest/gtest.h>

#include "fake_jni.h"
#include "library_mode.h"
#include "toolkit/toolkit.h"

class ToolkitFixture : public LibraryModeTest {
protected:
    void SetUp() override {
        tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0);
        toolkit::m_pInstance = tk;
    }
    void TearDown() override { delete tk; }

    fakejni::Env fake;
    toolkit* tk = nullptr;
};
