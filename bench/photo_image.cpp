// photo_image: draws a photo-like picture for the batch benchmark and writes
// it as a binary PPM: a sky with clouds, a sun, ridges fading into haze, a
// textured meadow, and the grain of a camera's sensor, which is what makes
// real photographs hard to compress. The seed moves the sun, the ridges and
// the colours, so that no two pictures of a folder are alike.
// Usage: photo_image WIDTH HEIGHT SEED OUTPUT.ppm
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Colour {
    double red, green, blue;  // 0 to 255
};

// Clamping t lets callers pass a plain slope and get a threshold and a full cover from it.
Colour Mix(Colour a, Colour b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t};
}

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    // A product carries low bits upward only, so the shifts fold the high bits back down; the
    // callers use just the low 16.
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double ValueNoise(double x, double y, uint32_t seed)
{
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    const uint32_t x0 = uint32_t(int64_t(fx0)), y0 = uint32_t(int64_t(fy0));
    const double fx = x - fx0, fy = y - fy0;
    // Eases the blend so that its slope is zero at the lattice points and no creases show along
    // them: 0.25 becomes 0.15625.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](uint32_t dx, uint32_t dy) { return double(Hash(x0 + dx, y0 + dy, seed) & 0xFFFF) / 65535.0; };
    const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

double Fractal(double x, double y, uint32_t seed, int octaves)
{
    double sum = 0, amplitude = 0.5;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += amplitude * ValueNoise(x, y, seed + uint32_t(octave));
        x *= 2.03, y *= 2.03, amplitude *= 0.5;
    }
    return sum;
}

struct Scene {
    int width, height;
    uint32_t seed;
    double sunX, sunY, horizon, hueShift;
    // Stored as rows counted from the top, so a smaller number is a higher ridge.
    std::vector<double> farRidge, nearRidge;  // the ridges' heights, a column each
};

Scene MakeScene(int width, int height, uint32_t seed)
{
    Scene scene{width, height, seed, 0, 0, 0, 0, {}, {}};
    const double u = (Hash(1, 2, seed) & 0xFFFF) / 65535.0, v = (Hash(3, 4, seed) & 0xFFFF) / 65535.0;
    scene.sunX = width * (0.15 + 0.7 * u);
    scene.sunY = height * (0.08 + 0.2 * v);
    scene.horizon = height * (0.5 + 0.15 * ((Hash(5, 6, seed) & 0xFFFF) / 65535.0));
    scene.hueShift = ((Hash(7, 8, seed) & 0xFFFF) / 65535.0 - 0.5) * 60;
    for (int x = 0; x < width; ++x) {
        const double t = double(x) / width;
        scene.farRidge.push_back(scene.horizon * (0.55 + 0.35 * Fractal(t * 6, 0.5, seed + 11, 7)));
        // The near ridge can lie as low as about 1.05 of the horizon, while the far one ends at
        // 0.9; where it dips below the horizon, the far ridge meets the meadow directly.
        scene.nearRidge.push_back(scene.horizon * (0.8 + 0.25 * Fractal(t * 12 + 7, 2.5, seed + 23, 8)));
    }
    return scene;
}

Colour Shifted(Colour c, double amount)
{
    return {c.red + amount, c.green, c.blue - amount};
}

Colour Pixel(const Scene& scene, int x, int y)
{
    const double scale = 1000.0 / scene.height;  // feature sizes follow the picture's height
    const double px = x * scale, py = y * scale;
    const double sunDistance = std::hypot(x - scene.sunX, y - scene.sunY) * scale;
    if (y < scene.nearRidge[size_t(x)]) {
        Colour sky = Mix(Shifted({40, 80, 160}, scene.hueShift), {250, 190, 130}, y / scene.horizon);
        const double cloud = Fractal(px / 180, py / 60, scene.seed + 3, 6);
        // No cloud up to 0.45, full cover from 0.85.
        sky = Mix(sky, {245, 240, 235}, (cloud - 0.45) * 2.5);
        sky = Mix(sky, {255, 244, 210}, std::exp(-sunDistance / 60) * 0.95);
        if (sunDistance < 14)
            sky = {255, 250, 232};
        // The rock is laid over the finished sky with 45 percent of it showing through, so the
        // haze takes on the sun's glow; this has to come after the sun.
        if (y >= scene.farRidge[size_t(x)]) {
            const Colour rock = Mix({70, 78, 110}, {135, 120, 140}, Fractal(px / 25, py / 25, scene.seed + 5, 6));
            sky = Mix(rock, sky, 0.45);
        }
        return sky;
    }
    if (y < scene.horizon) {
        const double shade = 0.5 + 0.7 * Fractal(px / 12, py / 12, scene.seed + 31, 6);
        return {40 * shade, 90 * shade, 42 * shade};
    }
    // Runs from 0 at the horizon towards 1 at the bottom edge, stretching the grass from 4 to 24
    // units across. The horizon is at most 0.65 of the height, so the divisor is never zero.
    const double depth = (y - scene.horizon) / (scene.height - scene.horizon);
    const double grass = Fractal(px / (4 + 20 * depth), py / (3 + 10 * depth), scene.seed + 53, 6);
    Colour meadow = Mix(Shifted({30, 62, 20}, scene.hueShift / 3), {170, 170, 70}, grass * 1.4 - 0.15);
    const double flowers = Fractal(px / 3, py / 3, scene.seed + 71, 3);
    // Three octaves reach 0.875 at most, so only the peaks flower: 0.77 mixes in 40 percent.
    if (flowers > 0.72)
        meadow = Mix(meadow, {230, 200, 60}, (flowers - 0.72) * 8);
    return meadow;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: photo_image WIDTH HEIGHT SEED OUTPUT.ppm\n");
        return 1;
    }
    const int width = atoi(argv[1]), height = atoi(argv[2]);
    // Text that is no number reaches this test as 0 from atoi and is refused too.
    if (width <= 0 || height <= 0 || width > 20000 || height > 20000) {
        fprintf(stderr, "photo_image: WIDTH and HEIGHT from 1 to 20000\n");
        return 1;
    }
    const Scene scene = MakeScene(width, height, uint32_t(strtoul(argv[3], nullptr, 10)));
    std::vector<unsigned char> row(size_t(width) * 3);
    // Binary mode, because Windows would otherwise write a carriage return before each byte of
    // value 10.
    FILE* file = fopen(argv[4], "wb");
    if (file == nullptr) {
        perror(argv[4]);
        return 1;
    }
    fprintf(file, "P6\n%d %d\n255\n", width, height);
    uint32_t grain = scene.seed * 2654435761u + 1;
    // The grain is one running sequence over rows, pixels and channels, so another loop order
    // would give another picture.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Colour c = Pixel(scene, x, y);
            const double channels[3] = {c.red, c.green, c.blue};
            for (int i = 0; i < 3; ++i) {
                // Sensor grain: a triangular spread of about 3 levels.
                grain = grain * 1664525u + 1013904223u;
                // Two draws of 0 to 7, less 7, give -7 to 7 with 0 the likeliest: 5 and 4 make 2.
                const int noise = int((grain >> 24) & 7) + int((grain >> 16) & 7) - 7;
                row[size_t(x) * 3 + size_t(i)] =
                    static_cast<unsigned char>(std::clamp(std::lround(channels[i]) + noise, 0L, 255L));
            }
        }
        fwrite(row.data(), 1, row.size(), file);
    }
    // Closing writes out what is still buffered, so a failure at that point becomes the exit code.
    return fclose(file) == 0 ? 0 : 1;
}
