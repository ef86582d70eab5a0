// Draws the frames of drawing.cpp through libvantrel.so and compares them with the
// reference that the Windows builds are held to: both must give these pixels.
//   vantrel_drawing_reference LIBRARY REFERENCE [--write]
#include <cstring>
#include <set>

#include "drawing.h"

int failures = 0;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIBRARY REFERENCE [--write]\n", argv[0]);
        return 2;
    }
    library_handle lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    bool write = argc > 3 && std::strcmp(argv[3], "--write") == 0;
    std::vector<drawn_frame> frames = draw_frames(lib);
    check_reference(frames, argv[2], write);
    for (const drawn_frame& f : frames)
        std::printf("%s: %zu colours\n", f.name.c_str(), std::set<int32_t>(f.pixels.begin(), f.pixels.end()).size());
    std::printf("%zu frames %s\n", frames.size(), write ? "written" : "compared");
    return failures ? 1 : 0;
}
