#include "Unit1.h"

#include "FileConversion.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {}

void TForm1::DeclarePublished(TPublished& published) {
  published.Field("Button1", Button1);
  published.Field("Label1", Label1);
  published.Field("OpenDialog1", OpenDialog1);
  published.Field("SaveDialog1", SaveDialog1);
  published.Field("Memo1", Memo1);
  published.Handler("Button1Click", &TForm1::Button1Click);
}

// Asks for the source, then for the destination, and converts; a cancelled picker ends
// the click silently. The outcome is shown in one message once the files are closed.
void TForm1::Button1Click(TObject* /*Sender*/) {
  if (!OpenDialog1->Execute()) return;
  if (!SaveDialog1->Execute()) return;
  EnDecodeFile(OpenDialog1->FileName, SaveDialog1->FileName, ShowMessage);
}
