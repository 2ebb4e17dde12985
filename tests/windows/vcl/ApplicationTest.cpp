// The application object: its window in the task bar, the message loop with keyboard
// navigation, errors that escape a handler, and the exception box.
#include <gtest/gtest.h>

#include <stdexcept>

#include "IconPicture.h"
#include "Rules.h"
#include "Script.h"
#include "TestForms.h"

namespace {

using namespace script;

// The system's message box that is up, if any: a dialog with the static text 0xFFFF.
HWND MessageBoxUp() {
  // Looks among this thread's windows for a dialog that holds the static text id 0xFFFF. A file
  // dialog's refusal or overwrite box matches too, so it finds whichever such box is up.
  return FindWindowOfThread([](HWND w) { return IsDialog(w) && GetDlgItem(w, 0xFFFF) != nullptr; });
}

// What a test saw in a message box. icon is set when any visible icon static is among the
// children, and buttons keeps the visible buttons' texts in the order ChildrenOf returns them.
struct SeenBox {
  std::string caption;
  std::string text;
  bool icon = false;
  std::vector<std::string> buttons;
};

SeenBox Read(HWND box) {
  SeenBox seen;
  seen.caption = Text(box);
  seen.text = Text(GetDlgItem(box, 0xFFFF));
  for (HWND child : ChildrenOf(box)) {
    const auto style = GetWindowLongPtrW(child, GWL_STYLE);
    // SS_ICON is a value in the style's type field, not a bit, so the field is masked before
    // comparing. Without the mask, SS_BLACKFRAME (0x07) would pass, because 0x07 & SS_ICON (0x03)
    // is 0x03.
    if (ClassName(child) == "Static" && (style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child)) seen.icon = true;
    if (ClassName(child) == "Button" && IsWindowVisible(child)) seen.buttons.push_back(Text(child));
  }
  return seen;
}

// A step that reads the message box once it is up and presses its OK.
Step AnswerMessageBox(SeenBox& seen) {
  // seen is captured by reference, so it must outlive the script. The step returns false while no
  // box is up and reads the box before posting OK, since the box is gone after OK.
  return {"message box", [&seen] {
            HWND box = MessageBoxUp();
            if (box == nullptr) return false;
            seen = Read(box);
            PostCommand(box, IDOK);
            return true;
          }};
}

// A step named name that is done once condition returns true.
Step WaitFor(const std::string& name, std::function<bool()> condition) { return {name, std::move(condition)}; }

// action is copied into the lambda, so the step keeps it after Do returns, and the step reports
// done after a single call.
Step Do(const std::string& name, std::function<void()> action) {
  return {name, [action] {
            action();
            return true;
          }};
}

// The application's window is the task-bar window: titled from the program file and zero by zero
// in size. A non-zero answer to WM_QUERYENDSESSION lets the session end.
TEST(Application, TitleComesFromTheProgramFileAndNamesItsWindow) {
  EXPECT_EQ(Application->Title, "vcl_win_tests");
  HWND window = static_cast<HWND>(Application->Handle());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ClassName(window), "TApplication");
  EXPECT_EQ(Text(window), "vcl_win_tests");
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right - rect.left, 0);
  EXPECT_EQ(rect.bottom - rect.top, 0);
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_MINIMIZEBOX);
  EXPECT_NE(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), 0) << "log-off is not objected to";
}

// The task bar and Alt+Tab read the window's icons (or its class's): both sizes must be
// the program's picture, not the system's default and not missing.
TEST(Application, TheTaskBarWindowCarriesTheProgramIconLargeAndSmall) {
  // For one icon size: the WM_GETICON type, the class slot that must hold the same handle, and the
  // system metric that gives its width in pixels.
  struct Case {
    const char* what;
    WPARAM type;
    int classIndex;
    int sizeMetric;
  };
  const Case cases[] = {
      {"large", ICON_BIG, GCLP_HICON, SM_CXICON},
      {"small", ICON_SMALL, GCLP_HICONSM, SM_CXSMICON},
  };
  HWND window = static_cast<HWND>(Application->Handle());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, c.type, 0));
    ASSERT_NE(icon, nullptr) << "WM_GETICON";
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(window, c.classIndex)), icon) << "the class's icon";
    const int size = GetSystemMetrics(c.sizeMetric);
    // The icon's own image must already be the metric's size, so the system does not scale a large
    // image into the small slot.
    EXPECT_EQ(gui::IconWidth(icon), size);
    const auto picture = gui::IconPicture(icon, size);
    // The program's MAINICON, loaded fresh at the same size and drawn on white the same way, is
    // the reference picture.
    const auto program = gui::IconPicture(GetModuleHandleW(nullptr), L"MAINICON", size);
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(picture, program) << "the program's picture";
    // 32512 is the resource id of the system's default application icon, as the inline comment
    // says.
    EXPECT_NE(picture, gui::IconPicture(nullptr, MAKEINTRESOURCEW(32512) /* IDI_APPLICATION */, size))
        << "the system's default picture";
  }
}

// The task bar activates the application's window; the form takes the activation over
// and its control that last had the focus gets it back, also while a box is open, and
// after the program was minimised and restored from the task bar.
TEST(Application, ActivatingTheTaskBarWindowActivatesTheFormWithItsFocus) {
  TTestForm1* form = nullptr;
  Application->CreateForm(form);
  FormGuard<TTestForm1> guard{form};
  // The script below gets an error box on the second Enter, so throwOnClick picks which click's
  // handler fails; later clicks are still counted (three in all).
  form->throwOnClick = 2;
  HWND window = static_cast<HWND>(form->Handle());
  HWND button = static_cast<HWND>(form->Button1->Handle());
  HWND memo = static_cast<HWND>(form->Memo1->Handle());
  HWND application = static_cast<HWND>(Application->Handle());
  // The task bar's activation is imitated by putting the application's window in the foreground;
  // the form must then take the activation over.
  auto activateFromTaskBar = [application] { SetForegroundWindow(application); };
  SeenBox error;
  // Assigned inside the "box active" condition, so it keeps the last active window seen while the
  // box was up.
  HWND activeDuringBox = nullptr;

  Script script({
      WaitFor("form shown with the button focused",
              [&] { return IsWindowVisible(window) && GetFocus() == button; }),
      Do("Tab", [] { Key(VK_TAB); }),
      WaitFor("memo focused", [&] { return GetFocus() == memo; }),
      Do("task-bar button", activateFromTaskBar),
      WaitFor("form active, memo focused", [&] { return GetActiveWindow() == window && GetFocus() == memo; }),
      Do("Shift+Tab", [] { Key(VK_TAB, true); }),
      WaitFor("button focused", [&] { return GetFocus() == button; }),
      Do("task-bar button", activateFromTaskBar),
      WaitFor("form active, button focused",
              [&] { return GetActiveWindow() == window && GetFocus() == button; }),
      Do("Enter", [] { Key(VK_RETURN); }),
      WaitFor("first click handled", [&] { return form->clicks == 1; }),
      Do("Enter", [] { Key(VK_RETURN); }),
      WaitFor("the handler's error box", [] { return MessageBoxUp() != nullptr; }),
      Do("task-bar button", activateFromTaskBar),
      WaitFor("box active", [&] { return (activeDuringBox = GetActiveWindow()) == MessageBoxUp(); }),
      AnswerMessageBox(error),
      WaitFor("box gone, form active",
              [&] { return MessageBoxUp() == nullptr && GetActiveWindow() == window; }),
      Do("minimise from the task bar", [&] { SendMessageW(application, WM_SYSCOMMAND, SC_MINIMIZE, 0); }),
      WaitFor("form hidden", [&] { return !IsWindowVisible(window); }),
      Do("restore from the task bar", [&] { SendMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0); }),
      WaitFor("form active, button focused",
              [&] { return IsWindowVisible(window) && GetActiveWindow() == window && GetFocus() == button; }),
      Do("task-bar button", activateFromTaskBar),
      WaitFor("still active, button focused",
              [&] { return GetActiveWindow() == window && GetFocus() == button; }),
      Do("Enter", [] { Key(VK_RETURN); }),
      WaitFor("third click handled", [&] { return form->clicks == 3; }),
      Do("close", [&] { PostMessageW(window, WM_CLOSE, 0, 0); }),
  });
  // Run returns after the last step posts WM_CLOSE to the main form; the checks below read what
  // the steps recorded.
  Application->Run();

  EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
  EXPECT_EQ(error.text, "Broken handler.");
  // A null here would mean no window was active while the box was up.
  EXPECT_NE(activeDuringBox, nullptr);
}

TEST(Application, RunShowsTheFormAndTheKeyboardWorksItsControls) {
  TTestForm1* form = nullptr;
  Application->CreateForm(form);
  FormGuard<TTestForm1> guard{form};
  form->throwOnClick = 1;
  HWND window = static_cast<HWND>(form->Handle());
  HWND button = static_cast<HWND>(form->Button1->Handle());
  HWND memo = static_cast<HWND>(form->Memo1->Handle());
  HWND application = static_cast<HWND>(Application->Handle());
  SeenBox error;
  bool ownerDisabledDuringBox = false;
  // Both flags are recorded by steps during Run and checked after Run has ended.
  bool applicationShown = false;

  Script script({
      WaitFor("form shown with the button focused", [&] { return IsWindowVisible(window) && GetFocus() == button; }),
      Do("the task-bar window is shown too", [&] { applicationShown = IsWindowVisible(application) != FALSE; }),
      Do("Tab", [] { Key(VK_TAB); }),
      WaitFor("memo focused", [&] { return GetFocus() == memo; }),
      Do("Tab", [] { Key(VK_TAB); }),
      WaitFor("button focused again", [&] { return GetFocus() == button; }),
      Do("Shift+Tab", [] { Key(VK_TAB, true); }),
      WaitFor("memo focused backwards", [&] { return GetFocus() == memo; }),
      Do("Tab", [] { Key(VK_TAB); }),
      WaitFor("button focused", [&] { return GetFocus() == button; }),
      Do("Enter on the button", [] { Key(VK_RETURN); }),
      WaitFor("the handler's error box", [&] {
        // The box counts only once it is up. Its owner, the form, must be disabled meanwhile, as
        // with any modal box.
        if (MessageBoxUp() == nullptr) return false;
        ownerDisabledDuringBox = !IsWindowEnabled(window);
        return true;
      }),
      AnswerMessageBox(error),
      WaitFor("box gone, focus back on the button",
              [&] { return MessageBoxUp() == nullptr && IsWindowEnabled(window) && GetFocus() == button; }),
      Do("Space on the button", [] { Key(VK_SPACE); }),
      WaitFor("second click handled", [&] { return form->clicks == 2; }),
      Do("click", [&] { PostMessageW(button, BM_CLICK, 0, 0); }),
      WaitFor("third click handled", [&] { return form->clicks == 3; }),
      Do("minimise from the task bar", [&] { SendMessageW(application, WM_SYSCOMMAND, SC_MINIMIZE, 0); }),
      WaitFor("form hidden", [&] { return !IsWindowVisible(window); }),
      Do("restore from the task bar", [&] { SendMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0); }),
      WaitFor("form shown again", [&] { return IsWindowVisible(window) != FALSE; }),
      Do("close", [&] { PostMessageW(window, WM_CLOSE, 0, 0); }),
  });
  Application->Run();

  EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
  EXPECT_EQ(form->clicks, 3);
  EXPECT_EQ(error.text, "Broken handler.");
  EXPECT_EQ(error.caption, "vcl_win_tests");
  // Shows that the box was modal to the form.
  EXPECT_TRUE(ownerDisabledDuringBox);
  EXPECT_TRUE(applicationShown);
  // Closing the main form hides it and ends Run; it does not destroy the window, which IsWindow
  // confirms on the next line.
  EXPECT_FALSE(IsWindowVisible(window)) << "closing hides the form and ends Run";
  EXPECT_TRUE(IsWindow(window)) << "the window goes with the form";
}

// Each case creates its own form and runs its own loop, so Run must end for every route of
// closing. The task bar's Close goes to the application's window, not to the form.
TEST(Application, EveryWayOfClosingTheMainFormEndsRun) {
  struct Case {
    const char* what;
    bool toApplication;
    UINT message;
    WPARAM wParam;
  };
  const Case cases[] = {
      {"close box / system menu", false, WM_SYSCOMMAND, SC_CLOSE},
      {"task-bar button's Close", true, WM_SYSCOMMAND, SC_CLOSE},
      {"WM_CLOSE", false, WM_CLOSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestForm1* form = nullptr;
    Application->CreateForm(form);
    FormGuard<TTestForm1> guard{form};
    HWND window = static_cast<HWND>(form->Handle());
    HWND target = c.toApplication ? static_cast<HWND>(Application->Handle()) : window;
    Script script({
        WaitFor("form shown", [&] { return IsWindowVisible(window) != FALSE; }),
        Do("close", [&] { PostMessageW(target, c.message, c.wParam, 0); }),
    });
    Application->Run();
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_FALSE(IsWindowVisible(window));
  }
}

TEST(Application, ShowExceptionUsesTheSystemBoxWithTheFullStopRule) {
  // The full-stop rule: a message that ends in "." or "!" stays as it is, any other non-empty
  // message gets a full stop, also one outside ASCII, and an empty message stays empty.
  const std::pair<std::string, std::string> cases[] = {
      {"Boom", "Boom."},
      {"Done.", "Done."},
      {"Really!", "Really!"},
      {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4."},
      {"", ""},
  };
  for (const auto& [message, shown] : cases) {
    SCOPED_TRACE(message);
    SeenBox seen;
    Script script({AnswerMessageBox(seen)});
    // ShowException blocks in its box until the script's step reads it and presses OK.
    Application->ShowException(Exception(message));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(seen.text, shown);
    EXPECT_EQ(seen.caption, Application->Title);
    EXPECT_TRUE(seen.icon) << "an error icon";
    EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
  }
}

// seen.text starts as "(not read)", so an expected empty text also shows that a box was read. Only
// an Exception's message reaches the box; any other thrown value shows an empty text. RunEntry
// returns 0 in every case.
TEST(Application, AnErrorReachingTheEntryIsShownAndTheEntryReturnsZero) {
  struct Case {
    const char* what;
    std::function<void()> body;
    std::string shown;
  };
  const Case cases[] = {
      {"an Exception", [] { throw Exception("Resource TFORM9 not found"); }, "Resource TFORM9 not found."},
      {"not an Exception", [] { throw std::runtime_error("hidden"); }, ""},
      {"not even std::exception", [] { throw 42; }, ""},
      {"a form that cannot load",
       [] {
         // Loading this form fails, and the message names the form, the component and the event,
         // then the handler it lacks.
         TBadHandlerForm* form = nullptr;
         Application->CreateForm(form);
       },
       "BadHandlerForm.Button1.OnClick: the form has no published handler NoSuchHandler."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SeenBox seen;
    seen.text = "(not read)";
    Script script({AnswerMessageBox(seen)});
    EXPECT_EQ(RunEntry(c.body), 0);
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(seen.text, c.shown);
  }
}

TEST(Application, InitializeRunsTheStartUpHookOnlyWhenInstalled) {
  // With no hook installed, Initialize has nothing to run.
  Application->Initialize();  // none installed: nothing happens
  int runs = 0;
  Application->InitProc = [&runs] { ++runs; };
  Application->Initialize();
  // The hook is cleared so that later tests do not run it.
  Application->InitProc = nullptr;
  EXPECT_EQ(runs, 1);
}

}  // namespace
