// Core Graphics for the Linux build of the Mac form: the calls the Mac canvas makes, with
// reference counts as the real ones keep them, each call recorded. Images are drawn into
// bitmap contexts over the tests' memory, pixel centre by pixel centre, so that a test reads
// exactly what a window would show. Only opaque 32-bit pixels of 8-bit components are drawn
// (alpha "none, skip first" or "none, skip last", either byte order); any other image
// format is refused, as the real CGImageCreate refuses what it cannot draw.
#include <cmath>
#include <cstring>

#include "layer.h"

struct CGColorSpace {
    int refs;
};

struct CGDataProvider {
    int refs;
    void* info;
    off_t size;
    CGDataProviderDirectCallbacks callbacks;
};

struct CGImage {
    int refs;
    size_t width, height, bytes_per_row;
    CGBitmapInfo format;
    CGDataProviderRef provider;
    CGColorSpaceRef space;
};

struct CGContext {
    unsigned char* data;
    size_t width, height, bytes_per_row;
    CGBitmapInfo format;
    CGColorSpaceRef space;
};

namespace maclayer {
coregraphics_state& coregraphics() {
    static coregraphics_state state;
    return state;
}
}  // namespace maclayer

namespace {

maclayer::coregraphics_state& state() { return maclayer::coregraphics(); }

void called(const char* name) { state().calls.push_back(name); }

bool drawable_format(size_t bitsPerComponent, size_t bitsPerPixel, CGBitmapInfo info) {
    CGBitmapInfo alpha = info & kCGBitmapAlphaInfoMask, order = info & kCGBitmapByteOrderMask;
    bool opaque = alpha == kCGImageAlphaNoneSkipFirst || alpha == kCGImageAlphaNoneSkipLast;
    bool order32 = order == kCGBitmapByteOrderDefault || order == kCGBitmapByteOrder32Little ||
                   order == kCGBitmapByteOrder32Big;
    bool known = (info & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) == 0;
    return bitsPerComponent == 8 && bitsPerPixel == 32 && opaque && order32 && known;
}

// The pixel's word with its first component in the top byte.
uint32_t load_word(const unsigned char* p, CGBitmapInfo info) {
    if ((info & kCGBitmapByteOrderMask) == kCGBitmapByteOrder32Little)
        return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void store_word(unsigned char* p, uint32_t w, CGBitmapInfo info) {
    if ((info & kCGBitmapByteOrderMask) == kCGBitmapByteOrder32Little) {
        p[0] = (unsigned char)w, p[1] = (unsigned char)(w >> 8), p[2] = (unsigned char)(w >> 16), p[3] = (unsigned char)(w >> 24);
    } else {
        p[0] = (unsigned char)(w >> 24), p[1] = (unsigned char)(w >> 16), p[2] = (unsigned char)(w >> 8), p[3] = (unsigned char)w;
    }
}

// 0x00RRGGBB of a pixel; the skipped byte has no effect.
uint32_t rgb_of(uint32_t word, CGBitmapInfo info) {
    if ((info & kCGBitmapAlphaInfoMask) == kCGImageAlphaNoneSkipFirst) return word & 0xFFFFFF;
    return word >> 8;
}

// The word of an RGB pixel; the skipped byte is written 0.
uint32_t word_of(uint32_t rgb, CGBitmapInfo info) {
    if ((info & kCGBitmapAlphaInfoMask) == kCGImageAlphaNoneSkipFirst) return rgb;
    return rgb << 8;
}

void retain(CGColorSpaceRef s) {
    if (s) ++s->refs;
}

// The releases that objects make of what they hold: not calls of the caller's.
void release_space(CGColorSpaceRef space) {
    if (space && --space->refs == 0) {
        --state().live_spaces;
        delete space;
    }
}

void release_provider(CGDataProviderRef provider) {
    if (!provider || --provider->refs > 0) return;
    if (provider->callbacks.releaseInfo) provider->callbacks.releaseInfo(provider->info);
    --state().live_providers;
    delete provider;
}

}  // namespace

extern "C" {

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void) {
    called("CGColorSpaceCreateDeviceRGB");
    ++state().live_spaces;
    return new CGColorSpace{1};
}

void CGColorSpaceRelease(CGColorSpaceRef space) {
    called("CGColorSpaceRelease");
    release_space(space);
}

CGDataProviderRef CGDataProviderCreateDirect(void* info, off_t size, const CGDataProviderDirectCallbacks* callbacks) {
    called("CGDataProviderCreateDirect");
    CGDataProviderRef p = nullptr;
    if (callbacks && size >= 0 && (callbacks->getBytePointer || callbacks->getBytesAtPosition)) {
        p = new CGDataProvider{1, info, size, *callbacks};
        ++state().live_providers;
    }
    CGDataProviderDirectCallbacks none;
    std::memset(&none, 0, sizeof none);
    state().providers.push_back({info, size, callbacks ? *callbacks : none, p});
    return p;
}

void CGDataProviderRelease(CGDataProviderRef provider) {
    called("CGDataProviderRelease");
    release_provider(provider);
}

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                         size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                         CGDataProviderRef provider, const CGFloat* decode, bool shouldInterpolate,
                         CGColorRenderingIntent intent) {
    called("CGImageCreate");
    CGImageRef image = nullptr;
    if (width > 0 && height > 0 && space && provider && bytesPerRow / 4 >= width &&
        drawable_format(bitsPerComponent, bitsPerPixel, bitmapInfo)) {
        image = new CGImage{1, width, height, bytesPerRow, bitmapInfo, provider, space};
        ++provider->refs;
        retain(space);
        ++state().live_images;
    }
    state().images.push_back({width, height, bitsPerComponent, bitsPerPixel, bytesPerRow, space, bitmapInfo,
                               provider, decode, shouldInterpolate, intent, image});
    return image;
}

size_t CGImageGetWidth(CGImageRef image) {
    called("CGImageGetWidth");
    return image ? image->width : 0;
}

size_t CGImageGetHeight(CGImageRef image) {
    called("CGImageGetHeight");
    return image ? image->height : 0;
}

void CGImageRelease(CGImageRef image) {
    called("CGImageRelease");
    if (!image || --image->refs > 0) return;
    --state().live_images;
    CGColorSpaceRef space = image->space;
    CGDataProviderRef provider = image->provider;
    delete image;
    release_provider(provider);
    release_space(space);
}

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo) {
    called("CGBitmapContextCreate");
    if (!data || !space || bytesPerRow / 4 < width || !drawable_format(bitsPerComponent, 32, bitmapInfo)) return nullptr;
    retain(space);
    ++state().live_contexts;
    return new CGContext{static_cast<unsigned char*>(data), width, height, bytesPerRow, bitmapInfo, space};
}

void CGContextRelease(CGContextRef context) {
    called("CGContextRelease");
    if (!context) return;
    release_space(context->space);
    --state().live_contexts;
    delete context;
}

// Every device pixel whose centre lies in rect shows the image pixel under that centre; the
// image's first row is its top. Nothing clips but the context's own bounds.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image) {
    called("CGContextDrawImage");
    const void* bytes = nullptr;
    CGDataProviderRef p = image ? image->provider : nullptr;
    if (p) {
        if (p->callbacks.getBytePointer) bytes = p->callbacks.getBytePointer(p->info);
    }
    state().draws.push_back({context, rect, image, bytes});
    if (!context || !image || !bytes) return;
    const size_t needed = (image->height - 1) * image->bytes_per_row + image->width * 4;
    bool whole = (off_t)needed <= p->size;
    double x0 = rect.origin.x, y0 = rect.origin.y, w = rect.size.width, h = rect.size.height;
    if (whole && w > 0 && h > 0 && std::isfinite(x0) && std::isfinite(y0) && std::isfinite(w) && std::isfinite(h)) {
        const unsigned char* src = static_cast<const unsigned char*>(bytes);
        for (size_t row = 0; row < context->height; ++row) {
            double cy = (double)context->height - (double)row - 0.5;  // the centre in y-up space
            if (cy < y0 || cy >= y0 + h) continue;
            size_t sy = (size_t)((y0 + h - cy) * (double)image->height / h);
            if (sy >= image->height) continue;
            for (size_t col = 0; col < context->width; ++col) {
                double cx = (double)col + 0.5;
                if (cx < x0 || cx >= x0 + w) continue;
                size_t sx = (size_t)((cx - x0) * (double)image->width / w);
                if (sx >= image->width) continue;
                uint32_t rgb = rgb_of(load_word(src + sy * image->bytes_per_row + sx * 4, image->format), image->format);
                store_word(context->data + row * context->bytes_per_row + col * 4, word_of(rgb, context->format),
                           context->format);
            }
        }
    }
    if (p->callbacks.releaseBytePointer) p->callbacks.releaseBytePointer(p->info, bytes);
}

void CGContextFlush(CGContextRef context) {
    called("CGContextFlush");
    state().flushes.push_back(context);
}

}  // extern "C"
