// Shows the module's dialog over a colourful image in each of the five modes
// and saves a picture of each as PNG: dialog_shot OUTPUT_FOLDER. With a mode
// and a file name, one picture of that mode under that name (for the dialog at
// another display scale): dialog_shot OUTPUT_FOLDER MODE NAME
#include <windows.h>
#include <wincodec.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "colour/hsv.h"
#include "tests/support/built_module.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fake_host.h"

namespace {

// A hue wheel over a grey ramp, with a soft light in one corner.
void Scene(int x, int y, unsigned char* pixel)
{
    // Offsets from the centre of the 320 x 240 image that main asks for.
    const double dx = x - 160.0, dy = y - 120.0;
    const double radius = std::sqrt(dx * dx + dy * dy);
    int r, g, b;
    if (radius < 100) {
        const double pi = 3.14159265358979323846;
        // atan2 gives -pi to pi, so adding pi makes the angle 0 to 360 degrees, and the remainder
        // folds 360 back to 0. A point straight right of the centre gets hue 180.
        const int hue = int((std::atan2(dy, dx) + pi) * 180 / pi) % 360;
        HsvToRgb(hue, int(radius * 255 / 100), 255, &r, &g, &b);
    } else {
        const int grey = x * 255 / 320;
        // The light fades by one level per pixel of distance and is gone 120 pixels from (300,
        // 20).
        const int light = std::max(0, 120 - int(std::hypot(x - 300.0, y - 20.0)));
        r = std::min(255, grey + light), g = std::min(255, grey / 2 + light), b = std::min(255, grey / 3 + 40);
    }
    // Pixels are stored blue first, then green and red.
    pixel[0] = (unsigned char)b, pixel[1] = (unsigned char)g, pixel[2] = (unsigned char)r;
}

bool SavePng(const std::wstring& path, int width, int height, const std::vector<unsigned char>& bgra)
{
    // All four start as null so that the release loop can skip whatever was not created when a
    // step fails.
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    // The chain stops at the first failure, so no later call uses a pointer that was not set.
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&factory))) &&
              SUCCEEDED(factory->CreateStream(&stream)) &&
              SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
              SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
              SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
              SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
              SUCCEEDED(frame->SetSize(width, height));
    // SetPixelFormat writes back the format the encoder will really use. If it is not the one
    // asked for, the bytes would be misread, so that counts as a failure. The frame must be
    // committed before the encoder.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    ok = ok && SUCCEEDED(frame->SetPixelFormat(&format)) && format == GUID_WICPixelFormat32bppBGRA &&
         SUCCEEDED(frame->WritePixels(height, width * 4, UINT(bgra.size()), const_cast<BYTE*>(bgra.data()))) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    for (IUnknown* p : {(IUnknown*)frame, (IUnknown*)encoder, (IUnknown*)stream, (IUnknown*)factory})
        if (p)
            p->Release();
    return ok;
}

// Copies the window's rectangle, frame and caption included, from the screen rather than from the
// window itself, so anything lying over the dialog would be in the picture too.
bool Capture(HWND window, const std::wstring& path)
{
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height makes the rows run from top to bottom, the order WritePixels expects. At
    // 32 bits a row is exactly w * 4 bytes, with no padding.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // The pixels are copied out here because `bits` belongs to the bitmap and goes away with
    // DeleteObject below.
    std::vector<unsigned char> pixels(static_cast<unsigned char*>(bits), static_cast<unsigned char*>(bits) + w * h * 4);
    // The screen copy carries no useful alpha, so every fourth byte is set to opaque; otherwise
    // the PNG could come out transparent.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    // The bitmap has to be selected out before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return SavePng(path, w, h, pixels);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: dialog_shot OUTPUT_FOLDER [MODE NAME]\n");
        return 2;
    }
    // Pictures in device pixels at any display scale.
    SetProcessDPIAware();
    // SavePng creates its factory through COM, which must be started on this thread first.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const FilterProcFunction filterProc = TheBuiltModule().filterProc;
    if (filterProc == nullptr) {
        fprintf(stderr, "%s: cannot load the module\n", BuiltModulePath().c_str());
        return 1;
    }
    const std::string settings = MakeTempFolder("zq_shots");
    // Each row is written as it stands to the settings file; its first number is the mode, equal
    // to the row's index.
    const int modes[5][3] = {{0, 0, 100}, {1, 0, 100}, {2, 0, 100}, {3, 200, 100}, {4, 30, 80}};
    int failures = 0;
    // -1 stands for all the modes.
    const int only = argc == 4 ? atoi(argv[2]) : -1;
    for (int m = 0; m < 5; ++m) {
        if (only != -1 && m != only)
            continue;
        // The file must be complete before filterProc is called with this folder: twelve bytes,
        // three 4-byte integers.
        FILE* file = fopen((settings + "zq_mono.dat").c_str(), "wb");
        fwrite(modes[m], 4, 3, file);
        fclose(file);
        StartFakeHost(320, 240, Scene);
        const std::string name = argc == 4 ? argv[3] : "dialog_mode" + std::to_string(m) + ".png";
        const std::string out = std::string(argv[1]) + "\\" + name;
        const std::wstring wide(out.begin(), out.end());
        // Stays false when no dialog appears, because the step then never runs, and the mode
        // counts as a failure.
        bool saved = false;
        WithDialog(
            [&](HWND dialog) {
                // Gives the dialog time to paint before its pixels are taken from the screen.
                PumpFor(300);
                saved = Capture(dialog, wide);
                // Ends the dialog, which lets the filterProc call below return and the loop go on
                // to the next mode.
                PressButton(dialog, IDCANCEL);
            },
            [&] { filterProc(fakeHost.window, fakeHost.size, &fakeHost.putCell, &fakeHost.getCell, settings.c_str()); });
        if (saved)
            printf("%s\n", out.c_str());
        else
            fprintf(stderr, "%s: the picture could not be written\n", out.c_str()), ++failures;
        StopFakeHost();
    }
    return failures == 0 ? 0 : 1;
}
