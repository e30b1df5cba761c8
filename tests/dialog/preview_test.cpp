// The live preview under Wine: its fitting, the host rows and columns it
// samples, the bitmaps it stages and converts, and what it draws into the box.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cfenv>
#include <cstdlib>
#include <string>
#include <vector>

#include "colour/monotone.h"
#include "dialog/preview.h"
#include "plugin/filter_run.h"
#include "tests/dialog/preview_window.h"
#include "tests/support/fake_host.h"

namespace {

// Point sampling as the preview must do it: (size - 1) * i / (count - 1),
// truncated, in 64 bits; a single row or column takes the first.
int Sample(long long size, long long i, long long count)
{
    // The guard avoids a division by zero for a single sample. For 300 rows shown in 50, i = 1
    // gives 299 / 49 = 6 and i = 49 gives 299, the last row.
    return count < 2 ? 0 : static_cast<int>((size - 1) * i / (count - 1));
}

std::vector<unsigned char> DibRow(PackedDib dib, int row, int width)
{
    // The three spare bytes keep data() pointing at real storage when the width is 0, and the 0xCD
    // filling makes bytes that were never written stand out. A width of 0 asks for columns 0 to
    // -1, for which ReadDibRow must return 0.
    std::vector<unsigned char> pixels(size_t(width) * 3 + 3, 0xCD);
    EXPECT_EQ(ReadDibRow(dib, row, 0, width - 1, pixels.data()), width > 0 ? 1 : 0);
    pixels.resize(size_t(width) * 3);
    return pixels;
}

std::vector<unsigned char> HostPixel(int x, int y)
{
    const unsigned char* p = FakePixel(x, y);
    return {p[0], p[1], p[2]};
}

std::vector<unsigned char> Pixel(const std::vector<unsigned char>& row, int x)
{
    return {row[size_t(x) * 3], row[size_t(x) * 3 + 1], row[size_t(x) * 3 + 2]};
}

// A packed bitmap is a pointer into global memory, so its handle has to be looked up before its
// size can be asked for.
size_t BlockSize(PackedDib dib) { return GlobalSize(GlobalHandle(dib)); }

// TransformPixel works in place, so the colour is copied first. Pixels are stored blue first,
// while RGB takes red first, hence the reversed indices.
COLORREF Transformed(const unsigned char* bgr)
{
    unsigned char p[3] = {bgr[0], bgr[1], bgr[2]};
    TransformPixel(p);
    return RGB(p[2], p[1], p[0]);
}

// A test calls Host, then Box, then BuildPreview. Tests that loop over several images call
// TearDown and SetUp themselves between cases, so both must bear being run more than once in a
// test.
class Preview : public ::testing::Test {
protected:
    HWND window = nullptr;

    void SetUp() override
    {
        monoSettings = {Weighted, 0, 100};
        // This only forgets the pointers and frees nothing; TearDown must have released the
        // bitmaps before.
        previewState = {};
    }
    void TearDown() override
    {
        FreePreview();
        FreeRowBuffer();
        if (window != nullptr)
            DestroyWindow(window);
        // A test that loops runs TearDown again at its end, perhaps with no new window made since;
        // the null keeps the old one from being destroyed twice.
        window = nullptr;
        StopFakeHost();
    }
    void Host(int width, int height, void (*fill)(int, int, unsigned char*) = nullptr)
    {
        StartFakeHost(width, height, fill);
        AttachFakeHost();
        ASSERT_NE(AllocRowBuffer(), nullptr);
    }
    // The expected sizes rest on the client area, which a border would make smaller than the
    // window, so it is checked before it is used.
    void Box(int width, int height)
    {
        window = MakeBoxWindow(width, height);
        RECT client{};
        GetClientRect(PreviewBox(window), &client);
        ASSERT_EQ(client.right, width);
        ASSERT_EQ(client.bottom, height);
    }
    // Every host row the preview fetched, after checking the columns and the
    // reserved argument of each call.
    std::vector<int> FetchedRows()
    {
        std::vector<int> rows;
        for (const HostEvent& e : fakeHost.events) {
            EXPECT_EQ(e.kind, 'G');
            EXPECT_EQ(e.firstColumn, 0);
            EXPECT_EQ(e.lastColumn, fakeHost.imageWidth - 1);
            EXPECT_EQ(e.reserved, -1);
            rows.push_back(e.row);
        }
        return rows;
    }
    // Both bitmaps are previewWidth x previewHeight, the source holds the point
    // samples of the host's image and the result their transform.
    void ExpectStagedSamples()
    {
        const int width = previewState.previewWidth;
        const int height = previewState.previewHeight;
        for (PackedDib dib : {previewState.source, previewState.result}) {
            // The impossible starting values make an output that GetDibInfo leaves unset fail the
            // comparison.
            int w = -1, h = -1, bits = -1;
            GetDibInfo(dib, &w, &h, &bits);
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            EXPECT_EQ(bits, 24);
        }
        for (int i = 0; i < height; ++i) {
            const int hostRow = Sample(fakeHost.imageHeight, i, height);
            std::vector<unsigned char> expected;
            for (int j = 0; j < width; ++j) {
                const std::vector<unsigned char> p =
                    HostPixel(Sample(fakeHost.imageWidth, j, width), hostRow);
                expected.insert(expected.end(), p.begin(), p.end());
            }
            ASSERT_EQ(DibRow(previewState.source, i, width), expected) << "source row " << i;
            // The expected row is converted in place, so it must be compared with the source
            // bitmap before this and with the result after it.
            TransformRow(expected.data(), width);
            ASSERT_EQ(DibRow(previewState.result, i, width), expected) << "result row " << i;
        }
    }
};

struct FitCase {
    int imageWidth, imageHeight, boxWidth, boxHeight;
    int width, height;
};

TEST(FitPreviewSize, WorkedExamplesInDoublePrecision)
{
    // The table fixes the rounding as well as the shape. An exact fit of 600 x 300 would be 102 x
    // 51, yet 101 x 50 is expected, while 800 x 400, of the same shape, gets the full 102 x 51. In
    // 5 x 20 the narrower side decides, so 10 x 10 becomes 5 x 5.
    const FitCase cases[] = {
        {50, 40, 102, 102, 50, 40},     {600, 300, 102, 102, 101, 50},
        {800, 400, 102, 102, 102, 51},  {300, 50, 102, 102, 101, 17},
        {1, 900, 102, 102, 0, 101},     {0, 0, 102, 102, 0, 0},
        {101, 101, 102, 102, 101, 101}, {102, 50, 102, 102, 102, 50},
        {204, 102, 102, 102, 102, 51},  {10, 10, 5, 20, 5, 5},
        {5, 5, 0, 0, 0, 0},             {0, 5, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},             {0, 0, 102, 0, 0, 0},
    };
    for (const FitCase& c : cases) {
        int width = -1, height = -1;
        FitPreviewSize(c.imageWidth, c.imageHeight, c.boxWidth, c.boxHeight, &width, &height);
        EXPECT_EQ(width, c.width) << c.imageWidth << "x" << c.imageHeight << " in " << c.boxWidth
                                  << "x" << c.boxHeight;
        EXPECT_EQ(height, c.height) << c.imageWidth << "x" << c.imageHeight << " in "
                                    << c.boxWidth << "x" << c.boxHeight;
    }
}

TEST(FitPreviewSize, FillsTheBoxOnOneSideAndExceedsNeitherImageNorBox)
{
    // The steps of 7 and 11 start at 0, so empty sides are covered, and run well past the largest
    // box. ASSERT stops at the first bad size instead of reporting thousands.
    for (int box : {1, 2, 102, 153})
        for (int imageWidth = 0; imageWidth <= 700; imageWidth += 7)
            for (int imageHeight = 0; imageHeight <= 700; imageHeight += 11) {
                int width = -1, height = -1;
                FitPreviewSize(imageWidth, imageHeight, box, box, &width, &height);
                const std::string what = std::to_string(imageWidth) + "x" +
                                         std::to_string(imageHeight) + " in " + std::to_string(box);
                ASSERT_GE(width, 0) << what;
                ASSERT_GE(height, 0) << what;
                ASSERT_LE(width, std::min(imageWidth, box)) << what;
                ASSERT_LE(height, std::min(imageHeight, box)) << what;
                // One pixel less than the box is allowed because of truncation, as with 600 x 300
                // giving 101 in a box of 102. An image smaller than the box both ways must keep
                // its size and not be enlarged.
                if (imageWidth >= box || imageHeight >= box)
                    ASSERT_GE(std::max(width, height), box - 1) << what;
                else
                    ASSERT_TRUE(width == imageWidth && height == imageHeight) << what;
            }
}

TEST_F(Preview, SixHundredByThreeHundredSamplesDownToTheLastRowAndColumn)
{
    Host(600, 300);
    Box(102, 102);
    BuildPreview(window);
    EXPECT_EQ(previewState.previewWidth, 101);
    EXPECT_EQ(previewState.previewHeight, 50);
    // BuildPreview fetches one host row for each preview row, in order from the top, so the events
    // can be compared index by index.
    const std::vector<int> rows = FetchedRows();
    ASSERT_EQ(rows.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(rows[i], 299 * i / 49) << "preview row " << i;
    EXPECT_EQ(rows.back(), 299);
    ExpectStagedSamples();
    // The last preview pixel is the image's bottom-right one.
    EXPECT_EQ(Pixel(DibRow(previewState.source, 49, 101), 100), HostPixel(599, 299));
}

struct SampleCase {
    int imageWidth, imageHeight;
    int previewWidth, previewHeight;
};

TEST_F(Preview, OnePixelAcrossTakesTheFirstRowOrColumn)
{
    // 150 x 2 shrinks by 102 / 150 = 0.68, which turns two rows into 1.36 and so into one; 2 x 150
    // does the same to the columns. The others fit unscaled.
    const SampleCase cases[] = {
        {50, 1, 50, 1}, {1, 60, 1, 60}, {150, 2, 101, 1}, {2, 150, 1, 101}, {1, 1, 1, 1},
    };
    for (const SampleCase& c : cases) {
        Host(c.imageWidth, c.imageHeight);
        Box(102, 102);
        BuildPreview(window);
        ASSERT_EQ(previewState.previewWidth, c.previewWidth) << c.imageWidth << "x" << c.imageHeight;
        ASSERT_EQ(previewState.previewHeight, c.previewHeight) << c.imageWidth << "x" << c.imageHeight;
        const std::vector<int> rows = FetchedRows();
        ASSERT_EQ(int(rows.size()), c.previewHeight);
        if (c.previewHeight == 1) {
            EXPECT_EQ(rows[0], 0);
        }
        ExpectStagedSamples();
        if (c.previewWidth == 1) {
            for (int i = 0; i < c.previewHeight; ++i)
                EXPECT_EQ(DibRow(previewState.source, i, 1), HostPixel(0, rows[i])) << i;
        }
        // Each case needs a fresh host, row buffer and window; without this the next Box would
        // overwrite the handle of a window still open.
        TearDown();
        SetUp();
    }
}

TEST_F(Preview, OneByNineHundredFetches101RowsAndStoresNothing)
{
    Host(1, 900);
    Box(102, 102);
    BuildPreview(window);
    // 102 / 900 of one column is about 0.11, truncated to 0, while the height stays at 101. The
    // rows are fetched all the same.
    EXPECT_EQ(previewState.previewWidth, 0);
    EXPECT_EQ(previewState.previewHeight, 101);
    const std::vector<int> rows = FetchedRows();
    ASSERT_EQ(rows.size(), 101u);
    for (int i = 0; i < 101; ++i)
        EXPECT_EQ(rows[i], 899 * i / 100) << "preview row " << i;
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows.back(), 899);
    ASSERT_NE(previewState.source, nullptr);
    ASSERT_NE(previewState.result, nullptr);
    // 40 bytes are the bitmap header alone: rows of no width take no space, though both blocks
    // exist.
    EXPECT_EQ(BlockSize(previewState.source), 40u);
    EXPECT_EQ(BlockSize(previewState.result), 40u);
    ExpectStagedSamples();
}

TEST_F(Preview, RowProductsOfVeryTallImagesStayInsideTheImage)
{
    // (21,262,216 - 1) x 101 no longer fits in 32 bits.
    const int height = 21262216;
    Host(1, height);
    Box(200, 200);
    BuildPreview(window);
    const int previewHeight = previewState.previewHeight;
    // The largest index is previewHeight - 1. Above 102 rows it reaches at least 102, and already
    // 21,262,215 x 101 = 2,147,483,715 exceeds the 32-bit limit of 2,147,483,647. A shorter
    // preview would not exercise the overflow.
    ASSERT_GT(previewHeight, 102);
    const std::vector<int> rows = FetchedRows();
    ASSERT_EQ(int(rows.size()), previewHeight);
    for (int i = 0; i < previewHeight; ++i) {
        ASSERT_EQ(rows[i], Sample(height, i, previewHeight)) << "preview row " << i;
        ASSERT_TRUE(rows[i] >= 0 && rows[i] < height) << rows[i];
    }
    EXPECT_EQ(rows.back(), height - 1);
}

TEST_F(Preview, ColumnProductsOfVeryWidePreviewsStayInsideTheRow)
{
    // 69,999 x 69,999 overflows 32 bits: the columns past 30,678 would have
    // been taken from before the row buffer.
    Host(70000, 2);
    // The box is one pixel larger than the image each way, so nothing is scaled and each column
    // must map to itself. That lets the check below compare a whole row with the host's 70,000 x 3
    // = 210,000 bytes.
    Box(70001, 3);
    BuildPreview(window);
    ASSERT_EQ(previewState.previewWidth, 70000);
    ASSERT_EQ(previewState.previewHeight, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(DibRow(previewState.source, i, 70000),
                  std::vector<unsigned char>(FakePixel(0, i), FakePixel(0, i) + 210000))
            << "row " << i;
}

TEST_F(Preview, UpdateConvertsTheSourceCopyWithTheCurrentSettings)
{
    Host(40, 30);
    Box(102, 102);
    BuildPreview(window);
    ASSERT_NE(previewState.result, nullptr);
    ExpectStagedSamples();
    // Copies of both bitmaps from before the update: the source must come through unchanged, and
    // the old result shows whether the new settings had any effect.
    std::vector<std::vector<unsigned char>> source, before;
    for (int i = 0; i < 30; ++i) {
        source.push_back(DibRow(previewState.source, i, 40));
        before.push_back(DibRow(previewState.result, i, 40));
    }
    const size_t fetched = fakeHost.events.size();

    monoSettings = {HueSaturationAtChoice, 200, 60};
    UpdatePreview();
    EXPECT_EQ(fakeHost.events.size(), fetched) << "the host image is read once";
    // One differing row is enough. Without this check the test could pass with settings that
    // convert the image as the old ones did.
    bool changed = false;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(DibRow(previewState.source, i, 40), source[i]) << "source row " << i;
        std::vector<unsigned char> expected = source[i];
        TransformRow(expected.data(), 40);
        const std::vector<unsigned char> result = DibRow(previewState.result, i, 40);
        EXPECT_EQ(result, expected) << "result row " << i;
        changed |= result != before[i];
    }
    EXPECT_TRUE(changed) << "the new settings changed nothing";
}

TEST_F(Preview, NegativeImageSidesGiveNoPreview)
{
    const int sides[][2] = {{-5, 50}, {50, -1}, {5, -1}, {-1, 300}, {300, -1}, {INT_MIN, INT_MIN}};
    for (const auto& side : sides) {
        // The host starts with a valid size so that the row buffer can be allocated; the sides
        // turn negative only afterwards. BuildPreview therefore has to refuse because of the size,
        // not for want of a buffer.
        Host(5, 50);
        Box(102, 102);
        filterContext.width = fakeHost.size[0] = side[0];
        filterContext.height = fakeHost.size[1] = side[1];
        BuildPreview(window);
        EXPECT_EQ(previewState.source, nullptr) << side[0] << "x" << side[1];
        EXPECT_EQ(previewState.result, nullptr) << side[0] << "x" << side[1];
        EXPECT_EQ(previewState.previewWidth, 0);
        EXPECT_EQ(previewState.previewHeight, 0);
        EXPECT_TRUE(fakeHost.events.empty());
        // With both bitmaps null, updating and drawing must simply do nothing.
        UpdatePreview();
        DrawPreview(window);
        TearDown();
        SetUp();
    }
}

// What the box shows: its own colour and what has been drawn over it.
std::vector<COLORREF> ReadBox(HWND box, int width, int height)
{
    std::vector<COLORREF> pixels;
    const HDC dc = GetDC(box);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(box, dc);
    return pixels;
}

const unsigned char quadrantColours[4][3] = {{10, 20, 30}, {200, 210, 220}, {0, 0, 250}, {250, 120, 0}};

// Top left, top right, bottom left, bottom right of a 50 x 40 image.
void FillQuadrants(int x, int y, unsigned char* pixel)
{
    // The two comparisons form an index from 0 to 3: (30, 5) gives 0 * 2 + 1 = 1, top right, and
    // (30, 25) gives 1 * 2 + 1 = 3, bottom right.
    const unsigned char* colour = quadrantColours[(y >= 20) * 2 + (x >= 25)];
    pixel[0] = colour[0];
    pixel[1] = colour[1];
    pixel[2] = colour[2];
}

TEST_F(Preview, FiftyByFortyIsDrawnAt99By79InsideTheBoxsFrame)
{
    Host(50, 40, FillQuadrants);
    Box(102, 102);
    const HWND box = PreviewBox(window);
    // Read before anything is drawn, to learn the box's own colour, which the frame must still
    // show afterwards.
    const std::vector<COLORREF> plain = ReadBox(box, 102, 102);
    const COLORREF frame = plain[0];
    for (COLORREF c : plain)
        ASSERT_EQ(c, frame) << "the black rectangle is not uniform";
    COLORREF colours[4];
    for (int q = 0; q < 4; ++q) {
        colours[q] = Transformed(quadrantColours[q]);
        // A quadrant converted to the frame's colour could not be told from a place where nothing
        // was drawn.
        ASSERT_NE(colours[q], frame);
    }

    BuildPreview(window);
    ASSERT_EQ(previewState.previewWidth, 50);
    ASSERT_EQ(previewState.previewHeight, 40);
    DrawPreview(window);
    const std::vector<COLORREF> drawn = ReadBox(box, 102, 102);
    for (int y = 0; y < 102; ++y)
        for (int x = 0; x < 102; ++x) {
            const COLORREF c = drawn[size_t(y) * 102 + x];
            // The picture is 99 wide, and 99 * 40 / 50 = 79.2 gives 79 rows. Centred, it covers
            // columns 1 to 99 and rows 11 to 89.
            const bool inside = x >= 1 && x < 1 + 99 && y >= 11 && y < 11 + 79;
            if (!inside) {
                ASSERT_EQ(c, frame) << "frame at " << x << "," << y;
                continue;
            }
            // Away from the quadrants' borders (x 50.5, y 50.5 once stretched)
            // each pixel has its quadrant's colour.
            if (std::abs(2 * x - 101) > 4 && std::abs(2 * y - 101) > 4)
                ASSERT_EQ(c, colours[(y > 50) * 2 + (x > 50)]) << "at " << x << "," << y;
            else
                ASSERT_TRUE(c == colours[0] || c == colours[1] || c == colours[2] || c == colours[3])
                    << "at " << x << "," << y;
        }
}

TEST_F(Preview, EmptyImageOfTheSettingsOnlyCallDrawsNothing)
{
    // No row buffer and a 0 x 0 image, as when only the settings are edited.
    StartFakeHost(0, 0);
    AttachFakeHost();
    ASSERT_EQ(filterContext.rowBuffer, nullptr);
    Box(102, 102);
    const HWND box = PreviewBox(window);
    const std::vector<COLORREF> plain = ReadBox(box, 102, 102);
    BuildPreview(window);
    EXPECT_EQ(previewState.previewWidth, 0);
    EXPECT_EQ(previewState.previewHeight, 0);
    // An image of 0 x 0 still gets its bitmaps, unlike one with a negative side, so updating and
    // drawing run here with real but empty ones.
    ASSERT_NE(previewState.result, nullptr);
    EXPECT_TRUE(fakeHost.events.empty());
    UpdatePreview();
    DrawPreview(window);
    EXPECT_EQ(ReadBox(box, 102, 102), plain);
}

// A 120 x 120 memory surface in 32-bit pixels, top-down.
class Surface {
public:
    Surface()
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = side;
        // The negative height puts the top row first in memory, so pixel (x, y) is bits[y * side +
        // x].
        info.bmiHeader.biHeight = -side;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        previous = SelectObject(dc, bitmap);
        for (int i = 0; i < side * side; ++i)
            bits[i] = background;
    }
    // The bitmap must be selected out before it can be deleted, which is why the constructor keeps
    // the previous one. `bits` is invalid from then on.
    ~Surface()
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    static constexpr int side = 120;
    static constexpr DWORD background = 0x00123456;
    HDC dc;
    DWORD* bits = nullptr;

private:
    HBITMAP bitmap;
    HGDIOBJ previous;
};

// The caller frees the bitmap with FreeDib. With no width the row stays empty and the last column
// passed is -1; with no height nothing is written.
PackedDib UniformDib(int width, int height, const unsigned char* bgr)
{
    const PackedDib dib = CreateDib(width, height, 24);
    std::vector<unsigned char> row;
    for (int x = 0; x < width; ++x)
        row.insert(row.end(), bgr, bgr + 3);
    for (int y = 0; y < height; ++y)
        WriteDibRow(dib, y, 0, width - 1, row.data());
    return dib;
}

// The bitmap's size and the box's edges, then the rectangle that must be painted.
struct StretchCase {
    int width, height, left, top, right, bottom;
    int x, y, drawnWidth, drawnHeight;
};

TEST(StretchDibToBox, KeepsTheAspectCentredInsideAOnePixelFrame)
{
    // Take 20 x 10 in a box of 42: the frame leaves 40 columns, the aspect gives 20 rows, and (42
    // - 20) / 2 = 11 is the top. The third case moves that box by (10, 20), and the picture must
    // move with it to (11, 31).
    const StretchCase cases[] = {
        {50, 40, 0, 0, 101, 101, 1, 11, 99, 79},
        {20, 10, 0, 0, 42, 42, 1, 11, 40, 20},
        {20, 10, 10, 20, 52, 62, 11, 31, 40, 20},
        {10, 20, 0, 0, 42, 42, 11, 1, 20, 40},
        {1000, 1, 0, 0, 12, 12, 1, 5, 10, 1},  // raised to one pixel high
    };
    const unsigned char colour[3] = {0x11, 0x22, 0x33};
    for (const StretchCase& c : cases) {
        Surface surface;
        const PackedDib dib = UniformDib(c.width, c.height, colour);
        ASSERT_NE(dib, nullptr);
        // Starting from another mode proves that the COLORONCOLOR found afterwards was set by the
        // call itself.
        SetStretchBltMode(surface.dc, BLACKONWHITE);
        EXPECT_EQ(StretchDibToBox(surface.dc, dib, c.left, c.top, c.right, c.bottom), 1);
        EXPECT_EQ(GetStretchBltMode(surface.dc), COLORONCOLOR);
        for (int y = 0; y < Surface::side; ++y)
            for (int x = 0; x < Surface::side; ++x) {
                const bool inside = x >= c.x && x < c.x + c.drawnWidth && y >= c.y &&
                                    y < c.y + c.drawnHeight;
                // The bytes 11 22 33, blue first, read as the little-endian word 0x00332211. The
                // whole surface is compared, so a stray pixel outside the box fails too.
                ASSERT_EQ(surface.bits[y * Surface::side + x], inside ? 0x00332211u : Surface::background)
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
        FreeDib(dib);
    }
}

TEST(StretchDibToBox, BitmapsWithoutPixelsDrawNothing)
{
    const int sides[][2] = {{0, 0}, {0, 101}, {5, 0}};
    const unsigned char colour[3] = {1, 2, 3};
    for (const auto& side : sides) {
        Surface surface;
        const PackedDib dib = UniformDib(side[0], side[1], colour);
        ASSERT_NE(dib, nullptr);
        // An empty bitmap still counts as success and returns 1; only the null bitmap further down
        // returns 0.
        EXPECT_EQ(StretchDibToBox(surface.dc, dib, 0, 0, 101, 101), 1);
        for (int i = 0; i < Surface::side * Surface::side; ++i)
            ASSERT_EQ(surface.bits[i], Surface::background) << side[0] << "x" << side[1];
        FreeDib(dib);
    }
    Surface surface;
    EXPECT_EQ(StretchDibToBox(surface.dc, nullptr, 0, 0, 101, 101), 0);
    for (int i = 0; i < Surface::side * Surface::side; ++i)
        ASSERT_EQ(surface.bits[i], Surface::background);
}

// 0.0 / 0.0 leaves no trace in the drawing, but it does in the floating-point
// status: invalid operation.
TEST(StretchDibToBox, EmptyBitmapsAndBoxesComputeNoZeroByZero)
{
    // volatile keeps the compiler from working out the quotient beforehand, which would raise no
    // flag at run time. The division first shows that the status can record the fault this test
    // looks for.
    volatile double zero = 0.0;
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double nan = zero / zero;
    (void)nan;
    ASSERT_NE(std::fetestexcept(FE_INVALID), 0) << "the status does not record 0 / 0 here";

    Surface surface;
    const unsigned char colour[3] = {1, 2, 3};
    const PackedDib empty = UniformDib(0, 0, colour);
    ASSERT_NE(empty, nullptr);
    // Cleared after the bitmap is made, so that only the two drawing calls can set a flag.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(StretchDibToBox(surface.dc, empty, 0, 0, 101, 101), 1);
    // A box of 2 has nothing left inside its one-pixel frame, so both the bitmap and the space for
    // it are empty here.
    EXPECT_EQ(StretchDibToBox(surface.dc, empty, 0, 0, 2, 2), 1);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO), 0);
    FreeDib(empty);

    int width = -1, height = -1;
    std::feclearexcept(FE_ALL_EXCEPT);
    // Image width and box are both 0, where a plain ratio of the two would be 0 / 0.
    FitPreviewSize(0, 5, 0, 0, &width, &height);
    FitPreviewSize(0, 0, 0, 0, &width, &height);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO), 0);
}

}  // namespace
