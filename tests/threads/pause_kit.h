#pragma once
// The library's test-only pauses (util/testpause.h) armed by a test. A Pause runs its work at
// the first pass through its place of this thread or of any other (as asked); every other
// pass goes by. Up to four are armed at once. One goes only after the thread it held has left
// its work, and the hook is null again once none is armed.
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "thread_kit.h"
#include "util/testpause.h"

namespace pause_kit {

class Pause {
public:
    Pause(testpause::place where, bool here, std::function<void()> work)
        : m_Where(where), m_Thread(std::this_thread::get_id()), m_Here(here), m_Work(std::move(work)) {
        for (std::atomic<Pause*>& slot : armed()) {
            Pause* none = nullptr;
            if (slot.compare_exchange_strong(none, this)) break;
        }
        testpause::hook.store(&pass, std::memory_order_release);
    }
    // The thread held there: reached() returns once it is, go_on() lets it on.
    Pause(testpause::place where, bool here)
        : Pause(where, here, [this] {
              m_Reached.open();
              m_GoOn.wait();
          }) {}
    ~Pause() {
        bool any = false;
        for (std::atomic<Pause*>& slot : armed()) {
            Pause* self = this;
            slot.compare_exchange_strong(self, nullptr);
            any = any || slot.load() != nullptr;
        }
        if (!any) testpause::hook.store(nullptr, std::memory_order_release);
    }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

    void reached() { m_Reached.wait(); }
    void go_on() { m_GoOn.open(); }
    bool passed() const { return m_Passed.load(); }

private:
    static std::atomic<Pause*> (&armed())[4] {
        static std::atomic<Pause*> slots[4];
        return slots;
    }
    static void pass(testpause::place where) {
        for (std::atomic<Pause*>& slot : armed()) {
            Pause* p = slot.load();
            if (!p || p->m_Where != where || (std::this_thread::get_id() == p->m_Thread) != p->m_Here) continue;
            if (p->m_Passed.exchange(true)) continue;
            p->m_Work();
        }
    }

    const testpause::place m_Where;
    const std::thread::id m_Thread;  // the thread that armed it
    const bool m_Here;               // its passes count, else every other thread's
    const std::function<void()> m_Work;
    std::atomic<bool> m_Passed{false};
    thread_kit::Latch m_Reached, m_GoOn;
};

}  // namespace pause_kit
