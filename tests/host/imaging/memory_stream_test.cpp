// The encoders' memory stream: what an encoder skips reads as zero, whatever
// the heap held, and the size is what was written or set.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/imaging/com_ref.h"
#include "host/imaging/memory_stream.h"

namespace {

LARGE_INTEGER At(LONGLONG offset)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    return at;
}

std::string Contents(IStream* stream)
{
    STATSTG status = {};
    EXPECT_EQ(stream->Stat(&status, STATFLAG_NONAME), S_OK);
    std::string bytes(size_t(status.cbSize.QuadPart), '?');
    ULONG read = 0;
    EXPECT_EQ(stream->Seek(At(0), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(stream->Read(&bytes[0], ULONG(bytes.size()), &read), S_OK);
    EXPECT_EQ(read, bytes.size());
    return bytes;
}

void Write(IStream* stream, const std::string& bytes)
{
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), ULONG(bytes.size()), &written), S_OK);
    ASSERT_EQ(written, bytes.size());
}

TEST(MemoryStream, WhatIsSkippedReadsAsZero)
{
    // The heap the stream grows into is dirtied first, so that stray bytes would show.
    for (int round = 0; round < 3; ++round) {
        { const std::vector<char> dirt(size_t(1) << 20, char(0xDD)); }
        ComRef<IStream> stream;
        ASSERT_TRUE(MakeMemoryStream(stream.Out()));
        Write(stream.object, "II*");
        // An encoder aligning its next block to an even offset seeks past the end.
        ASSERT_EQ(stream->Seek(At(6), STREAM_SEEK_SET, nullptr), S_OK);
        Write(stream.object, "ab");
        EXPECT_EQ(Contents(stream.object), std::string("II*\0\0\0ab", 8));

        // Growing by a size set, and far past the end, gives zeros too.
        ULARGE_INTEGER size;
        size.QuadPart = 12;
        ASSERT_EQ(stream->SetSize(size), S_OK);
        EXPECT_EQ(Contents(stream.object), std::string("II*\0\0\0ab\0\0\0\0", 12));
        ASSERT_EQ(stream->Seek(At(300000), STREAM_SEEK_SET, nullptr), S_OK);
        Write(stream.object, "z");
        const std::string all = Contents(stream.object);
        ASSERT_EQ(all.size(), 300001u);
        EXPECT_EQ(all.find_first_not_of('\0', 12), 300000u) << "round " << round;

        // Shrinking keeps the head; reading past the end reads nothing.
        size.QuadPart = 4;
        ASSERT_EQ(stream->SetSize(size), S_OK);
        EXPECT_EQ(Contents(stream.object), std::string("II*\0", 4));
        char byte = 'x';
        ULONG read = 1;
        ASSERT_EQ(stream->Seek(At(10), STREAM_SEEK_SET, nullptr), S_OK);
        EXPECT_EQ(stream->Read(&byte, 1, &read), S_OK);
        EXPECT_EQ(read, 0u);
    }
}

TEST(MemoryStream, SeeksFromEachOriginAndRefusesBeforeTheStart)
{
    ComRef<IStream> stream;
    ASSERT_TRUE(MakeMemoryStream(stream.Out()));
    Write(stream.object, "0123456789");
    const struct {
        DWORD origin;
        LONGLONG move;
        HRESULT result;
        ULONGLONG at;
    } cases[] = {
        {STREAM_SEEK_SET, 3, S_OK, 3},   {STREAM_SEEK_CUR, 2, S_OK, 5},  {STREAM_SEEK_CUR, -5, S_OK, 0},
        {STREAM_SEEK_END, -1, S_OK, 9},  {STREAM_SEEK_END, 4, S_OK, 14}, {STREAM_SEEK_SET, -1, STG_E_INVALIDFUNCTION, 14},
        {STREAM_SEEK_END, -11, STG_E_INVALIDFUNCTION, 14},
    };
    for (const auto& c : cases) {
        ULARGE_INTEGER at = {};
        EXPECT_EQ(stream->Seek(At(c.move), c.origin, &at), c.result) << c.origin << " " << c.move;
        ULARGE_INTEGER now = {};
        stream->Seek(At(0), STREAM_SEEK_CUR, &now);
        EXPECT_EQ(now.QuadPart, c.at) << c.origin << " " << c.move;
    }
}

// A stream held in more than half of what a vector can hold cannot double:
// growing it either takes what the write needs or fails the write with
// E_OUTOFMEMORY, and nothing is thrown out of the call.
TEST(MemoryStream, AStreamThatCannotDoubleGrowsOrFailsTheWrite)
{
    ComRef<IStream> stream;
    ASSERT_TRUE(MakeMemoryStream(stream.Out()));
    const ULONGLONG large = (ULONGLONG(std::vector<unsigned char>().max_size()) / 2) + (ULONGLONG(1) << 26);
    ULARGE_INTEGER size;
    size.QuadPart = large;
    if (stream->SetSize(size) != S_OK)
        GTEST_SKIP() << "no room for a stream of " << large << " bytes in this process";
    ASSERT_EQ(stream->Seek(At(LONGLONG(large)), STREAM_SEEK_SET, nullptr), S_OK);
    ULONGLONG expected = large;
    for (int write = 0; write < 2; ++write) {
        ULONG written = 7;
        HRESULT result = E_FAIL;
        try {
            result = stream->Write("z", 1, &written);
        } catch (...) {
            ADD_FAILURE() << "the write threw";
        }
        if (result == S_OK) {
            EXPECT_EQ(written, 1u);
            ++expected;
        } else {
            EXPECT_EQ(result, E_OUTOFMEMORY);
            EXPECT_EQ(written, 0u);
        }
        STATSTG status = {};
        ASSERT_EQ(stream->Stat(&status, STATFLAG_NONAME), S_OK);
        EXPECT_EQ(status.cbSize.QuadPart, expected) << "write " << write;
    }
}

}  // namespace
