#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vcl.h"

namespace {

// Records its own destruction, so the tests can see who destroys what and when.
class TTracked : public TComponent {
 public:
  TTracked(TComponent* owner, std::string name, std::vector<std::string>& log)
      : TComponent(owner), log_(log) {
    Name = std::move(name);
  }
  ~TTracked() override { log_.push_back(Name); }

 private:
  std::vector<std::string>& log_;
};

class TWatcher : public TComponent {
 public:
  using TComponent::TComponent;
  std::vector<std::pair<TComponent*, TOperation>> seen;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    seen.emplace_back(component, operation);
  }
};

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

TEST(Component, DeletingAnOwnedComponentLeavesItsOwnerAndTellsIt) {
  TWatcher owner(nullptr);
  auto* child = new TComponent(&owner);
  child->Name = "Child";
  EXPECT_EQ(owner.FindComponent("CHILD"), child);
  delete child;
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(owner.FindComponent("Child"), nullptr);
  ASSERT_EQ(owner.seen.size(), 2u);
  EXPECT_EQ(owner.seen[0], std::make_pair(child, TOperation::opInsert));
  EXPECT_EQ(owner.seen[1], std::make_pair(child, TOperation::opRemove));
}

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

TEST(Component, FontAndColourFollowTheParentUntilSet) {
  TForm form(nullptr);
  form.Font.Name = "Tahoma";
  form.Color = clWhite;
  TLabel label(nullptr);
  label.SetParent(&form);
  EXPECT_EQ(label.EffectiveFont().Name, "Tahoma");
  EXPECT_EQ(label.EffectiveColor(), clWhite);
  label.ParentFont = false;
  label.ParentColor = false;
  EXPECT_EQ(label.EffectiveFont().Name, "MS Sans Serif");
  EXPECT_EQ(label.EffectiveColor(), clBtnFace);
  label.SetParent(nullptr);
}

TEST(Component, ExceptionCarriesItsMessage) {
  const Exception error("Form1.Button1.OnClick: no handler");
  EXPECT_EQ(error.Message(), "Form1.Button1.OnClick: no handler");
  EXPECT_STREQ(error.what(), "Form1.Button1.OnClick: no handler");
  EXPECT_EQ(Exception().Message(), "");
}

TEST(Component, StringListJoinsLinesWithoutATrailingBreak) {
  TStrings lines;
  EXPECT_EQ(lines.Text(), "");
  lines.Add("a");
  EXPECT_EQ(lines.Text(), "a");
  lines.Add("");
  lines.Add("c");
  EXPECT_EQ(lines.Text(), "a\r\n\r\nc");
  EXPECT_EQ(lines.Count(), 3);
}

}  // namespace
