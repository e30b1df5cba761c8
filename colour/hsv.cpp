/*
 * Converts a colour by its largest channel and the distances of the others below it, in 255ths.
 * RgbToHsv places the hue by which channel is largest; HsvToRgb rebuilds the channels from the
 * sixth of the circle the hue falls in. Truncation loses detail: (255, 1, 0) comes back as (255,
 * 0, 0).
 */
#include "colour/hsv.h"

#include <algorithm>

#include "colour/wrap32.h"

void RgbToHsv(int red, int green, int blue, int* hueOut, int* saturationOut, int* valueOut)
{
    const int max = std::max({red, green, blue});
    const int min = std::min({red, green, blue});
    const int d = Sub32(max, min);
    const int saturation = max == 0 ? 0 : Mul32(d, 255) / max;

    int hue = 0;
    // A saturation other than 0 implies that d is not 0, so the divisions below are defined; greys
    // keep hue 0.
    if (saturation != 0) {
        const int rc = Mul32(Sub32(max, red), 255) / d;
        const int gc = Mul32(Sub32(max, green), 255) / d;
        const int bc = Mul32(Sub32(max, blue), 255) / d;
        int x;
        // Ties prefer blue to green and green to red.
        if (blue == max)
            x = Add32(Sub32(gc, rc), 1020);
        else if (green == max)
            x = Add32(Sub32(rc, bc), 510);
        else
            x = Sub32(bc, gc);
        hue = Mul32(x, 60) / 255;
        // (200, 50, 100) gives x = -85 and hue -20, which becomes 340.
        if (hue < 0)
            hue = Add32(hue, 360);
    }
    *hueOut = hue;
    *saturationOut = saturation;
    *valueOut = max;
}

void HsvToRgb(int hue, int saturation, int value, int* redOut, int* greenOut, int* blueOut)
{
    if (hue > 359)
        hue -= 360;
    if (hue == 360)
        hue = 0;
    if (saturation == 0) {
        *redOut = *greenOut = *blueOut = value;
        return;
    }
    const int i = hue / 60;
    // Position within the sixth, 0 to 250: hue 20 gives 85.
    const int f = Sub32(Mul32(hue, 255) / 60, Mul32(i, 255));
    const int p = Mul32(Sub32(255, saturation), value) / 255;
    const int q = Mul32(Sub32(255, Mul32(saturation, f) / 255), value) / 255;
    const int t = Mul32(Sub32(255, Mul32(saturation, Sub32(255, f)) / 255), value) / 255;

    int r = 0, g = 0, b = 0;
    switch (i) {
    case 0: r = value; g = t; b = p; break;
    case 1: r = q; g = value; b = p; break;
    case 2: r = p; g = value; b = t; break;
    case 3: r = p; g = q; b = value; break;
    case 4: r = t; g = p; b = value; break;
    case 5: r = value; g = p; b = q; break;
    default: break;  // only hues outside the documented range land here: black
    }
    *redOut = r;
    *greenOut = g;
    *blueOut = b;
}
