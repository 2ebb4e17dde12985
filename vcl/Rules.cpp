/*
 * Holds the framework's window-independent rules as plain functions. These cover the title,
 * message and font arithmetic, layout scaling and tab order, dialog buffers, and input-method
 * choice. MulDivRound is the shared rounding step behind font scaling, form rescaling and the
 * message box layout, and LowerCase supplies the case folding for titles and input-method names.
 */
#include "Rules.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "DescriptionAccess.h"
#include "Text.h"

namespace vcl {
namespace {

// Lower case for the scripts with simple case pairs in the Basic Multilingual Plane's
// first blocks: ASCII, Latin-1, Greek and Cyrillic; other characters stay.
char16_t LowerCase(char16_t c) {
  // Each upper-case letter here is 32 code points below its lower case; the Latin-1 range skips
  // 0xD7, the multiplication sign, and the Greek range skips 0x3A2, which has no capital.
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // These Cyrillic capitals map 80 code points up, so 0x400 becomes 0x450.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

}  // namespace

// Backslash, slash and colon all end the folder part. "C:\Apps\MYPROG.EXE" becomes "MYPROG" and
// then "Myprog", and "my.tool.exe" gives "my" because the cut is at the first full stop.
std::string ApplicationTitle(std::string_view programPath) {
  const std::size_t slash = programPath.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  std::u16string title = Utf8ToUtf16Lenient(name);
  // The first character keeps its case; a surrogate pair counts as one character.
  std::size_t first = title.empty() ? 0 : 1;
  // When the first unit is a high surrogate, both units of the pair keep their case.
  if (first == 1 && title[0] >= 0xD800 && title[0] <= 0xDBFF && title.size() > 1) first = 2;
  for (std::size_t i = first; i < title.size(); ++i) title[i] = LowerCase(title[i]);
  return Utf16ToUtf8Lenient(title);
}

// Compares the last byte unsigned. "Disk full" becomes "Disk full.", while "Done." and "Failed!"
// stay as they are. A message ending in a multi-byte UTF-8 character gets a full stop, since its
// last byte is at least 0x80.
std::string ExceptionText(const std::string& message) {
  if (message.empty()) return message;
  const auto last = static_cast<unsigned char>(message.back());
  return last > 0x2E ? message + "." : message;
}

// With a zero denominator the value is returned unchanged. The product is formed in 64 bits so int
// inputs cannot overflow it. For example, 11*120/96 gives quotient 13 and remainder 72, and since
// 144 >= 96 the result becomes 14; for -11 the quotient -13 becomes -14.
int MulDivRound(int value, int numerator, int denominator) {
  if (denominator == 0) return value;
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  std::int64_t quotient = product / denominator;
  const std::int64_t remainder = product % denominator;
  if (std::llabs(remainder) * 2 >= std::llabs(static_cast<std::int64_t>(denominator)))
    quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
  return static_cast<int>(quotient);
}

// Returns the height unchanged when the resolutions match or the design resolution is not
// positive, which also keeps MulDivRound from dividing by zero.
int ScaledFontHeight(int fontHeight, int screenPpi, int designPpi) {
  if (screenPpi == designPpi || designPpi <= 0) return fontHeight;
  return MulDivRound(fontHeight, screenPpi, designPpi);
}

// Scales the form's font and each control that does not set ParentFont. Controls with ParentFont
// are skipped, so they are not scaled a second time.
void ScaleFontsToScreen(TForm& form, int screenPpi) {
  const int design = form.PixelsPerInch();
  if (screenPpi == design) return;
  TFont& formFont = DescriptionAccess::Font(form);
  formFont.Height = ScaledFontHeight(formFont.Height, screenPpi, design);
  for (TControl* control : form.Controls()) {
    if (control->ParentFont()) continue;
    TFont& font = DescriptionAccess::Font(*control);
    font.Height = ScaledFontHeight(font.Height, screenPpi, design);
  }
}

// Returns false without changes when either height is unknown (0 or less) or the two are equal.
// With TextHeight 13 and a measured height of 16, a ClientWidth of 300 becomes round(4800/13) =
// 369. Each control's left, top, width and height are scaled the same way.
bool RescaleForm(TForm& form, int measuredTextHeight) {
  const int design = form.TextHeight();
  if (design <= 0 || measuredTextHeight <= 0 || measuredTextHeight == design) return false;
  auto scale = [&](int& value) { value = MulDivRound(value, measuredTextHeight, design); };
  scale(DescriptionAccess::ClientWidth(form));
  scale(DescriptionAccess::ClientHeight(form));
  for (TControl* control : form.Controls()) {
    scale(DescriptionAccess::Left(*control));
    scale(DescriptionAccess::Top(*control));
    scale(DescriptionAccess::Width(*control));
    scale(DescriptionAccess::Height(*control));
  }
  return true;
}

// Does nothing unless AutoSize is on and the text exceeds the label in at least one direction;
// each side then takes the larger of its size and the text's, so the label never shrinks.
bool FitLabelToText(TLabel& label, int textWidth, int textHeight) {
  if (!label.AutoSize() || (textWidth <= label.Width() && textHeight <= label.Height())) return false;
  int& width = DescriptionAccess::Width(label);
  int& height = DescriptionAccess::Height(label);
  width = std::max(width, textWidth);
  height = std::max(height, textHeight);
  return true;
}

// Returns 0 for an empty list. With count 3, moving forward from 2 wraps to 0, and moving back
// from 0 gives (0+3-1)%3 = 2.
std::size_t NextInTabOrder(std::size_t current, std::size_t count, bool backwards) {
  if (count == 0) return 0;
  if (current >= count) return backwards ? count - 1 : 0;
  return backwards ? (current + count - 1) % count : (current + 1) % count;
}

std::u16string SelectedFileName(std::u16string_view buffer) {
  const std::size_t firstEnd = std::min(buffer.find(u'\0'), buffer.size());
  const std::u16string_view first = buffer.substr(0, firstEnd);
  // A single selection, or a buffer with no zero at all, is returned up to its first zero or its
  // end.
  if (firstEnd + 1 >= buffer.size() || buffer[firstEnd + 1] == u'\0') return std::u16string(first);
  std::u16string_view rest = buffer.substr(firstEnd + 1);
  const std::u16string_view name = rest.substr(0, std::min(rest.find(u'\0'), rest.size()));
  std::u16string joined(first);
  // No backslash is added when the folder already ends in one, so "C:\" and "x.txt" join to
  // "C:\x.txt" and not "C:\\x.txt".
  if (!joined.empty() && joined.back() != u'\\') joined += u'\\';
  joined += name;
  return joined;
}

// Keeps at most bufferSize-1 units to leave room for the terminating zero, so a 10-unit name in an
// 8-unit buffer keeps 7; a zero-size buffer gets an empty name.
std::u16string NameForBuffer(std::u16string_view kept, std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  return std::u16string(kept.substr(0, std::min(kept.size(), bufferSize - 1)));
}

// Compares after converting to UTF-16 and folding each unit with LowerCase, so strings with
// different UTF-16 lengths are never equal.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  std::u16string x = Utf8ToUtf16Lenient(a);
  std::u16string y = Utf8ToUtf16Lenient(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (LowerCase(x[i]) != LowerCase(y[i])) return false;
  return true;
}

namespace {

// All four conditions must hold; an empty name, or one equal to the start-up layout, leaves the
// input method alone.
bool Applies(const InputMethodSituation& situation, const std::string& imeName) {
  return situation.doubleByteLocale && !imeName.empty() &&
         !SameTextIgnoringCase(imeName, situation.startupLayoutName) &&
         !situation.installedInputMethods.empty();
}

}  // namespace

// Picks the first installed input method whose name matches the memo's, ignoring case, and
// otherwise falls back to the start-up layout.
InputMethodChoice InputMethodOnEnter(const InputMethodSituation& situation, const std::string& imeName) {
  if (!Applies(situation, imeName)) return {};
  const auto& installed = situation.installedInputMethods;
  for (std::size_t i = 0; i < installed.size(); ++i)
    if (SameTextIgnoringCase(installed[i], imeName)) return {InputMethodChoice::Action::ActivateInstalled, i};
  return {InputMethodChoice::Action::ActivateStartup, 0};
}

// On leaving the memo, the start-up layout is restored whenever the rule applies.
InputMethodChoice InputMethodOnExit(const InputMethodSituation& situation, const std::string& imeName) {
  if (!Applies(situation, imeName)) return {};
  return {InputMethodChoice::Action::ActivateStartup, 0};
}

// Wrapped text may take at most half the screen width; integer division truncates, so a width of
// 1365 gives 682.
int MessageWrapWidth(int screenWidth) { return screenWidth / 2; }

// Margins and the button in dialog units (a quarter of the average character width, an
// eighth of the character height): margins 8, text-to-button 10, button 50 x 14.
MessageLayout LayoutMessage(int textWidth, int textHeight, int baseUnitX, int baseUnitY) {
  // With base units 6 and 13, the horizontal margin is 12, the vertical margin 13, the spacing 16
  // and the button 75 x 23. A 200 x 26 text then gives a client size of 224 x 91, with the button
  // at (74, 55).
  const int horzMargin = MulDivRound(8, baseUnitX, 4);
  const int vertMargin = MulDivRound(8, baseUnitY, 8);
  const int vertSpacing = MulDivRound(10, baseUnitY, 8);
  const int buttonWidth = MulDivRound(50, baseUnitX, 4);
  const int buttonHeight = MulDivRound(14, baseUnitY, 8);
  MessageLayout layout;
  // The box is as wide as the wider of the text and the button, plus a margin on each side.
  layout.clientWidth = std::max(textWidth, buttonWidth) + 2 * horzMargin;
  layout.clientHeight = vertMargin + textHeight + vertSpacing + buttonHeight + vertMargin;
  layout.text = {horzMargin, vertMargin, textWidth, textHeight};
  layout.button = {(layout.clientWidth - buttonWidth) / 2, vertMargin + textHeight + vertSpacing,
                   buttonWidth, buttonHeight};
  return layout;
}

// Truncates halves, so (1024-300)/2 = 362; a window larger than the screen gives a negative
// position.
int CentreOn(int screenSize, int windowSize) { return (screenSize - windowSize) / 2; }

}  // namespace vcl
