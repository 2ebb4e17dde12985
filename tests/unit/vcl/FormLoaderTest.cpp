/*
 * These tests check TFormLoader, which reads a textual form description and builds the form from
 * it. The description is nested "object Name: Class ... end" blocks with "Property = value" lines.
 * The loader checks the form's class, creates each component owned by the form in written order,
 * and binds it to the published field of the same name. It sets properties and binds event
 * handlers to published handlers by name, comparing names without regard to case. Any unknown or
 * ill-typed name throws an Exception whose message starts with the dotted path to it. Malformed
 * text throws vcl::FormSyntaxError instead.
 */
#include "FormLoader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Vcl.h"

namespace {

// A form written the way the program's own unit is written.
class TForm1 : public TForm {
 public:
  // These pointers start null, and the loader fills them through DeclarePublished.
  TButton* Button1 = nullptr;
  TLabel* Label1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;
  TMemo* Memo1 = nullptr;
  // clicks and lastSender record each call of Button1Click, so a test can see the handler ran and
  // with which sender.
  int clicks = 0;
  TObject* lastSender = nullptr;
  void Button1Click(TObject* Sender) {
    ++clicks;
    lastSender = Sender;
  }
  explicit TForm1(TComponent* Owner) : TForm(Owner) {}
  std::string ClassName() const override { return "TForm1"; }

 protected:
  // Registration binds field and handler names to this form's members. The loader sees nothing
  // that is not listed here.
  void DeclarePublished(TPublished& published) override {
    published.Field("Button1", Button1);
    published.Field("Label1", Label1);
    published.Field("OpenDialog1", OpenDialog1);
    published.Field("SaveDialog1", SaveDialog1);
    published.Field("Memo1", Memo1);
    published.Handler("Button1Click", &TForm1::Button1Click);
  }
};

// A form with two of the main form's components, for descriptions of a few lines.
class TSmallForm : public TForm {
 public:
  TButton* Button1 = nullptr;
  TLabel* Label1 = nullptr;
  int clicks = 0;
  void Button1Click(TObject*) { ++clicks; }
  explicit TSmallForm(TComponent* Owner) : TForm(Owner) {}
  std::string ClassName() const override { return "TSmallForm"; }

 protected:
  // Only two fields and one handler are declared, so short descriptions need only Button1 and
  // Label1 to satisfy the loader.
  void DeclarePublished(TPublished& published) override {
    published.Field("Button1", Button1);
    published.Field("Label1", Label1);
    published.Handler("Button1Click", &TSmallForm::Button1Click);
  }
};

// The desktop program's own form description.
std::string MainFormDescription() {
  // VELMORAN_DFM is a macro naming the description file. Binary mode passes its bytes through
  // unchanged.
  std::ifstream file(VELMORAN_DFM, std::ios::binary);
  EXPECT_TRUE(file) << "cannot read " << VELMORAN_DFM;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(FormLoader, BuildsTheMainFormWithEveryProperty) {
  TForm1 form(nullptr);
  TFormLoader::Load(form, MainFormDescription());

  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.Left(), 192);
  EXPECT_EQ(form.Top(), 107);
  EXPECT_EQ(form.ClientWidth(), 268);
  EXPECT_EQ(form.ClientHeight(), 116);
  EXPECT_EQ(form.BorderStyle(), TFormBorderStyle::bsToolWindow);
  EXPECT_EQ(form.BorderIcons(), TBorderIcons{TBorderIcon::biSystemMenu});
  EXPECT_EQ(form.Caption(), "Velmoran Text En/Decoder");
  EXPECT_EQ(form.Color(), clBtnFace);
  // TFont is compared field by field: name, height, charset, colour, then style set.
  EXPECT_EQ(form.Font(), (TFont{"MS Sans Serif", -11, DEFAULT_CHARSET, clWindowText, {}}));
  EXPECT_EQ(form.PixelsPerInch(), 96);
  EXPECT_EQ(form.TextHeight(), 13);

  // Components in the order written, owned by the form, bound to the published fields.
  ASSERT_EQ(form.ComponentCount(), 5);
  EXPECT_EQ(form.Components(0), form.Label1);
  EXPECT_EQ(form.Components(1), form.Button1);
  EXPECT_EQ(form.Components(2), form.Memo1);
  EXPECT_EQ(form.Components(3), form.OpenDialog1);
  EXPECT_EQ(form.Components(4), form.SaveDialog1);
  ASSERT_NE(form.SaveDialog1, nullptr);
  // Of the five components, only the label, button and memo are controls.
  EXPECT_EQ(form.Controls().size(), 3u);  // the dialogs are not controls

  EXPECT_EQ(form.Label1->Caption(), "only for personal purpose.");
  EXPECT_TRUE(form.Label1->AutoSize());
  EXPECT_EQ((std::array{form.Label1->Left(), form.Label1->Top(), form.Label1->Width(), form.Label1->Height()}),
            (std::array{8, 96, 121, 13}));
  EXPECT_EQ(form.Button1->Caption(), "Start En/Decode");
  EXPECT_EQ(form.Button1->TabOrder, 0);
  EXPECT_EQ((std::array{form.Memo1->Left(), form.Memo1->Top(), form.Memo1->Width(), form.Memo1->Height()}),
            (std::array{4, 1, 257, 79}));
  EXPECT_TRUE(form.Memo1->ReadOnly());
  EXPECT_EQ(form.Memo1->TabOrder, 1);
  EXPECT_EQ(form.Memo1->ImeName,
            "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEC\x9E\x85\xEB\xA0\xA5 "
            "\xEC\x8B\x9C\xEC\x8A\xA4\xED\x85\x9C (IME 2000)");
  ASSERT_EQ(form.Memo1->Lines().Count(), 5);
  EXPECT_EQ(form.Memo1->Lines()[0], "This tool can encode and decode text in velmoran.");
  EXPECT_EQ(form.Memo1->Lines()[1], "Tested with korean clients.");
  EXPECT_EQ(form.Memo1->Lines()[2], "");
  // Only the line's presence is checked, not its text.
  EXPECT_FALSE(form.Memo1->Lines()[3].empty()) << "the credit line";
  EXPECT_EQ(form.Memo1->Lines()[4], "If you want to contact me please PM to me. :D");
  EXPECT_EQ(form.OpenDialog1->Options,
            (TOpenOptions{TOpenOption::ofHideReadOnly, TOpenOption::ofAllowMultiSelect,
                          TOpenOption::ofFileMustExist, TOpenOption::ofEnableSizing}));
  EXPECT_EQ(form.SaveDialog1->Options, (TOpenOptions{TOpenOption::ofOverwritePrompt,
                                                     TOpenOption::ofHideReadOnly,
                                                     TOpenOption::ofEnableSizing}));
  EXPECT_EQ(form.OpenDialog1->NameBufferSize(), 65519);
  EXPECT_EQ(form.SaveDialog1->NameBufferSize(), 260);

  // The children inherit the form's font; the tab order starts at the button.
  EXPECT_TRUE(form.Button1->ParentFont());
  // The addresses are equal, so the button's effective font is the form's own font object, not a
  // copy.
  EXPECT_EQ(&form.Button1->EffectiveFont(), &form.Font());
  EXPECT_EQ(form.Label1->EffectiveColor(), clBtnFace);
  EXPECT_EQ(form.Memo1->EffectiveColor(), clWindow);
  // Button1 (TabOrder 0) comes before Memo1 (1), and the label is not in the list.
  EXPECT_EQ(form.TabList(), (std::vector<TWinControl*>{form.Button1, form.Memo1}));

  // OnClick is bound to the form's own handler.
  form.Button1->Click();
  EXPECT_EQ(form.clicks, 1);
  EXPECT_EQ(form.lastSender, form.Button1);
}

// Property order matters here. Label1 sets only Font.Style, so it starts from the inherited Tahoma
// at -13 and no longer follows its parent. Button1 sets Font.Height to -20, then ParentFont = True
// makes it follow the form again, giving -13.
TEST(FormLoader, AChildThatSetsAFontPropertyStartsFromTheInheritedFont) {
  TSmallForm form(nullptr);
  TFormLoader::Load(form, R"(object Form1: TSmallForm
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
  EXPECT_FALSE(form.Label1->ParentFont());
  EXPECT_EQ(form.Label1->EffectiveFont(),
            (TFont{"Tahoma", -13, DEFAULT_CHARSET, clWindowText, {TFontStyle::fsBold, TFontStyle::fsItalic}}));
  EXPECT_EQ(form.Button1->EffectiveFont().Height, -13);  // ParentFont = True given afterwards
}

// Extra has no field to fill, but it is still created, owned by the form, and found by name in any
// case.
TEST(FormLoader, ComponentsWithoutAFieldStillExist) {
  TSmallForm form(nullptr);
  TFormLoader::Load(form, "object Form1: TSmallForm object Button1: TButton end object Label1: TLabel end "
                          "object Extra: TButton end end");
  ASSERT_EQ(form.ComponentCount(), 3);
  EXPECT_EQ(form.FindComponent("extra"), form.Components(2));
}

// OldCreateOrder on the form, and Left and Top on a dialog, are accepted without error. Only the
// three components result.
TEST(FormLoader, WhatOnlyTheDesignerUsesIsReadAndIgnored) {
  TSmallForm form(nullptr);
  TFormLoader::Load(form, R"(object Form1: TSmallForm
    OldCreateOrder = False
    object Button1: TButton end
    object Label1: TLabel end
    object OpenDialog1: TOpenDialog
      Left = 8
      Top = 16
    end
  end)");
  ASSERT_EQ(form.ComponentCount(), 3);
  EXPECT_EQ(form.Components(2)->ClassName(), "TOpenDialog");
}

// A misspelt component name would leave the field null, and the handler that uses it
// would crash: the loader refuses it, as it refuses an unknown handler.
TEST(FormLoader, ADeclaredFieldThatNoComponentFillsIsAnError) {
  struct Case {
    const char* children;
    const char* message;
  };
  // The misspelt Lable1 leaves Label1 unfilled. With no children at all, the message names only
  // Button1, although Label1 is unfilled too.
  const Case cases[] = {
      {"object Button1: TButton end object Lable1: TLabel end",
       "Form1.Label1: no component of the description fills the published field Label1"},
      {"", "Form1.Button1: no component of the description fills the published field Button1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    TSmallForm form(nullptr);
    try {
      TFormLoader::Load(form, std::string("object Form1: TSmallForm ") + c.children + " end");
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
  }
}

struct LoadError {
  const char* body;  // placed inside `object Form1: TForm1 ... end`
  const char* message;
};

// Each body is wrapped in a TForm1 description, and the message must match exactly: dotted path, a
// colon, then the reason. The cases show that a property valid on the form, OldCreateOrder, is
// refused on a TMemo. A handler given as a quoted string is refused, not looked up.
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
      {"object OpenDialog1: TOpenDialog Left = 'x' end",
       "Form1.OpenDialog1.Left: expected an integer, found a string"},
      {"object Memo1: TMemo OldCreateOrder = False end", "Form1.Memo1.OldCreateOrder: TMemo has no property OldCreateOrder"},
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

// The path in this message is the description's own object name, Form2, not the form's.
TEST(FormLoader, TheDescriptionMustBeOfTheFormsClass) {
  TForm1 form(nullptr);
  try {
    TFormLoader::Load(form, "object Form2: TForm2 end");
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Form2: the description is of class TForm2, not TForm1");
  }
}

// Object, class, property, value and handler names are all written in other cases, and all still
// bind.
TEST(FormLoader, NamesAreComparedIgnoringCase) {
  TSmallForm form(nullptr);
  TFormLoader::Load(form, R"(object form1: tsmallform
    borderstyle = BSTOOLWINDOW
    object label1: tlabel end
    object button1: tbutton
      onclick = BUTTON1CLICK
      CAPTION = 'x'
    end
  end)");
  ASSERT_NE(form.Button1, nullptr);
  EXPECT_EQ(form.BorderStyle(), TFormBorderStyle::bsToolWindow);
  form.Button1->Click();
  EXPECT_EQ(form.clicks, 1);
}

TEST(FormLoader, SyntaxErrorsPassThroughAsExceptions) {
  TForm1 form(nullptr);
  // The string opened on the Caption line is not closed before the line break, so the loader
  // throws FormSyntaxError.
  EXPECT_THROW(TFormLoader::Load(form, "object Form1: TForm1\n  Caption = 'open\nend"), vcl::FormSyntaxError);
}

}  // namespace
