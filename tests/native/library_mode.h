#pragma once
// Engine code runs inside an export, in the library's floating-point mode (FTZ|DAZ, round to
// nearest); a test that calls it directly holds that mode for its whole length, and the
// thread's own mode is back afterwards.
#include <gtest/gtest.h>

#include "util/floatmode.h"

class LibraryModeTest : public testing::Test {
private:
    LibraryFloatMode_c m_Mode;
};
