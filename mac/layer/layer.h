#pragma once
// What the tests read and set in the Linux build's Core Graphics and JAWT of the Mac form:
// every call's arguments, the objects alive, and the JAWT step that is made to fail.
#include <ApplicationServices/ApplicationServices.h>

#include <string>
#include <vector>

namespace maclayer {

struct provider_call {
    void* info;
    off_t size;
    CGDataProviderDirectCallbacks callbacks;
    CGDataProviderRef result;
};

struct image_call {
    size_t width, height, bits_per_component, bits_per_pixel, bytes_per_row;
    CGColorSpaceRef space;  // every space here is a device RGB one
    CGBitmapInfo bitmap_info;
    CGDataProviderRef provider;
    const CGFloat* decode;
    bool should_interpolate;
    CGColorRenderingIntent intent;
    CGImageRef result;  // null for a format the layer does not draw
};

struct draw_call {
    CGContextRef context;
    CGRect rect;
    CGImageRef image;
    const void* bytes;  // what the image's provider handed out for this draw
};

struct coregraphics_state {
    std::vector<std::string> calls;  // every function called, in order
    std::vector<provider_call> providers;
    std::vector<image_call> images;
    std::vector<draw_call> draws;
    std::vector<CGContextRef> flushes;
    // Objects made and not yet freed (released as often as they were retained).
    int live_spaces = 0, live_providers = 0, live_images = 0, live_contexts = 0;

    void clear_calls() {
        calls.clear();
        providers.clear();
        images.clear();
        draws.clear();
        flushes.clear();
    }
};
coregraphics_state& coregraphics();

enum jawt_mode { jawt_ok, jawt_no_awt, jawt_no_surface, jawt_lock_error, jawt_no_info };

struct jawt_state {
    void* view = nullptr;  // the cocoaViewRef that every drawing surface carries
    jawt_mode mode = jawt_ok;
    int version = 0;  // of the last JAWT_GetAWT
    int awts = 0, surfaces = 0, surfaces_freed = 0, locks = 0, unlocks = 0, infos = 0, infos_freed = 0;
};
jawt_state& jawt();

}  // namespace maclayer
