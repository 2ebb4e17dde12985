// Builds a form from its description: makes the components by class name in the order
// written (ClassRegistry.h), sets their properties through the table each class registers
// (PropertyTable.h), found through the class chain, fills the form's
// published fields and binds events to its published handlers. Every name that is not
// known is an Exception naming the path, e.g. "Form1.Button1.OnClick: ...".
#pragma once

#include <string_view>

#include "Forms.h"
#include "FormReader.h"

class TFormLoader {
 public:
  // Reads text and applies it to form, whose class must be the one the text names.
  static void Load(TForm& form, std::string_view text);
  static void Load(TForm& form, const vcl::FormObject& description);
};
