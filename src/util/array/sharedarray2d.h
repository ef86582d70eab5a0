#pragma once
#include "util/array/sharedarray.h"

// A jagged two-level array: per row a start and count into one shared array of items.
template <class T>
class sharedarray2d {
public:
    struct Map {
        int start;
        int count;
    };
    ~sharedarray2d() {
        items = sharedarray<T>();
        map = sharedarray<Map>();
    }
    sharedarray<Map> map;
    sharedarray<T> items;
};
