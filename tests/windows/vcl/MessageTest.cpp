// ShowMessage: the layer's own box, centred, captioned with the title, the text in a
// static control wrapped to half the screen, no icon, one OK that Enter and Escape press.
#include <gtest/gtest.h>

#include "Script.h"
#include "TestForms.h"

namespace {

using namespace script;

// Returns the first visible top-level window of this thread with class TMessageForm, or nullptr
// while no box is up.
HWND MessageFormUp() {
  return FindWindowOfThread([](HWND w) { return ClassName(w) == "TMessageForm"; });
}

// Holds what the box showed, captured during the script because the box is destroyed before
// ShowMessage returns.
struct Seen {
  std::string caption;
  std::string text;
  RECT window{};
  RECT textRect{};
  int lineHeight = 0;
  std::vector<std::string> buttons;
  bool icon = false;
  bool focusOnButton = false;
};

Seen Read(HWND box) {
  Seen seen;
  seen.caption = Text(box);
  GetWindowRect(box, &seen.window);
  // The text control is found by its control id 0xFFFF.
  HWND text = GetDlgItem(box, 0xFFFF);
  seen.text = Text(text);
  seen.textRect = RectInParent(text);
  // The line height is tmHeight of the text control's own font, selected into its DC and put back
  // before the DC is released.
  HDC dc = GetDC(text);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(text, dc);
  seen.lineHeight = metrics.tmHeight;
  for (HWND child : ChildrenOf(box)) {
    const auto style = GetWindowLongPtrW(child, GWL_STYLE);
    // An icon would be a static control of the icon type; buttons are collected in child order
    // with their captions.
    if (ClassName(child) == "Static" && (style & SS_TYPEMASK) == SS_ICON) seen.icon = true;
    if (ClassName(child) == "Button") seen.buttons.push_back(Text(child));
  }
  // Focus must be on the control with id IDOK.
  seen.focusOnButton = GetFocus() == GetDlgItem(box, IDOK);
  return seen;
}

enum class Dismiss { Enter, Escape, Space, Click, CloseBox };

struct Case {
  const char* what;
  std::string text;
  Dismiss dismiss;
  bool wraps;
};

// Sixty copies of the 15-character "wrapping words " plus "end" give 903 characters, enough to
// need several lines at half the screen's width.
std::string LongText() {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "wrapping words ";
  return text + "end";
}

TEST(ShowMessage, TheBoxIsCentredCaptionedWrappedAndDismissedByItsKeys) {
  const Case cases[] = {
      {"Enter", "En/Decoding Succesful..", Dismiss::Enter, false},
      {"Escape", "Cannot write file..", Dismiss::Escape, false},
      {"Space on OK", "Cannot Open Source files", Dismiss::Space, false},
      {"click OK", LongText(), Dismiss::Click, true},
      {"close box", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 & more", Dismiss::CloseBox, false},
  };
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seen seen;
    HWND box = nullptr;
    // The script is built before ShowMessage because that call blocks in the box's own loop; the
    // timer runs the steps inside that loop.
    Script script({
        {"box up", [&] {
           box = MessageFormUp();
           // Waiting for focus as well keeps the keys sent through SendInput from arriving before
           // the box can take them.
           if (box == nullptr || GetFocus() == nullptr) return false;
           seen = Read(box);
           return true;
         }},
        {"dismiss", [&] {
           switch (c.dismiss) {
             case Dismiss::Enter: Key(VK_RETURN); break;
             case Dismiss::Escape: Key(VK_ESCAPE); break;
             case Dismiss::Space: Key(VK_SPACE); break;
             // Click and close are posted, so the step returns at once and the box's loop handles
             // them.
             case Dismiss::Click: PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0); break;
             case Dismiss::CloseBox: PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); break;
           }
           return true;
         }},
    });
    ShowMessage(c.text);
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_FALSE(IsWindow(box)) << "the box is gone when ShowMessage returns";

    EXPECT_EQ(seen.caption, Application->Title);
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(seen.icon);
    EXPECT_TRUE(seen.focusOnButton);
    // Halving odd sizes in integers can be off by one pixel, hence the tolerance of 1.
    const int centreX = (seen.window.left + seen.window.right) / 2;
    const int centreY = (seen.window.top + seen.window.bottom) / 2;
    EXPECT_NEAR(centreX, screenWidth / 2, 1);
    EXPECT_NEAR(centreY, screenHeight / 2, 1);
    const int textWidth = seen.textRect.right - seen.textRect.left;
    const int textHeight = seen.textRect.bottom - seen.textRect.top;
    EXPECT_LE(textWidth, screenWidth / 2);
    EXPECT_GT(textWidth, 0);
    if (c.wraps) {
      // Coming within 100 pixels of the limit counts as using the available width.
      EXPECT_GT(textWidth, screenWidth / 2 - 100) << "a long text uses the width it may";
      EXPECT_GE(textHeight, 3 * seen.lineHeight) << "and wraps onto several lines";
    } else {
      EXPECT_EQ(textHeight, seen.lineHeight) << "a short text stays on one line";
    }
  }
}

TEST(ShowMessage, TheMainFormTakesNoInputWhileTheBoxIsUp) {
  TTestForm1* form = nullptr;
  Application->CreateForm(form);
  FormGuard<TTestForm1> guard{form};
  HWND window = static_cast<HWND>(form->Handle());
  bool disabled = false;
  HWND owner = nullptr;
  // The steps wait for Run to show the form, post a click to Button1, read the state while the box
  // is up and press Enter, wait until the form is enabled again, and then close it so Run returns.
  Script script({
      {"form shown", [&] { return IsWindowVisible(window) != FALSE; }},
      {"show the box", [&] {
         PostMessageW(static_cast<HWND>(form->Button1->Handle()), BM_CLICK, 0, 0);
         return true;
       }},
      {"box up", [&] {
         HWND box = MessageFormUp();
         if (box == nullptr) return false;
         disabled = !IsWindowEnabled(window);
         owner = GetWindow(box, GW_OWNER);
         Key(VK_RETURN);
         return true;
       }},
      {"form enabled again", [&] { return MessageFormUp() == nullptr && IsWindowEnabled(window); }},
      {"close", [&] {
         PostMessageW(window, WM_CLOSE, 0, 0);
         return true;
       }},
  });
  // This replaces the handler bound from the form description, and it is set before Run so that
  // the posted click reaches it.
  form->Button1->OnClick = [](TObject*) { ShowMessage("from a handler"); };
  Application->Run();
  EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
  EXPECT_TRUE(disabled);
  EXPECT_EQ(owner, window);
}

}  // namespace
