/*
 * Draws a fixed series of scenes through a library's exports and reduces each to a text line with
 * a hash, so that two builds can be compared without storing images. draw_frames looks up the
 * exports, draws into an offscreen target and reads back one frame per scene. The writing and
 * checking sides both build their lines with reference_line and compare them as whole strings, so
 * a change of format makes existing reference files useless. A frame's estimated flag decides
 * which file it is held against. Failed checks are counted and printed, and the run goes on.
 */
#include "drawing.h"

#include <xmmintrin.h>

#include <cinttypes>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "fake_jni.h"

namespace {

// These types must agree with the exports argument for argument. The lookup by name yields an
// untyped pointer, so the compiler cannot notice a wrong parameter list or calling convention.
typedef void(JNICALL* create_toolkit_f)(JNIEnv*, jobject, jobject, jint, jint);
typedef void(JNICALL* destroy_f)(JNIEnv*, jobject, jboolean);
// Unlike destroy_f, this takes the native handle as an argument beside the peer object.
typedef void(JNICALL* destroy_at_f)(JNIEnv*, jobject, jlong, jboolean);
typedef void(JNICALL* create_sprite_f)(JNIEnv*, jobject, jint, jint, jint);
typedef void(JNICALL* sprite_from_pixels_f)(JNIEnv*, jobject, jint, jintArray, jint, jint, jint, jint, jboolean);
typedef void(JNICALL* create_depth_f)(JNIEnv*, jobject, jint, jint);
typedef void(JNICALL* set_target_f)(JNIEnv*, jobject, jlong, jlong);
typedef void(JNICALL* clear_f)(JNIEnv*, jobject, jint, jint);
typedef void(JNICALL* fill_rect_f)(JNIEnv*, jobject, jint, jint, jint, jint, jint, jint);
typedef void(JNICALL* triangle_f)(JNIEnv*, jobject, jlong, jfloat, jfloat, jfloat, jfloat, jfloat, jfloat, jint, jint,
                                  jint);
typedef void(JNICALL* draw_sprite_f)(JNIEnv*, jobject, jlong, jint, jint, jint, jint, jint);
typedef jintArray(JNICALL* read_area_f)(JNIEnv*, jobject, jint, jint, jint, jint);

// Size of the offscreen target and of each area read back. It is part of every reference line, so
// changing it invalidates the stored ones.
const int W = 48, H = 32;

// Taking the exception also clears it, so a failure is reported for one step and does not show up
// again in the next.
void no_exception(const char* step) {
    fakejni::Pending p = fakejni::take_exception();
    EXPECT(!p.any, "%s raised %s \"%s\"", step, p.cls.c_str(), p.message.c_str());
}

}  // namespace

std::vector<drawn_frame> draw_frames(library_handle lib) {
    JNIEnv* env = fakejni::env();
    // All exports are resolved before anything is created; a missing one ends the program here,
    // with no native objects left half set up.
    auto create_toolkit = EXPORT(lib, Java_ja_q, create_toolkit_f);
    auto destroy_toolkit = EXPORT(lib, Java_ja_ma, destroy_f);
    auto create_sprite = EXPORT(lib, Java_fa_UA, create_sprite_f);
    auto sprite_from_pixels = EXPORT(lib, Java_fa_RA, sprite_from_pixels_f);
    auto destroy_sprite = EXPORT(lib, Java_fa_M, destroy_at_f);
    auto create_depth = EXPORT(lib, Java_oa_g, create_depth_f);
    auto destroy_depth = EXPORT(lib, Java_oa_za, destroy_at_f);
    auto set_target = EXPORT(lib, Java_ja_d, set_target_f);
    auto clear = EXPORT(lib, Java_ja_ba, clear_f);
    auto fill_rect = EXPORT(lib, Java_ja_B, fill_rect_f);
    auto triangle = EXPORT(lib, Java_a_ra, triangle_f);
    auto draw_sprite = EXPORT(lib, Java_fa_Y, draw_sprite_f);
    auto read_area = EXPORT(lib, Java_ja_E, read_area_f);

    jobject tk = fakejni::make_object("ja");
    create_toolkit(env, tk, nullptr, 0, 0);
    no_exception("toolkit create");
    jobject target = fakejni::make_object("fa");
    create_sprite(env, target, 0, W, H);
    jobject depth = fakejni::make_object("oa");
    create_depth(env, depth, W, H);
    // 8 x 6, every alpha from transparent to opaque, colours of all channels.
    std::vector<int32_t> pixels(48);
    // Alpha climbs evenly, as i * 255 / 47 gives 0 at i = 0 and 255 at i = 47. Red and green wrap
    // at 256, while blue falls to 20 at the end and so never goes negative. For i = 7 the parts
    // are 0x25, 0x03, 0x7D and 0xDC, giving 0x25037DDC. The shifts are done unsigned because an
    // alpha of 128 or more reaches the sign bit.
    for (int i = 0; i < 48; ++i)
        pixels[i] = (int32_t)((uint32_t)(i * 255 / 47) << 24 | (uint32_t)(i * 37 & 255) << 16 |
                              (uint32_t)(i * 91 & 255) << 8 | (uint32_t)(255 - i * 5));
    jobject small = fakejni::make_object("fa");
    sprite_from_pixels(env, small, 0, fakejni::make_ints(pixels), 0, 8, 8, 6, JNI_FALSE);
    no_exception("sprites and depth buffer");
    // The drawing calls name no destination, so the target has to be set before the first of them.
    set_target(env, tk, fakejni::nativeid(target), fakejni::nativeid(depth));
    no_exception("offscreen target");

    std::vector<drawn_frame> frames;
    // Ends a scene: the check inside also reports an exception still pending from the drawing
    // calls before it, under the frame's name. The name becomes the key in the reference files, so
    // it must be unique and free of spaces.
    auto read = [&](const char* name, bool estimated = false) {
        jintArray a = read_area(env, tk, 0, 0, W, H);
        no_exception(name);
        drawn_frame f{name, W, H, a ? fakejni::ints_of(a) : std::vector<int32_t>(), estimated};
        frames.push_back(f);
    };
    clear(env, tk, 3, (jint)0xFF203040);
    read("clear");
    clear(env, tk, 3, 0);
    // The last argument takes the values 0, 1 and 2 in turn, with an opaque colour first and
    // alphas of 0x80 and 0x40 after it. The later calls draw over what is already there, so their
    // order affects the pixels.
    fill_rect(env, tk, 5, 4, 20, 10, (jint)0xFF00FF00, 0);
    fill_rect(env, tk, 10, 8, 30, 20, (jint)0x80FF0000, 1);
    fill_rect(env, tk, -5, 20, 15, 30, (jint)0x40102030, 2);
    read("rectangles");
    clear(env, tk, 3, (jint)0xFF101010);
    // The vertices lie at fractions of a pixel, and the three colours differ. The frame is read as
    // estimated, which keeps it out of the stored reference.
    triangle(env, tk, 0, 2.5f, 1.25f, 45.75f, 8.5f, 12.0f, 30.0f, (jint)0xFFFF0000, (jint)0xFF00FF00,
             (jint)0xFF0000FF);
    triangle(env, tk, 0, 40.0f, 31.0f, 47.0f, 2.0f, 20.0f, 16.5f, (jint)0x80FFFFFF, (jint)0x40FF00FF,
             (jint)0x00000000);
    read("triangles", true);
    clear(env, tk, 3, (jint)0xFF406080);
    jlong s = fakejni::nativeid(small);
    draw_sprite(env, tk, s, 3, 2, 1, 0, 0);
    draw_sprite(env, tk, s, 20, 10, 1, 0, 1);
    draw_sprite(env, tk, s, 30, 20, 0, (jint)0xFF80FF40, 1);
    draw_sprite(env, tk, s, 44, -3, 2, (jint)0x80FF0000, 2);
    read("sprites");

    // The target is released before the sprite and depth buffer behind it are destroyed, and the
    // toolkit goes last.
    set_target(env, tk, 0, 0);
    destroy_sprite(env, small, s, JNI_TRUE);
    destroy_sprite(env, target, fakejni::nativeid(target), JNI_TRUE);
    destroy_depth(env, depth, fakejni::nativeid(depth), JNI_TRUE);
    destroy_toolkit(env, tk, JNI_TRUE);
    no_exception("destroy");
    return frames;
}

bool reciprocal_is_exact() {
    // volatile keeps the compiler from working out the result at build time, which would say
    // nothing about the processor running the test. One third has no exact float form, so a rough
    // estimate differs from the rounded quotient, where a power of two might have hidden the
    // difference.
    volatile float three = 3.0f;
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(three))) == 1.0f / three;
}

uint64_t frame_hash(const drawn_frame& f) {
    uint64_t h = 0xcbf29ce484222325ull;
    // Each pixel is fed in as four bytes, lowest first. Shifting rather than reading memory makes
    // the hash independent of byte order.
    for (int32_t p : f.pixels)
        for (int b = 0; b < 4; ++b) h = (h ^ (((uint32_t)p >> (8 * b)) & 0xFF)) * 0x100000001b3ull;
    return h;
}

namespace {

std::string reference_line(const drawn_frame& f) {
    std::ostringstream line;
    // std::hex comes after the sizes, so they stay decimal and only the hash is hexadecimal,
    // without leading zeros. A line starts like "clear 48 32".
    line << f.name << ' ' << f.width << ' ' << f.height << ' ' << std::hex << frame_hash(f);
    return line.str();
}

// Marks frames drawn where the reciprocal estimate is the exact quotient (an emulator).
const char* const exact_marker = "# reciprocal exact";

// The lines of a reference file by frame name; exact: whether it has the marker.
std::map<std::string, std::string> read_reference(const char* path, bool* exact = nullptr) {
    std::ifstream in(path);
    EXPECT(bool(in), "cannot read the reference %s", path);
    std::map<std::string, std::string> lines;
    if (exact) *exact = false;
    for (std::string line; std::getline(in, line);) {
        // The marker is matched as a whole line before splitting. Any other line starting with "#
        // " would be stored as a frame called "#" and upset the counts in check_reference.
        if (line == exact_marker) {
            if (exact) *exact = true;
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        // Blank lines yield no name and are skipped. If a name occurs twice, the later line wins.
        if (fields >> name) lines[name] = line;
    }
    return lines;
}

}  // namespace

bool write_reference(const std::vector<drawn_frame>& frames, const char* path, bool estimated) {
    std::ofstream out(path);
    // The marker matters only to estimated frames, so a file without them does not get it.
    if (estimated && reciprocal_is_exact()) out << exact_marker << '\n';
    for (const drawn_frame& f : frames)
        if (estimated || !f.estimated) out << reference_line(f) << '\n';
    EXPECT(bool(out), "cannot write %s", path);
    return bool(out);
}

bool check_reference(const std::vector<drawn_frame>& frames, const char* stored, const char* same_run) {
    // An unreadable file gives an empty map and a counted failure; the frames are then still
    // compared, against empty lines.
    std::map<std::string, std::string> kept = read_reference(stored), drawn;
    bool drawn_exact = false;
    if (same_run) drawn = read_reference(same_run, &drawn_exact);
    bool same = true;
    // Estimated frames compare only between builds of the same arithmetic: the hardware's
    // estimate on both sides, or an emulator's exact quotient on both.
    bool mismatched = reciprocal_is_exact() != drawn_exact;
    size_t unestimated = 0;
    for (const drawn_frame& f : frames) {
        unestimated += !f.estimated;
        // A stored hash of a frame that an estimate touches would hold on one processor only.
        EXPECT(!f.estimated || !kept.count(f.name), "frame %s depends on the reciprocal estimate, yet %s stores it",
               f.name.c_str(), stored);
        // This comes before the mismatch test because without same_run drawn_exact is merely its
        // default, false, and says nothing about another build.
        if (f.estimated && !same_run) continue;
        if (f.estimated && mismatched) {
            std::printf("FRAME %s NOT COMPARED: %s reciprocal estimate is exact (an emulator), the other's is "
                        "the hardware's\n", f.name.c_str(), drawn_exact ? "the Linux build's" : "this CPU's");
            continue;
        }
        // Looking up a missing name inserts an empty line, so a new frame fails the comparison
        // instead of passing unnoticed.
        const std::string& want = f.estimated ? drawn[f.name] : kept[f.name];
        std::string got = reference_line(f);
        bool ok = want == got;
        EXPECT(ok, "frame %s: got \"%s\", %s \"%s\"", f.name.c_str(), got.c_str(),
               f.estimated ? "the Linux build drew" : "stored", want.c_str());
        if (!ok) {
            same = false;
            // The frame in full, to compare by eye with the other platform's.
            std::printf("frame %s:\n", f.name.c_str());
            for (int y = 0; y < f.height; ++y) {
                for (int x = 0; x < f.width; ++x) std::printf(" %08" PRIx32, (uint32_t)f.pixels[(size_t)y * f.width + x]);
                std::printf("\n");
            }
        }
    }
    // The loop visits only frames that were drawn. The count catches the reverse case, a stored
    // line whose frame no longer exists: with 3 such frames drawn and 4 lines kept, it fails.
    EXPECT(unestimated == kept.size(), "%zu frames no estimate touches, %zu in %s", unestimated, kept.size(), stored);
    if (same_run)
        EXPECT(frames.size() == drawn.size(), "%zu frames drawn, %zu in %s", frames.size(), drawn.size(), same_run);
    // Only a differing line makes this false; the count checks show up in the failure counter
    // alone.
    return same;
}
