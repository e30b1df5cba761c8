#pragma once
// What the dialog shows, read back for tests that work it as a person does:
// a control's pixels, the columns where a bar shows its marker, the preview
// beside the host's image converted, and a dialog run on the linked module.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "colour/monotone.h"

struct ControlPixels {
    int width;
    int height;
    std::vector<COLORREF> pixels;  // rows top first
    COLORREF At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// The control's client area in one block transfer; works from any thread,
// also while the dialog's drag loop holds its own.
ControlPixels CaptureControl(HWND dialog, int id);

// The columns where bar `id` (110 hue, 111 saturation) shows the bar painted
// for `settings` inverted from the top to its last row but one: the marker.
// A column that is neither the plain bar nor its inverse counts as -1 - x.
std::vector<int> MarkedColumns(const ControlPixels& bar, int id, const MonoSettings& settings);

// Both bars show the markers of `settings` and nothing else: the hue marker
// in modes 3 and 4, the saturation marker in mode 4 (modes 0 to 4).
void ExpectBarsShow(HWND dialog, const MonoSettings& settings, const std::string& what);

// The fake host's image as the module's transform converts it with `settings`
// (which it sets for the moment: call it on the dialog's thread).
std::vector<unsigned char> ConvertedImage(const MonoSettings& settings);

// The preview box holds the host's image, converted with `settings`, drawn
// one to one in the middle of the box; the image must be smaller than the
// inner box. Call it on the dialog's thread: it converts with the module's
// own transform.
void ExpectPreviewShows(HWND dialog, const MonoSettings& settings, const std::string& what);

// The settings file, a fake host and the linked module's entry points.
class LinkedDialog : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void WriteSettings(const MonoSettings& settings) const;
    std::vector<unsigned char> ReadSettings() const;
    // FilterProc on the fake host, `step` run once the dialog is up.
    bool Filter(const std::function<void(HWND)>& step) const;
    // The preview box's client size, from a dialog opened to measure it.
    static SIZE PreviewBoxSize();
    std::string folder;
};

std::vector<unsigned char> SettingsBytes(const MonoSettings& settings);
