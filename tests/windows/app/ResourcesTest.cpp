// The resources of Velmoran.exe read back from the built image: the form description,
// the icon and the version block, and the image's subsystem.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "AppSession.h"

namespace {

using testfiles::Bytes;

// MAKELANGID puts the sublanguage in the upper bits: (1 << 10) | 0x12 gives 0x0412, the same value
// the version block's Translation entry must carry.
constexpr WORD kKorean = MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN);

class Resources : public ::testing::Test {
 protected:
  // The program is mapped only as data and resources, so none of its code runs; TearDown frees the
  // mapping.
  void SetUp() override {
    module_ = LoadLibraryExW(app::ProgramPath().c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << "cannot load " << Narrow(app::ProgramPath());
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // The bytes of a resource in Korean, the language all of the program's resources have.
  Bytes Resource(const wchar_t* type, const wchar_t* name) const {
    // A missing resource gives an empty buffer, which the tests read as absent; the bytes are
    // copied out of the mapped image into the returned buffer.
    HRSRC found = FindResourceExW(module_, type, name, kKorean);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module_, found);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
    return Bytes(data, data + SizeofResource(module_, found));
  }

  HMODULE module_ = nullptr;
};

TEST_F(Resources, FormDescriptionIsStoredUnderTheClassNameAsWritten) {
  const Bytes stored = Resource(RT_RCDATA, L"TFORM1");
  ASSERT_FALSE(stored.empty()) << "no RCDATA TFORM1 in Korean";
  // Must equal, byte for byte, the form description file named at build time, and begin with the
  // form object's declaration.
  EXPECT_EQ(stored, testfiles::ReadBytes(gui::WindowsPath(VELMORAN_DFM)));
  const std::string text(stored.begin(), stored.end());
  EXPECT_EQ(text.rfind("object Form1: TForm1", 0), 0u);
}

TEST_F(Resources, IconIsOne32x32PictureIn16Colours) {
  const Bytes group = Resource(RT_GROUP_ICON, L"MAINICON");
  // A group needs its 6-byte header and at least one 14-byte entry; with pack(2) the structs below
  // have exactly those sizes (3 WORDs; 4 BYTEs, 2 WORDs, a DWORD, a WORD).
  ASSERT_GE(group.size(), 6u + 14u) << "no icon group MAINICON in Korean";
#pragma pack(push, 2)
  struct GroupHeader {
    WORD reserved, type, count;
  };
  struct GroupEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
  };
#pragma pack(pop)
  GroupHeader header;
  std::memcpy(&header, group.data(), sizeof header);
  EXPECT_EQ(header.type, 1);
  ASSERT_EQ(header.count, 1);
  GroupEntry entry;
  std::memcpy(&entry, group.data() + sizeof header, sizeof entry);
  EXPECT_EQ(entry.width, 32);
  EXPECT_EQ(entry.height, 32);
  EXPECT_EQ(entry.colorCount, 16);
  EXPECT_EQ(entry.bitCount, 4);

  // The entry's id names the RT_ICON resource holding the picture; its size must equal bytesInRes,
  // and 0x00030000 is the format version CreateIconFromResourceEx takes for icons.
  const Bytes image = Resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
  ASSERT_EQ(image.size(), entry.bytesInRes);
  HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()), TRUE,
                                        0x00030000, 32, 32, 0);
  ASSERT_NE(icon, nullptr) << "the picture does not make an icon";
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP mask{};
  GetObjectW(info.hbmMask, sizeof mask, &mask);
  EXPECT_EQ(mask.bmWidth, 32);
  // GetIconInfo hands back bitmaps the caller must delete, besides the icon itself.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

TEST_F(Resources, VersionBlockIsKoreanCodePage949WithItsNumbersAndStrings) {
  const std::wstring program = app::ProgramPath();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version block";
  std::vector<std::uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each DWORD packs two 16-bit parts, high first: 0x00000009 is 0.9 and 0x00010001 is 1.1,
  // together 0.9.1.1.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000009u) << "0.9";
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00010001u) << "1.1";
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000009u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00010001u);
  // Only flags the mask marks as valid count, and of those only the private-build flag may be set.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, static_cast<DWORD>(VS_FF_PRIVATEBUILD));
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &length));
  // One translation is a pair of WORDs, 4 bytes: language 0x0412 and code page 949, which is
  // 0x03B5, giving the 041203B5 key used for the strings below.
  ASSERT_EQ(length, 4u) << "one language";
  EXPECT_EQ(translation[0], 0x0412);
  EXPECT_EQ(translation[1], 949);

  struct Expected {
    const wchar_t* name;
    const char* value;  // nullptr: present, any value that is not empty
  };
  const Expected strings[] = {
      {L"FileDescription", "Velmoran Test en/decoder"},
      {L"FileVersion", "0.9.1.1"},
      {L"ProductName", "Velmoran Text Processor"},
      {L"ProductVersion", "1.0.0.0"},
      {L"Comments", "use for personal use."},
      {L"PrivateBuild", "not yet..."},
      {L"InternalName", nullptr},
      {L"CompanyName", nullptr},
      {L"LegalCopyright", nullptr},
      {L"OriginalFilename", "Velmoran.exe"},
  };
  for (const Expected& s : strings) {
    SCOPED_TRACE(Narrow(s.name));
    const std::wstring query = std::wstring(L"\\StringFileInfo\\041203B5\\") + s.name;
    wchar_t* value = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
    if (s.value)
      EXPECT_EQ(Narrow(value), s.value);
    else
      EXPECT_GT(std::wcslen(value), 0u);
  }
}

// Reads the headers straight from the file: e_lfanew is the offset of the NT headers, whose
// optional header must name the Windows GUI subsystem; the 0x200-byte minimum lets the DOS header
// be read.
TEST_F(Resources, ImageIsAWindowsGuiProgram) {
  const Bytes image = testfiles::ReadBytes(app::ProgramPath());
  ASSERT_GT(image.size(), 0x200u);
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, image.data(), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  IMAGE_NT_HEADERS nt;
  std::memcpy(&nt, image.data() + dos.e_lfanew, sizeof nt);
  ASSERT_EQ(nt.Signature, static_cast<DWORD>(IMAGE_NT_SIGNATURE));
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

}  // namespace
