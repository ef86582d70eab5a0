#include "toolkit/clippingmask.h"

#include <algorithm>
#include <vector>

#include "core/objconvert.h"
#include "util/exception.h"

// Masks created and not yet destroyed: the sprite exports hand them over as bare addresses.
static std::vector<const clippingmask*> live_masks;

clippingmask::clippingmask(memorymanager* pool, int first, int second, const copied_jintArrayRO& s,
                           const copied_jintArrayRO& l)
    : width(0), height(0) {
    if (first < 0 || second < 0) throw new IllegalArgumentException("negative mask size");
    // Every row needs a length: a shorter lengths array would be read past its end.
    s32 rowcount = s.length(), lengthcount = l.length();
    if (lengthcount < rowcount) throw new ArrayIndexOutOfBoundsException(lengthcount, lengthcount);
    starts = s.toSharedarray<int>(pool);
    lengths = l.toSharedarray<int>(pool);
    width = first;
    height = second;
    live_masks.push_back(this);
}

// Members go in reverse order: lengths lets go of its block first, then starts.
clippingmask::~clippingmask() {
    auto it = std::find(live_masks.begin(), live_masks.end(), this);
    if (it != live_masks.end()) live_masks.erase(it);
}

bool clippingmask::is_live(const clippingmask* p) {
    return p && std::find(live_masks.begin(), live_masks.end(), p) != live_masks.end();
}

clippingmask* clippingmask::from_address(jlong address) {
    clippingmask* p = objconvert::from_jlong<clippingmask>(address);
    if (!p) throw new NullPointerException();
    if (!is_live(p)) throw new IllegalArgumentException("not a clipping mask");
    return p;
}
