// The dialog template as it is stored in the built DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/built_module.h"

namespace {

// One control of the template, with plain copies of its fields and owned strings, so that a parsed
// item and a designed one can be written and compared in the same form.
struct Item {
    DWORD style, exStyle;
    short x, y, cx, cy;
    WORD id;
    std::wstring className, text;
};

struct Template {
    DWORD style, exStyle;
    short x, y, cx, cy;
    std::wstring caption, font;
    WORD pointSize;
    std::vector<Item> items;
};

// Reads one variable-length field of a template and returns the word after it. The field is either
// 0xFFFF followed by one ordinal word, or UTF-16 text up to a zero word. An absent field is a
// single zero word, so it leaves the string empty and still moves on by one word.
const WORD* ReadString(const WORD* p, std::wstring* out)
{
    // The ordinal becomes text such as "#128", which ClassOf can map to a name. Both words must be
    // passed over, or the next field would start on the ordinal.
    if (*p == 0xFFFF) {  // an ordinal: a predefined class atom
        *out = L"#" + std::to_wstring(p[1]);
        return p + 2;
    }
    while (*p)
        out->push_back(wchar_t(*p++));
    return p + 1;
}

// A template may name a standard class by its atom or by a string in any letter case; Windows
// treats them alike. Both forms are folded to one upper-case name here, so "ListBox", "LISTBOX"
// and "#131" compare equal.
std::wstring ClassOf(const std::wstring& name)
{
    if (name == L"#128") return L"BUTTON";
    if (name == L"#130") return L"STATIC";
    if (name == L"#131") return L"LISTBOX";
    std::wstring upper = name;
    for (wchar_t& c : upper) c = wchar_t(towupper(c));
    return upper;
}

// Walks the template front to back with one word pointer. Each field's place depends on the
// lengths of those before it, so the reads must stay in this order. The result holds copies only
// and does not depend on the module staying loaded.
Template ParseTemplate(const void* data)
{
    Template t{};
    const auto* header = static_cast<const DLGTEMPLATE*>(data);
    t.style = header->style;
    t.exStyle = header->dwExtendedStyle;
    t.x = header->x, t.y = header->y, t.cx = header->cx, t.cy = header->cy;
    const WORD* p = reinterpret_cast<const WORD*>(header + 1);
    std::wstring menu, windowClass;
    p = ReadString(p, &menu);
    p = ReadString(p, &windowClass);
    EXPECT_TRUE(menu.empty());
    EXPECT_TRUE(windowClass.empty());
    p = ReadString(p, &t.caption);
    // Point size and font are present only when the style has DS_SETFONT (0x40). They are read
    // without a check here, which fits the expected style 0x90C800C0.
    t.pointSize = *p++;
    p = ReadString(p, &t.font);
    for (int i = 0; i < header->cdit; ++i) {
        // Each item starts on a DWORD boundary. The 18-byte header, two empty fields (4), the
        // caption (18), the point size (2) and "Arial" (12) make 54 bytes, so the first item
        // begins at 56. Without the rounding its style would be read from the padding.
        p = reinterpret_cast<const WORD*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3));
        const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
        Item it{item->style, item->dwExtendedStyle, item->x, item->y, item->cx, item->cy, item->id, L"", L""};
        p = reinterpret_cast<const WORD*>(item + 1);
        p = ReadString(p, &it.className);
        it.className = ClassOf(it.className);
        p = ReadString(p, &it.text);
        // The last word of an item counts bytes of creation data, so the skip is done on a BYTE
        // pointer; on a WORD pointer it would go twice as far.
        const WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        t.items.push_back(it);
    }
    return t;
}

TEST(DialogTemplate, IsStoredExactlyAsDesigned)
{
    // Loading as a data file gives access to the resources without running the DLL's entry point.
    const HMODULE module = LoadLibraryExA(BuiltModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // The Ex call takes the type before the name and asks for one language: primary 9 and
    // sublanguage 1 give 1 * 1024 + 9 = 1033.
    const HRSRC resource = FindResourceExA(module, MAKEINTRESOURCEA(5) /* RT_DIALOG */, "ZQ_MONODLG",
                                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(resource, nullptr) << "ZQ_MONODLG in language 1033";
    EXPECT_NE(FindResourceA(module, "zq_monodlg", MAKEINTRESOURCEA(5)), nullptr) << "found by its lower-case name";
    const Template t = ParseTemplate(LockResource(LoadResource(module, resource)));

    EXPECT_EQ(t.style, 0x90C800C0u);
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_EQ(t.x, 47); EXPECT_EQ(t.y, 37); EXPECT_EQ(t.cx, 234); EXPECT_EQ(t.cy, 106);
    EXPECT_EQ(t.caption, L"Monotone");
    EXPECT_EQ(t.font, L"Arial");
    EXPECT_EQ(t.pointSize, 11);

    // Items are compared by position, so their order counts too: Windows creates the controls, and
    // steps through them with Tab, in template order.
    const Item expected[] = {
        {0x50A10003, 0, 4, 4, 128, 64, 120, L"LISTBOX", L""},
        {0x50000004, 0, 164, 2, 68, 68, 114, L"STATIC", L""},
        {0x50000004, 0, 6, 70, 128, 14, 110, L"STATIC", L""},
        {0x50020000, 0, 134, 72, 20, 8, 112, L"STATIC", L"100\u00B0"},
        {0x50000004, 0, 6, 90, 128, 14, 111, L"STATIC", L""},
        {0x50020000, 0, 134, 92, 20, 8, 113, L"STATIC", L"100"},
        {0x50010001, 0, 192, 78, 40, 12, 1, L"BUTTON", L"OK"},
        {0x50010000, 0, 192, 92, 40, 12, 2, L"BUTTON", L"Cancel"},
    };
    // An assertion that ends the test, because the loop below indexes eight items without another
    // check.
    ASSERT_EQ(t.items.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const Item& got = t.items[i];
        const Item& want = expected[i];
        EXPECT_EQ(got.id, want.id) << "control " << i;
        EXPECT_EQ(got.style, want.style) << "control " << want.id;
        EXPECT_EQ(got.exStyle, want.exStyle) << "control " << want.id;
        EXPECT_EQ(got.x, want.x) << "control " << want.id;
        EXPECT_EQ(got.y, want.y) << "control " << want.id;
        EXPECT_EQ(got.cx, want.cx) << "control " << want.id;
        EXPECT_EQ(got.cy, want.cy) << "control " << want.id;
        EXPECT_EQ(got.className, want.className) << "control " << want.id;
        EXPECT_EQ(got.text, want.text) << "control " << want.id;
    }
    FreeLibrary(module);
}

// The template's bytes as the resource compiler stores them, padding and all:
// anything added beside the template (the version resource among them) must
// leave them exactly as they are.
const unsigned char templateBytes[] = {
    0xC0, 0x00, 0xC8, 0x90, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x2F, 0x00, 0x25, 0x00, 0xEA, 0x00,
    0x6A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4D, 0x00, 0x6F, 0x00, 0x6E, 0x00, 0x6F, 0x00, 0x74, 0x00,
    0x6F, 0x00, 0x6E, 0x00, 0x65, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x41, 0x00, 0x72, 0x00, 0x69, 0x00,
    0x61, 0x00, 0x6C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0xA1, 0x50, 0x00, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x04, 0x00, 0x80, 0x00, 0x40, 0x00, 0x78, 0x00, 0x4C, 0x00, 0x49, 0x00, 0x53, 0x00,
    0x54, 0x00, 0x42, 0x00, 0x4F, 0x00, 0x58, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x02, 0x00, 0x44, 0x00, 0x44, 0x00,
    0x72, 0x00, 0x53, 0x00, 0x54, 0x00, 0x41, 0x00, 0x54, 0x00, 0x49, 0x00, 0x43, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x46, 0x00,
    0x80, 0x00, 0x0E, 0x00, 0x6E, 0x00, 0x53, 0x00, 0x54, 0x00, 0x41, 0x00, 0x54, 0x00, 0x49, 0x00,
    0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x50, 0x00, 0x00, 0x00, 0x00,
    0x86, 0x00, 0x48, 0x00, 0x14, 0x00, 0x08, 0x00, 0x70, 0x00, 0x53, 0x00, 0x54, 0x00, 0x41, 0x00,
    0x54, 0x00, 0x49, 0x00, 0x43, 0x00, 0x00, 0x00, 0x31, 0x00, 0x30, 0x00, 0x30, 0x00, 0xB0, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x5A, 0x00,
    0x80, 0x00, 0x0E, 0x00, 0x6F, 0x00, 0x53, 0x00, 0x54, 0x00, 0x41, 0x00, 0x54, 0x00, 0x49, 0x00,
    0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x50, 0x00, 0x00, 0x00, 0x00,
    0x86, 0x00, 0x5C, 0x00, 0x14, 0x00, 0x08, 0x00, 0x71, 0x00, 0x53, 0x00, 0x54, 0x00, 0x41, 0x00,
    0x54, 0x00, 0x49, 0x00, 0x43, 0x00, 0x00, 0x00, 0x31, 0x00, 0x30, 0x00, 0x30, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x50, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x4E, 0x00,
    0x28, 0x00, 0x0C, 0x00, 0x01, 0x00, 0x42, 0x00, 0x55, 0x00, 0x54, 0x00, 0x54, 0x00, 0x4F, 0x00,
    0x4E, 0x00, 0x00, 0x00, 0x4F, 0x00, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x50,
    0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x5C, 0x00, 0x28, 0x00, 0x0C, 0x00, 0x02, 0x00, 0x42, 0x00,
    0x55, 0x00, 0x54, 0x00, 0x54, 0x00, 0x4F, 0x00, 0x4E, 0x00, 0x00, 0x00, 0x43, 0x00, 0x61, 0x00,
    0x6E, 0x00, 0x63, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// Catches what the parsed comparison lets through: padding, the letter case of a class name, or a
// class stored as an atom instead of a string.
TEST(DialogTemplate, BytesAreUnchanged)
{
    const HMODULE module = LoadLibraryExA(BuiltModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    const HRSRC resource = FindResourceExA(module, MAKEINTRESOURCEA(5) /* RT_DIALOG */, "ZQ_MONODLG",
                                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(resource, nullptr);
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, resource)));
    const std::vector<unsigned char> got(data, data + SizeofResource(module, resource));
    const std::vector<unsigned char> want(std::begin(templateBytes), std::end(templateBytes));
    EXPECT_EQ(got.size(), want.size());
    // With both ends given, the search stops at the end of the shorter sequence. If the resource
    // were a mere prefix of the array, only the first iterator would be at its end, so both are
    // checked.
    const auto differ = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_TRUE(differ.first == got.end() && differ.second == want.end())
        << "first difference at byte " << (differ.first - got.begin());
    FreeLibrary(module);
}

}  // namespace
