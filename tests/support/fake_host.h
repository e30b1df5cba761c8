#pragma once
// A small fake host for tests: an in-memory image served through the two row
// callbacks, and a window that records the progress messages. Every callback
// call and message lands in one ordered event list.
#include <windows.h>

#include <string>
#include <vector>

#include "plugin/host_interface.h"

struct HostEvent {
    char kind;  // 'G' get-row, 'P' put-row, 'M' message to the host window
    int row, firstColumn, lastColumn, reserved;  // row calls
    WPARAM wParam;                               // messages
    LPARAM lParam;
    std::vector<unsigned char> pixels;  // put-row: what the module handed back
};

struct FakeHost {
    HWND window;
    int size[2];  // the size record the module reads
    int imageWidth;
    int imageHeight;
    std::vector<unsigned char> image;  // imageHeight rows of imageWidth * 3 bytes
    std::vector<HostEvent> events;
    RowProc putCell;
    RowProc getCell;
    void (*onGetRow)(int row);  // optional hook, e.g. to change the size record
};

extern FakeHost fakeHost;

// A fresh host with an image of the given size; its pixels follow `fill`
// (or a fixed varied pattern when it is null).
void StartFakeHost(int width, int height, void (*fill)(int x, int y, unsigned char* pixel) = nullptr);
void StopFakeHost();
std::vector<HostEvent> EventsOfKind(char kind);
unsigned char* FakePixel(int x, int y);
// A folder of its own under the system's temporary folder, ending with '\'.
std::string MakeTempFolder(const char* name);
