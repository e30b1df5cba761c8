// The spool of a streamed page's rows: every row reads back as last written,
// whatever the order and wherever it lies (memory, the file, the writes not
// yet made), and its file is there only while it is needed and never after.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/imaging/row_spool.h"

namespace {

// Rows wide enough that the spool gathers only some of them into one write.
const int width = 20000, height = 45, channels = 3;
// Bytes from one row to the next, with no padding: 20000 * 3 = 60000, so the whole page of 45 rows
// takes 2,700,000 bytes.
const size_t stride = size_t(width) * channels;

// The process id keeps test processes running at the same time apart, and the name keeps the tests
// of one process apart. The trailing backslash matters: Entries appends its "*" directly to the
// result.
std::wstring FreshFolder(const wchar_t* name)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const std::wstring folder = std::wstring(base) + L"row_spool_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                                name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::vector<std::wstring> Entries(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    // A folder that can't be searched gives the same empty list as a folder with nothing in it.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Leaves out "." and "..", which the search reports as entries, so that an empty folder
        // counts as 0.
        if (found.cFileName[0] != L'.')
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// A pattern modulo 256 that tells rows and versions apart. Row 1 begins 31, 38, 45 in version 0
// and 132, 139, 146 in version 1. Since 31 is odd, no two of the 45 rows are alike within a
// version, so a row read from the wrong place shows, and so does a stale version of the same row.
std::vector<unsigned char> RowOf(int row, int version)
{
    std::vector<unsigned char> bytes(stride);
    for (size_t i = 0; i < stride; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + size_t(row) * 31 + size_t(version) * 101);
    return bytes;
}

struct Order {
    const char* name;
    std::vector<int> rows;  // written in this order; a row named again is written again, with its next version
};

// The end is left out in both directions: Range(44, -1, -1) runs from 44 down to 0. The step must
// not be zero, or a first above the end would loop without end.
std::vector<int> Range(int first, int end, int step)
{
    std::vector<int> rows;
    for (int row = first; step > 0 ? row < end : row > end; row += step)
        rows.push_back(row);
    return rows;
}

std::vector<Order> Orders()
{
    std::vector<int> twice = Range(0, height, 1), evensThenOdds = Range(0, height, 2), odds = Range(1, height, 2);
    // Both ends of the page, the neighbours 20 and 21, and single rows out of order. With these
    // the last order makes 52 writes, and these seven rows end at version 1.
    const std::vector<int> again = {44, 0, 2, 20, 21, 3, 43};
    twice.insert(twice.end(), again.begin(), again.end());
    evensThenOdds.insert(evensThenOdds.end(), odds.begin(), odds.end());
    return {
        {"top down", Range(0, height, 1)},
        {"bottom up", Range(height - 1, -1, -1)},
        {"evens then odds", evensThenOdds},
        {"all, then some again", twice},
    };
}

// Sixteen spools, one for each pair of memory size and order, take turns in the same folder. The
// count of one file below therefore also relies on the spool before having removed its own.
TEST(RowSpool, EveryRowReadsBackAsLastWrittenWhereverItIs)
{
    const std::wstring folder = FreshFolder(L"orders");
    // No memory, exactly three rows (180000 bytes), a limit that falls 5 bytes into the fourth
    // row, and the whole page.
    const long long memories[] = {0, static_cast<long long>(3 * stride), static_cast<long long>(3 * stride + 5),
                                  static_cast<long long>(height * stride)};
    for (const long long memory : memories) {
        for (const Order& order : Orders()) {
            const std::string what = std::string(order.name) + ", " + std::to_string(memory) + " bytes in memory";
            // Starts at -1 because the count goes up just before each write, which makes the first
            // write of a row version 0.
            std::vector<int> versions(height, -1);
            {
                RowSpool spool(width, height, channels, memory, folder);
                for (int row : order.rows) {
                    ASSERT_TRUE(spool.Write(row, RowOf(row, ++versions[size_t(row)]).data())) << what;
                    // A row written is read back at once, before the writes gathered with it are made.
                    std::vector<unsigned char> back(stride);
                    ASSERT_TRUE(spool.Read(row, 1, back.data())) << what << " row " << row;
                    EXPECT_TRUE(back == RowOf(row, versions[size_t(row)])) << what << " row " << row;
                }
                EXPECT_EQ(Entries(folder).size(), memory >= static_cast<long long>(height * stride) ? 0u : 1u)
                    << what << ": a file only for the rows past the memory";
                // In strips of 7 rows, across the memory's end and the file's.
                for (int first = 0; first < height; first += 7) {
                    // The last strip starts at row 42 and has only 3 rows left.
                    const int count = std::min(7, height - first);
                    std::vector<unsigned char> strip(stride * size_t(count));
                    ASSERT_TRUE(spool.Read(first, count, strip.data())) << what;
                    for (int row = first; row < first + count; ++row)
                        EXPECT_TRUE(std::equal(strip.begin() + long(stride) * (row - first),
                                               strip.begin() + long(stride) * (row - first + 1),
                                               RowOf(row, versions[size_t(row)]).begin()))
                            << what << " row " << row;
                }
                EXPECT_EQ(spool.Error(), S_OK) << what;
            }
            // Checked outside the inner block, once the spool's destructor has run.
            EXPECT_EQ(Entries(folder), std::vector<std::wstring>()) << what << ": the file goes with the spool";
        }
    }
    // Removes only an empty folder, so it has to come after the last spool is gone.
    RemoveDirectoryW(folder.c_str());
}

TEST(RowSpool, AReadOfWhatWasNeverWrittenFailsAndSaysSo)
{
    const std::wstring folder = FreshFolder(L"unwritten");
    {
        // Memory for one row, so that row 0 fits in it and row 1 lies past it.
        RowSpool spool(width, height, channels, stride, folder);
        ASSERT_TRUE(spool.Write(0, RowOf(0, 0).data()));
        ASSERT_TRUE(spool.Write(1, RowOf(1, 0).data()));
        std::vector<unsigned char> back(stride * 3);
        // The range begins with a written row, so a good start must not hide the missing rows
        // behind it.
        EXPECT_FALSE(spool.Read(1, 3, back.data())) << "rows 2 and 3 were never written";
        EXPECT_TRUE(FAILED(spool.Error()));
        // Row 2 is within the page and would be an ordinary write; only the earlier failure makes
        // it return false.
        EXPECT_FALSE(spool.Write(2, RowOf(2, 0).data())) << "a failed spool stays failed";
    }
    {
        // A new spool, because the failed one would refuse any write. Rows run from 0 to 44, so
        // height is the first one out of range.
        RowSpool spool(width, height, channels, 0, folder);
        EXPECT_FALSE(spool.Write(height, RowOf(0, 0).data())) << "a row past the page";
        EXPECT_EQ(spool.Error(), E_INVALIDARG);
    }
    // Both spools failed before they were destroyed, and even so no file may remain.
    EXPECT_EQ(Entries(folder), std::vector<std::wstring>());
    RemoveDirectoryW(folder.c_str());
}

// A row of one value in every channel but the alpha, or with one pixel
// coloured.
std::vector<unsigned char> FlatRow(int rowChannels, unsigned char value, int colouredPixel)
{
    std::vector<unsigned char> row(size_t(width) * size_t(rowChannels), value);
    // The alpha bytes run 3, 7, 11 and so on, unlike the colour value, so a check that took alpha
    // into account would not find the row grey. With three channels the loop ends at once.
    for (size_t i = 3; rowChannels == 4 && i < row.size(); i += 4)
        row[i] = static_cast<unsigned char>(i);
    // Changes the second channel by the least possible step, such as 255 to 254, and leaves the
    // others. A negative index colours no pixel.
    if (colouredPixel >= 0)
        row[size_t(colouredPixel) * size_t(rowChannels) + 1] ^= 1;
    return row;
}

TEST(RowSpool, ItNotesWhetherEveryRowAsLastWrittenIsGreyOrBlackAndWhite)
{
    const std::wstring folder = FreshFolder(L"kinds");
    for (int rowChannels : {3, 4}) {
        RowSpool spool(width, 4, rowChannels, 0, folder);
        // Rows 0 and 2 are all 0 and rows 1 and 3 all 255, which passes as grey and as black and
        // white at once.
        for (int row = 0; row < 4; ++row)
            ASSERT_TRUE(spool.Write(row, FlatRow(rowChannels, row % 2 ? 255 : 0, -1).data()));
        EXPECT_TRUE(spool.EveryRowIs(RowSpool::GreyRow)) << rowChannels << " channels";
        EXPECT_TRUE(spool.EveryRowIs(RowSpool::BlackAndWhiteRow)) << rowChannels;
        ASSERT_TRUE(spool.Write(2, FlatRow(rowChannels, 128, -1).data()));
        EXPECT_TRUE(spool.EveryRowIs(RowSpool::GreyRow)) << rowChannels;
        EXPECT_FALSE(spool.EveryRowIs(RowSpool::BlackAndWhiteRow)) << rowChannels << ": a row of 128";
        // Pixel 19999 is the last of the row, so a check that stopped early would miss it.
        ASSERT_TRUE(spool.Write(3, FlatRow(rowChannels, 255, width - 1).data()));
        EXPECT_FALSE(spool.EveryRowIs(RowSpool::GreyRow)) << rowChannels << ": the last pixel of a row coloured";
        // The answer has to recover when the coloured row is replaced, so a flag that could only
        // be cleared would fail here. Row 2 still holds 128, which is why only grey is expected
        // again.
        ASSERT_TRUE(spool.Write(3, FlatRow(rowChannels, 255, -1).data()));
        EXPECT_TRUE(spool.EveryRowIs(RowSpool::GreyRow)) << rowChannels << ": the row written again, grey";
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
