#pragma once
// The objects of one class that have been created and not yet destroyed. Java hands native
// objects back as bare addresses in longs: only an address found here names a live object.
// A client may hold thousands of sprites, so the look-up is hashed. The registries that an
// export of any thread reads (AnyThread) are locked where the set is read or changed; the
// toolkit's thread alone changes them, so its walks need no lock.
#include <mutex>
#include <unordered_set>

#include "util/exception.h"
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
