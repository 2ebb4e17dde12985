/*
 * Owners keep a list of the components they own and delete them along with themselves. String
 * lists join their lines. TPublished maps names to typed field setters and to handlers.
 */
#include "Classes.h"

#include <algorithm>

#include "Text.h"

TObject::~TObject() = default;

std::string TObject::ClassName() const { return "TObject"; }

// The new component joins the end of its owner's list, so components are counted in the order they
// are made, and the owner is told at once.
TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  if (owner_ != nullptr) {
    owner_->components_.push_back(this);
    owner_->Notification(this, TOperation::opInsert);
  }
}

// Owned components go first, the last made first; then the component leaves its owner.
TComponent::~TComponent() {
  while (!components_.empty()) delete components_.back();
  // Each deleted child removes itself from components_ in its own destructor, which is what lets
  // the deleting loop end.
  if (owner_ != nullptr) {
    auto& siblings = owner_->components_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    owner_->Notification(this, TOperation::opRemove);
  }
}

std::string TComponent::ClassName() const { return "TComponent"; }

TComponent* TComponent::Owner() const { return owner_; }

int TComponent::ComponentCount() const { return static_cast<int>(components_.size()); }

TComponent* TComponent::Components(int index) const { return components_.at(index); }

TComponent* TComponent::FindComponent(const std::string& name) const {
  // An empty name matches nothing, not even a component whose Name is empty.
  for (TComponent* component : components_)
    if (!name.empty() && vcl::SameText(component->Name, name)) return component;
  return nullptr;
}

void TComponent::Notification(TComponent*, TOperation) {}

int TStrings::Count() const { return static_cast<int>(lines_.size()); }

const std::string& TStrings::operator[](int index) const { return lines_.at(index); }

void TStrings::Add(const std::string& line) { lines_.push_back(line); }

void TStrings::Clear() { lines_.clear(); }

std::string TStrings::Text() const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines_[i];
  }
  return text;
}

TPublished::TPublished(TObject& instance) : instance_(instance) {}

bool TPublished::NameLess::operator()(const std::string& a, const std::string& b) const {
  return vcl::TextLess(a, b);
}

bool TPublished::HasField(const std::string& name) const { return fields_.count(name) != 0; }

bool TPublished::AssignField(const std::string& name, TComponent* component) {
  const auto found = fields_.find(name);
  // Nothing is marked filled when the name is unknown or the component is of another class, so
  // UnfilledFields still lists that name.
  if (found == fields_.end() || !found->second.assign(component)) return false;
  found->second.filled = true;
  return true;
}

std::vector<std::string> TPublished::UnfilledFields() const {
  std::vector<std::string> names;
  for (const auto& [name, field] : fields_)
    if (!field.filled) names.push_back(name);
  return names;
}

// The returned pointer points into the map and is null for an unknown name.
const TNotifyEvent* TPublished::FindHandler(const std::string& name) const {
  const auto found = handlers_.find(name);
  return found == handlers_.end() ? nullptr : &found->second;
}
