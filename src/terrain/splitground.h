#pragma once
// A tile whose faces were cut along a diagonal; it owns the tile it was cut from.
#include "terrain/complexground.h"

class splitground : public complexground {
public:
    // Takes ownership of source; faces, counts and colour are the cutter's to fill.
    splitground(complexground* source, unsigned char tileflags);
    ~splitground() override;

    complexground* source;
};
