/*
 * Makes repeatable pictures in memory, writes and reads them through WIC, and gives the tests
 * their file and folder helpers. A path's extension picks the container, and a TestFrame then
 * carries stream, encoder and frame from Open to Commit, for whole pictures and for strips alike.
 * Reading goes through one strip reader that decodes to 32-bit BGRA; a whole picture is one strip
 * as tall as the frame. The WIC functions share one factory, and the fresh folders share one root
 * named after the process, removed at exit.
 */
#include "tests/host/support/test_images.h"

#include <wincodec.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "colour/monotone.h"

IWICImagingFactory* TestFactory()
{
    // The initialiser runs on the first call, and COM must be started on that thread before
    // CoCreateInstance can succeed. The result is kept even when it is null: a failed creation is
    // not tried again, and callers get null from then on.
    static IWICImagingFactory* factory = [] {
        IWICImagingFactory* made = nullptr;
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(&made));
        return made;
    }();
    return factory;
}

namespace {

const GUID* Container(const std::string& path)
{
    // The path must hold a dot: without one substr is given npos and throws std::out_of_range. The
    // comparison is exact, so ".PNG" or ".jpeg" ends in the null at the bottom.
    const std::string extension = path.substr(path.find_last_of('.'));
    if (extension == ".bmp")
        return &GUID_ContainerFormatBmp;
    if (extension == ".png")
        return &GUID_ContainerFormatPng;
    if (extension == ".tif")
        return &GUID_ContainerFormatTiff;
    if (extension == ".gif")
        return &GUID_ContainerFormatGif;
    if (extension == ".jpg")
        return &GUID_ContainerFormatJpeg;
    return nullptr;
}

std::wstring Wide(const std::string& text)
{
    // Widens char by char with no code page, so paths are expected to be ASCII.
    return std::wstring(text.begin(), text.end());
}

}  // namespace

// `channels` must be 3 or 4: three bytes are written to a pixel whatever it says, and the fourth
// only when it is 4. The same arguments give the same picture, so a test can make it again to
// compare.
TestImage PatternImage(int width, int height, int channels)
{
    TestImage image{width, height, channels, std::vector<unsigned char>(size_t(width) * height * channels)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = &image.pixels[(size_t(y) * width + x) * channels];
            // The casts keep the low eight bits, so values wrap instead of stopping at 255. At x =
            // 7, y = 0 blue is 259, stored as 3; and since 7 + 0 is divisible by 7, green and red
            // then become 3 as well.
            pixel[0] = static_cast<unsigned char>(x * 37 + y * 11);
            pixel[1] = static_cast<unsigned char>(x * 5 + y * 53);
            pixel[2] = static_cast<unsigned char>((x * 97) ^ (y * 29));
            if ((x + y) % 7 == 0)  // greys, black and white among them
                pixel[1] = pixel[2] = pixel[0];
            if (channels == 4)
                pixel[3] = static_cast<unsigned char>(x * 13 + y * 71);
        }
    }
    return image;
}

TestImage GradientImage(int width, int height)
{
    TestImage image{width, height, 3, std::vector<unsigned char>(size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = &image.pixels[(size_t(y) * width + x) * 3];
            // Dividing by the full width and height keeps the results below 255, so nothing wraps:
            // in a picture 100 wide the last column gets 99 * 255 / 100 = 252.
            pixel[0] = static_cast<unsigned char>(x * 255 / width);
            pixel[1] = static_cast<unsigned char>(y * 255 / height);
            pixel[2] = static_cast<unsigned char>((width - x + y) * 255 / (width + height));
        }
    }
    return image;
}

namespace {

// An encoder's frame of a new file, to write pixels into, and its end.
struct TestFrame {
    // Owned references, null until Open fills them and released by the destructor. A TestFrame
    // must not be copied, as the copy would release the same objects a second time.
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    IPropertyBag2* properties = nullptr;

    // Runs as a chain in which the first failure skips the later steps and is returned. WIC wants
    // this order: the encoder needs its stream, and the frame must be initialised before its size
    // is set. The pixel format is left to the caller. After a failure the later members are still
    // null, so `frame` may be used only on success.
    HRESULT Open(IWICImagingFactory* factory, const std::string& path, const GUID& container, int width, int height)
    {
        HRESULT result = factory->CreateStream(&stream);
        if (SUCCEEDED(result))
            result = stream->InitializeFromFilename(Wide(path).c_str(), GENERIC_WRITE);
        if (SUCCEEDED(result))
            result = factory->CreateEncoder(container, nullptr, &encoder);
        if (SUCCEEDED(result))
            result = encoder->Initialize(stream, WICBitmapEncoderNoCache);
        if (SUCCEEDED(result))
            result = encoder->CreateNewFrame(&frame, &properties);
        if (SUCCEEDED(result))
            result = frame->Initialize(properties);
        if (SUCCEEDED(result))
            result = frame->SetSize(width, height);
        return result;
    }
    HRESULT Commit()
    {
        // WIC wants the frame committed before its encoder; the file is complete only after both.
        HRESULT result = frame->Commit();
        if (SUCCEEDED(result))
            result = encoder->Commit();
        return result;
    }
    ~TestFrame()
    {
        // From the last made back to the stream they rest on. The null check lets a frame whose
        // Open stopped halfway be destroyed too.
        for (IUnknown* object : std::initializer_list<IUnknown*>{properties, frame, encoder, stream})
            if (object != nullptr)
                object->Release();
    }
};

}  // namespace

int WriteTestImage(const std::string& path, const TestImage& image)
{
    IWICImagingFactory* factory = TestFactory();
    const GUID* container = Container(path);
    if (factory == nullptr || container == nullptr)
        return 0;
    TestFrame frame;
    IWICBitmap* bitmap = nullptr;
    const GUID source = image.channels == 4 ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    // Rows are packed without padding: 5 pixels of 3 channels take 15 bytes, not the 16 of a BMP
    // row.
    const UINT stride = UINT(image.width * image.channels);
    HRESULT result = frame.Open(factory, path, *container, image.width, image.height);
    if (SUCCEEDED(result))
        result = factory->CreateBitmapFromMemory(image.width, image.height, source, stride,
                                                 UINT(image.pixels.size()),
                                                 const_cast<BYTE*>(image.pixels.data()), &bitmap);
    // GIF holds palette indexes, so the frame needs a palette before the pixels come. It is drawn
    // from the picture itself, up to 256 colours and none added for transparency; a picture with
    // more colours does not come back exactly.
    if (SUCCEEDED(result) && *container == GUID_ContainerFormatGif) {
        IWICPalette* palette = nullptr;
        result = factory->CreatePalette(&palette);
        if (SUCCEEDED(result))
            result = palette->InitializeFromBitmap(bitmap, 256, FALSE);
        if (SUCCEEDED(result))
            result = frame.frame->SetPalette(palette);
        if (palette)
            palette->Release();
    }
    if (SUCCEEDED(result))
        result = frame.frame->WriteSource(bitmap, nullptr);
    if (SUCCEEDED(result))
        result = frame.Commit();
    if (bitmap != nullptr)
        bitmap->Release();
    return SUCCEEDED(result);
}

int WriteStripedImage(const std::string& path, int width, int height, const RowMaker& make)
{
    IWICImagingFactory* factory = TestFactory();
    const GUID* container = Container(path);
    if (factory == nullptr || container == nullptr)
        return 0;
    TestFrame frame;
    GUID format = GUID_WICPixelFormat24bppBGR;
    HRESULT result = frame.Open(factory, path, *container, width, height);
    if (SUCCEEDED(result))
        result = frame.frame->SetPixelFormat(&format);
    // SetPixelFormat writes back the format the encoder will really take. WritePixels does not
    // convert, so another format would have the BGR rows misread; the write fails here instead.
    if (SUCCEEDED(result) && format != GUID_WICPixelFormat24bppBGR)
        result = E_FAIL;
    const int strip = 256;
    std::vector<unsigned char> pixels(size_t(width) * 3 * strip);
    for (int first = 0; first < height && SUCCEEDED(result); first += strip) {
        // The last strip may be shorter: 600 rows go out as 256, 256 and 88, the last using only
        // the front of the buffer.
        const int rows = std::min(strip, height - first);
        for (int y = 0; y < rows; ++y)
            make(first + y, width, &pixels[size_t(y) * width * 3]);
        result = frame.frame->WritePixels(UINT(rows), UINT(width) * 3, UINT(width) * 3 * UINT(rows), pixels.data());
    }
    if (SUCCEEDED(result))
        result = frame.Commit();
    return SUCCEEDED(result);
}

int ReadStripedImage(const std::string& path, int strip, int* width, int* height, const StripTaker& take)
{
    IWICImagingFactory* factory = TestFactory();
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    // Zero until GetSize succeeds, so a file that cannot be decoded reports 0 x 0 to the caller,
    // and the strip loop has nothing to do.
    UINT frameWidth = 0, frameHeight = 0;
    HRESULT result = factory->CreateDecoderFromFilename(Wide(path).c_str(), nullptr, GENERIC_READ,
                                                        WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(result))
        result = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(result))
        result = frame->GetSize(&frameWidth, &frameHeight);
    if (SUCCEEDED(result))
        result = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(result))
        result = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                       nullptr, 0, WICBitmapPaletteTypeCustom);
    *width = int(frameWidth);
    *height = int(frameHeight);
    // A strip of 0 or less counts as 1, since a step of 0 would never advance the loop. The cap at
    // the frame's height keeps a huge strip from asking for a huge buffer. With strip 300 and
    // height 700 the taker gets 300, 300 and 100 rows.
    const UINT rows = std::min(UINT(std::max(strip, 1)), frameHeight);
    std::vector<unsigned char> bgra(size_t(frameWidth) * rows * 4);
    for (UINT first = 0; first < frameHeight && SUCCEEDED(result); first += rows) {
        const UINT count = std::min(rows, frameHeight - first);
        // The whole picture at once where the strip holds it.
        const WICRect rect = {0, INT(first), INT(frameWidth), INT(count)};
        result = converter->CopyPixels(count == frameHeight ? nullptr : &rect, frameWidth * 4,
                                       frameWidth * 4 * count, bgra.data());
        // A taker's 0 becomes a failure code, which ends the loop and makes the function return 0,
        // the same as a decoding error.
        if (SUCCEEDED(result) && !take(int(first), int(count), bgra.data()))
            result = E_ABORT;
    }
    for (IUnknown* object : std::initializer_list<IUnknown*>{converter, frame, decoder})
        if (object != nullptr)
            object->Release();
    return SUCCEEDED(result);
}

// Decodes into a local picture, so the caller's image stays as it was when the read fails.
int ReadTestImage(const std::string& path, int channels, TestImage* image)
{
    TestImage read = {0, 0, channels, {}};
    // INT_MAX is cut down to the frame's height, so the taker is called once with all rows. It can
    // use read.width because ReadStripedImage stores the size before its first call.
    if (!ReadStripedImage(path, INT_MAX, &read.width, &read.height,
                          [&](int, int rows, const unsigned char* bgra) {
                              // Steps over four decoded bytes a pixel and keeps the first
                              // `channels` of them: 3 drops the alpha, 4 keeps it.
                              for (size_t i = 0; i < size_t(read.width) * size_t(rows) * 4; i += 4)
                                  read.pixels.insert(read.pixels.end(), bgra + i, bgra + i + channels);
                              return 1;
                          }))
        return 0;
    *image = read;
    return 1;
}

TestImage Transformed(const TestImage& image, int mode, int hue, int saturation)
{
    TestImage result = image;
    // The settings go into a global that is not put back, so they still hold after this returns.
    monoSettings = MonoSettings{mode, hue, saturation};
    std::vector<unsigned char> row(size_t(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        // The row is repacked to three bytes a pixel for TransformRow and spread out again
        // afterwards. A fourth byte is never touched, so alpha stays as it was in the copied
        // image.
        unsigned char* pixels = &result.pixels[size_t(y) * image.width * image.channels];
        for (int x = 0; x < image.width; ++x)
            memcpy(&row[size_t(x) * 3], pixels + x * image.channels, 3);
        TransformRow(row.data(), image.width);
        for (int x = 0; x < image.width; ++x)
            memcpy(pixels + x * image.channels, &row[size_t(x) * 3], 3);
    }
    return result;
}

std::string SettingsBytes(int mode, int hue, int saturation)
{
    std::string bytes;
    // Lowest byte first, four bytes a value: a hue of 300 (0x12C) becomes 2C 01 00 00. Going
    // through unsigned gives -1 as four FF bytes.
    for (int value : {mode, hue, saturation})
        for (int i = 0; i < 4; ++i)
            bytes += char(unsigned(value) >> (8 * i) & 0xFF);
    return bytes;
}

std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string FileText(const std::string& path)
{
    const std::vector<unsigned char> bytes = FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

int PutFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return file.good();
}

int FileExists(const std::string& path)
{
    // True for a folder as well as for a file.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    // A missing folder gives an empty list, the same as an empty one.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        // RemoveTree recurses into these names, so "." and ".." must be left out or it would go
        // round in the folder and climb to its parent.
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Sorted, so that a test's expected list does not hang on the file system's order.
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveTree(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // The contents go first because RemoveDirectoryA takes only an empty folder. FolderEntries
        // has closed its search before the first deletion.
        for (const std::string& name : FolderEntries(path))
            RemoveTree(path + "\\" + name);
        RemoveDirectoryA(path.c_str());
        return;
    }
    // DeleteFileA refuses a read-only file, so the attribute is cleared beforehand.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

namespace {

std::string TestRoot()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    // GetTempPathA's result ends in a backslash, so none is added. The process id keeps test
    // programs running side by side out of each other's folders.
    return std::string(base) + "monohost_tests_" + std::to_string(GetCurrentProcessId());
}

void RemoveTestFolders()
{
    RemoveTree(TestRoot());
}

}  // namespace

std::string FreshFolder(const std::string& name)
{
    // A static's initialiser runs once, so the clean-up is registered on the first call only,
    // however many folders are made. It runs on a normal exit, not after abort().
    static const int removedAtExit = std::atexit(RemoveTestFolders);
    (void)removedAtExit;
    const std::string root = TestRoot();
    // Fails without effect when an earlier call has made the root. CreateDirectoryA makes one
    // level at a time, so the root must come before the folder, and `name` must be a single level
    // too.
    CreateDirectoryA(root.c_str(), nullptr);
    const std::string folder = root + "\\" + name;
    // Another test may have used the same name; its files go before the folder is made again.
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}
