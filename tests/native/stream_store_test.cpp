// The streaming stores of clears, fills, scrolls and copies, as the sanitizer build compiles
// them: a write past a buffer is reported like any other.
#include <gtest/gtest.h>

#include "core/SSEMath.h"

#if defined(__SANITIZE_ADDRESS__)
namespace {
int* volatile escaped;  // keeps the buffer and the stores from being optimised away

void stream_word_past(int words) {
    int* p = new int[words];
    escaped = p;
    _mm_stream_si32(escaped + words, 1);
    delete[] escaped;
}

void stream_quad_past(int quads) {
    __m128i* p = new __m128i[quads];
    escaped = reinterpret_cast<int*>(p);
    _mm_stream_si128(reinterpret_cast<__m128i*>(escaped) + quads, _mm_set1_epi32(1));
    delete[] p;
}
}  // namespace

TEST(StreamStoreDeathTest, AWordPastTheBufferIsReported) {
    EXPECT_DEATH(stream_word_past(4), "heap-buffer-overflow");
}

TEST(StreamStoreDeathTest, AQuadPastTheBufferIsReported) {
    EXPECT_DEATH(stream_quad_past(2), "heap-buffer-overflow");
}
#endif
