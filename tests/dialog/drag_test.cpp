// Drags on the hue and saturation bars as a person makes them: pressed at the
// first column, through the middle to the last, beyond both ends and off the
// bar, with the label, the stored value and the marker read while the button
// is still down, and again after the release.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "colour/monotone.h"
#include "tests/dialog/dialog_view.h"
#include "tests/support/dialog_script.h"
#include "tests/support/tally_expect.h"

namespace {

struct Position {
    int x, y;  // in the bar's client coordinates
};

struct Seen {
    std::wstring label;
    int value;
    std::vector<int> marked;
};

// What the cursor's column selects on a bar w pixels wide: x × range / (w − 1),
// held at 0 and range.
int ValueAt(int x, int w, int range)
{
    return std::clamp(x * range / (w - 1), 0, range);
}

std::wstring LabelFor(int barId, int value)
{
    return std::to_wstring(value) + (barId == 110 ? L"\u00B0" : L" %");
}

// Read without a message: the dialog's thread is in its drag loop, which
// handles none until the button is up.
std::wstring LabelNow(HWND dialog, int labelId)
{
    wchar_t text[64] = L"";
    InternalGetWindowText(GetDlgItem(dialog, labelId), text, 64);
    return text;
}

void MoveTo(HWND dialog, int id, Position at)
{
    POINT screen{at.x, at.y};
    ClientToScreen(GetDlgItem(dialog, id), &screen);
    SetCursorPos(screen.x, screen.y);
}

void SendButton(DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// Presses the left button at path[0] of bar `barId`, moves through the rest
// of the path and releases. A second thread moves the cursor and, at each
// position, once the drag loop has taken it (the label reads labels[i], or
// 700 ms have passed), records the label, the stored value and the columns
// the bar, painted for `painted`, shows inverted.
std::vector<Seen> DragThrough(HWND dialog, int barId, const std::vector<Position>& path,
                              const std::vector<std::wstring>& labels, const MonoSettings& painted)
{
    const int labelId = barId + 2;
    // Read across threads while the loop writes it: one aligned word.
    const volatile int32_t* stored = barId == 110 ? &monoSettings.hue : &monoSettings.saturation;
    std::vector<Seen> seen;
    std::atomic<bool> released{false};
    MoveTo(dialog, barId, path[0]);
    SendButton(MOUSEEVENTF_LEFTDOWN);
    std::thread watcher([&] {
        for (size_t i = 0; i < path.size(); ++i) {
            MoveTo(dialog, barId, path[i]);
            const DWORD start = GetTickCount();
            while (LabelNow(dialog, labelId) != labels[i] && GetTickCount() - start < 700)
                Sleep(5);
            Sleep(40);  // the loop polls without pause: it has taken the cursor by now
            seen.push_back({LabelNow(dialog, labelId), *stored,
                            MarkedColumns(CaptureControl(dialog, barId), barId, painted)});
        }
        SendButton(MOUSEEVENTF_LEFTUP);
        released = true;
    });
    // The press reaches the dialog through its queue; the drag loop then runs
    // inside this pump until the release.
    MSG message;
    while (!released) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
    watcher.join();
    PumpFor(100);
    return seen;
}

struct DragCase {
    const char* what;
    MonoSettings start;
    int barId;
};

TEST_F(LinkedDialog, DragsFollowTheCursorToBothEndsOfBothBars)
{
    const DragCase cases[] = {
        {"hue, both gradients", {HueSaturationAtChoice, 100, 50}, 110},
        {"saturation, both gradients", {HueSaturationAtChoice, 100, 50}, 111},
        {"hue, its gradient alone", {HueAtChoice, 100, 50}, 110},
        {"hue on a grey bar", {Weighted, 100, 50}, 110},
        {"saturation on a grey bar", {HueAtChoice, 100, 50}, 111},
    };
    for (const DragCase& c : cases) {
        WriteSettings(c.start);
        MonoSettings after = c.start;
        TallyReset();
        ASSERT_TRUE(Filter([&](HWND dialog) {
            PumpFor(100);
            const RECT bar = ClientRectOf(dialog, c.barId);
            const int w = bar.right, h = bar.bottom;
            const int range = c.barId == 110 ? 359 : 100;
            // First column, middle, last column, beyond the right end, just
            // inside it, beyond the left end, second column, the middle above
            // the bar, the last column below it.
            const std::vector<Position> path = {{0, h / 2},     {w / 2, h / 2}, {w - 1, h / 2},
                                                {w + 40, h / 2}, {w - 2, h / 2}, {-40, h / 2},
                                                {1, h / 2},      {w / 2, -30},   {w - 1, h + 30}};
            std::vector<int> values;
            std::vector<std::wstring> labels;
            for (const Position& p : path) {
                values.push_back(ValueAt(p.x, w, range));
                labels.push_back(LabelFor(c.barId, values.back()));
            }
            const int mode = c.start.mode;
            const bool marker = c.barId == 110 ? mode == HueAtChoice || mode == HueSaturationAtChoice
                                               : mode == HueSaturationAtChoice;

            const std::vector<Seen> seen = DragThrough(dialog, c.barId, path, labels, c.start);
            ASSERT_EQ(seen.size(), path.size());
            for (size_t i = 0; i < path.size(); ++i) {
                const std::string at = std::string(c.what) + ", button down at " + std::to_string(path[i].x) +
                                       "," + std::to_string(path[i].y) + " of a bar " + std::to_string(w) +
                                       " x " + std::to_string(h);
                EXPECT_EQ(seen[i].label, labels[i]) << at;
                EXPECT_EQ(seen[i].value, values[i]) << at;
                EXPECT_EQ(seen[i].marked,
                          marker ? std::vector<int>{values[i] * (w - 1) / range} : std::vector<int>{})
                    << at;
            }

            // Released: the label and value stay, the saturation bar shows the
            // new hue, and the preview is converted with the new settings.
            (c.barId == 110 ? after.hue : after.saturation) = values.back();
            const std::string released = std::string(c.what) + ", released";
            EXPECT_EQ(ControlText(dialog, c.barId + 2), labels.back()) << released;
            EXPECT_EQ(SettingsBytes(monoSettings), SettingsBytes(after)) << released;
            ExpectBarsShow(dialog, after, released);
            ExpectPreviewShows(dialog, after, released);
            PressButton(dialog, IDOK);
        })) << c.what;
        EXPECT_EQ(ReadSettings(), SettingsBytes(after)) << c.what << ": OK saves the dragged value";
        ExpectNothingHeld(c.what);
    }
}

}  // namespace
