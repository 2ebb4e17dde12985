#include "FormLoader.h"

#include <gtest/gtest.h>

#include <string>

#include "Vcl.h"

namespace {

// A form written the way the program's own unit is written.
class TForm1 : public TForm {
 public:
  TButton* Button1 = nullptr;
  TLabel* Label1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;
  TMemo* Memo1 = nullptr;
  int clicks = 0;
  TObject* lastSender = nullptr;
  void Button1Click(TObject* Sender) {
    ++clicks;
    lastSender = Sender;
  }
  explicit TForm1(TComponent* Owner) : TForm(Owner) {}
  std::string ClassName() const override { return "TForm1"; }

 protected:
  void DeclarePublished(TPublished& published) override {
    published.Field("Button1", Button1);
    published.Field("Label1", Label1);
    published.Field("OpenDialog1", OpenDialog1);
    published.Field("SaveDialog1", SaveDialog1);
    published.Field("Memo1", Memo1);
    published.Handler("Button1Click", &TForm1::Button1Click);
  }
};

const char* const kMainForm = R"(object Form1: TForm1
  Left = 192
  Top = 107
  BorderIcons = [biSystemMenu]
  BorderStyle = bsToolWindow
  Caption = 'Velmoran Text En/Decoder'
  ClientHeight = 116
  ClientWidth = 268
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 96
    Width = 121
    Height = 13
    Caption = 'only for personal purpose.'
  end
  object Button1: TButton
    Left = 136
    Top = 88
    Width = 129
    Height = 25
    Caption = 'Start En/Decode'
    TabOrder = 0
    OnClick = Button1Click
  end
  object Memo1: TMemo
    Left = 4
    Top = 1
    Width = 257
    Height = 79
    ImeName = #54620#44397#50612' '#51077#47141' '#49884#49828#53596' (IME 2000)'
    Lines.Strings = (
      'This tool can encode and decode text in velmoran.'
      'Tested with korean clients.'
      ''
      'If you want to contact me please PM to me. :D')
    ReadOnly = True
    TabOrder = 1
  end
  object OpenDialog1: TOpenDialog
    Options = [ofHideReadOnly, ofAllowMultiSelect, ofFileMustExist, ofEnableSizing]
    Left = 8
    Top = 8
  end
  object SaveDialog1: TSaveDialog
    Options = [ofOverwritePrompt, ofHideReadOnly, ofEnableSizing]
  end
end
)";

TEST(FormLoader, BuildsTheMainFormWithEveryProperty) {
  TForm1 form(nullptr);
  TFormLoader::Load(form, kMainForm);

  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.Left, 192);
  EXPECT_EQ(form.Top, 107);
  EXPECT_EQ(form.ClientWidth, 268);
  EXPECT_EQ(form.ClientHeight, 116);
  EXPECT_EQ(form.BorderStyle, TFormBorderStyle::bsToolWindow);
  EXPECT_EQ(form.BorderIcons, TBorderIcons{TBorderIcon::biSystemMenu});
  EXPECT_EQ(form.Caption, "Velmoran Text En/Decoder");
  EXPECT_EQ(form.Color, clBtnFace);
  EXPECT_EQ(form.Font, (TFont{"MS Sans Serif", -11, DEFAULT_CHARSET, clWindowText, {}}));
  EXPECT_EQ(form.PixelsPerInch, 96);
  EXPECT_EQ(form.TextHeight, 13);

  // Components in the order written, owned by the form, bound to the published fields.
  ASSERT_EQ(form.ComponentCount(), 5);
  EXPECT_EQ(form.Components(0), form.Label1);
  EXPECT_EQ(form.Components(1), form.Button1);
  EXPECT_EQ(form.Components(2), form.Memo1);
  EXPECT_EQ(form.Components(3), form.OpenDialog1);
  EXPECT_EQ(form.Components(4), form.SaveDialog1);
  ASSERT_NE(form.SaveDialog1, nullptr);
  EXPECT_EQ(form.Controls().size(), 3u);  // the dialogs are not controls

  EXPECT_EQ(form.Label1->Caption, "only for personal purpose.");
  EXPECT_EQ((std::array{form.Label1->Left, form.Label1->Top, form.Label1->Width, form.Label1->Height}),
            (std::array{8, 96, 121, 13}));
  EXPECT_EQ(form.Button1->Caption, "Start En/Decode");
  EXPECT_EQ(form.Button1->TabOrder, 0);
  EXPECT_EQ((std::array{form.Memo1->Left, form.Memo1->Top, form.Memo1->Width, form.Memo1->Height}),
            (std::array{4, 1, 257, 79}));
  EXPECT_TRUE(form.Memo1->ReadOnly);
  EXPECT_EQ(form.Memo1->TabOrder, 1);
  EXPECT_EQ(form.Memo1->ImeName,
            "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEC\x9E\x85\xEB\xA0\xA5 "
            "\xEC\x8B\x9C\xEC\x8A\xA4\xED\x85\x9C (IME 2000)");
  ASSERT_EQ(form.Memo1->Lines.Count(), 4);
  EXPECT_EQ(form.Memo1->Lines[2], "");
  EXPECT_EQ(form.Memo1->Lines.Text(),
            "This tool can encode and decode text in velmoran.\r\nTested with korean clients.\r\n\r\n"
            "If you want to contact me please PM to me. :D");
  EXPECT_EQ(form.OpenDialog1->Options,
            (TOpenOptions{TOpenOption::ofHideReadOnly, TOpenOption::ofAllowMultiSelect,
                          TOpenOption::ofFileMustExist, TOpenOption::ofEnableSizing}));
  EXPECT_EQ(form.SaveDialog1->Options, (TOpenOptions{TOpenOption::ofOverwritePrompt,
                                                     TOpenOption::ofHideReadOnly,
                                                     TOpenOption::ofEnableSizing}));
  EXPECT_EQ(form.OpenDialog1->NameBufferSize(), 65519);
  EXPECT_EQ(form.SaveDialog1->NameBufferSize(), 260);

  // The children inherit the form's font; the tab order starts at the button.
  EXPECT_TRUE(form.Button1->ParentFont);
  EXPECT_EQ(&form.Button1->EffectiveFont(), &form.Font);
  EXPECT_EQ(form.Label1->EffectiveColor(), clBtnFace);
  EXPECT_EQ(form.Memo1->EffectiveColor(), clWindow);
  EXPECT_EQ(form.TabList(), (std::vector<TWinControl*>{form.Button1, form.Memo1}));

  // OnClick is bound to the form's own handler.
  form.Button1->Click();
  EXPECT_EQ(form.clicks, 1);
  EXPECT_EQ(form.lastSender, form.Button1);
}

TEST(FormLoader, AChildThatSetsAFontPropertyStartsFromTheInheritedFont) {
  TForm1 form(nullptr);
  TFormLoader::Load(form, R"(object Form1: TForm1
    Font.Name = 'Tahoma'
    Font.Height = -13
    object Label1: TLabel
      Font.Style = [fsBold, fsItalic]
    end
    object Button1: TButton
      Font.Height = -20
      ParentFont = True
    end
  end)");
  EXPECT_FALSE(form.Label1->ParentFont);
  EXPECT_EQ(form.Label1->EffectiveFont(),
            (TFont{"Tahoma", -13, DEFAULT_CHARSET, clWindowText, {TFontStyle::fsBold, TFontStyle::fsItalic}}));
  EXPECT_EQ(form.Button1->EffectiveFont().Height, -13);  // ParentFont = True given afterwards
}

TEST(FormLoader, UnnamedFieldsStayEmptyAndUnlistedComponentsStillExist) {
  TForm1 form(nullptr);
  TFormLoader::Load(form, "object Form1: TForm1 object Extra: TButton end end");
  EXPECT_EQ(form.Button1, nullptr);
  ASSERT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.FindComponent("extra"), form.Components(0));
}

struct LoadError {
  const char* body;  // placed inside `object Form1: TForm1 ... end`
  const char* message;
};

TEST(FormLoader, EveryUnknownNameIsAnErrorWithItsPath) {
  const LoadError cases[] = {
      {"Colour = clRed", "Form1.Colour: TForm1 has no property Colour"},
      {"BorderStyle = bsRound", "Form1.BorderStyle: unknown value bsRound"},
      {"BorderStyle = 3", "Form1.BorderStyle: expected a border style, found an integer"},
      {"BorderIcons = [biSystemMenu, biClose]", "Form1.BorderIcons: unknown value biClose"},
      {"Color = clPlaid", "Form1.Color: unknown colour clPlaid"},
      {"ClientWidth = 'wide'", "Form1.ClientWidth: expected an integer, found a string"},
      {"ClientWidth = -5", "Form1.ClientWidth: must not be negative: -5"},
      {"Left = 99999999999", "Form1.Left: integer out of range: 99999999999"},
      {"Font.Size = 8", "Form1.Font.Size: TForm1 has no property Font.Size"},
      {"Font.Style = [fsShadow]", "Form1.Font.Style: unknown value fsShadow"},
      {"PixelsPerInch = 0", "Form1.PixelsPerInch: must be positive"},
      {"OldCreateOrder = Maybe", "Form1.OldCreateOrder: unknown value Maybe (expected True or False)"},
      {"object Button1: TButton OnClick = Button2Click end",
       "Form1.Button1.OnClick: the form has no published handler Button2Click"},
      {"object Button1: TButton OnClick = 'Button1Click' end",
       "Form1.Button1.OnClick: expected the name of a handler, found a string"},
      {"object Button1: TButton ReadOnly = True end", "Form1.Button1.ReadOnly: TButton has no property ReadOnly"},
      {"object Label1: TLabel TabOrder = 0 end", "Form1.Label1.TabOrder: TLabel has no property TabOrder"},
      {"object Memo1: TMemo Lines.Strings = 'one' end",
       "Form1.Memo1.Lines.Strings: expected a list ( ... ) of strings, found a string"},
      {"object Memo1: TMemo Lines.Strings = ('one' 2) end",
       "Form1.Memo1.Lines.Strings: expected a string, found an integer"},
      {"object OpenDialog1: TOpenDialog Options = [ofReadOnly] end",
       "Form1.OpenDialog1.Options: unknown value ofReadOnly"},
      {"object Panel1: TPanel end", "Form1.Panel1: unknown class TPanel"},
      {"object TButton end", "Form1.TButton: a component needs a name"},
      {"object Button1: TLabel end", "Form1.Button1: the published field Button1 is not of class TLabel"},
      {"object A: TButton end object A: TLabel end", "Form1.A: a second component named A"},
      {"object Button1: TButton object Inner: TLabel end end",
       "Form1.Button1.Inner: TButton cannot hold other components"},
  };
  for (const LoadError& c : cases) {
    SCOPED_TRACE(c.body);
    TForm1 form(nullptr);
    try {
      TFormLoader::Load(form, std::string("object Form1: TForm1\n") + c.body + "\nend\n");
      ADD_FAILURE() << "no error";
    } catch (const vcl::FormSyntaxError& error) {
      ADD_FAILURE() << "syntax error: " << error.Message();
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
  }
}

TEST(FormLoader, TheDescriptionMustBeOfTheFormsClass) {
  TForm1 form(nullptr);
  try {
    TFormLoader::Load(form, "object Form2: TForm2 end");
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Form2: the description is of class TForm2, not TForm1");
  }
}

TEST(FormLoader, NamesAreComparedIgnoringCase) {
  TForm1 form(nullptr);
  TFormLoader::Load(form, R"(object form1: tform1
    borderstyle = BSTOOLWINDOW
    object button1: tbutton
      onclick = BUTTON1CLICK
      CAPTION = 'x'
    end
  end)");
  ASSERT_NE(form.Button1, nullptr);
  EXPECT_EQ(form.BorderStyle, TFormBorderStyle::bsToolWindow);
  form.Button1->Click();
  EXPECT_EQ(form.clicks, 1);
}

TEST(FormLoader, SyntaxErrorsPassThroughAsExceptions) {
  TForm1 form(nullptr);
  EXPECT_THROW(TFormLoader::Load(form, "object Form1: TForm1\n  Caption = 'open\nend"), vcl::FormSyntaxError);
}

}  // namespace
