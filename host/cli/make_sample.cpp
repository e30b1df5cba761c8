// make_sample: draws the README's sample picture, a colour wheel, colour and
// grey ramps and a photo-like landscape, and writes it with WIC.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "host/cli/console.h"
#include "host/imaging/image_writer.h"
#include "host/imaging/imaging.h"

namespace {

// The upper 256 rows hold two squares of 256 by 256, the wheel on the left and the ramps on the
// right. The landscape takes the full width of the 128 rows below.
const int sampleWidth = 512;
const int sampleHeight = 384;
const double pi = 3.14159265358979323846;

struct Colour {
    double red, green, blue;  // 0 to 255
};

// The clamp lets callers pass a weight outside 0 to 1, as Landscape does for the meadow and the
// lake.
Colour Mix(Colour a, Colour b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t};
}

Colour Scale(Colour c, double factor)
{
    return {c.red * factor, c.green * factor, c.blue * factor};
}

// Hue is in degrees and must not be negative, saturation and value run from 0 to 1. The hue picks
// one of six sectors, c is the strongest component above the grey part m, and x the middle one.
// Hue 90 at full saturation and value gives h 1.5, c 1, x 0.5 and m 0, so red 127.5, green 255,
// blue 0.
Colour FromHsv(double hue, double saturation, double value)
{
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double c = value * saturation;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const double m = value - c;
    return {(r + m) * 255, (g + m) * 255, (b + m) * 255};
}

// Smooth value noise from a hashed lattice, summed over octaves.
double Lattice(int x, int y, uint32_t seed)
{
    // Unsigned arithmetic wraps around, so large products and negative coordinates are well
    // defined, and the same point and seed give the same value on each run.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double Noise(double x, double y, uint32_t seed)
{
    // floor, unlike a plain cast, rounds negative coordinates down too, which keeps fx and fy from
    // 0 up to 1.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // These weights have slope 0 at both ends, so neighbouring cells meet without a visible
    // crease. A distance of 0.25 gives 0.15625.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = Lattice(x0, y0, seed) + (Lattice(x0 + 1, y0, seed) - Lattice(x0, y0, seed)) * sx;
    const double bottom =
        Lattice(x0, y0 + 1, seed) + (Lattice(x0 + 1, y0 + 1, seed) - Lattice(x0, y0 + 1, seed)) * sx;
    return top + (bottom - top) * sy;
}

// The five amplitudes, 0.5 down to 0.03125, add up to 0.96875, so the sum stays between 0 and
// that. Landscape's ridge heights rely on this range.
double Fractal(double x, double y, uint32_t seed)
{
    double sum = 0, amplitude = 0.5;
    for (int octave = 0; octave < 5; ++octave) {
        sum += amplitude * Noise(x, y, seed + octave);
        x *= 2, y *= 2, amplitude *= 0.5;
    }
    return sum;
}

// Hue around the centre, saturation from the centre out, value falling from
// top to bottom, on a grey gradient.
Colour Wheel(int x, int y)
{
    // The centre lies between pixels 127 and 128, the middle of a square of 256.
    const double dx = x - 127.5, dy = y - 127.5;
    const double radius = std::sqrt(dx * dx + dy * dy);
    if (radius > 120)
        return Mix({40, 40, 40}, {215, 215, 215}, (x + y) / 510.0);
    // Rows count downwards, so dy is negated to let the hue turn anticlockwise. atan2 gives -180
    // to 180 degrees; adding 360 keeps the hue positive, as FromHsv needs, and its fmod takes the
    // extra turn off again.
    const double hue = std::atan2(-dy, dx) * 180 / pi + 360;
    return FromHsv(hue, radius / 120, 1.0 - 0.6 * (y - 7) / 241.0);
}

// Eight horizontal ramps from black to full: red, green, blue, cyan,
// magenta, yellow, grey, and the hues at full saturation.
Colour Ramps(int x, int y)
{
    const double t = x / 255.0;
    switch (y / 32) {
    case 0: return {255 * t, 0, 0};
    case 1: return {0, 255 * t, 0};
    case 2: return {0, 0, 255 * t};
    case 3: return {0, 255 * t, 255 * t};
    case 4: return {255 * t, 0, 255 * t};
    case 5: return {255 * t, 255 * t, 0};
    case 6: return {255 * t, 255 * t, 255 * t};
    // Dividing by 256 ends the ramp at about 358.6 degrees; 255 would reach 360 and show the first
    // red twice.
    default: return FromHsv(x * 360.0 / 256, 1, 1);
    }
}

// Evening sky, a low sun, two mountain ridges, a lake and a meadow.
Colour Landscape(int x, int y)
{
    // Heights are rows, so a smaller number is higher up. The far ridge lies between 44 and about
    // 69.2, the near one between 62 and 77.5, so both stay above the horizon.
    const double horizon = 78;
    const double farRidge = 44 + 26 * Fractal(x / 90.0, 0.5, 11);
    const double nearRidge = 62 + 16 * Fractal(x / 45.0 + 7, 2.5, 23);
    const double sunX = 372, sunY = 52;
    const double sunDistance = std::hypot(x - sunX, y - sunY);
    if (y < nearRidge && y < horizon) {
        Colour sky = Mix({36, 64, 140}, {250, 170, 110}, y / horizon);
        sky = Mix(sky, {255, 240, 200}, std::exp(-sunDistance / 28) * 0.9);
        if (sunDistance < 10)
            sky = {255, 248, 225};
        // The far ridge is painted over the sky colour just computed and takes part of it as haze.
        // At row 44 haze is 34/78, so about 22% of the sky shows through; near the horizon almost
        // none does.
        if (y >= farRidge) {
            const double haze = (horizon - y) / horizon;
            Colour rock = Mix({70, 78, 110}, {120, 110, 130}, Fractal(x / 12.0, y / 12.0, 5));
            sky = Mix(rock, sky, haze * 0.5);
        }
        return sky;
    }
    if (y < horizon) {
        const double shade = 0.55 + 0.6 * Fractal(x / 6.0, y / 6.0, 31);
        return Scale({46, 92, 44}, shade);
    }
    if (y < 104) {
        // The lake mirrors the sky above the horizon, broken by ripples.
        const double mirrored = 2 * horizon - y + 3 * (Noise(x / 20.0, y * 1.3, 41) - 0.5);
        // Without ripples row 78 mirrors itself and row 103 mirrors row 53. The ripples shift this
        // by at most 1.5 rows.
        Colour water = Mix({36, 64, 140}, {250, 170, 110}, mirrored / horizon);
        // The glint depends on the horizontal distance from the sun alone, which makes it a
        // vertical streak under it, broken up by the noise.
        water = Mix(water, {255, 235, 190}, std::exp(-std::fabs(x - sunX) / 14) * 0.7 *
                                                 Noise(x / 3.0, y * 2.0, 43));
        return Scale(Mix(water, {30, 55, 100}, 0.4), 0.85);
    }
    const double grass = Fractal(x / 5.0, y / 3.0, 53);
    return Mix({30, 60, 20}, {150, 160, 60}, grass * 1.3 - 0.1);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        ReportError(L"", L"usage: make_sample OUTPUT.png");
        return 1;
    }
    if (!StartImaging()) {
        ReportError(L"", L"the Windows Imaging Component is not available");
        return 1;
    }
    HostImage image;
    image.pages.push_back(ImagePage{sampleWidth, sampleHeight, 3, {}});
    std::vector<unsigned char>& pixels = image.pages[0].pixels;
    pixels.resize(size_t(sampleWidth) * sampleHeight * 3);
    for (int y = 0; y < sampleHeight; ++y) {
        for (int x = 0; x < sampleWidth; ++x) {
            const Colour c = y >= 256 ? Landscape(x, y - 256) : x < 256 ? Wheel(x, y) : Ramps(x - 256, y);
            unsigned char* pixel = &pixels[(size_t(y) * sampleWidth + x) * 3];
            // Bytes are stored blue, green, red. Rounding and clamping come before the cast, since
            // a value such as 256 would wrap to 0 in a byte.
            pixel[0] = static_cast<unsigned char>(std::clamp(std::lround(c.blue), 0L, 255L));
            pixel[1] = static_cast<unsigned char>(std::clamp(std::lround(c.green), 0L, 255L));
            pixel[2] = static_cast<unsigned char>(std::clamp(std::lround(c.red), 0L, 255L));
        }
    }
    std::wstring error;
    std::vector<std::wstring> warnings;
    const int written = WriteImage(argv[1], image, WriteSettings{}, &error, &warnings);
    if (!written)
        ReportError(argv[1], error);
    // Reached after a failed write as well, so a successful StartImaging is matched on both
    // outcomes.
    StopImaging();
    return written ? 0 : 1;
}
