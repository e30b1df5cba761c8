/*
 * Counts the GDI objects that probing and releasing create and hold, and checks a probe whose
 * bitmap cannot be made. Each test resets the tally first, so its counts start from there. In the
 * failure test ProbeScreen blocks in a message box, while a second thread finds the box, records
 * it in a BoxWatch and posts OK to it. The vectors in BoxWatch have no lock: the watcher fills
 * them, and the test reads them after StopWatching has waited for that thread.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "screen/screen_output.h"
#include "tests/screen/screen_window.h"
#include "tests/support/tally_expect.h"

namespace {

TEST(ScreenResources, ProbeAndReleaseAThousandTimesLeaveNothing)
{
    const HWND window = TestWindow();
    ASSERT_NE(window, nullptr);
    TallyReset();
    int stillAlive = 0;
    int firstAlive = -1;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(ProbeScreen(window), 1);
        if (i == 0) {
            // Between probe and release only the memory DC and the bitmap live.
            const TallyCounts counts = TallyNow();
            EXPECT_EQ(counts.deviceContexts, 1) << "the window's DC is released by the probe";
            EXPECT_EQ(counts.gdiObjects, 1);
            // Three were created, but the window's DC has already been given back, which leaves
            // the one DC and one bitmap counted above.
            EXPECT_EQ(counts.created, 3);
        }
        // Copied because the release clears both fields.
        const HBITMAP bitmap = screenOutput.bitmap;
        const HDC memoryDc = screenOutput.memoryDc;
        ASSERT_NE(bitmap, nullptr);
        ASSERT_NE(memoryDc, nullptr);
        ASSERT_EQ(ReleaseScreen(), 1);
        // Counted rather than asserted, so a leak in every round gives one message that names the
        // first round.
        if (GetObjectType(bitmap) != 0 || GetObjectType(memoryDc) != 0) {
            ++stillAlive;
            if (firstAlive < 0)
                firstAlive = i;
        }
    }
    EXPECT_EQ(stillAlive, 0) << "handles alive after release, first at round " << firstAlive;
    ExpectNothingHeld("after 1000 rounds");
    EXPECT_EQ(TallyNow().created, 3000) << "a window DC, a memory DC and a bitmap a round";
}

TEST(ScreenResources, ReleaseWithoutProbeDoesNothing)
{
    TallyReset();
    EXPECT_EQ(ReleaseScreen(), 1);
    EXPECT_EQ(ReleaseScreen(), 1);
    ExpectNothingHeld("after two releases");
    EXPECT_EQ(TallyNow().created, 0);
}

// Answers the message boxes that a thread shows, from a second thread, and
// records what each one said.
struct BoxWatch {
    DWORD thread;
    // Set by the test thread and polled by the watcher between two looks at the windows.
    volatile LONG stop;
    std::vector<HWND> answered;
    std::vector<std::string> captions;
    std::vector<std::string> texts;  // the box's child window texts, joined by '|'
    std::vector<HWND> owners;
};

BOOL CALLBACK CollectChildText(HWND child, LPARAM texts)
{
    char text[128] = "";
    // For a window of another thread in the same process this sends WM_GETTEXT, so it returns only
    // when that thread handles messages, as the message box's own loop does.
    GetWindowTextA(child, text, sizeof text);
    *reinterpret_cast<std::string*>(texts) += std::string(text) + "|";
    return TRUE;
}

BOOL CALLBACK AnswerBox(HWND window, LPARAM watchAddress)
{
    BoxWatch& watch = *reinterpret_cast<BoxWatch*>(watchAddress);
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    // "#32770" is the system's window class for dialogs, message boxes included. A box that is not
    // visible yet is left for the next poll.
    if (std::string(className) != "#32770" || !IsWindowVisible(window))
        return TRUE;
    // A box may still be up at the next poll, 20 ms after OK was posted; without this check it
    // would be recorded twice and the count of one box would fail.
    for (HWND seen : watch.answered) {
        if (seen == window)
            return TRUE;
    }
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof caption);
    std::string texts;
    // A bar follows each text, so the test can search for the whole text "|ERROR1|"; its leading
    // bar is the one that ends the child before it.
    EnumChildWindows(window, CollectChildText, reinterpret_cast<LPARAM>(&texts));
    watch.answered.push_back(window);
    watch.captions.push_back(caption);
    watch.texts.push_back(texts);
    watch.owners.push_back(GetWindow(window, GW_OWNER));
    // Posted last, because the box may vanish at once and its texts and owner could no longer be
    // read.
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

DWORD WINAPI WatchForBoxes(void* watchAddress)
{
    BoxWatch& watch = *static_cast<BoxWatch*>(watchAddress);
    while (watch.stop == 0) {
        EnumThreadWindows(watch.thread, AnswerBox, reinterpret_cast<LPARAM>(&watch));
        Sleep(20);
    }
    return 0;
}

// Waits for the watcher while still serving the messages it may send us.
void StopWatching(BoxWatch& watch, HANDLE watcher)
{
    InterlockedExchange(&watch.stop, 1);
    // WAIT_OBJECT_0 + 1 means that input is waiting, so the loop serves it and waits again. The
    // end of the watcher or 10 seconds without either ends the loop.
    while (MsgWaitForMultipleObjects(1, &watcher, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    CloseHandle(watcher);
}

TEST(ScreenResources, BitmapThatCannotBeCreatedIsReportedAndNothingIsDrawn)
{
    const HWND window = TestWindow();
    ASSERT_NE(window, nullptr);
    TallyReset();
    screenOutput.redOffset = 1;
    screenOutput.greenOffset = 2;
    screenOutput.blueOffset = 0;

    BoxWatch watch{GetCurrentThreadId(), 0, {}, {}, {}, {}};
    // Started before the probe, since the box holds this thread until someone answers it.
    const HANDLE watcher = CreateThread(nullptr, 0, WatchForBoxes, &watch, 0, nullptr);
    ASSERT_NE(watcher, nullptr);
    TallyFailDibSections(true);
    const int probed = ProbeScreen(window);
    // Switched off at once, so later bitmaps in this process can be created again.
    TallyFailDibSections(false);
    StopWatching(watch, watcher);

    EXPECT_EQ(probed, 1);
    ASSERT_EQ(watch.answered.size(), 1u) << "one message box";
    EXPECT_EQ(watch.captions[0], "error");
    EXPECT_NE(watch.texts[0].find("|ERROR1|"), std::string::npos) << "texts " << watch.texts[0];
    EXPECT_EQ(watch.owners[0], window);

    EXPECT_EQ(screenOutput.bits, nullptr);
    EXPECT_EQ(screenOutput.bitmap, nullptr);
    EXPECT_NE(screenOutput.memoryDc, nullptr) << "the memory DC is created all the same";
    // On a 16-bit screen this is 16, whereas a probe that gets its bitmap ends at 15.
    EXPECT_EQ(screenOutput.format, ScreenBits()) << "the screen's format stands";
    EXPECT_EQ(screenOutput.redOffset, 1) << "no pixel memory, so no offsets are probed";
    EXPECT_EQ(screenOutput.greenOffset, 2);
    EXPECT_EQ(screenOutput.blueOffset, 0);

    // BlitRow draws nothing: the row keeps the colour it was filled with.
    const HDC dc = GetDC(window);
    const HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    RECT all = {0, 0, testWindowWidth, testWindowHeight};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    std::vector<COLORREF> before(testWindowWidth);
    for (int x = 0; x < testWindowWidth; ++x)
        before[x] = GetPixel(dc, x, 4);
    std::vector<unsigned char> row(3 * 703);  // columns -3 to 699
    for (size_t k = 0; k < row.size(); ++k)
        row[k] = static_cast<unsigned char>(k * 7 + 1);
    BlitRow(dc, 4, 0, 15, row.data());
    // This range is clipped on the left and longer than 640 columns, so it tries other paths than
    // the short one before it.
    BlitRow(dc, 4, -3, 699, row.data());
    int drawn = 0;
    for (int x = 0; x < testWindowWidth; ++x)
        drawn += GetPixel(dc, x, 4) != before[x];
    ReleaseDC(window, dc);
    EXPECT_EQ(drawn, 0) << "columns drawn without a bitmap";

    EXPECT_EQ(ReleaseScreen(), 1);
    EXPECT_EQ(screenOutput.memoryDc, nullptr);
    ExpectNothingHeld("after the release");
}

}  // namespace
