#pragma once
// The objects of one class that have been created and not yet destroyed. Java hands native
// objects back as bare addresses in longs: only an address found here names a live object.
// A client may hold thousands of sprites, so the look-up is hashed. The registries that an
// export of any thread reads (AnyThread) are locked where the set is read or changed; the
// toolkit's thread alone changes them, so its walks need no lock. What another thread goes
// on to use of an object it found there is held from the look-up on (hold_c), in one step
// with it, and the object's destroy refuses while it is held (Remove with a check).
#include <mutex>
#include <unordered_set>

#include "util/exception.h"
#include "util/inuse.h"
#include "util/types.h"

template <class T, bool AnyThread = false>
class LiveRegistry_c {
public:
    static void Add(const T* p) {
        lock_c lock;
        Set().insert(p);
    }
    static void Remove(const T* p) {
        lock_c lock;
        Set().erase(p);
    }
    // check(p), which raises to keep p, then p's removal, in one step against hold_c: a
    // destroy that refuses while p is held.
    template <class Check>
    static void Remove(T* p, Check check) {
        lock_c lock;
        check(*p);
        Set().erase(p);
    }
    static bool Contains(const T* p) {
        if (!p) return false;
        lock_c lock;
        return Set().count(p) != 0;
    }

    // The live object at a native address from Java: 0 raises NullPointerException, an
    // address that names none raises IllegalArgumentException with the given message.
    static T* FromAddress(s64 address, const char* notLive) {
        T* p = reinterpret_cast<T*>((intptr_t)address);
        if (!p) throw new NullPointerException();
        if (!Contains(p)) throw new IllegalArgumentException(notLive);
        return p;
    }

    // The guard that guard(p) names entered while p is live, in one step with the look-up;
    // nothing is held when p is not live.
    class hold_c {
    public:
        hold_c(const T* p, inuse_c& (*guard)(T&)) : hold_c(p, guard, [](T&) {}) {}
        // As above, with check(p), which raises to leave p alone, made first in the same step:
        // a live p is either refused or held, and a destroy (Remove with a check) comes
        // wholly before or after.
        template <class Check>
        hold_c(const T* p, inuse_c& (*guard)(T&), Check check) : m_pGuard(nullptr) {
            if (!p) return;
            lock_c lock;
            if (!Set().count(p)) return;
            check(*const_cast<T*>(p));
            m_pGuard = &guard(*const_cast<T*>(p));
            m_pGuard->enter();
        }
        ~hold_c() {
            if (m_pGuard) m_pGuard->leave();
        }
        hold_c(const hold_c&) = delete;
        hold_c& operator=(const hold_c&) = delete;
        bool held() const { return m_pGuard != nullptr; }

    private:
        inuse_c* m_pGuard;
    };

    // As hold_c, for a guard that is left later, elsewhere: entered and true when p is live.
    static bool Enter(const T* p, inuse_c& (*guard)(T&)) {
        if (!p) return false;
        lock_c lock;
        if (!Set().count(p)) return false;
        guard(*const_cast<T*>(p)).enter();
        return true;
    }

    // f(T&) for every live object; f must neither create nor destroy one.
    template <class F>
    static void ForEach(F f) {
        for (const T* p : Set()) f(*const_cast<T*>(p));
    }

private:
    class lock_c {
    public:
        lock_c() {
            if (AnyThread) Mutex().lock();
        }
        ~lock_c() {
            if (AnyThread) Mutex().unlock();
        }
    };
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }

    // Made on first use: objects may be created before this file's statics would be.
    static std::unordered_set<const T*>& Set() {
        static std::unordered_set<const T*> set;
        return set;
    }
};
