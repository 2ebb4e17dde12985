// Properties from the form description land on real windows of the standard classes.
#include <gtest/gtest.h>

#include "Rules.h"
#include "Script.h"
#include "TestForms.h"

namespace {

using namespace script;

// Asks the control for the font it draws with and reads that font's description; when WM_GETFONT
// gives no handle, the failure is recorded and the zero-filled LOGFONTW comes back, so the later
// checks fail instead of crashing.
LOGFONTW FontOf(HWND window) {
  LOGFONTW font{};
  auto handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  EXPECT_NE(handle, nullptr);
  GetObjectW(handle, sizeof font, &font);
  return font;
}

// The face name is a fixed array ended by a null character; the wstring stops at that null, so
// comparisons ignore the unused tail.
std::wstring FaceOf(const LOGFONTW& font) { return font.lfFaceName; }

// The guard deletes the form when the test leaves, including through a failed ASSERT, so later
// tests start without it.
TEST(FormWindow, TheMainFormsPropertiesLandOnItsWindow) {
  TTestForm1* form = nullptr;
  Application->CreateForm(form);
  FormGuard<TTestForm1> guard{form};
  HWND window = static_cast<HWND>(form->Handle());
  ASSERT_NE(window, nullptr);

  EXPECT_FALSE(IsWindowVisible(window)) << "hidden until Run shows it";
  EXPECT_EQ(ClassName(window), "TTestForm1");
  EXPECT_EQ(Text(window), "Test \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 form");
  // The top-level form is owned by the application's window rather than being its child.
  EXPECT_EQ(GetWindow(window, GW_OWNER), static_cast<HWND>(Application->Handle()));

  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  // WS_CAPTION is two style bits, so the test masks and compares for both instead of accepting
  // either one alone.
  EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD));
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);

  RECT outer{};
  RECT client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  // The outer rectangle is in screen coordinates, while a client rectangle always starts at 0,0,
  // so its right and bottom are the client width and height.
  EXPECT_EQ(outer.left, 192);
  EXPECT_EQ(outer.top, 107);
  EXPECT_EQ(client.right, 268);
  EXPECT_EQ(client.bottom, 116);

  struct Child {
    TControl* control;
    const char* windowClass;
    RECT rect;
    const char* text;
  };
  const Child children[] = {
      {form->Label1, "Static", {8, 96, 129, 109}, "only for personal purpose."},
      {form->Button1, "Button", {136, 88, 265, 113}, "Start En/Decode"},
      {form->Memo1, "Edit", {4, 1, 261, 80}, "first line\r\n\r\nthird \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 line"},
  };
  // Only the three listed controls may have child windows; no other published component of the
  // form may create one.
  EXPECT_EQ(ChildrenOf(window).size(), 3u);
  for (const Child& c : children) {
    // Each failure inside the loop is labelled with the control's Name.
    SCOPED_TRACE(c.control->Name);
    HWND child = static_cast<HWND>(c.control->Handle());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), window);
    // A child with the visible style still reports invisible while its parent is hidden, so the
    // check only requires it to be visible once the form is.
    EXPECT_TRUE(IsWindowVisible(child) || !IsWindowVisible(window));
    EXPECT_EQ(ClassName(child), c.windowClass);
    // Comparing as vectors prints all four edges when they differ.
    const RECT rect = RectInParent(child);
    EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}),
              std::vector<LONG>({c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}));
    // The memo's lines come back joined by CR LF, and the empty line gives two breaks in a row.
    EXPECT_EQ(Text(child), c.text);
    // Every control draws with the form's font.
    const LOGFONTW font = FontOf(child);
    // No child sets a font of its own here, so each one reports the form's height of -11 and its
    // face.
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_EQ(FaceOf(font), L"MS Sans Serif");
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_LT(font.lfWeight, FW_BOLD);
    EXPECT_FALSE(font.lfItalic);
  }

  HWND button = static_cast<HWND>(form->Button1->Handle());
  HWND memo = static_cast<HWND>(form->Memo1->Handle());
  const auto buttonStyle = static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE));
  // BS_PUSHBUTTON is zero, so the button type is isolated with BS_TYPEMASK and compared instead of
  // being tested as a bit.
  EXPECT_EQ(buttonStyle & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
  EXPECT_TRUE(buttonStyle & WS_TABSTOP);
  const auto memoStyle = static_cast<DWORD>(GetWindowLongPtrW(memo, GWL_STYLE));
  EXPECT_TRUE(memoStyle & ES_MULTILINE);
  EXPECT_TRUE(memoStyle & ES_READONLY);
  EXPECT_TRUE(memoStyle & WS_TABSTOP);
  EXPECT_TRUE(GetWindowLongPtrW(memo, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

  // Typing into the read-only memo changes nothing.
  SendMessageW(memo, WM_CHAR, L'x', 0);
  // The text still equals the one the loop checked, so the WM_CHAR was ignored.
  EXPECT_EQ(Text(memo), children[2].text);

  // The label stands on the form's colour; the memo on the window colour. System colours
  // are painted with the system's brushes, which follow a change of the colour scheme.
  HDC dc = GetDC(window);
  // The form is asked for the label's colours the way the system asks when painting; the answer is
  // a brush, and the background and text colours are set on the given DC.
  const auto labelBrush = SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(form->Label1->Handle()));
  EXPECT_EQ(reinterpret_cast<HBRUSH>(labelBrush), GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
  // A read-only edit control also asks its parent with WM_CTLCOLORSTATIC, which is why the memo is
  // queried with that message.
  const auto memoBrush =
      SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(memo));
  // The handle must be the system's own brush, not a new brush of the same colour.
  EXPECT_EQ(reinterpret_cast<HBRUSH>(memoBrush), GetSysColorBrush(COLOR_WINDOW));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
  ReleaseDC(window, dc);

  // The first form made is the main form; with it gone there is none.
  EXPECT_EQ(Application->MainForm(), form);
}

// The form has a sizable frame with both boxes, and its two buttons differ in font.
TEST(FormWindow, BorderStyleFontsAndColoursOfAnotherForm) {
  TPlainForm* form = nullptr;
  Application->CreateForm(form);
  FormGuard<TPlainForm> guard{form};
  HWND window = static_cast<HWND>(form->Handle());
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);

  const LOGFONTW first = FontOf(static_cast<HWND>(form->First->Handle()));
  const LOGFONTW second = FontOf(static_cast<HWND>(form->Second->Handle()));
  EXPECT_EQ(first.lfHeight, -11);
  EXPECT_LT(first.lfWeight, FW_BOLD);
  // Second changes only height and boldness yet keeps the face, so its font started as a copy of
  // the form's.
  EXPECT_EQ(second.lfHeight, -16);
  EXPECT_GE(second.lfWeight, FW_BOLD);
  EXPECT_EQ(FaceOf(second), L"MS Sans Serif");

  HDC dc = GetDC(window);
  // For First, WM_CTLCOLORBTN sets the DC's background to white, which is the button's own colour
  // rather than the form's.
  SendMessageW(window, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(form->First->Handle()));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  ReleaseDC(window, dc);
}

// Gives the position in the parent plus width and height, unlike RectInParent's right and bottom
// edges.
std::vector<LONG> Rect(HWND child) {
  const RECT rect = RectInParent(child);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Gives client width and height first, then the outer window's screen position.
std::vector<LONG> ClientAndPosition(HWND window) {
  RECT client{};
  RECT outer{};
  GetClientRect(window, &client);
  GetWindowRect(window, &outer);
  return {client.right, client.bottom, outer.left, outer.top};
}

// Made for a digit 0 of 26 pixels, shown where it is 13 high: every size is halved; the
// window's position stays.
TEST(FormWindow, SizesFollowTheMeasuredTextHeight) {
  TScaledForm* form = nullptr;
  Application->CreateForm(form);
  FormGuard<TScaledForm> guard{form};
  HWND button = static_cast<HWND>(form->Button1->Handle());
  SIZE digit{};
  // The digit is measured with the button's font selected into the button's DC, and the old object
  // goes back before the DC is released.
  HDC dc = GetDC(button);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
  GetTextExtentPoint32W(dc, L"0", 1, &digit);
  SelectObject(dc, old);
  ReleaseDC(button, dc);
  // The case only means something with a digit 13 high, so it stops here otherwise.
  ASSERT_EQ(digit.cy, 13) << "the prefix's MS Sans Serif";
  // The position 50,60 is compared unscaled, while the client size and the button rectangle are
  // the scaled ones.
  EXPECT_EQ(ClientAndPosition(static_cast<HWND>(form->Handle())), (std::vector<LONG>{200, 100, 50, 60}));
  EXPECT_EQ(Rect(button), (std::vector<LONG>{10, 20, 50, 25}));
}

// Made at 48 pixels per inch and shown at the screen's: the font is scaled by the ratio of
// the resolutions first, then the sizes by what its digit 0 measures.
TEST(FormWindow, TheFontFollowsTheScreenResolutionAndTheSizesItsDigit) {
  HDC screen = GetDC(nullptr);
  const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  TLowResForm* form = nullptr;
  Application->CreateForm(form);
  FormGuard<TLowResForm> guard{form};
  HWND button = static_cast<HWND>(form->Button1->Handle());
  const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
  LOGFONTW logFont{};
  GetObjectW(font, sizeof logFont, &logFont);
  // The -11 is scaled with C++ integer division, which truncates toward zero: at 120 pixels per
  // inch, -1320 / 48 gives -27, not -28.
  EXPECT_EQ(logFont.lfHeight, -11 * ppi / 48);
  SIZE digit{};
  HDC dc = GetDC(button);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, L"0", 1, &digit);
  SelectObject(dc, old);
  ReleaseDC(button, dc);
  // With a 13-pixel digit the expected sizes would equal the unscaled ones, and the test could not
  // tell scaling from none.
  ASSERT_NE(digit.cy, 13) << "this case needs a font whose digit is not 13 high";
  // Multiplies each design size by the measured digit height over 13, as vcl::MulDivRound computes
  // it; with a 26-pixel digit, 200 becomes 400.
  auto scaled = [&](LONG v) { return static_cast<LONG>(vcl::MulDivRound(v, digit.cy, 13)); };
  EXPECT_EQ(ClientAndPosition(static_cast<HWND>(form->Handle())),
            (std::vector<LONG>{scaled(200), scaled(100), 50, 60}));
  EXPECT_EQ(Rect(button), (std::vector<LONG>{scaled(20), scaled(40), scaled(100), scaled(26)}));
}

TEST(FormWindow, AnUnknownHandlerIsAnErrorAndLeavesNoForm) {
  TBadHandlerForm* form = nullptr;
  // The application's component count is read first, so the test can show that the failed form
  // left nothing owned behind.
  const int before = Application->ComponentCount();
  try {
    Application->CreateForm(form);
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "BadHandlerForm.Button1.OnClick: the form has no published handler NoSuchHandler");
  }
  // The pointer stays null when creation throws.
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(Application->ComponentCount(), before);
  // Only visible top-level windows of this thread are searched, so this shows that no form window
  // of that class is left showing.
  EXPECT_EQ(FindWindowOfThread([](HWND w) { return ClassName(w) == "TBadHandlerForm"; }), nullptr);
}

}  // namespace
