#include "util/array/pinnedjniarray.h"

s32 pin_count = 0;
