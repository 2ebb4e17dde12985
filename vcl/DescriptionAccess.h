// Write access to the description's values of controls and forms (see Vcl.h). The form
// loader fills them from the form description; the rules that run when the window is made
// (rescaling, label fitting) adjust them; the classes' constructors set their defaults.
// The program's code reads them through the classes' const getters and never includes
// this header.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"

namespace vcl {

class DescriptionAccess {
 public:
  static int& Left(TControl& c) { return c.left_; }
  static int& Top(TControl& c) { return c.top_; }
  static int& Width(TControl& c) { return c.width_; }
  static int& Height(TControl& c) { return c.height_; }
  static std::string& Caption(TControl& c) { return c.caption_; }
  static TColor& Color(TControl& c) { return c.color_; }
  static bool& ParentColor(TControl& c) { return c.parentColor_; }
  static TFont& Font(TControl& c) { return c.font_; }
  static bool& ParentFont(TControl& c) { return c.parentFont_; }

  static bool& AutoSize(TLabel& l) { return l.autoSize_; }
  static TStrings& Lines(TMemo& m) { return m.lines_; }
  static bool& ReadOnly(TMemo& m) { return m.readOnly_; }

  static int& ClientWidth(TForm& f) { return f.clientWidth_; }
  static int& ClientHeight(TForm& f) { return f.clientHeight_; }
  static TFormBorderStyle& BorderStyle(TForm& f) { return f.borderStyle_; }
  static TBorderIcons& BorderIcons(TForm& f) { return f.borderIcons_; }
  static int& PixelsPerInch(TForm& f) { return f.pixelsPerInch_; }
  static int& TextHeight(TForm& f) { return f.textHeight_; }
};

}  // namespace vcl
