#pragma once
// A PNG's background colour (bKGD) made the filtered picture's: the colour
// through the module's own conversion, with the settings that the run's
// dialog left in the settings file.
#include <string>

#include "host/containers/image_metadata.h"

// `settingsFolder` ends with a separator. Leaves the colour unfiltered, so
// that it is not written, when the settings file cannot be read.
void FilterBackground(const std::wstring& settingsFolder, ImageMetadata* metadata);
