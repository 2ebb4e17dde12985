// Forms and the application object.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Controls.h"

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = std::set<TBorderIcon>;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;
  std::string ClassName() const override;
  // A form's properties: the control's, and its client size, border, and the resolution
  // and text height its layout was made for. A form is not in a tab order: no TabOrder.
  static const vcl::PropertyTable& ClassProperties();
#ifdef _WIN32
  // The form's window class (named after its class) and its styles: see win32/FormsWin32.cpp.
  vcl::win32::WindowParams CreateParams() const override;
#endif

  // The description's values, read-only here (see Vcl.h).
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  const TBorderIcons& BorderIcons() const { return borderIcons_; }
  int PixelsPerInch() const { return pixelsPerInch_; }  // the resolution the layout was made for
  int TextHeight() const { return textHeight_; }  // the digit 0's height in the form's font there; 0: unknown

  // The platform part's window object, destroyed with the form (before its components).
  void AttachWindow(std::unique_ptr<TObject> window);
  TObject* Window() const;

 protected:
  // Lists the form's published fields and handlers: published.Field("Button1", Button1); ...
  virtual void DeclarePublished(TPublished& published);

 private:
  friend class TFormLoader;
  friend class vcl::DescriptionAccess;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TBorderIcons borderIcons_ = {TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
  int pixelsPerInch_ = 96;
  int textHeight_ = 0;
  std::unique_ptr<TObject> window_;
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  std::string ClassName() const override;

  // Runs InitProc when one is installed.
  void Initialize();
  // Makes the form, stores it in reference, builds it from the form description stored
  // as RCDATA named after its class, and makes its window (hidden). The first form
  // created becomes the main form.
  template <class T>
  void CreateForm(T*& reference) {
    T* form = new T(this);
    reference = form;
    try {
      FormCreated(*form);
    } catch (...) {
      reference = nullptr;
      delete form;
      throw;
    }
  }
  // Shows the main form and dispatches messages until it is closed.
  void Run();
  // Ends Run once the messages already queued have been dispatched.
  void Terminate();
  // The system's message box: the message (see ExceptionText), the title, an error icon, OK.
  void ShowException(const Exception& error);
  // Shows the exception being handled; for use inside a catch block.
  void HandleException();

  std::string Title;
  std::function<void()> InitProc;
  TForm* MainForm() const;
  // The application's own zero-size window (HWND) that stands for it in the task bar,
  // with the program's icon (large and small); activated, it hands the activation to
  // the main form, or to the box or dialog that form has open.
  void* Handle() const;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void FormCreated(TForm& form);
  TForm* mainForm_ = nullptr;
  void* handle_ = nullptr;
};

extern TApplication* Application;

// The program entry's rules around its steps (Initialize, CreateForm, Run): an Exception
// that escapes them is shown with Application->ShowException; any other error is
// replaced by an Exception with an empty message, shown the same way (a box without
// text). Returns the program's exit code, 0 in every case.
int RunEntry(const std::function<void()>& steps);
