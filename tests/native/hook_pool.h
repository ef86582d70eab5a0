#pragma once
// The pool of the native tests and benchmarks: it counts its calls for space and its
// compactions, and runs a hook at each call for space, where a real pool calls Java (which
// may let go of blocks, or run anything at all).
#include <functional>

#include "util/memorymanager/memorymanager.h"

class HookPool final : public memorymanager {
public:
    explicit HookPool(u32 size) : memorymanager(size) {}
    void garbagecollect() override {
        ++collections;
        if (on_collect) on_collect();
    }
    u8* defragment() override {
        ++compactions;
        return memorymanager::defragment();
    }
    std::function<void()> on_collect;
    s64 collections = 0;
    s64 compactions = 0;
};
