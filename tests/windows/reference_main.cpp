// Draws the frames of drawing.cpp through libvantrel.so, holds the frames that no reciprocal
// estimate touches to the stored reference, and writes every frame's hash for the Windows
// builds of the same run, which are held to them (the estimate differs between processors).
//   vantrel_drawing_reference LIBRARY STORED_REFERENCE SAME_RUN_OUTPUT [--write]
// --write rewrites the stored reference instead of comparing.
#include <cstring>
#include <set>

#include "drawing.h"

int failures = 0;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LIBRARY STORED_REFERENCE SAME_RUN_OUTPUT [--write]\n", argv[0]);
        return 2;
    }
    library_handle lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    bool write = argc > 4 && std::strcmp(argv[4], "--write") == 0;
    std::vector<drawn_frame> frames = draw_frames(lib);
    // No stale frames of an earlier run may stand for this one's.
    std::remove(argv[3]);
    if (write) write_reference(frames, argv[2], false);
    else check_reference(frames, argv[2], nullptr);
    if (failures == 0) write_reference(frames, argv[3], true);
    for (const drawn_frame& f : frames)
        std::printf("%s: %zu colours%s\n", f.name.c_str(), std::set<int32_t>(f.pixels.begin(), f.pixels.end()).size(),
                    f.estimated ? " (held to this run's Linux frames)" : "");
    std::printf("%zu frames %s; all written to %s\n", frames.size(), write ? "written" : "compared", argv[3]);
    return failures ? 1 : 0;
}
