// The preview and its bitmaps give back every block and device context they
// take (the module's resource calls counted).
#include <gtest/gtest.h>
#include <windows.h>

#include "colour/monotone.h"
#include "dialog/preview.h"
#include "plugin/filter_run.h"
#include "tests/dialog/preview_window.h"
#include "tests/support/fake_host.h"
#include "tests/support/tally_expect.h"

// Follows one preview through its whole life, from row buffer to release, and checks the counts at
// each stage.
TEST(PreviewResources, BitmapsAreFreedAndTheBoxsDeviceContextReleased)
{
    monoSettings = {HueAtChoice, 120, 100};
    StartFakeHost(600, 300);
    AttachFakeHost();
    const HWND window = MakeBoxWindow(102, 102);
    // Host and window are set up before the reset, so only the module's own calls are counted.
    TallyReset();
    ASSERT_NE(AllocRowBuffer(), nullptr);
    BuildPreview(window);
    ASSERT_NE(previewState.source, nullptr);
    ASSERT_NE(previewState.result, nullptr);
    EXPECT_EQ(TallyNow().globalBlocks, 3) << "row buffer, source and result";
    UpdatePreview();
    // Drawing twice shows that repeated paints do not pile up device contexts.
    DrawPreview(window);
    DrawPreview(window);
    EXPECT_EQ(TallyNow().deviceContexts, 0);
    FreePreview();
    EXPECT_EQ(previewState.source, nullptr);
    EXPECT_EQ(previewState.result, nullptr);
    // The second call finds both pointers null and must not release a block again.
    FreePreview();
    FreeRowBuffer();
    ExpectNothingHeld("after a preview of 600 x 300");
    EXPECT_GE(TallyNow().created, 5) << "three blocks and two device contexts";
    DestroyWindow(window);
    StopFakeHost();
}

TEST(PreviewResources, NoPreviewTakesNothing)
{
    StartFakeHost(5, 50);
    AttachFakeHost();
    const HWND window = MakeBoxWindow(102, 102);
    // Both the attached context and the host's own record get the negative height, so they agree.
    filterContext.height = fakeHost.size[1] = -1;
    TallyReset();
    BuildPreview(window);
    DrawPreview(window);
    FreePreview();
    ExpectNothingHeld("with a negative height");
    // Stricter than holding nothing: a block taken and given back would count here.
    EXPECT_EQ(TallyNow().created, 0);
    DestroyWindow(window);
    StopFakeHost();
}

TEST(PreviewResources, EveryCreatedDibIsFreed)
{
    TallyReset();
    // Covers an empty bitmap, rows that need padding (3 pixels are 9 bytes, stored as 12) and
    // depths with a colour table.
    const int sides[][3] = {{0, 0, 24}, {3, 2, 24}, {640, 480, 24}, {10, 4, 8}, {1, 1, 1}};
    for (const auto& side : sides) {
        const PackedDib dib = CreateDib(side[0], side[1], side[2]);
        ASSERT_NE(dib, nullptr);
        FreeDib(dib);
    }
    EXPECT_EQ(CreateDib(5, -1, 24), nullptr);
    ExpectNothingHeld("after creating and freeing bitmaps");
    EXPECT_EQ(TallyNow().created, 5);
}
