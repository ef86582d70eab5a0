#pragma once
// Drawing through the real exports into a sprite and depth buffer made the render target,
// read back with the area read: the same calls and the same pixels on every platform.
#include <cstdint>
#include <string>
#include <vector>

#include "exports.h"

struct drawn_frame {
    std::string name;
    int width, height;
    std::vector<int32_t> pixels;
    bool estimated;  // the triangle set-up's reciprocal estimate decides some pixels
};

// Whether this CPU's reciprocal estimate is the exact quotient, as emulators compute it:
// frames that depend on the estimate then differ from the hardware's.
bool reciprocal_is_exact();

// Creates its own toolkit, and destroys it at the end.
std::vector<drawn_frame> draw_frames(library_handle lib);

// FNV-1a over the pixel words.
uint64_t frame_hash(const drawn_frame& f);

// Compares with the reference file ("name width height hash" lines); with write, writes it.
bool check_reference(const std::vector<drawn_frame>& frames, const char* path, bool write);
