#include "terrain/splitground.h"

splitground::splitground(complexground* src, unsigned char flags) : complexground(flags), source(src) {}

splitground::~splitground() { delete source; }
