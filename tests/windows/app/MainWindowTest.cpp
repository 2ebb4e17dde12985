// The main window as the user first sees it, its title, the keyboard focus, and closing.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>

#include "AppSession.h"

namespace {

using namespace app;

// Formats a rectangle as "left,top widthxheight", so a failed comparison shows position and size
// at once; {8, 96, 129, 109} gives "8,96 121x13".
std::string Describe(const RECT& r) {
  std::ostringstream text;
  text << r.left << "," << r.top << " " << (r.right - r.left) << "x" << (r.bottom - r.top);
  return text.str();
}

// Splits on CR LF only. For "a\r\nb", find returns 1, giving "a" and start 3; the next find is
// npos, so substr takes the rest, "b". Text ending in CR LF yields a last empty line, and empty
// text yields one empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

using MainWindow = Session;

// Exact pixel values: the outer window at 192,107 and a client area of 268x116, the size
// ScalingTest also expects at 96 pixels per inch.
TEST_F(MainWindow, OpensAtItsPlaceWithItsSizeAndCaption) {
  RECT window{};
  ASSERT_TRUE(GetWindowRect(main_, &window));
  EXPECT_EQ(window.left, 192);
  EXPECT_EQ(window.top, 107);
  RECT client{};
  ASSERT_TRUE(GetClientRect(main_, &client));
  EXPECT_EQ(client.right - client.left, 268);
  EXPECT_EQ(client.bottom - client.top, 116);
  EXPECT_EQ(gui::Text(main_), kCaption);
}

TEST_F(MainWindow, IsAToolWindowWithOnlyACloseBox) {
  const auto style = static_cast<DWORD>(GetWindowLongW(main_, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongW(main_, GWL_EXSTYLE));
  EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_NE(style & WS_SYSMENU, 0u) << "close box and system menu";
  EXPECT_EQ(style & WS_THICKFRAME, 0u) << "no sizing border";
  EXPECT_EQ(style & WS_MINIMIZEBOX, 0u);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0u);
  EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0u) << "small caption bar, no task-bar button of its own";
  EXPECT_EQ(exStyle & WS_EX_APPWINDOW, 0u);
}

TEST_F(MainWindow, ShowsItsThreeControlsWithTheirTextsAndPlaces) {
  struct Expected {
    const char* what;
    const char* windowClass;
    RECT rect;  // left, top, right, bottom in the window's client area
  };
  // Rectangles are written as left, top, left plus width, top plus height, in the same order as
  // the handles in found below.
  const Expected expected[] = {
      {"Label1", "Static", {8, 96, 8 + 121, 96 + 13}},
      {"Button1", "Button", {136, 88, 136 + 129, 88 + 25}},
      {"Memo1", "Edit", {4, 1, 4 + 257, 1 + 79}},
  };
  // The label is found by its caption and the memo as the Edit child; the button comes from the
  // fixture.
  HWND label = gui::FindChild(main_, [](HWND w) { return gui::Text(w) == "only for personal purpose."; });
  HWND memo = gui::FindChild(main_, [](HWND w) { return gui::ClassName(w) == "Edit"; });
  const HWND found[] = {label, button_, memo};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].what);
    ASSERT_NE(found[i], nullptr);
    EXPECT_EQ(GetParent(found[i]), main_);
    EXPECT_STRCASEEQ(gui::ClassName(found[i]).c_str(), expected[i].windowClass);
    EXPECT_EQ(Describe(gui::RectInParent(found[i])), Describe(expected[i].rect));
  }
  EXPECT_EQ(gui::Text(button_), kButtonText);

  // The memo must hold the five lines in order, and any lines after them, such as one left by a
  // trailing CR LF, must be empty.
  const auto lines = Lines(gui::Text(memo));
  ASSERT_GE(lines.size(), 5u) << gui::Text(memo);
  EXPECT_EQ(lines[0], "This tool can encode and decode text in velmoran.");
  EXPECT_EQ(lines[1], "Tested with korean clients.");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Credits: Velmoran Modders Forum, text team.");
  EXPECT_EQ(lines[4], "If you want to contact me please PM to me. :D");
  for (std::size_t i = 5; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << "after the fifth line";
  EXPECT_NE(GetWindowLongW(memo, GWL_STYLE) & ES_READONLY, 0) << "the memo is read-only";
}

// The main window's owner is a separate window of the same process; it carries the program's title
// and is not a tool window, so it is the one that stands in the task bar.
TEST_F(MainWindow, TitleIsTheProgramNameOnTheApplicationWindowThatOwnsTheMainWindow) {
  HWND owner = GetWindow(main_, GW_OWNER);
  ASSERT_NE(owner, nullptr) << "the main window has no owner";
  EXPECT_EQ(gui::Text(owner), kTitle);
  DWORD ownerProcess = 0;
  GetWindowThreadProcessId(owner, &ownerProcess);
  EXPECT_EQ(ownerProcess, process_->Id());
  const auto exStyle = static_cast<DWORD>(GetWindowLongW(owner, GWL_EXSTYLE));
  EXPECT_EQ(exStyle & WS_EX_TOOLWINDOW, 0u) << "the application window stands in the task bar";
}

// Enter and Space, each pressed first thing after the window opened.
class KeyAtStart : public Session, public ::testing::WithParamInterface<WORD> {};

// Focus is polled because it can land after the window shows; the window is brought to the
// foreground so the synthesized key reaches it.
TEST_P(KeyAtStart, StartButtonHasTheFocusAndTheKeyStartsAConversion) {
  ASSERT_TRUE(gui::WaitUntil([&] { return gui::Focus(main_) == button_; }))
      << "the focus is on " << gui::ClassName(gui::Focus(main_));
  SetForegroundWindow(main_);
  gui::Key(GetParam());
  HWND picker = WaitPicker();
  ASSERT_NE(picker, nullptr) << "the key did not open the source picker";
  EXPECT_EQ(GetWindow(picker, GW_OWNER), main_);
  Cancel(picker);
  ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(MainWindow, KeyAtStart, ::testing::Values(WORD{VK_RETURN}, WORD{VK_SPACE}),
                         [](const auto& info) { return std::string(info.param == VK_RETURN ? "Enter" : "Space"); });

// Minimise and restore are posted to the owning application window, not the main window;
// afterwards the main window must be back at 192,107 and the process still running.
TEST_F(MainWindow, MinimisingFromTheTaskBarHidesTheWindowAndRestoringShowsIt) {
  HWND application = GetWindow(main_, GW_OWNER);
  ASSERT_NE(application, nullptr);
  PostMessageW(application, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindowVisible(main_); })) << "the window stays on the screen";
  PostMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(gui::WaitUntil([&] { return IsWindowVisible(main_) != 0; })) << "the window does not come back";
  RECT window{};
  GetWindowRect(main_, &window);
  EXPECT_EQ(window.left, 192);
  EXPECT_EQ(window.top, 107);
  EXPECT_TRUE(process_->Running());
}

// Every way to close the program ends it, without a question, with exit code 0.
struct CloseWay {
  const char* name;
  bool toApplicationWindow;  // the task-bar button's Close, otherwise the main window's
  UINT message;
  WPARAM wParam;
};
void PrintTo(const CloseWay& way, std::ostream* out) { *out << way.name; }

class Closing : public Session, public ::testing::WithParamInterface<CloseWay> {};

// The close message goes to the main window or its owner depending on the case; an empty result
// from WaitForExit means the program had not ended.
TEST_P(Closing, EndsTheProgramWithExitCodeZero) {
  const CloseWay& way = GetParam();
  HWND target = way.toApplicationWindow ? GetWindow(main_, GW_OWNER) : main_;
  ASSERT_NE(target, nullptr);
  PostMessageW(target, way.message, way.wParam, 0);
  const auto code = process_->WaitForExit();
  ASSERT_TRUE(code.has_value()) << "the program still runs";
  EXPECT_EQ(*code, 0u);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, Closing,
                         ::testing::Values(CloseWay{"CloseBox", false, WM_CLOSE, 0},
                                           CloseWay{"SystemMenu", false, WM_SYSCOMMAND, SC_CLOSE},
                                           CloseWay{"TaskBarButton", true, WM_CLOSE, 0},
                                           CloseWay{"TaskBarMenu", true, WM_SYSCOMMAND, SC_CLOSE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, ClosingAfterAConversionAlsoExitsWithZero) {
  testfiles::WriteBytes(folder_ / "in.txt", testfiles::TextBytes("Hello"));
  EXPECT_EQ(Convert(Path("in.txt"), Path("out.txt")), "En/Decoding Succesful..");
  PostMessageW(main_, WM_CLOSE, 0, 0);
  const auto code = process_->WaitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u);
}

}  // namespace
