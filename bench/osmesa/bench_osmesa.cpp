// The demo scene's terrain and models drawn through a software OpenGL (OSMesa) at 1024 x 768:
// the same triangles (written by java/bench/SceneBench), their colours, one 128 x 128 texture
// modulating them, one directional light, depth test. Prints the best frame of many, each
// frame cleared, drawn and finished (glFinish) into OSMesa's own colour buffer.
//   bench_osmesa MESHES [LABEL]
// The rasterizer's thread count is the environment's (LP_NUM_THREADS; 0 draws on the calling
// thread alone).
#include <GL/osmesa.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int W = 1024, H = 768, WARM = 5, FRAMES = 40;

/** Big-endian reads, as Java's DataOutputStream writes. */
struct Reader {
    std::ifstream in;
    explicit Reader(const char* path) : in(path, std::ios::binary) {
        if (!in) throw std::runtime_error(std::string("cannot open ") + path);
    }
    uint32_t u32() {
        unsigned char b[4];
        if (!in.read(reinterpret_cast<char*>(b), 4)) throw std::runtime_error("meshes file too short");
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    float f32() {
        uint32_t u = u32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
};

/** One mesh as vertex arrays: positions, normals, colours, texture coordinates. */
struct Mesh {
    std::vector<float> position, normal, uv;
    std::vector<unsigned char> colour;
    GLsizei corners = 0;

    void read(Reader& r) {
        const uint32_t triangles = r.u32();
        corners = GLsizei(3 * triangles);
        for (GLsizei k = 0; k < corners; ++k) {
            for (int i = 0; i < 3; ++i) position.push_back(r.f32());
            for (int i = 0; i < 3; ++i) normal.push_back(r.f32());
            const uint32_t c = r.u32();
            colour.insert(colour.end(), {(unsigned char)(c >> 16), (unsigned char)(c >> 8), (unsigned char)c, 255});
            uv.push_back(r.f32());
            uv.push_back(r.f32());
        }
    }

    void draw() const {
        glVertexPointer(3, GL_FLOAT, 0, position.data());
        glNormalPointer(GL_FLOAT, 0, normal.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colour.data());
        glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
        glDrawArrays(GL_TRIANGLES, 0, corners);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_osmesa MESHES [LABEL]\n");
        return 2;
    }
    try {
        Reader r(argv[1]);
        float view[16], projection[16], sun[3];
        for (float& v : view) v = r.f32();
        for (float& v : projection) v = r.f32();
        for (float& v : sun) v = r.f32();
        Mesh terrain, models;
        terrain.read(r);
        models.read(r);

        OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (!context) throw std::runtime_error("OSMesaCreateContextExt failed");
        std::vector<unsigned char> buffer(size_t(W) * H * 4);
        if (!OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, W, H))
            throw std::runtime_error("OSMesaMakeCurrent failed");

        // Row-vector matrices stored row by row are OpenGL's column-major column-vector ones;
        // the projection maps depth to -w..w as OpenGL's does.
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view);
        // The sun in world space: OpenGL's direction points towards the light.
        const GLfloat towards[4] = {-sun[0], -sun[1], -sun[2], 0}, white[4] = {1, 0.94f, 0.85f, 1},
                      ambient[4] = {0.35f, 0.35f, 0.35f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, towards);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glClearColor(0.78f, 0.85f, 0.89f, 1);

        std::vector<uint32_t> texels(128 * 128);
        std::mt19937 noise(1);
        for (uint32_t& t : texels) {
            const int n = int(noise() % 50) - 25;
            auto c = [n](int v) { return uint32_t(std::clamp(v + n, 0, 255)); };
            t = 0xFF000000u | c(70) << 16 | c(190) << 8 | c(110);  // ABGR in memory: R 110, G 190, B 70
        }
        GLuint texture;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);

        using clock = std::chrono::steady_clock;
        double best = 1e30, bestTerrain = 1e30;
        for (int f = 0; f < WARM + FRAMES; ++f) {
            const auto start = clock::now();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            terrain.draw();
            glFinish();
            const auto between = clock::now();
            models.draw();
            glFinish();
            const auto end = clock::now();
            if (f >= WARM) {
                best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
                bestTerrain = std::min(bestTerrain, std::chrono::duration<double, std::milli>(between - start).count());
            }
        }
        if (glGetError() != GL_NO_ERROR) throw std::runtime_error("OpenGL reported an error");
        // A frame that drew nothing would time nothing: the middle of the picture is ground.
        const unsigned char* middle = &buffer[(size_t(H) * 2 / 3 * W + W / 2) * 4];
        if (middle[0] == 199 && middle[1] == 217 && middle[2] == 227)
            throw std::runtime_error("the frame shows no ground");
        const char* label = argc > 2 ? argv[2] : "OSMesa";
        std::printf("%-34s terrain %7.3f ms, terrain + models %7.3f ms (%.1f frames per second; %d + %d triangles)\n",
                    label, bestTerrain, best, 1000.0 / best, terrain.corners / 3, models.corners / 3);
        OSMesaDestroyContext(context);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_osmesa: %s\n", e.what());
        return 1;
    }
}
