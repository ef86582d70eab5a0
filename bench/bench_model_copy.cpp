// Model copies and animation: copying a lit 500-face model through a warm cache model, and
// the same copy followed by one animation frame on it (the steps a client sends for one
// picture of an animated model), as copies per second. A counting allocator (operator new
// of this program) and the pool's blocks confirm that a warm copy, and a frame, allocate
// nothing: the benchmark fails otherwise. Rates are those of the fastest pass; pin the
// program to one core (taskset -c N) to compare builds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "../tests/native/fake_jni.h"
#include "model_bench.h"
#include "model/model.h"
#include "toolkit/toolkit.h"
#include "util/floatmode.h"
#include "util/memorymanager/allocatedmemory.h"
#include "util/memorymanager/memorymanager.h"

namespace {
std::atomic<long> heap_allocations{0};
}  // namespace

// Every heap allocation of the program, counted. Out of line, so that no caller's inlined
// delete is matched against malloc.
__attribute__((noinline)) void* operator new(size_t size) {
    ++heap_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](size_t size) { return operator new(size); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace ModelBench_n;

constexpr int Copies = 2000;

// The grid with a billboard on a face of its own.
struct Arrays : Grid {
    std::vector<int> boards;

    Arrays() {
        // The last face becomes the billboard's anchor, on one vertex.
        fa.back() = fb.back() = fc.back();
        boards = {(int)fa.size() - 1, 16, 16, -1, 0, 1, 0, 0};
    }
    model_arrays view() const {
        model_arrays a =
            Grid::view(FM_ANIMATE_VERTICES | FM_ANIMATE_COLOURS | FM_ANIMATE_TRANSPARENCY | FM_ANIMATE_BILLBOARDS);
        a.billboards = view_of(boards);
        return a;
    }
};

// What a copy of an animated model owns: positions, colours, lit colours, transparencies
// and billboard properties; no relighting bit, so the copy keeps its source's lighting.
constexpr u32 CopyMask = FM_ANIMATE_VERTICES | FM_ANIMATE_COLOURS | FM_ANIMATE_TRANSPARENCY;

struct Scene {
    fakejni::Env fake;
    std::unique_ptr<toolkit> tk;
    memorymanager pool{16u << 20};
    Arrays arrays;
    std::unique_ptr<model> source, copy, cache;

    Scene()
        : tk(new toolkit(&fake.env, reinterpret_cast<jobject>(7), nullptr, 0)),
          source(model::build(pool, arrays.view())),
          copy(new model()),
          cache(new model()) {
        toolkit::m_pInstance = tk.get();
        source->light(false);
        source->copy(*copy, *cache, CopyMask, false, false);  // warms the cache
    }
    ~Scene() {
        copy.reset();
        cache.reset();
        source.reset();
        toolkit::m_pInstance = nullptr;
    }
};

// One picture of a walk: each row of vertices turned about its own centre, the whole model
// moved, one column of faces fading and coloured, then the sequence closed.
void frame(model& m, int k) {
    static const int rows[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    static const int column[1] = {2};
    model_array<int> label, faces;
    faces.data = column;
    faces.length = 1;
    m.animate_start();
    for (int r = 0; r < 11; ++r) {
        label.data = rows + r;
        label.length = 1;
        m.animate_transform(model::AT_ORIGIN, label, 0, 0, 0, 0, false);
        m.animate_transform(model::AT_ROTATE, label, 40 * r + k, 0, 25 * r, 1, false);
    }
    m.animate_shadowtransform(model::AT_TRANSLATE, 0, 0, 2);
    m.animate_transform(model::AT_TRANSPARENCY, faces, 1, 0, 0, 0, false);
    m.animate_transform(model::AT_COLOUR, faces, 1, 0, 0, 0, false);
    m.animate_end();
}

// Allocations of one call of f: heap, pool blocks and pool bytes.
struct Allocations {
    long heap;
    s64 bytes;
};
template <class F>
Allocations count(F f) {
    const long heap = heap_allocations;
    const u32 bytes = allocatedmemory::allocated_size;
    f();
    return {heap_allocations - heap, (s64)allocatedmemory::allocated_size - (s64)bytes};
}

void Report(benchmark::State& state, const Allocations& a, double best, const char* rate) {
    state.counters["heap allocations/copy"] = (double)a.heap;
    state.counters["pool bytes/copy"] = (double)a.bytes;
    state.counters[rate] = Copies / best;
    state.counters["best us/copy"] = best / Copies * 1e6;
    if (a.heap != 0 || a.bytes != 0) state.SkipWithError("a warm copy allocated");
}

void BM_WarmCopy500Faces(benchmark::State& state) {
    LibraryFloatMode_c mode;
    Scene s;
    // The counter sees what a copy through a cold cache allocates: its owned arrays.
    model cold;
    const Allocations first = count([&] { s.source->copy(*s.copy, cold, CopyMask, false, false); });
    state.counters["cold: heap allocations"] = (double)first.heap;
    state.counters["cold: pool bytes"] = (double)first.bytes;
    if (first.heap == 0 || first.bytes == 0) state.SkipWithError("the counting allocator saw nothing");
    const Allocations a = count([&] { s.source->copy(*s.copy, *s.cache, CopyMask, false, false); });
    const double best = FastestPass(state, [&] {
        for (int i = 0; i < Copies; ++i) s.source->copy(*s.copy, *s.cache, CopyMask, false, false);
    });
    Report(state, a, best, "best copies/s");
}
BENCHMARK(BM_WarmCopy500Faces)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WarmCopyAndOneFrame500Faces(benchmark::State& state) {
    LibraryFloatMode_c mode;
    Scene s;
    const Allocations a = count([&] {
        s.source->copy(*s.copy, *s.cache, CopyMask, false, false);
        frame(*s.copy, 0);
    });
    const double best = FastestPass(state, [&] {
        for (int i = 0; i < Copies; ++i) {
            s.source->copy(*s.copy, *s.cache, CopyMask, false, false);
            frame(*s.copy, i);
        }
    });
    Report(state, a, best, "best copies+frames/s");
}
BENCHMARK(BM_WarmCopyAndOneFrame500Faces)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
