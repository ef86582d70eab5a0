#pragma once
// "In use": operations in progress on an object that may call into Java, which must not
// destroy (or release) the object meanwhile. The object keeps one inuse_c; each such
// operation holds an inuse_c::hold_c for its length, and whatever Java may reach from the
// callback refuses while any is held. What each holder refuses: the callbacks in toolkit.h.
#include <atomic>

#include "util/exception.h"
#include "util/types.h"

class inuse_c {
public:
    bool held() const { return m_Count > 0; }
    // IllegalStateException with the message while an operation holds the object.
    void refuse(const char* message) const {
        if (held()) throw new IllegalStateException(message);
    }
    // For hooks that come in pairs (a pool's monitor); elsewhere hold_c.
    void enter() { ++m_Count; }
    void leave() { --m_Count; }

    class hold_c {
    public:
        explicit hold_c(inuse_c& use) : m_Use(use) { use.enter(); }
        ~hold_c() { m_Use.leave(); }
        hold_c(const hold_c&) = delete;
        hold_c& operator=(const hold_c&) = delete;

    private:
        inuse_c& m_Use;
    };

private:
    // Atomic: the exports that any thread may call read it beside the toolkit's thread.
    std::atomic<s32> m_Count{0};
};
