#include "Controls.h"

#include <algorithm>

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() { SetParent(nullptr); }

std::string TControl::ClassName() const { return "TControl"; }

TWinControl* TControl::Parent() const { return parent_; }

void TControl::SetParent(TWinControl* parent) {
  if (parent_ != nullptr) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

const TFont& TControl::EffectiveFont() const {
  return (parentFont_ && parent_ != nullptr) ? parent_->EffectiveFont() : font_;
}

TColor TControl::EffectiveColor() const {
  return (parentColor_ && parent_ != nullptr) ? parent_->EffectiveColor() : color_;
}

void* TControl::Handle() const { return handle_; }

void TControl::SetHandle(void* handle) { handle_ = handle; }

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// The children usually outlive this part of the object (their owner deletes them later).
TWinControl::~TWinControl() {
  for (TControl* control : controls_) control->parent_ = nullptr;
}

std::string TWinControl::ClassName() const { return "TWinControl"; }

const std::vector<TControl*>& TWinControl::Controls() const { return controls_; }

// Controls with a TabOrder come first in its order; the rest keep the order they were made.
std::vector<TWinControl*> TWinControl::TabList() const {
  std::vector<TWinControl*> list;
  for (TControl* control : controls_) {
    auto* win = dynamic_cast<TWinControl*>(control);
    if (win != nullptr && win->TabStop) list.push_back(win);
  }
  std::stable_sort(list.begin(), list.end(), [](const TWinControl* a, const TWinControl* b) {
    const bool aHas = a->TabOrder >= 0;
    const bool bHas = b->TabOrder >= 0;
    if (aHas != bHas) return aHas;
    return aHas && a->TabOrder < b->TabOrder;
  });
  return list;
}
