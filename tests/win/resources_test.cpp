// The icon, version block and manifest, read back from the built executable.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "ui/app_info.h"

namespace {

// Opens the built executable as data and compares its resources with what the build should have
// put there. One module handle serves the whole suite: it is opened before the first test and
// freed after the last. Load copies out the bytes of a resource, while CountNames and Languages
// enumerate, so that a surplus resource or language fails as well as a lacking one. The tests then
// decode the icon group, PNG headers and version tree by their binary layout.
const WORD US_ENGLISH = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

#pragma pack(push, 2)
// Two-byte packing keeps an entry at the 14 bytes it has in the resource; default alignment would
// pad it to 16 and shift the later entries.
struct GroupIconEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

class Resources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // With these flags the executable's code is not run and its imports are not resolved.
        module = LoadLibraryExW(KESTRANE_EXE, NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() { FreeLibrary(module); }

    static std::vector<BYTE> Load(LPCWSTR type, WORD id) {
        HRSRC r = FindResourceExW(module, type, MAKEINTRESOURCEW(id), US_ENGLISH);
        // An absent resource gives an empty vector, which callers catch by checking size or
        // emptiness.
        if (!r) return {};
        const BYTE* p = (const BYTE*)LockResource(LoadResource(module, r));
        // The copy stays valid after the module is freed.
        return std::vector<BYTE>(p, p + SizeofResource(module, r));
    }

    static int CountNames(LPCWSTR type) {
        int n = 0;
        // A lambda without captures converts to the callback pointer, so the counter travels
        // through the LONG_PTR argument. Returning TRUE continues the enumeration.
        EnumResourceNamesW(module, type, [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) -> BOOL {
            ++*(int*)count;
            return TRUE;
        }, (LONG_PTR)&n);
        return n;
    }

    // Languages of one resource: all of ours are US English alone.
    static std::vector<WORD> Languages(LPCWSTR type, WORD id) {
        std::vector<WORD> langs;
        EnumResourceLanguagesW(module, type, MAKEINTRESOURCEW(id),
                               [](HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR out) -> BOOL {
                                   ((std::vector<WORD>*)out)->push_back(lang);
                                   return TRUE;
                               },
                               (LONG_PTR)&langs);
        return langs;
    }

    static HMODULE module;
};
HMODULE Resources::module;

// PNG stores its integers high byte first: 00 00 01 00 gives 256.
DWORD BigEndian(const BYTE* p) { return (DWORD)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

}  // namespace

TEST_F(Resources, IconGroupOfSevenPngImages) {
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(1, CountNames(RT_GROUP_ICON));
    EXPECT_EQ(7, CountNames(RT_ICON));
    EXPECT_EQ(std::vector<WORD>{US_ENGLISH}, Languages(RT_GROUP_ICON, 1));
    std::vector<BYTE> group = Load(RT_GROUP_ICON, 1);
    // The size must be right before the casts below: 6 + 7 * 14 = 104 bytes.
    ASSERT_EQ(sizeof(GroupIconHeader) + 7 * sizeof(GroupIconEntry), group.size());
    const GroupIconHeader* header = (const GroupIconHeader*)group.data();
    EXPECT_EQ(0, header->reserved);
    EXPECT_EQ(1, header->type);
    ASSERT_EQ(7, header->count);
    const GroupIconEntry* entries = (const GroupIconEntry*)(header + 1);
    const int sizes[7] = {16, 24, 32, 48, 64, 128, 256};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(sizes[i]);
        const GroupIconEntry& e = entries[i];
        EXPECT_EQ(i + 1, e.id);
        // A BYTE cannot hold 256, so the icon format writes it as 0.
        EXPECT_EQ(sizes[i] == 256 ? 0 : sizes[i], e.width);
        EXPECT_EQ(sizes[i] == 256 ? 0 : sizes[i], e.height);
        EXPECT_EQ(0, e.colorCount);
        EXPECT_EQ(1, e.planes);
        EXPECT_EQ(32, e.bitCount);
        EXPECT_EQ(std::vector<WORD>{US_ENGLISH}, Languages(RT_ICON, e.id));
        std::vector<BYTE> png = Load(RT_ICON, e.id);
        ASSERT_EQ(e.bytesInRes, png.size());
        // 8 bytes of signature and 25 of IHDR chunk, which covers the reads up to offset 25 below.
        ASSERT_GE(png.size(), 33u);
        EXPECT_EQ(0, memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(0, memcmp(png.data() + 12, "IHDR", 4));
        // Width and height follow the signature, the chunk length and the chunk type: 8 + 4 + 4 =
        // 16.
        EXPECT_EQ((DWORD)sizes[i], BigEndian(png.data() + 16));
        EXPECT_EQ((DWORD)sizes[i], BigEndian(png.data() + 20));
        EXPECT_EQ(8, png[24]) << "bit depth";
        EXPECT_EQ(6, png[25]) << "RGBA";
    }
    // The class icon loads from it.
    EXPECT_NE(nullptr, LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
}

TEST_F(Resources, VersionBlock) {
    std::vector<BYTE> block = Load(RT_VERSION, 1);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(1, CountNames(RT_VERSION));
    EXPECT_EQ(std::vector<WORD>{US_ENGLISH}, Languages(RT_VERSION, 1));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    // The returned pointers lead into block, so it must outlive them.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", (void**)&fixed, &len));
    ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), len);
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    // Major and minor, then patch and a zero, as project() in CMakeLists.txt names them.
    const DWORD versionMS = ((DWORD)APP_VERSION_MAJOR << 16) | (DWORD)APP_VERSION_MINOR;
    // The patch takes the high word: patch 3 would give 0x00030000.
    const DWORD versionLS = (DWORD)APP_VERSION_PATCH << 16;
    EXPECT_EQ(versionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(versionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(versionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(versionLS, fixed->dwProductVersionLS);
    EXPECT_EQ(0u, fixed->dwFileFlagsMask);
    EXPECT_EQ(0u, fixed->dwFileFlags);
    EXPECT_EQ((DWORD)VOS_NT_WINDOWS32, fixed->dwFileOS);
    EXPECT_EQ((DWORD)VFT_APP, fixed->dwFileType);
    EXPECT_EQ(0u, fixed->dwFileSubtype);
    // The OR is zero just when both halves are.
    EXPECT_EQ(0u, fixed->dwFileDateMS | fixed->dwFileDateLS);

    DWORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", (void**)&translation, &len));
    ASSERT_EQ(4u, len);
    // The low word is the language, 0x0409, and the high word the code page, 0x04B0. The string
    // table's key below names them the other way round, as 040904B0.
    EXPECT_EQ(0x04B00409u, *translation);

    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"FileDescription", L"" APP_TITLE},
        {L"ProductName", L"" APP_TITLE},
        {L"FileVersion", L"" APP_VERSION},
        {L"OriginalFilename", L"KestraneOracle.exe"},
    };
    for (const auto& s : strings) {
        wchar_t path[96];
        swprintf(path, 96, L"\\StringFileInfo\\040904B0\\%ls", s.first);
        wchar_t* value = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), path, (void**)&value, &len)) << s.first;
        EXPECT_STREQ(s.second, value);
    }
    const wchar_t* absent[] = {L"CompanyName", L"LegalCopyright", L"InternalName", L"ProductVersion"};
    for (const wchar_t* name : absent) {
        wchar_t path[96];
        swprintf(path, 96, L"\\StringFileInfo\\040904B0\\%ls", name);
        void* value = nullptr;
        // A failed lookup proves that the string is absent, not just empty.
        EXPECT_FALSE(VerQueryValueW(block.data(), path, &value, &len)) << name;
    }
    // Exactly four strings: walk the table's children.
    const BYTE* base = block.data();
    // Rounds up to a multiple of 4 counted from the start of the block, not from the address:
    // offset 38 becomes 40.
    auto align = [&](const BYTE* p) { return base + (((p - base) + 3) & ~3); };
    auto keyEnd = [&](const BYTE* node) {
        // Three WORDs precede the key: the node's length, its value's length and its type.
        const wchar_t* key = (const wchar_t*)(node + 6);
        return align((const BYTE*)(key + wcslen(key) + 1));
    };
    // The root key VS_VERSION_INFO ends at 6 + 32 = 38, so the fixed info starts at 40 and, being
    // 52 bytes long, puts the first child at 92.
    const BYTE* fileInfo = align(keyEnd(base) + sizeof(VS_FIXEDFILEINFO));
    ASSERT_STREQ(L"StringFileInfo", (const wchar_t*)(fileInfo + 6));
    const BYTE* table = keyEnd(fileInfo);
    ASSERT_STREQ(L"040904B0", (const wchar_t*)(table + 6));
    int count = 0;
    // A node's first WORD is its length without the padding after it, so each step has to align
    // again to land on the next string.
    for (const BYTE* s = keyEnd(table); s < table + *(const WORD*)table; s = align(s + *(const WORD*)s)) ++count;
    EXPECT_EQ(4, count);
    // If the table ends where its parent ends, no second table can follow it.
    EXPECT_EQ(align(fileInfo + *(const WORD*)fileInfo), align(table + *(const WORD*)table))
        << "one string table";
}

// One manifest, byte for byte the file CMake writes from res/app.manifest.in;
// what it declares is checked as XML by check_manifest.py.
TEST_F(Resources, ManifestIsTheWrittenFile) {
    EXPECT_EQ(1, CountNames(RT_MANIFEST));
    EXPECT_EQ(std::vector<WORD>{US_ENGLISH}, Languages(RT_MANIFEST, 1));
    std::vector<BYTE> manifest = Load(RT_MANIFEST, 1);
    ASSERT_FALSE(manifest.empty());
    // Binary mode keeps line endings as they are, which a byte comparison needs.
    FILE* f = _wfopen(KESTRANE_GENERATED_DIR L"/res/app.manifest", L"rb");
    ASSERT_NE(nullptr, f);
    std::vector<BYTE> source(8192);
    // Trims the buffer to the bytes read. A manifest beyond 8192 bytes would compare unequal, as
    // the source is cut there.
    source.resize(fread(source.data(), 1, source.size(), f));
    fclose(f);
    EXPECT_EQ(source, manifest);
}
