#include "IconPicture.h"

namespace gui {

std::vector<std::uint32_t> IconPicture(HICON icon, int size) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) {
    DeleteDC(dc);
    return {};
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> picture(pixels, pixels + size * size);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return picture;
}

// Not shared: a shared icon may be the one of another size.
std::vector<std::uint32_t> IconPicture(HMODULE module, const wchar_t* name, int size) {
  auto icon = static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, size, size, 0));
  if (icon == nullptr) return {};
  auto picture = IconPicture(icon, size);
  DestroyIcon(icon);
  return picture;
}

int IconWidth(HICON icon) {
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return 0;
  BITMAP mask{};
  GetObjectW(info.hbmMask, sizeof mask, &mask);
  DeleteObject(info.hbmMask);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  // A monochrome icon's mask holds the AND and the XOR image one above the other; its
  // width is the icon's either way.
  return mask.bmWidth;
}

}  // namespace gui
