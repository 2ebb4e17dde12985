// The test program's forms, written the way the desktop program writes its own.
#pragma once

#include <memory>
#include <string>

#include "Vcl.h"

class TTestForm1 : public TForm {
 public:  // published: bound by name from the form description
  TButton* Button1 = nullptr;
  TLabel* Label1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;
  TMemo* Memo1 = nullptr;
  void Button1Click(TObject* Sender);
  explicit TTestForm1(TComponent* Owner);
  std::string ClassName() const override { return "TTestForm1"; }

  int clicks = 0;
  int throwOnClick = 0;  // the click (1, 2, ...) whose handler raises an Exception

 protected:
  void DeclarePublished(TPublished& published) override;
};

class TPlainForm : public TForm {
 public:
  TButton* First = nullptr;
  TButton* Second = nullptr;
  explicit TPlainForm(TComponent* Owner) : TForm(Owner) {}
  std::string ClassName() const override { return "TPlainForm"; }

 protected:
  void DeclarePublished(TPublished& published) override;
};

class TBadHandlerForm : public TForm {
 public:
  TButton* Button1 = nullptr;
  void Button1Click(TObject*) {}
  explicit TBadHandlerForm(TComponent* Owner) : TForm(Owner) {}
  std::string ClassName() const override { return "TBadHandlerForm"; }

 protected:
  void DeclarePublished(TPublished& published) override;
};

// A form with one button, made for another text height or resolution than the screen's.
template <const char* Class>
class TOneButtonForm : public TForm {
 public:
  TButton* Button1 = nullptr;
  explicit TOneButtonForm(TComponent* Owner) : TForm(Owner) {}
  std::string ClassName() const override { return Class; }

 protected:
  void DeclarePublished(TPublished& published) override { published.Field("Button1", Button1); }
};
inline constexpr char kScaledForm[] = "TScaledForm";
inline constexpr char kLowResForm[] = "TLowResForm";
using TScaledForm = TOneButtonForm<kScaledForm>;
using TLowResForm = TOneButtonForm<kLowResForm>;

// Deletes a form made by CreateForm at the end of a test (the application owns it until then).
template <class T>
struct FormGuard {
  T*& form;
  ~FormGuard() {
    delete form;
    form = nullptr;
  }
};
