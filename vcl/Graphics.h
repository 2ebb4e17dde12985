// Colours and fonts as the form description names them.
#pragma once

#include <cstdint>
#include <set>
#include <string>

// An RGB value (0x00BBGGRR), or a system colour: 0xFF000000 | the system colour index.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
inline constexpr TColor clBtnText = static_cast<TColor>(0xFF000012);

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = std::set<TFontStyle>;

// The system headers define the same name as a macro; either may come first.
#ifndef DEFAULT_CHARSET
inline constexpr int DEFAULT_CHARSET = 1;
#endif

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;  // negative: the character height in pixels, as the system's font height
  int Charset = DEFAULT_CHARSET;
  TColor Color = clWindowText;
  TFontStyles Style;

  bool operator==(const TFont&) const = default;
};
