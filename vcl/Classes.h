// Objects, components with owners, string lists, events and the published-name table.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SysUtils.h"

class TObject {
 public:
  virtual ~TObject();
  virtual std::string ClassName() const;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TOperation { opInsert, opRemove };

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string ClassName() const override;

  std::string Name;
  TComponent* Owner() const;
  int ComponentCount() const;
  TComponent* Components(int index) const;
  // The owned component with this name (compared ignoring ASCII case), or nullptr.
  TComponent* FindComponent(const std::string& name) const;

 protected:
  // Told when a component is given to this owner or leaves it.
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
};

class TStrings {
 public:
  int Count() const;
  const std::string& operator[](int index) const;
  void Add(const std::string& line);
  void Clear();
  // The lines joined by CR LF, with no line break after the last.
  std::string Text() const;

 private:
  std::vector<std::string> lines_;
};

// A form's published fields and handlers, listed by name so the form description can
// bind components and events to them.
class TPublished {
 public:
  explicit TPublished(TObject& instance);

  template <class C>
  void Field(const std::string& name, C*& field) {
    fields_[name].assign = [&field](TComponent* component) {
      C* typed = dynamic_cast<C*>(component);
      if (typed == nullptr) return false;
      field = typed;
      return true;
    };
  }

  template <class F>
  void Handler(const std::string& name, void (F::*method)(TObject* Sender)) {
    F* self = dynamic_cast<F*>(&instance_);
    if (self == nullptr) throw Exception("handler " + name + " does not belong to this form");
    handlers_[name] = [self, method](TObject* sender) { (self->*method)(sender); };
  }

  // Looked up ignoring ASCII case, as the form description's names are.
  bool HasField(const std::string& name) const;
  // Stores component in the field; false when the field is of another class.
  bool AssignField(const std::string& name, TComponent* component);
  // The declared fields that no AssignField has filled, in name order.
  std::vector<std::string> UnfilledFields() const;
  const TNotifyEvent* FindHandler(const std::string& name) const;

 private:
  struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  struct FieldSlot {
    std::function<bool(TComponent*)> assign;
    bool filled = false;
  };
  TObject& instance_;
  std::map<std::string, FieldSlot, NameLess> fields_;
  std::map<std::string, TNotifyEvent, NameLess> handlers_;
};
