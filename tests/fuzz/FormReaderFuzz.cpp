// Any text given to the form reader and loader ends in a form or in an Exception: never
// a crash, a hang, a read out of bounds or another kind of error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FormLoader.h"
#include "Vcl.h"

namespace {

class TFuzzForm : public TForm {
 public:
  TButton* Button1 = nullptr;
  TLabel* Label1 = nullptr;
  TMemo* Memo1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;
  void Button1Click(TObject*) {}
  explicit TFuzzForm(TComponent* Owner) : TForm(Owner) {}
  std::string ClassName() const override { return "TForm1"; }

 protected:
  void DeclarePublished(TPublished& published) override {
    published.Field("Button1", Button1);
    published.Field("Label1", Label1);
    published.Field("Memo1", Memo1);
    published.Field("OpenDialog1", OpenDialog1);
    published.Field("SaveDialog1", SaveDialog1);
    published.Handler("Button1Click", &TFuzzForm::Button1Click);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    vcl::ReadForm(text);
  } catch (const Exception&) {
  }
  try {
    TFuzzForm form(nullptr);
    TFormLoader::Load(form, text);
    if (form.Button1 != nullptr) form.Button1->Click();
  } catch (const Exception&) {
  }
  return 0;
}
