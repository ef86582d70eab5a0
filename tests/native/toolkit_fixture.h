#pragma once
// A toolkit built over the recording JNI environment, made the singleton for one test; the
// SSE control register that its creation changes is put back afterwards.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include "fake_jni.h"
#include "toolkit/toolkit.h"

class ToolkitFixture : public testing::Test {
protected:
    void SetUp() override {
        saved_csr = _mm_getcsr();
        tk = new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0);
        toolkit::m_pInstance = tk;
    }
    void TearDown() override {
        delete tk;
        _mm_setcsr(saved_csr);
    }

    fakejni::Env fake;
    toolkit* tk = nullptr;
    unsigned saved_csr = 0;
};
