#pragma once
// A per-row span mask held in a pool. Placed at (x0, y0), row r covers the pixels of screen
// row y0 + r from column x0 + starts[r] up to, not including, x0 + starts[r] + lengths[r].
// Users clip the spans to the toolkit's clip rectangle themselves.
#include "util/array/copiedjniarray.h"
#include "util/array/sharedarray.h"
#include "util/types.h"

class memorymanager;

namespace peer {
template <class T> struct binding;
}

class clippingmask {
public:
    // Both arrays are copied into the pool; a null Java array gives an empty one. A lengths
    // array shorter than starts raises ArrayIndexOutOfBoundsException, a negative size
    // IllegalArgumentException.
    clippingmask(memorymanager* pool, int first, int second, const copied_jintArrayRO& starts,
                 const copied_jintArrayRO& lengths);
    ~clippingmask();

    static bool is_live(const clippingmask* p);

    // Row count: the entries of starts (lengths holds as many; both are empty once the
    // pool is released). Read the elements again after any pool allocation.
    s32 rows() const {
        s32 n = starts.count(), m = lengths.count();
        return n < m ? n : m;
    }

    s32 width;   // the two values given at creation; the masked sprite draws take them as
    s32 height;  // the mask's extent in columns and rows
    sharedarray<int> starts;
    sharedarray<int> lengths;

private:
    // The only way from an address that Java hands back to the object is peer::at.
    friend struct peer::binding<clippingmask>;
    // The live mask at a native address from Java: 0 raises NullPointerException, an
    // address that names none raises IllegalArgumentException.
    static clippingmask* from_address(jlong address);
    clippingmask(const clippingmask&) = delete;
    clippingmask& operator=(const clippingmask&) = delete;
};
