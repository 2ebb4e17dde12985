/*
 * These tests cover the component layer. Owners delete the components they own and are told when
 * one is inserted or removed. Controls leave their parent's lists when destroyed, and the tab list
 * orders focusable controls. A loaded form shows how font and colour follow the parent unless set.
 * Concepts checked at compile time separate values only the loader may write from fields code may
 * assign. Exception and TStrings are checked last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormLoader.h"
#include "Vcl.h"

namespace {

// Records its own destruction, so the tests can see who destroys what and when.
class TTracked : public TComponent {
 public:
  // Name is assigned in the body, after TComponent(owner) has run. log_ is a reference, so log
  // must outlive every TTracked made with it.
  TTracked(TComponent* owner, std::string name, std::vector<std::string>& log)
      : TComponent(owner), log_(log) {
    Name = std::move(name);
  }
  // The entry is pushed before ~TComponent runs. An owner is therefore logged before the
  // components it owns.
  ~TTracked() override { log_.push_back(Name); }

 private:
  std::vector<std::string>& log_;
};

class TWatcher : public TComponent {
 public:
  using TComponent::TComponent;
  // Each Notification call is appended in arrival order.
  std::vector<std::pair<TComponent*, TOperation>> seen;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    seen.emplace_back(component, operation);
  }
};

// root owns a and b, and a owns a1, so the count is 2. Deleting root logs root, then b (made after
// a), then a, and a logs a1.
TEST(Component, OwnerDestroysWhatItOwnsLastMadeFirst) {
  std::vector<std::string> log;
  auto* root = new TTracked(nullptr, "root", log);
  auto* a = new TTracked(root, "a", log);
  new TTracked(a, "a1", log);
  new TTracked(root, "b", log);
  EXPECT_EQ(root->ComponentCount(), 2);
  EXPECT_EQ(a->Owner(), root);
  delete root;
  // Logged as each destructor starts: an owner, then what it owns, the last made first.
  EXPECT_EQ(log, (std::vector<std::string>{"root", "b", "a", "a1"}));
}

// The owner is on the stack and outlives the child. FindComponent("CHILD") finds "Child", so name
// lookup ignores case.
TEST(Component, DeletingAnOwnedComponentLeavesItsOwnerAndTellsIt) {
  TWatcher owner(nullptr);
  auto* child = new TComponent(&owner);
  child->Name = "Child";
  EXPECT_EQ(owner.FindComponent("CHILD"), child);
  delete child;
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(owner.FindComponent("Child"), nullptr);
  ASSERT_EQ(owner.seen.size(), 2u);
  // The insert is reported when the child is constructed with this owner; the remove when it is
  // deleted.
  EXPECT_EQ(owner.seen[0], std::make_pair(child, TOperation::opInsert));
  EXPECT_EQ(owner.seen[1], std::make_pair(child, TOperation::opRemove));
}

// Both controls are owned by and placed on the form. Deleting the button must remove it from
// Controls and from the tab list. The label never appears in TabList.
TEST(Component, ControlsLeaveTheirParentWhenDestroyed) {
  TForm form(nullptr);
  auto* button = new TButton(&form);
  auto* label = new TLabel(&form);
  button->SetParent(&form);
  label->SetParent(&form);
  delete button;
  EXPECT_EQ(form.Controls(), (std::vector<TControl*>{label}));
  EXPECT_EQ(form.TabList(), std::vector<TWinControl*>{});
}

// Traced: first (0) and second (1) lead in TabOrder. hidden has TabStop false and is left out.
// unordered1 and unordered2 (-1) follow in creation order.
TEST(Component, TabListPutsGivenOrdersFirstThenCreationOrderAndSkipsNonStops) {
  TForm form(nullptr);
  auto make = [&](int order, bool stop) {
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->TabOrder = order;
    button->TabStop = stop;
    return button;
  };
  TButton* unordered1 = make(-1, true);
  TButton* second = make(1, true);
  TButton* hidden = make(0, false);
  TButton* first = make(0, true);
  TButton* unordered2 = make(-1, true);
  (void)hidden;
  EXPECT_EQ(form.TabList(), (std::vector<TWinControl*>{first, second, unordered1, unordered2}));
}

class TTwoLabels : public TForm {
 public:
  TLabel* Inherits = nullptr;
  TLabel* Own = nullptr;
  explicit TTwoLabels(TComponent* Owner) : TForm(Owner) {}
  // The loader compares this name with the class written in the description.
  std::string ClassName() const override { return "TTwoLabels"; }

 protected:
  // Both fields are published, so the loader can fill them from the description's objects of the
  // same names.
  void DeclarePublished(TPublished& published) override {
    published.Field("Inherits", Inherits);
    published.Field("Own", Own);
  }
};

// Inherits takes Tahoma and clWhite from the form. Own turns ParentFont and ParentColor off, so it
// keeps the default font and colour.
TEST(Component, FontAndColourFollowTheParentUntilSet) {
  TTwoLabels form(nullptr);
  TFormLoader::Load(form, R"(object Form: TTwoLabels
    Font.Name = 'Tahoma'
    Color = clWhite
    object Inherits: TLabel
    end
    object Own: TLabel
      ParentFont = False
      ParentColor = False
    end
  end)");
  EXPECT_EQ(form.Inherits->EffectiveFont().Name, "Tahoma");
  EXPECT_EQ(form.Inherits->EffectiveColor(), clWhite);
  EXPECT_EQ(form.Own->EffectiveFont().Name, "MS Sans Serif");
  EXPECT_EQ(form.Own->EffectiveColor(), clBtnFace);
}

// The description's values are the loader's to write: code that changes one after the
// window is made, expecting the window to follow, does not compile. What is read when
// used stays a field that code may set.
template <class C>
concept CaptionSettable = requires(C& c) { c.Caption = std::string("x"); } ||
                          requires(C& c) { c.Caption() = std::string("x"); };
// Each concept holds if either a public field or a mutable reference returned by a call can be
// assigned.
template <class C>
concept PlaceSettable = requires(C& c) { c.Left = 1; } || requires(C& c) { c.Left() = 1; };
template <class C>
concept FontSettable = requires(C& c) { c.Font.Height = 1; } || requires(C& c) { c.Font().Height = 1; };
template <class C>
concept LinesSettable = requires(C& c) { c.Lines.Add("x"); } || requires(C& c) { c.Lines().Add("x"); };
template <class C>
concept ReadOnlySettable = requires(C& c) { c.ReadOnly = true; } || requires(C& c) { c.ReadOnly() = true; };
template <class C>
concept AutoSizeSettable = requires(C& c) { c.AutoSize = true; } || requires(C& c) { c.AutoSize() = true; };
template <class C>
concept ClientWidthSettable = requires(C& c) { c.ClientWidth = 1; } || requires(C& c) { c.ClientWidth() = 1; };
template <class C>
concept BorderStyleSettable = requires(C& c) { c.BorderStyle = TFormBorderStyle::bsNone; } ||
                              requires(C& c) { c.BorderStyle() = TFormBorderStyle::bsNone; };

// None of these properties can be written by code, as field or as accessor.
static_assert(!CaptionSettable<TButton> && !CaptionSettable<TLabel> && !CaptionSettable<TForm>);
static_assert(!PlaceSettable<TButton> && !FontSettable<TMemo> && !FontSettable<TForm>);
static_assert(!LinesSettable<TMemo> && !ReadOnlySettable<TMemo> && !AutoSizeSettable<TLabel>);
static_assert(!ClientWidthSettable<TForm> && !BorderStyleSettable<TForm>);

// These are plain fields, which code may assign after loading.
static_assert(requires(TButton& b) { b.OnClick = TNotifyEvent(); });
static_assert(requires(TMemo& m) { m.ImeName = std::string("x"); });
static_assert(requires(TButton& b) {
  b.TabOrder = 1;
  b.TabStop = false;
});
static_assert(requires(TOpenDialog& d) {
  d.FileName = std::string("x");
  d.Options = TOpenOptions();
});
static_assert(requires(TApplication& a) {
  a.Title = std::string("x");
  a.InitProc = nullptr;
});

TEST(Component, ExceptionCarriesItsMessage) {
  const Exception error("Form1.Button1.OnClick: no handler");
  EXPECT_EQ(error.Message(), "Form1.Button1.OnClick: no handler");
  EXPECT_STREQ(error.what(), "Form1.Button1.OnClick: no handler");
  // A default-constructed Exception has an empty message.
  EXPECT_EQ(Exception().Message(), "");
}

TEST(Component, StringListJoinsLinesWithoutATrailingBreak) {
  TStrings lines;
  EXPECT_EQ(lines.Text(), "");
  lines.Add("a");
  EXPECT_EQ(lines.Text(), "a");
  lines.Add("");
  lines.Add("c");
  // Lines are joined by CRLF. An empty line stays between its neighbours, and no break follows the
  // last.
  EXPECT_EQ(lines.Text(), "a\r\n\r\nc");
  EXPECT_EQ(lines.Count(), 3);
}

}  // namespace
