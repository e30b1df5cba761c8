// The version resources of the built module and monohost, read as Windows'
// file properties read them, against the version and the copyright line that
// the source tree declares.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/built_module.h"
#include "tests/support/source_tree.h"

namespace {

// Returns the module's folder with its trailing separator. For a path without a separator, npos +
// 1 is 0 and the result is empty, which leaves the file name relative to the current directory.
std::string BinFolder()
{
    const std::string module = BuiltModulePath();
    return module.substr(0, module.find_last_of("\\/") + 1);
}

// Widens char by char with no code page conversion, so it suits ASCII text.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// What is expected of one binary; file serves both to build the path and as the expected
// OriginalFilename.
struct Binary {
    const char* file;
    DWORD fileType;
    const char* description;
    const char* internalName;
};

const Binary binaries[] = {
    {"ZQ_MONO.dll", VFT_DLL, "Monotone filter module", "ZQ_MONO"},
    {"monohost.exe", VFT_APP, "Runs the monotone filter module on image files", "monohost"},
};

TEST(VersionResource, CarriesTheProjectVersionAndLicence)
{
    const std::string version = ProjectVersion();
    const std::string copyright = LicenseCopyright();
    // An empty expectation stops the test here, before it could be compared with the resource
    // strings.
    ASSERT_FALSE(version.empty()) << "no project(zq_mono VERSION x.y.z) in CMakeLists.txt";
    ASSERT_FALSE(copyright.empty()) << "no Copyright line in LICENSE";
    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &patch), 3) << version;

    for (const Binary& binary : binaries) {
        SCOPED_TRACE(binary.file);
        const std::wstring path = Wide(BinFolder() + binary.file);
        DWORD handle = 1;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
        std::vector<BYTE> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

        // VerQueryValueW returns pointers into block, so block must outlive fixed, translation and
        // text.
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_EQ(length, sizeof *fixed);
        EXPECT_EQ(fixed->dwSignature, DWORD(VS_FFI_SIGNATURE));
        // MAKELONG takes the low word first. Version 1.2.3 gives 0x00010002 here and 0x00030000 in
        // the next check, where the fourth part of the version is the zero low word.
        EXPECT_EQ(fixed->dwFileVersionMS, DWORD(MAKELONG(minor, major)));
        EXPECT_EQ(fixed->dwFileVersionLS, DWORD(MAKELONG(0, patch)));
        EXPECT_EQ(fixed->dwProductVersionMS, DWORD(MAKELONG(minor, major)));
        EXPECT_EQ(fixed->dwProductVersionLS, DWORD(MAKELONG(0, patch)));
        // Only flags named in the mask are valid, so the others are left out.
        EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "a release is no debug or pre-release build";
        EXPECT_EQ(fixed->dwFileOS, DWORD(VOS_NT_WINDOWS32));
        EXPECT_EQ(fixed->dwFileType, binary.fileType);

        // The strings are found through the translation the resource names,
        // as the file properties find them.
        WORD* translation = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                                   reinterpret_cast<void**>(&translation), &length));
        // Two WORDs, language and code page. For this value the length counts bytes, while for the
        // strings below it counts characters.
        ASSERT_EQ(length, 4u);
        EXPECT_EQ(translation[0], 0x0409) << "US English";
        EXPECT_EQ(translation[1], 1200) << "Unicode";
        wchar_t table[40];
        // 0x0409 and 1200 give \StringFileInfo\040904b0\, which is 25 characters and fits the
        // table with its terminator.
        swprintf(table, 40, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);

        const struct {
            const wchar_t* name;
            std::string value;
        } fields[] = {
            {L"FileVersion", version},
            {L"ProductVersion", version},
            {L"FileDescription", binary.description},
            {L"InternalName", binary.internalName},
            {L"OriginalFilename", binary.file},
            {L"ProductName", "ZQ_MONO"},
            {L"LegalCopyright", copyright},
        };
        // The values are narrowed char by char for the comparison, and the length check takes one
        // byte per character, so the expected strings have to be ASCII.
        for (const auto& field : fields) {
            wchar_t* text = nullptr;
            const std::wstring query = table + std::wstring(field.name);
            ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
                << "no " << std::string(query.begin(), query.end());
            const std::wstring got(text);
            EXPECT_EQ(std::string(got.begin(), got.end()), field.value) << std::string(query.begin(), query.end());
            // Counted with its terminating zero, as the resource compiler of
            // the platform stores it.
            EXPECT_EQ(length, field.value.size() + 1) << std::string(query.begin(), query.end());
        }
    }
}

struct ResourceName {
    std::string type, name;
    WORD language;
    // Lets the found and expected lists be compared as whole vectors, order included.
    bool operator==(const ResourceName& other) const
    {
        return type == other.type && name == other.name && language == other.language;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResourceName; a failed comparison then prints readable entries.
void PrintTo(const ResourceName& resource, std::ostream* out)
{
    *out << "type " << resource.type << " " << resource.name << " language " << resource.language;
}

// A resource type or name is either a small integer stored in the pointer or a real string. The
// integer form must not be dereferenced, so 16 becomes "#16".
std::string NameOf(LPCSTR name)
{
    return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name;
}

// Innermost of three nested enumerations, types to names to languages. The vector's address
// travels through them as the LONG_PTR, and TRUE asks for the next language.
BOOL CALLBACK AddLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR list)
{
    reinterpret_cast<std::vector<ResourceName>*>(list)->push_back({NameOf(type), NameOf(name), language});
    return TRUE;
}

BOOL CALLBACK AddName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR list)
{
    // Passing on the inner result lets a failure end the outer enumeration too and reach the
    // EXPECT_TRUE in the test.
    return EnumResourceLanguagesA(module, type, name, AddLanguage, list);
}

BOOL CALLBACK AddType(HMODULE module, LPSTR type, LONG_PTR list)
{
    return EnumResourceNamesA(module, type, AddName, list);
}

// The version is a resource of its own: the module holds its dialog template
// and the version resource, and nothing else.
TEST(VersionResource, IsApartFromTheDialogTemplate)
{
    // Loaded as a data file, the module's resources can be listed without running its DllMain.
    const HMODULE module = LoadLibraryExA(BuiltModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    std::vector<ResourceName> found;
    EXPECT_TRUE(EnumResourceTypesA(module, AddType, reinterpret_cast<LONG_PTR>(&found)));
    // The entries hold std::string copies of the names, so they stay valid after the module is
    // unloaded.
    FreeLibrary(module);
    // Type 5 is RT_DIALOG, type 16 is RT_VERSION, and 1033 is 0x0409, US English.
    const std::vector<ResourceName> expected = {{"#5", "ZQ_MONODLG", 1033}, {"#16", "#1", 1033}};
    EXPECT_EQ(found, expected) << found.size() << " resources";
}

}  // namespace
