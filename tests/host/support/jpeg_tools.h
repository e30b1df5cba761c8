#pragma once
// The machine's own JPEG programs, for the native tests: cjpeg encodes as the
// reference encoder does, djpeg and Pillow decode, each apart from monohost's
// code. Pictures are TestImage: 1 channel grey, 3 blue-green-red.
#include <string>

#include "tests/host/support/test_image.h"

// The JPEG that `cjpeg OPTIONS` makes of the picture (grey from a PGM,
// colour from a PPM); "" when it fails.
std::string Cjpeg(const TestImage& image, const std::string& options);
// The picture djpeg decodes of the file (its default, accurate integer
// transform), grey for one component; 0 when it refuses the file.
int Djpeg(const std::string& jpeg, TestImage* decoded);
// The same decoded by Pillow, with its name of the mode ("L", "RGB").
int PillowDecode(const std::string& jpeg, TestImage* decoded, std::string* mode);
