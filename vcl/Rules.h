// The framework's rules, kept apart from the windows that apply them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TForm;
class TLabel;

namespace vcl {

// The application's default title from its program file: the name without its folder,
// cut before the first full stop, the first character as it is and the rest lower case.
std::string ApplicationTitle(std::string_view programPath);

// What the exception box shows: a full stop is added when the message is not empty and
// its last character's code is above that of the full stop (0x2E).
std::string ExceptionText(const std::string& message);

// value * numerator / denominator, rounded to the nearest integer (halves away from zero).
int MulDivRound(int value, int numerator, int denominator);

// The form's font height on a screen of screenPpi pixels per inch.
int ScaledFontHeight(int fontHeight, int screenPpi, int designPpi);

// The form's font and the fonts its controls set themselves (not ParentFont), made for
// the form's PixelsPerInch, scaled to a screen of screenPpi pixels per inch.
void ScaleFontsToScreen(TForm& form, int screenPpi);

// When the digit 0 of the (already resolution-scaled) font is measuredTextHeight high
// rather than the form's TextHeight, the client size and every control's position and
// size are multiplied by measured/TextHeight; the form's own position is kept. Returns
// whether anything was scaled.
bool RescaleForm(TForm& form, int measuredTextHeight);

// A label that sizes itself (AutoSize) takes its text's extent, measured in its font
// after the rescaling, where that is larger than its size: it only ever grows, and its
// left and top stay. Returns whether it grew.
bool FitLabelToText(TLabel& label, int textWidth, int textHeight);

// The tab-list index that Tab (or Shift+Tab, backwards) moves to from current, wrapping
// around; from outside the list (current >= count) it goes to the first (or the last).
std::size_t NextInTabOrder(std::size_t current, std::size_t count, bool backwards);

// The file name an open or save dialog confirmed, from the name buffer the system filled:
// "path\0\0" for one file, "folder\0name1\0name2\0...\0\0" after a multiple selection,
// where the first name is joined to the folder.
std::u16string SelectedFileName(std::u16string_view buffer);

// The name placed in a dialog's name box: the kept name cut to the buffer (which also
// holds the terminating zero).
std::u16string NameForBuffer(std::u16string_view kept, std::size_t bufferSize);

// The memo's input-method rule. It acts only where the locale uses a double-byte
// character set, the memo names an input method that differs (ignoring case) from the
// layout active at start-up, and at least one input method is installed.
struct InputMethodSituation {
  bool doubleByteLocale = false;
  std::string startupLayoutName;
  std::vector<std::string> installedInputMethods;
};
struct InputMethodChoice {
  enum class Action { Keep, ActivateInstalled, ActivateStartup };
  Action action = Action::Keep;
  std::size_t index = 0;  // of installedInputMethods, for ActivateInstalled
  bool operator==(const InputMethodChoice&) const = default;
};
InputMethodChoice InputMethodOnEnter(const InputMethodSituation& situation, const std::string& imeName);
InputMethodChoice InputMethodOnExit(const InputMethodSituation& situation, const std::string& imeName);
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// The layout of the message box of ShowMessage, in client coordinates, from the measured
// text (already wrapped to MessageWrapWidth) and the message font's base units.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
struct MessageLayout {
  int clientWidth = 0;
  int clientHeight = 0;
  Rect text;
  Rect button;
  bool operator==(const MessageLayout&) const = default;
};
int MessageWrapWidth(int screenWidth);
MessageLayout LayoutMessage(int textWidth, int textHeight, int baseUnitX, int baseUnitY);
// The top-left corner that centres an outer size on the screen.
int CentreOn(int screenSize, int windowSize);

}  // namespace vcl
