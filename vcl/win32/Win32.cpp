/*
 * Converts text between UTF-8 and the wide API's UTF-16, turns the framework's colours and fonts
 * into GDI values, measures text on the screen's device context and reads RCDATA resources from
 * the program. Each measuring function selects the font into a screen DC only for the call and
 * puts the old object back before releasing it, so the caller keeps the font and must delete it.
 */
#include "Win32.h"

#include "Text.h"

namespace vcl::win32 {

// Wide copies UTF-16 units one by one into wchar_t, and Narrow reads wchar_t memory as char16_t,
// so both rely on the two being the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide API works in UTF-16");

std::wstring Wide(const std::string& text) {
  const std::u16string units = Utf8ToUtf16Lenient(text);
  return std::wstring(units.begin(), units.end());
}

std::string Narrow(const wchar_t* text, std::size_t length) {
  return Utf16ToUtf8Lenient(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

std::string Narrow(const std::wstring& text) { return Narrow(text.data(), text.size()); }

// An all-ones top byte marks a system colour whose low byte is its index; for example 0xFF00000F
// gives index 15 and GetSysColor(15), while any other value keeps only its low three bytes as the
// COLORREF.
bool IsSystemColor(TColor color) { return (static_cast<std::uint32_t>(color) & 0xFF000000u) == 0xFF000000u; }

int SystemColorIndex(TColor color) { return static_cast<int>(static_cast<std::uint32_t>(color) & 0xFF); }

COLORREF ColorRef(TColor color) {
  if (IsSystemColor(color)) return GetSysColor(SystemColorIndex(color));
  return static_cast<COLORREF>(static_cast<std::uint32_t>(color) & 0x00FFFFFFu);
}

HFONT MakeFont(const TFont& font) {
  LOGFONTW logFont{};
  logFont.lfHeight = font.Height;
  logFont.lfWeight = font.Style.count(TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL;
  logFont.lfItalic = font.Style.count(TFontStyle::fsItalic) ? TRUE : FALSE;
  logFont.lfUnderline = font.Style.count(TFontStyle::fsUnderline) ? TRUE : FALSE;
  logFont.lfStrikeOut = font.Style.count(TFontStyle::fsStrikeOut) ? TRUE : FALSE;
  logFont.lfCharSet = static_cast<BYTE>(font.Charset);
  logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
  logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  logFont.lfQuality = DEFAULT_QUALITY;
  logFont.lfPitchAndFamily = DEFAULT_PITCH;
  // The face is cut to LF_FACESIZE - 1 units because copy adds no terminator; the zero-initialised
  // array supplies it.
  const std::wstring face = Wide(font.Name).substr(0, LF_FACESIZE - 1);
  face.copy(logFont.lfFaceName, face.size());
  return CreateFontIndirectW(&logFont);
}

int DigitHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, L"0", 1, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cy;
}

SIZE TextExtent(HFONT font, const std::wstring& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT bounds{};
  // The rectangle starts zero wide and DT_WORDBREAK is absent, so lines break only at line breaks
  // in the text.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds, DT_CALCRECT | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

std::string_view FormResource(const std::string& name) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, Wide(name).c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  // A failure at any of the find, load or lock steps leaves data null and ends here.
  if (data == nullptr) throw Exception("Resource " + name + " not found");
  // The view points into the running program's own resource memory, and its length comes from
  // SizeofResource.
  return std::string_view(static_cast<const char*>(data), SizeofResource(module, found));
}

}  // namespace vcl::win32
