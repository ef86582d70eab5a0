#pragma once
// Places where another thread's step may come between two of this thread's, which the thread
// tests reach by construction: a test sets the hook to hold a thread at one of them while it
// lets the other thread in. Null outside those tests, so each place costs one load; like every
// symbol of the library but its exports, the hook is hidden.
#include <atomic>

namespace testpause {

enum class place {
    model_held,         // h.KA, h.pa: the model looked up and held, nothing else done yet
    model_destroy,      // h.ma: the model not yet checked nor out of the live models
    pool_release,       // a pool's release: refused if in use, its memory not yet let go of
    shared_call_locks,  // another thread's call: its pools counted in, not yet locked
};

inline std::atomic<void (*)(place)> hook{nullptr};

inline void at(place where) {
    if (void (*const pause)(place) = hook.load(std::memory_order_acquire)) pause(where);
}

}  // namespace testpause
