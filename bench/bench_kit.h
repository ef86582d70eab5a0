#pragma once
// What every benchmark program may share: the fastest pass of a benchmark timed by hand.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace BenchKit_n {

// The fastest of the benchmark's passes, in seconds, with the untimed preparation of each:
// other work on a shared machine can only slow a pass down. Each pass's time is also the
// iteration's time of a benchmark that uses manual time (others ignore it).
template <class Prepare, class Pass>
double FastestPass(benchmark::State& state, Prepare prepare, Pass pass) {
    double best = 1e30;
    for (auto _ : state) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        pass();
        benchmark::ClobberMemory();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    return best;
}

template <class Pass>
double FastestPass(benchmark::State& state, Pass pass) {
    return FastestPass(state, [] {}, pass);
}

}  // namespace BenchKit_n
