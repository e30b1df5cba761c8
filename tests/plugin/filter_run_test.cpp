/*
 * Runs the filter's row loop against a fake host that records get-row calls, put-row calls and
 * messages, then compares that record and the image with what is expected. A run needs
 * StartFakeHost, AttachFakeHost, AllocRowBuffer and RunFilter in that order, and RunFilter frees
 * the buffer itself. The tests share the globals fakeHost, filterContext and monoSettings, so the
 * fixture resets or releases them around its tests. The last tests call ProgressPercent and
 * AllocRowBuffer directly, without a host.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <string>

#include "colour/monotone.h"
#include "plugin/filter_run.h"
#include "tests/support/attach_fake_host.h"

namespace {

// Flattens the recorded events into one line: "M3/41 " is a message with wParam 3 and lParam 41,
// "G5 " a get and "P5 " a put of row 5. The space after each event is why expected strings end in
// one.
std::string Sequence()
{
    std::string s;
    for (const HostEvent& e : fakeHost.events) {
        if (e.kind == 'M')
            s += "M" + std::to_string(e.wParam) + "/" + std::to_string(e.lParam) + " ";
        else
            s += std::string(1, e.kind) + std::to_string(e.row) + " ";
    }
    return s;
}

class FilterRun : public ::testing::Test {
protected:
    // The settings are global, and one test below replaces them, so they are set again before each
    // test.
    void SetUp() override { monoSettings = {Weighted, 0, 100}; }
    void TearDown() override
    {
        // After a completed run the buffer pointer is already null, so FreeRowBuffer has to accept
        // that; it has work to do when a test stops between allocation and run.
        FreeRowBuffer();
        StopFakeHost();
    }
    void Run(int width, int height)
    {
        StartFakeHost(width, height);
        AttachFakeHost();
        ASSERT_NE(AllocRowBuffer(), nullptr);
        RunFilter();
    }
};

TEST_F(FilterRun, OrderOfCallsAndMessagesForTwelveRows)
{
    Run(4, 12);
    // Progress goes out on every fifth row, between its get and its put: row 5 of 12 gives 500 /
    // 12 = 41 and row 10 gives 1000 / 12 = 83. M0/0 closes the run.
    EXPECT_EQ(Sequence(),
              "G0 M3/0 P0 G1 P1 G2 P2 G3 P3 G4 P4 G5 M3/41 P5 G6 P6 G7 P7 G8 P8 G9 P9 "
              "G10 M3/83 P10 G11 P11 M0/0 ");
    for (const HostEvent& e : fakeHost.events) {
        if (e.kind == 'M')
            continue;
        // Column bounds are inclusive, so width 4 is 0 to 3.
        EXPECT_EQ(e.firstColumn, 0);
        EXPECT_EQ(e.lastColumn, 3);
        EXPECT_EQ(e.reserved, -1);
    }
    EXPECT_EQ(filterContext.rowBuffer, nullptr) << "the run frees its buffer";
}

TEST_F(FilterRun, ReturnedRowsAreTheTransformOfTheFetchedOnes)
{
    monoSettings = {HueSaturationAtChoice, 200, 60};
    StartFakeHost(33, 7);
    const std::vector<unsigned char> original = fakeHost.image;
    AttachFakeHost();
    ASSERT_NE(AllocRowBuffer(), nullptr);
    RunFilter();
    // The whole image is transformed as one row of 231 pixels. That equals the row-by-row result
    // only while a pixel's result does not depend on its position and the image has no padding
    // between rows.
    std::vector<unsigned char> expected = original;
    TransformRow(expected.data(), 33 * 7);
    EXPECT_EQ(fakeHost.image, expected);
    // Without this, a transform that changes nothing would pass.
    EXPECT_NE(fakeHost.image, original);
}

TEST_F(FilterRun, HeightZeroSendsOnlyTheFinalMessage)
{
    Run(10, 0);
    EXPECT_EQ(Sequence(), "M0/0 ");
}

TEST_F(FilterRun, NegativeHeightSendsOnlyTheFinalMessage)
{
    Run(10, -3);
    EXPECT_EQ(Sequence(), "M0/0 ");
}

TEST_F(FilterRun, WidthZeroStillFetchesAndReturnsEveryRow)
{
    StartFakeHost(0, 6);
    AttachFakeHost();
    ASSERT_NE(AllocRowBuffer(), nullptr);
    EXPECT_EQ(GlobalSize(GlobalHandle(filterContext.rowBuffer)), 100u);
    RunFilter();
    EXPECT_EQ(Sequence(), "G0 M3/0 P0 G1 P1 G2 P2 G3 P3 G4 P4 G5 M3/83 P5 M0/0 ");
    for (const HostEvent& e : fakeHost.events) {
        if (e.kind != 'M') {
            // The last column is width - 1, so -1 stands for an empty row.
            EXPECT_EQ(e.lastColumn, -1);
        }
    }
}

TEST_F(FilterRun, WidthOneUsesColumnsZeroToZero)
{
    Run(1, 2);
    EXPECT_EQ(Sequence(), "G0 M3/0 P0 G1 P1 M0/0 ");
    EXPECT_EQ(EventsOfKind('P')[0].lastColumn, 0);
    EXPECT_EQ(EventsOfKind('P')[0].pixels.size(), 3u);
}

RowProc firstPut;
int redirectedPuts;
void __cdecl CountingPut(int, int, int, unsigned char*, int) { ++redirectedPuts; }

TEST_F(FilterRun, CallbacksGoThroughTheirCellsEveryTime)
{
    StartFakeHost(3, 4);
    AttachFakeHost();
    redirectedPuts = 0;
    firstPut = fakeHost.putCell;
    // From row 2 on, the host's put-row cell holds another function.
    fakeHost.onGetRow = [](int row) {
        // The swap happens during the get of row 2, before that row's put. Rows 0 and 1 are
        // therefore recorded by the fake host and rows 2 and 3 counted by CountingPut; a pointer
        // read once at the start would give four and none.
        if (row == 2)
            fakeHost.putCell = CountingPut;
    };
    ASSERT_NE(AllocRowBuffer(), nullptr);
    RunFilter();
    EXPECT_EQ(EventsOfKind('P').size(), 2u);
    EXPECT_EQ(redirectedPuts, 2);
}

TEST_F(FilterRun, HostWideningItsRecordNeverGetsMoreThanTheBufferHolds)
{
    StartFakeHost(8, 6);
    AttachFakeHost();
    fakeHost.onGetRow = [](int row) {
        // The width changes while row 1 is being fetched, so the first get that must show it is
        // row 2's. The same holds for row 3 and row 4.
        if (row == 1)
            fakeHost.size[0] = 1000000;
        if (row == 3)
            fakeHost.size[0] = INT_MIN;
    };
    ASSERT_NE(AllocRowBuffer(), nullptr);
    RunFilter();
    const std::vector<HostEvent> gets = EventsOfKind('G');
    ASSERT_EQ(gets.size(), 6u);
    EXPECT_EQ(gets[0].lastColumn, 7);
    EXPECT_EQ(gets[2].lastColumn, 7);  // capped at the width the buffer was made for
    EXPECT_EQ(gets[4].lastColumn, -1);  // a negative width is an empty row
}

TEST_F(FilterRun, HostShrinkingItsHeightEndsTheRunWithoutDividingByZero)
{
    StartFakeHost(8, 20);
    AttachFakeHost();
    fakeHost.onGetRow = [](int row) {
        // Row 4 is still put back, then the loop ends before row 5, the next row whose progress
        // would be divided by the height.
        if (row == 4)
            fakeHost.size[1] = 0;
    };
    ASSERT_NE(AllocRowBuffer(), nullptr);
    RunFilter();
    EXPECT_EQ(Sequence(), "G0 M3/0 P0 G1 P1 G2 P2 G3 P3 G4 P4 M0/0 ");
}

TEST(ProgressPercent, SmallHeightsGiveExactlyTheFormula)
{
    // Rows step by five because the run reports progress on those rows only.
    for (int height = 1; height <= 400; ++height)
        for (int row = 0; row < height; row += 5)
            ASSERT_EQ(ProgressPercent(row, height), row * 100 / height) << row << "/" << height;
}

TEST(ProgressPercent, HugeHeightsStayWithin0To99)
{
    // 21474840 * 100 is 2147484000, just above INT_MAX, while 21474835 * 100 on the next line
    // still fits; both must give 99.
    EXPECT_EQ(ProgressPercent(21474840, 21474841), 99);
    EXPECT_EQ(ProgressPercent(21474835, 21474841), 99);
    EXPECT_EQ(ProgressPercent(INT_MAX - 1, INT_MAX), 99);
    EXPECT_EQ(ProgressPercent(INT_MAX / 2, INT_MAX), 49);
    EXPECT_EQ(ProgressPercent(1073741825, INT_MAX), 50);
    EXPECT_EQ(ProgressPercent(0, INT_MAX), 0);
}

struct BufferCase {
    int width;
    bool allocated;
    long long bytes;
};

TEST(RowBuffer, SizeIsWidthTimesSixPlus100OrNothing)
{
    // Width -16 gives -96 + 100 = 4 bytes, the smallest size here that is allocated, and -17 gives
    // -2. For 715827882 the product alone fits in 32 unsigned bits, but adding 100 wraps it to 96.
    const BufferCase cases[] = {
        {0, true, 100}, {1, true, 106}, {640, true, 3940}, {-16, true, 4},
        {-17, false, 0}, {-1000, false, 0}, {INT_MIN, false, 0},
        {715827866, false, 0},  // exactly 2^32 bytes: one past 32 bits
        {715827867, false, 0},  // wraps to 6 bytes in 32 bits
        {715827882, false, 0}, {INT_MAX, false, 0},
    };
    for (const BufferCase& c : cases) {
        // This test has no fixture, so it clears the context itself and sets the width without a
        // host.
        filterContext = FilterContext{};
        filterContext.width = c.width;
        unsigned char* buffer = AllocRowBuffer();
        EXPECT_EQ(buffer != nullptr, c.allocated) << "width " << c.width;
        EXPECT_EQ(filterContext.rowBuffer, buffer);
        if (buffer != nullptr) {
            EXPECT_EQ((long long)GlobalSize(GlobalHandle(buffer)), c.bytes) << "width " << c.width;
            EXPECT_EQ(buffer[c.bytes - 1], 0) << "zero-initialised";
            FreeRowBuffer();
            EXPECT_EQ(filterContext.rowBuffer, nullptr);
        }
    }
}

}  // namespace
