// The main window: the information text, the usage note, the start button and the two
// file pickers. Layout, captions and options come from Unit1.dfm.
#pragma once

#include <string>

#include "Vcl.h"

class TForm1 : public TForm {
 public:  // published: bound by name from the form description
  TButton* Button1 = nullptr;
  TLabel* Label1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;
  TMemo* Memo1 = nullptr;
  void Button1Click(TObject* Sender);

  explicit TForm1(TComponent* Owner);
  std::string ClassName() const override { return "TForm1"; }

 protected:
  void DeclarePublished(TPublished& published) override;
};

extern TForm1* Form1;
