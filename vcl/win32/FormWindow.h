// The window of a form: created from the form's properties, with one window procedure
// that routes each message to a small handler (FormMessages.cpp). The FormWindow object
// reaches its window through WM_NCCREATE's create parameters and is owned by the form.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "Win32.h"

namespace vcl::win32 {

class FormWindow : public TObject {
 public:
  explicit FormWindow(TForm& form) : form_(form) {}
  ~FormWindow() override;

  void Create(HWND owner);
  void Show();
  bool PreTranslate(MSG& message);

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlColor(HDC dc, HWND child);
  LRESULT OnEraseBackground(HDC dc);
  LRESULT OnClose();
  LRESULT OnActivate(WPARAM wParam);
  LRESULT OnSysColorChange();
  bool OnTabKey();
  bool OnEnterKey();

  void RegisterWindowClass(const std::wstring& className);
  void Rescale();
  void CreateChild(TControl& control, int id);
  void ApplyClientSize();
  HFONT FontFor(const TFont& font);
  HBRUSH BrushFor(TColor color);
  TControl* ControlOf(HWND child) const;
  void FocusFirst();

  TForm& form_;
  HWND window_ = nullptr;
  HWND lastFocus_ = nullptr;
  std::vector<std::pair<TFont, HFONT>> fonts_;
  std::map<TColor, HBRUSH> brushes_;
};

// Every form window by its handle, for the keyboard navigation done before dispatch.
std::map<HWND, FormWindow*>& FormWindows();

}  // namespace vcl::win32
