// The built DLL's export table and entry point, read from the file itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "plugin/host_interface.h"
#include "tests/support/built_module.h"

namespace {

std::string DllPath() { return BuiltModulePath(); }

// What ReadExports copies out of the file. A file too short for a DOS header leaves it zero and
// empty, which the first assertions of the tests using it catch.
struct ExportTable {
    DWORD base = 0, functionCount = 0, entryPoint = 0;
    std::vector<DWORD> functions;         // RVA by ordinal - base
    std::map<std::string, WORD> ordinals;  // name -> ordinal
    std::vector<std::string> imports;      // DLL names
};

ExportTable ReadExports(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ExportTable table;
    if (image.size() < sizeof(IMAGE_DOS_HEADER))
        return table;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    // The headers are read in their 32-bit layout; a 64-bit image has its data directories at
    // other offsets. These pointers lead into `image`, so they hold only while that vector lives.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    // The DLL is read as a file, not loaded, so addresses must be mapped to file offsets through
    // the section that holds them. For a section at address 0x1000 with its data at offset 0x400,
    // RVA 0x1234 is found at offset 0x634. An address in no section gives null.
    auto at = [&](DWORD rva) -> const char* {
        for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.Misc.VirtualSize)
                return image.data() + s.PointerToRawData + (rva - s.VirtualAddress);
        }
        return nullptr;
    };
    table.entryPoint = nt->OptionalHeader.AddressOfEntryPoint;
    const IMAGE_DATA_DIRECTORY& exports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(at(exports.VirtualAddress));
    table.base = directory->Base;
    table.functionCount = directory->NumberOfFunctions;
    const auto* functions = reinterpret_cast<const DWORD*>(at(directory->AddressOfFunctions));
    table.functions.assign(functions, functions + directory->NumberOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*>(at(directory->AddressOfNames));
    const auto* nameOrdinals = reinterpret_cast<const WORD*>(at(directory->AddressOfNameOrdinals));
    // The name ordinal table holds indexes into the function table, not ordinals: index 9 with a
    // base of 1 is ordinal 10.
    for (DWORD i = 0; i < directory->NumberOfNames; ++i)
        table.ordinals[at(names[i])] = WORD(nameOrdinals[i] + directory->Base);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The import list carries no count; a descriptor with a zero Name ends it. The null check
    // covers an import directory whose address lies in no section.
    for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(imports.VirtualAddress));
         entry != nullptr && entry->Name != 0; ++entry)
        table.imports.push_back(at(entry->Name));
    return table;
}

TEST(Exports, NamesOrdinalsAndEntryPoint)
{
    const ExportTable table = ReadExports(DllPath());
    ASSERT_EQ(table.base, 1u);
    // An ASSERT, since the subscripts below reach functions[9] and must not run on a shorter
    // table.
    ASSERT_EQ(table.functionCount, 10u);  // ten ordinal slots
    const std::map<std::string, WORD> expected = {
        {"FilterGetTitle", 1}, {"FilterProc", 2}, {"FilterOption", 3}, {"_DllMainCRTStartup", 10}};
    EXPECT_EQ(table.ordinals, expected);
    // An unused ordinal between used ones keeps its slot, with an address of 0. With a base of 1,
    // ordinal n is at index n - 1.
    for (int ordinal = 4; ordinal <= 9; ++ordinal)
        EXPECT_EQ(table.functions[ordinal - 1], 0u) << "ordinal " << ordinal << " should be empty";
    for (int ordinal : {1, 2, 3, 10})
        EXPECT_NE(table.functions[ordinal - 1], 0u) << "ordinal " << ordinal;
    // Both sides are RVAs, so they compare directly.
    EXPECT_EQ(table.entryPoint, table.functions[10 - 1]) << "the entry point is _DllMainCRTStartup";
}

TEST(Exports, ImportsOnlySystemDlls)
{
    const ExportTable table = ReadExports(DllPath());
    ASSERT_FALSE(table.imports.empty());
    // Taken by value to be lowered in place: import names may be in either case, as in
    // KERNEL32.dll.
    for (std::string name : table.imports) {
        for (char& c : name)
            c = char(tolower(c));
        EXPECT_TRUE(name == "kernel32.dll" || name == "user32.dll" || name == "gdi32.dll" ||
                    name == "msvcrt.dll")
            << name << " would have to be shipped with the module";
    }
}

TEST(Exports, LoadsAndNamesItself)
{
    // Loads the module into the test process, so the test must be built for the same 32-bit
    // architecture as the DLL.
    const HMODULE module = LoadLibraryA(DllPath().c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    const auto byName = reinterpret_cast<FilterGetTitleFunction>(reinterpret_cast<void*>(GetProcAddress(module, "FilterGetTitle")));
    // MAKEINTRESOURCEA puts the ordinal where the name pointer would go; GetProcAddress then looks
    // up by number.
    const auto byOrdinal = reinterpret_cast<FilterGetTitleFunction>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(1))));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, byOrdinal);
    EXPECT_EQ(GetProcAddress(module, "FilterProc"), GetProcAddress(module, MAKEINTRESOURCEA(2)));
    EXPECT_EQ(GetProcAddress(module, "FilterOption"), GetProcAddress(module, MAKEINTRESOURCEA(3)));
    // The loader's view of an empty slot: a lookup of ordinal 5 finds nothing.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(5)), nullptr);

    char title[16];
    // The filler shows where writing stops: "Monotone" and its NUL take title[0] to title[8], so
    // title[9] must still be 'x'.
    memset(title, 'x', sizeof title);
    // Starting at -1 makes the expected 0 in `first` proof that the call stored it.
    int first = -1, second = -1;
    EXPECT_EQ(byName(12345, title, &first, &second), 1);
    EXPECT_EQ(std::string(title), "Monotone");
    EXPECT_EQ(title[9], 'x') << "exactly 9 bytes are written";
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 10);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
