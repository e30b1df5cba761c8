#include "colour/monotone.h"

#include <algorithm>

#include "colour/hsv.h"
#include "colour/row_kernels.h"
#include "colour/tint_tables.h"
#include "colour/transform_paths.h"

MonoSettings monoSettings;

void TransformPixel(unsigned char* pixel)
{
    const int blue = pixel[0];
    const int green = pixel[1];
    const int red = pixel[2];
    int grey;
    switch (monoSettings.mode) {
    case Weighted:
        grey = (3 * red + 5 * green + blue) / 9;
        break;
    case RgbBalanced:
        grey = (red + green + blue) / 3;
        break;
    case Brightness:
        grey = std::max({red, green, blue});
        break;
    case HueAtChoice:
    case HueSaturationAtChoice: {
        int hue, saturation, value, r, g, b;
        RgbToHsv(red, green, blue, &hue, &saturation, &value);
        if (monoSettings.mode == HueSaturationAtChoice)
            saturation = monoSettings.saturation;
        HsvToRgb(monoSettings.hue, saturation, value, &r, &g, &b);
        // Out-of-range settings can give channels outside 0..255: keep the low byte.
        pixel[0] = static_cast<unsigned char>(b);
        pixel[1] = static_cast<unsigned char>(g);
        pixel[2] = static_cast<unsigned char>(r);
        return;
    }
    default:
        return;
    }
    pixel[0] = pixel[1] = pixel[2] = static_cast<unsigned char>(grey);
}

// The same bytes as TransformPixel on every pixel in turn, by kernels that
// convert many pixels at once. The settings are read once per row; the tint
// tables follow them.
void TransformRow(unsigned char* row, int width)
{
    if (width <= 0)
        return;
    const RowKernels& kernels = CurrentRowKernels();
    switch (monoSettings.mode) {
    case Weighted:
        kernels.weighted(row, width);
        break;
    case RgbBalanced:
        kernels.rgbBalanced(row, width);
        break;
    case Brightness:
        kernels.brightness(row, width);
        break;
    case HueAtChoice:
        kernels.tintByMaxMin(row, width, HueTable(monoSettings.hue));
        break;
    case HueSaturationAtChoice:
        kernels.tintByMax(row, width, HueSaturationTable(monoSettings.hue, monoSettings.saturation));
        break;
    default:
        break;
    }
}
