// A stand-in for the native test program, for the test of tests/native/run-shard
// (check-shard): in two shards, shard 0 is dealt, in order, First (passes), Crashes (a
// SIGSEGV), FailsAfter (fails), Reports (ends the process as a sanitizer's report does:
// exit 1, its last case unfinished) and Last (passes); the disabled case and the one that the
// test's GTEST_FILTER leaves out are dealt to no shard. Shard 1's cases all pass.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

TEST(Shard, First) {}
TEST(Shard, Other1) {}
TEST(Shard, DISABLED_Skipped) { std::abort(); }
TEST(Shard, Crashes) { std::raise(SIGSEGV); }
TEST(Shard, Other2) {}
TEST(Shard, LeftOut) { std::abort(); }  // GTEST_FILTER=-Shard.LeftOut
TEST(Shard, FailsAfter) { FAIL() << "a failing case after the crash"; }
TEST(Shard, Other3) {}
TEST(Shard, Reports) {
  std::fprintf(stderr, "==1==ERROR: AddressSanitizer: a report, as a stand-in\n");
  std::_Exit(1);
}
TEST(Shard, Other4) {}
TEST(Shard, Last) { std::puts("the last case ran"); }
TEST(Shard, Other5) {}
