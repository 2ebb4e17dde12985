/*
 * Implements the test forms' click handler and the names each form publishes for binding by the
 * form description.
 */
#include "TestForms.h"

TTestForm1::TTestForm1(TComponent* Owner) : TForm(Owner) {}

void TTestForm1::Button1Click(TObject*) {
  // The click is counted before the check, so with throwOnClick at 0 no click throws, and at 1 the
  // first click throws.
  ++clicks;
  if (clicks == throwOnClick) throw Exception("Broken handler");
}

void TTestForm1::DeclarePublished(TPublished& published) {
  published.Field("Button1", Button1);
  published.Field("Label1", Label1);
  published.Field("OpenDialog1", OpenDialog1);
  published.Field("SaveDialog1", SaveDialog1);
  published.Field("Memo1", Memo1);
  published.Handler("Button1Click", &TTestForm1::Button1Click);
}

void TPlainForm::DeclarePublished(TPublished& published) {
  published.Field("First", First);
  published.Field("Second", Second);
}

void TBadHandlerForm::DeclarePublished(TPublished& published) {
  published.Field("Button1", Button1);
  published.Handler("Button1Click", &TBadHandlerForm::Button1Click);
}
