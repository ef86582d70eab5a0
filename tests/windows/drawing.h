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

// Reference files hold "name width height hash" lines. Frames that no reciprocal estimate
// touches are held to the stored reference in the source tree; the others to the frames
// that the Linux build drew on this machine in this run (same_run), as the estimate's bits
// differ between processor makers. same_run null: only the stored frames are compared.
bool check_reference(const std::vector<drawn_frame>& frames, const char* stored, const char* same_run);

// Writes the frames' lines; estimated false: only the frames no estimate touches.
bool write_reference(const std::vector<drawn_frame>& frames, const char* path, bool estimated);
