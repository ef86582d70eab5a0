#pragma once
// What the native tests of every subsystem share: the hook pool, and the check of the native
// exception that a call raises.
#include <gtest/gtest.h>

#include <optional>
#include <type_traits>

#include "hook_pool.h"
#include "util/exception.h"

// The native exception a call raises, as its class (and, for an index out of range, the
// index when given), checked and deleted.
template <class E, class F>
void ExpectThrows(F f, std::optional<int> index = std::nullopt) {
    try {
        f();
        ADD_FAILURE() << "nothing thrown";
    } catch (Exception* e) {
        E* typed = dynamic_cast<E*>(e);
        EXPECT_NE(typed, nullptr) << "wrong class: " << (e->message() ? e->message() : "");
        if constexpr (std::is_same_v<E, ArrayIndexOutOfBoundsException>) {
            if (typed && index) {
                EXPECT_EQ(typed->index(), *index);
            }
        }
        delete e;
    }
}
