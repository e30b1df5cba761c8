// Drawing objects in the counted build: an object counts as freed only once it
// is really gone, and what the module selects into a device context must be
// selected out before the context is given back. Wine accepts DeleteObject on
// a selected object and frees it later, Windows refuses it; neither may pass.
#include <gtest/gtest.h>
#include <windows.h>

#include "dialog/bars.h"
#include "tests/support/tally_expect.h"

namespace {

// The kinds the first test puts through each of its cases, since a pen, a brush and a bitmap must
// be counted alike.
enum class Object { Pen, Brush, Bitmap };

// Only the bitmap uses `dc`. The caller owns the handle, which must go back through
// TallyDeleteObject to be counted as freed.
HGDIOBJ CreateCounted(Object kind, HDC dc)
{
    if (kind == Object::Pen)
        return TallyCreatePen(PS_SOLID, 0, RGB(1, 2, 3));
    if (kind == Object::Brush)
        return TallyCreateSolidBrush(RGB(1, 2, 3));
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    return TallyCreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

struct ObjectCase {
    const char* what;
    bool selectBack;
    bool deleteBeforeTheDc;
    int gdiObjects;          // counted as still held
    int strandedSelections;  // found selected when the DC went
};

TEST(DrawingObjects, TheCountsSeeAnObjectDeletedOrLeftWhileSelected)
{
    // The second case expects 1 and 1: the delete of a selected object does not count as a
    // release, and the context then goes with the object still in it. In the third the late delete
    // does count, so only the stranded selection remains.
    const ObjectCase cases[] = {
        {"selected out, then deleted", true, true, 0, 0},
        {"deleted while selected", false, true, 1, 1},
        {"left selected, deleted after the DC", false, false, 0, 1},
    };
    for (Object kind : {Object::Pen, Object::Brush, Object::Bitmap})
        for (const ObjectCase& c : cases) {
            // The second case ends with an object still counted, so the counts must start afresh
            // for each combination.
            TallyReset();
            const HDC dc = TallyCreateCompatibleDC(nullptr);
            ASSERT_NE(dc, nullptr);
            const HGDIOBJ object = CreateCounted(kind, dc);
            ASSERT_NE(object, nullptr);
            const HGDIOBJ previous = TallySelectObject(dc, object);
            if (c.selectBack)
                TallySelectObject(dc, previous);
            if (c.deleteBeforeTheDc)
                TallyDeleteObject(object);
            TallyDeleteDC(dc);
            if (!c.deleteBeforeTheDc)
                TallyDeleteObject(object);
            const TallyCounts now = TallyNow();
            EXPECT_EQ(now.gdiObjects, c.gdiObjects) << c.what << ", object kind " << int(kind);
            EXPECT_EQ(now.strandedSelections, c.strandedSelections) << c.what << ", object kind " << int(kind);
            EXPECT_EQ(now.deviceContexts, 0) << c.what;
            EXPECT_EQ(now.strayReleases, 0) << c.what;
            // This runs after the counts were read and the context is gone, so the uncounted
            // delete cannot disturb the result.
            if (GetObjectType(object) != 0)  // Windows kept it
                DeleteObject(object);
        }
}

TEST(DrawingObjects, AMarkerLineGivesTheDcItsPenBackAndFreesItsOwn)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, 8, -12, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    DWORD* bits = nullptr;
    // The test's own objects come from the plain GDI calls, so the tally sees only what
    // DrawMarkerLine takes.
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP surface = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    ASSERT_NE(surface, nullptr);
    const HGDIOBJ originalBitmap = SelectObject(dc, surface);
    for (int i = 0; i < 8 * 12; ++i)
        bits[i] = 0xFFFFFF;
    const HPEN own = CreatePen(PS_SOLID, 0, RGB(0, 0, 255));
    const HGDIOBJ originalPen = SelectObject(dc, own);

    TallyReset();
    DrawMarkerLine(dc, 3, 0, 3, 10);
    // GDI may batch drawing; the pixels can be read through `bits` only after a flush.
    GdiFlush();
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), own) << "the DC's pen is selected back";
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(TallyNow().created, 1) << "one pen for the line";
    ExpectNothingHeld("after a marker line");
    // The mask drops the unused top byte, which the inversion may also flip.
    EXPECT_EQ(bits[0 * 8 + 3] & 0xFFFFFF, 0u) << "the line inverts its column";
    EXPECT_EQ(bits[9 * 8 + 3] & 0xFFFFFF, 0u);
    EXPECT_EQ(bits[10 * 8 + 3] & 0xFFFFFF, 0xFFFFFFu) << "but not its end point";

    // Pen and bitmap are selected out before they are deleted, and the context goes last.
    SelectObject(dc, originalPen);
    DeleteObject(own);
    SelectObject(dc, originalBitmap);
    DeleteObject(surface);
    DeleteDC(dc);
}

}  // namespace
