// Which icon a window carries, told by its size and its picture rather than its handle
// (a program may load the same icon into several handles).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace gui {

// The icon drawn at size x size pixels on white, row by row.
std::vector<std::uint32_t> IconPicture(HICON icon, int size);
// The same for the icon resource name of module (nullptr: the system's) as the system
// makes it for that size, scaling the nearest image it has; empty when there is none.
std::vector<std::uint32_t> IconPicture(HMODULE module, const wchar_t* name, int size);
// The width of the icon's own image; 0 when icon is not an icon of this process.
int IconWidth(HICON icon);

}  // namespace gui
