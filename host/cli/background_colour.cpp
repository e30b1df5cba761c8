#include "host/cli/background_colour.h"

#include "colour/monotone.h"
#include "host/module/settings_file.h"

void FilterBackground(const std::wstring& settingsFolder, ImageMetadata* metadata)
{
    BackgroundColour& colour = metadata->background;
    HostSettings settings;
    if (!colour.known || colour.filtered || !ReadSettingsFile(settingsFolder, &settings))
        return;
    // The conversion reads the process-wide settings record; only this, the
    // main thread, converts.
    monoSettings = MonoSettings{settings.mode, settings.hue, settings.saturation};
    unsigned char pixel[3] = {colour.blue, colour.green, colour.red};
    TransformPixel(pixel);
    colour = BackgroundColour{1, 1, pixel[2], pixel[1], pixel[0]};
}
