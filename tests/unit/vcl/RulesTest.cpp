/*
 * Checks the rules that the form library and the program apply on their own: the title taken from
 * the program path, the full stop added to exception text, rounded MulDiv and the font and form
 * scaling built on it, label auto-size growth, tab-order wrapping, reading and cutting file-dialog
 * name buffers, input-method switching and message-box layout. TScaled builds a real form by
 * passing a description text to TFormLoader::Load. Its label and button pointers are bound to the
 * loaded children through DeclarePublished, so the scaling and label tests act on objects made as
 * any loaded form's are.
 */
#include "Rules.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "FormLoader.h"
#include "Vcl.h"

namespace {

using namespace vcl;

TEST(Rules, ApplicationTitleFromTheProgramFile) {
  // The title is the file name after the last '\', '/' or drive colon, cut at its first dot. Its
  // first character is kept as written and the rest is lower-cased beyond ASCII too: "TOOL.V2.EXE"
  // gives "Tool", ".hidden.exe" gives "", and a first character made of a surrogate pair stays
  // whole.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Tools\\Velmoran.exe", "Velmoran"},
      {"C:\\Tools\\TOOL.V2.EXE", "Tool"},
      {"Z:\\x\\vELMORAN.EXE", "velmoran"},
      {"C:\\dir.with.dots\\Prog", "Prog"},
      {"D:Prog.exe", "Prog"},
      {"/home/u/My App.exe", "My app"},
      {"C:\\a\\.hidden.exe", ""},
      {"C:\\a\\\xC3\x89" "COLE.EXE", "\xC3\x89" "cole"},                     // ÉCOLE -> École
      {"C:\\a\\\xD0\x9F\xD0\xA0\xD0\x98.exe", "\xD0\x9F\xD1\x80\xD0\xB8"},  // ПРИ -> При
      {"C:\\a\\\xED\x95\x9C\xEA\xB8\x80.exe", "\xED\x95\x9C\xEA\xB8\x80"},  // no case: unchanged
      {"C:\\a\\\xF0\x9F\x98\x80X.exe", "\xF0\x9F\x98\x80x"},                // first is a pair
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(ApplicationTitle(path), title) << path;
}

TEST(Rules, ExceptionTextAddsAFullStopAboveThatOfTheFullStop) {
  // A full stop is added only when the last byte is above '.' (0x2E). '!', '-', ',' and a space
  // are below it and stay as they are. A non-ASCII last character ends in a byte above 0x7F, so it
  // gets a stop, and an empty message stays empty.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Access denied", "Access denied."},
      {"Done.", "Done."},
      {"Really!", "Really!"},        // '!' is 0x21
      {"Count: 5", "Count: 5."},     // '5' is 0x35
      {"Path/", "Path/."},           // '/' is 0x2F, the first code above
      {"a-", "a-"},                  // '-' is 0x2D
      {"a,", "a,"},
      {"trailing ", "trailing "},
      {"\xED\x95\x9C", "\xED\x95\x9C."},  // a non-ASCII last character
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(ExceptionText(message), shown) << message;
}

TEST(Rules, MulDivRoundsHalvesAwayFromZero) {
  // value * numerator / denominator with halves rounded away from zero: 268*16/13 = 329.85 gives
  // 330, -1*1/2 = -0.5 gives -1, -11*120/96 = -13.75 gives -14, 5*3/2 = 7.5 gives 8, and 7/3 gives
  // 2.
  const std::array<int, 4> cases[] = {
      // value, numerator, denominator, expected
      {268, 16, 13, 330}, {13, 16, 13, 16}, {1, 1, 2, 1}, {-1, 1, 2, -1},
      {-11, 120, 96, -14}, {5, 3, 2, 8},   {7, 1, 3, 2}, {7, 0, 3, 0},
  };
  for (const auto& [value, numerator, denominator, expected] : cases)
    EXPECT_EQ(MulDivRound(value, numerator, denominator), expected) << value << "*" << numerator << "/" << denominator;
}

TEST(Rules, FontHeightFollowsTheScreenResolution) {
  // The height is scaled by the second argument over the third: -11*120/96 = -13.75 gives -14, and
  // -11*72/96 = -8.25 gives -8.
  EXPECT_EQ(ScaledFontHeight(-11, 96, 96), -11);
  EXPECT_EQ(ScaledFontHeight(-11, 120, 96), -14);
  EXPECT_EQ(ScaledFontHeight(-11, 144, 96), -17);  // -16.5 rounds away from zero
  EXPECT_EQ(ScaledFontHeight(-11, 72, 96), -8);
}

// A form laid out as the main form's description lays it out, with one label and one
// button, built by the loader as every form is.
class TScaled : public TForm {
 public:
  // textHeight is written as the form's TextHeight and labelAutoSize as the label's AutoSize.
  // labelFont is an extra property line inserted into the label's object; left empty, it adds only
  // a blank line.
  explicit TScaled(int textHeight = 13, bool labelAutoSize = true, const std::string& labelFont = "")
      : TForm(nullptr) {
    // Concatenation places the three arguments inside the description before it is loaded.
    TFormLoader::Load(*this, R"(object Scaled: TScaled
      Left = 192
      Top = 107
      ClientWidth = 268
      ClientHeight = 116
      Font.Height = -11
      PixelsPerInch = 96
      TextHeight = )" + std::to_string(textHeight) + R"(
      object Label1: TLabel
        Left = 8
        Top = 96
        Width = 121
        Height = 13
        AutoSize = )" + (labelAutoSize ? "True" : "False") + "\n" + labelFont + R"(
      end
      object Button1: TButton
      end
    end)");
  }
  std::string ClassName() const override { return "TScaled"; }
  // Null until loading binds them through DeclarePublished by the child names Label1 and Button1.
  TLabel* label = nullptr;
  TButton* button = nullptr;

 protected:
  void DeclarePublished(TPublished& published) override {
    published.Field("Label1", label);
    published.Field("Button1", button);
  }
};

// The form's PixelsPerInch is 96, so scaling to 96 changes nothing. At 120 the form's -11 becomes
// -14 and the label's own -20 becomes exactly -25. The button, having no font of its own, keeps
// ParentFont and so follows the form.
TEST(Rules, FontsMadeForOneResolutionAreScaledToTheScreens) {
  TScaled same(13, true, "Font.Height = -20");
  ScaleFontsToScreen(same, 96);
  EXPECT_EQ(same.Font().Height, -11);
  EXPECT_EQ(same.label->Font().Height, -20);

  TScaled larger(13, true, "Font.Height = -20");
  ScaleFontsToScreen(larger, 120);
  EXPECT_EQ(larger.Font().Height, -14);
  EXPECT_EQ(larger.label->Font().Height, -25) << "a font of the control's own";
  EXPECT_TRUE(larger.button->ParentFont());
  EXPECT_EQ(larger.button->EffectiveFont().Height, -14) << "an inherited font follows the form's";
}

// Sizes and child positions are multiplied by the measured height over TextHeight 13 with
// MulDivRound. At 16: 268 gives 330, 116 gives 142.77 → 143, the label's 8, 96, 121 give 10, 118,
// 149. The form's own Left and Top stay. A measured height equal to TextHeight returns false and
// changes nothing.
TEST(Rules, RescalingMultipliesSizesByTheMeasuredHeightButKeepsThePosition) {
  struct Case {
    int measured;
    bool scaled;
    int clientWidth, clientHeight, labelLeft, labelTop, labelWidth;
  };
  const Case cases[] = {
      {13, false, 268, 116, 8, 96, 121},
      {16, true, 330, 143, 10, 118, 149},
      {15, true, 309, 134, 9, 111, 140},
      {10, true, 206, 89, 6, 74, 93},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.measured);
    TScaled form;
    EXPECT_EQ(RescaleForm(form, c.measured), c.scaled);
    EXPECT_EQ(form.ClientWidth(), c.clientWidth);
    EXPECT_EQ(form.ClientHeight(), c.clientHeight);
    EXPECT_EQ(form.label->Left(), c.labelLeft);
    EXPECT_EQ(form.label->Top(), c.labelTop);
    EXPECT_EQ(form.label->Width(), c.labelWidth);
    EXPECT_EQ(form.Left(), 192);
    EXPECT_EQ(form.Top(), 107);
  }
  // A TextHeight of 0 gives no ratio, so RescaleForm returns false and leaves the size as written.
  TScaled unknown(0);
  EXPECT_FALSE(RescaleForm(unknown, 16));
  EXPECT_EQ(unknown.ClientWidth(), 268);
}

TEST(Rules, AnAutoSizedLabelOnlyEverGrowsToItsText) {
  struct Case {
    const char* what;
    bool autoSize;
    int textWidth, textHeight;
    bool grew;
    int width, height;
  };
  // Width and height each grow separately to the measured text and never shrink. Left and Top
  // stay, and the return tells whether anything changed; without AutoSize nothing changes.
  const Case cases[] = {
      {"text fits: the size as written", true, 118, 13, false, 121, 13},
      {"text exactly as wide", true, 121, 13, false, 121, 13},
      {"wider text", true, 157, 13, true, 157, 13},
      {"taller text", true, 100, 16, true, 121, 16},
      {"wider and taller", true, 157, 16, true, 157, 16},
      {"not AutoSize", false, 157, 16, false, 121, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TScaled form(13, c.autoSize);
    TLabel& label = *form.label;
    EXPECT_EQ(FitLabelToText(label, c.textWidth, c.textHeight), c.grew);
    EXPECT_EQ((std::array{label.Left(), label.Top(), label.Width(), label.Height()}),
              (std::array{8, 96, c.width, c.height}));
  }
}

TEST(Rules, TabMovesThroughTheListAndWrapsAround) {
  struct Case {
    std::size_t current, count;
    bool backwards;
    std::size_t next;
  };
  // One step forward or back, modulo count: 1 of 2 forward wraps to 0. A current index past the
  // end (5 of 3) restarts at the first going forward and at the last going back. A count of 0
  // gives 0.
  const Case cases[] = {
      {0, 2, false, 1}, {1, 2, false, 0}, {0, 2, true, 1}, {1, 2, true, 0}, {0, 1, false, 0},
      {2, 3, false, 0}, {0, 3, true, 2},  {5, 3, false, 0}, {5, 3, true, 2}, {0, 0, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextInTabOrder(c.current, c.count, c.backwards), c.next)
        << c.current << " of " << c.count << (c.backwards ? " backwards" : "");
}

TEST(Rules, SelectedFileNameJoinsTheFirstReturnedNameToTheFolder) {
  using namespace std::string_literals;
  // A buffer holding one full path gives that path. Otherwise it holds a folder followed by names,
  // each ended by a NUL. Only the first name is used, joined with '\' unless the folder already
  // ends in one. With no terminator at all, the whole buffer is the name.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"C:\\dir\\a.txt\0\0"s, u"C:\\dir\\a.txt"},
      {u"C:\\dir\0b.txt\0a.txt\0\0"s, u"C:\\dir\\b.txt"},
      {u"C:\\\0a.txt\0\0"s, u"C:\\a.txt"},  // a root folder already ends in '\'
      {u"C:\\dir\0only.txt\0\0"s, u"C:\\dir\\only.txt"},
      {u"C:\\x.txt"s, u"C:\\x.txt"},        // no terminator at all
      {u"C:\\x.txt\0"s, u"C:\\x.txt"},
      {u""s, u""},
  };
  for (const auto& [buffer, name] : cases) EXPECT_EQ(SelectedFileName(buffer), name);
}

// At most size - 1 characters are kept, leaving room for the terminating NUL: 300 into 260 keeps
// 259, and sizes 1 and 0 keep nothing.
TEST(Rules, TheKeptNameIsCutToTheBuffer) {
  EXPECT_EQ(NameForBuffer(u"C:\\a.txt", 260), u"C:\\a.txt");
  EXPECT_EQ(NameForBuffer(std::u16string(300, u'x'), 260), std::u16string(259, u'x'));
  EXPECT_EQ(NameForBuffer(std::u16string(259, u'x'), 260), std::u16string(259, u'x'));
  EXPECT_EQ(NameForBuffer(u"abc", 1), u"");
  EXPECT_EQ(NameForBuffer(u"abc", 0), u"");
}

// A situation holds a double-byte-locale flag, the start-up name and the installed names. Nothing
// is done for a single-byte locale, an empty name, a name equal to the start-up one ignoring case,
// or an empty installed list. Otherwise entering activates the installed entry matching ignoring
// case, at its index (1 in {"Other", korean}), or the start-up one if none matches; leaving
// activates the start-up one at 0.
TEST(Rules, InputMethodActsOnlyInDoubleByteLocalesWithADifferentInstalledName) {
  const std::string korean = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 IME 2000";
  using A = InputMethodChoice::Action;
  struct Case {
    const char* what;
    InputMethodSituation situation;
    std::string imeName;
    InputMethodChoice onEnter;
    InputMethodChoice onExit;
  };
  const Case cases[] = {
      {"single-byte locale", {false, "US", {korean}}, korean, {}, {}},
      {"no name", {true, "US", {korean}}, "", {}, {}},
      {"same as start-up", {true, korean, {korean}}, korean, {}, {}},
      {"same ignoring case", {true, "Korean ime", {"KOREAN IME"}}, "KOREAN IME", {}, {}},
      {"nothing installed", {true, "US", {}}, korean, {}, {}},
      {"installed", {true, "US", {"Other", korean}}, korean, {A::ActivateInstalled, 1}, {A::ActivateStartup, 0}},
      {"installed, other case", {true, "US", {"korean ime"}}, "Korean IME", {A::ActivateInstalled, 0},
       {A::ActivateStartup, 0}},
      {"not installed", {true, "US", {"Other"}}, korean, {A::ActivateStartup, 0}, {A::ActivateStartup, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InputMethodOnEnter(c.situation, c.imeName), c.onEnter);
    EXPECT_EQ(InputMethodOnExit(c.situation, c.imeName), c.onExit);
  }
}

TEST(Rules, MessageLayoutInDialogUnits) {
  // Base units 6 x 13 (MS Sans Serif 8 pt): margins 12 x 13, gap 16, button 75 x 23.
  const MessageLayout wide = LayoutMessage(200, 26, 6, 13);
  // The text starts at the margins. The button top is 13 + 26 + 16 = 55, the width is 200 + 24 =
  // 224, and the button left is (224 - 75) / 2 = 74, rounded down.
  EXPECT_EQ(wide.text, (Rect{12, 13, 200, 26}));
  EXPECT_EQ(wide.button, (Rect{74, 55, 75, 23}));
  EXPECT_EQ(wide.clientWidth, 224);
  EXPECT_EQ(wide.clientHeight, 13 + 26 + 16 + 23 + 13);

  // A text narrower than the button: the button sets the width and stays centred.
  const MessageLayout narrow = LayoutMessage(20, 13, 6, 13);
  // The button is wider than the text, so the width is 75 plus both margins, 99, and the button
  // left is (99 - 75) / 2 = 12.
  EXPECT_EQ(narrow.clientWidth, 75 + 24);
  EXPECT_EQ(narrow.button.left, 12);

  // Half the screen width, by integer division: 1025 gives 512.
  EXPECT_EQ(MessageWrapWidth(1024), 512);
  EXPECT_EQ(MessageWrapWidth(1025), 512);
  // (outer - inner) / 2 rounded down: (1024 - 224) / 2 = 400, and (768 - 101) / 2 = 333.5 gives
  // 333.
  EXPECT_EQ(CentreOn(1024, 224), 400);
  EXPECT_EQ(CentreOn(768, 101), 333);
}

}  // namespace
