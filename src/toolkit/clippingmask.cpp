#include "toolkit/clippingmask.h"

#include "util/exception.h"
#include "util/liveregistry.h"

// The sprite exports hand masks over as bare addresses.
typedef LiveRegistry_c<clippingmask> live_masks;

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
    live_masks::Add(this);
}

// Members go in reverse order: lengths lets go of its block first, then starts.
clippingmask::~clippingmask() { live_masks::Remove(this); }

bool clippingmask::is_live(const clippingmask* p) { return live_masks::Contains(p); }

clippingmask* clippingmask::from_address(jlong address) {
    return live_masks::FromAddress(address, "not a clipping mask");
}
