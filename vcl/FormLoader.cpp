#include "FormLoader.h"

#include <functional>
#include <limits>
#include <map>
#include <type_traits>

#include "DescriptionAccess.h"
#include "Dialogs.h"
#include "StdCtrls.h"
#include "Text.h"

namespace {

using vcl::FormObject;
using vcl::FormProperty;
using vcl::FormValue;
using Kind = FormValue::Kind;
using Access = vcl::DescriptionAccess;

// An error about one property; the loader puts the path in front.
struct PropertyError {
  std::string what;
};

[[noreturn]] void Wrong(const FormValue& value, const char* expected) {
  throw PropertyError{std::string("expected ") + expected + ", found " + vcl::KindName(value.kind)};
}

int AsInt(const FormValue& value) {
  if (value.kind != Kind::Integer) Wrong(value, "an integer");
  if (value.integer < std::numeric_limits<int>::min() || value.integer > std::numeric_limits<int>::max())
    throw PropertyError{"integer out of range: " + std::to_string(value.integer)};
  return static_cast<int>(value.integer);
}

int AsCount(const FormValue& value) {
  const int n = AsInt(value);
  if (n < 0) throw PropertyError{"must not be negative: " + std::to_string(n)};
  return n;
}

const std::string& AsString(const FormValue& value) {
  if (value.kind != Kind::String) Wrong(value, "a string");
  return value.text;
}

bool AsBool(const FormValue& value) {
  if (value.kind == Kind::Identifier) {
    if (vcl::SameText(value.text, "True")) return true;
    if (vcl::SameText(value.text, "False")) return false;
    throw PropertyError{"unknown value " + value.text + " (expected True or False)"};
  }
  Wrong(value, "True or False");
}

template <class E>
using NameTable = std::initializer_list<std::pair<const char*, E>>;

template <class E>
E AsEnum(const std::string& name, NameTable<E> table) {
  for (const auto& [text, item] : table)
    if (vcl::SameText(name, text)) return item;
  throw PropertyError{"unknown value " + name};
}

template <class E>
std::set<E> AsSet(const FormValue& value, NameTable<E> table) {
  if (value.kind != Kind::Set) Wrong(value, "a set [ ... ]");
  std::set<E> result;
  for (const std::string& name : value.names) result.insert(AsEnum(name, table));
  return result;
}

struct ColorName {
  const char* name;
  TColor color;
};
constexpr ColorName kColors[] = {
    {"clBlack", clBlack},         {"clWhite", clWhite},         {"clMaroon", 0x000080},
    {"clGreen", 0x008000},        {"clOlive", 0x008080},        {"clNavy", 0x800000},
    {"clPurple", 0x800080},       {"clTeal", 0x808000},         {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},       {"clRed", 0x0000FF},          {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},       {"clBlue", 0xFF0000},         {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},         {"clWindow", clWindow},       {"clWindowText", clWindowText},
    {"clBtnFace", clBtnFace},     {"clBtnText", clBtnText},
};

TColor AsColor(const FormValue& value) {
  if (value.kind == Kind::Integer) {
    if (value.integer < std::numeric_limits<std::int32_t>::min() || value.integer > 0xFFFFFFFFll)
      throw PropertyError{"colour out of range"};
    return static_cast<TColor>(static_cast<std::uint32_t>(value.integer));
  }
  if (value.kind != Kind::Identifier) Wrong(value, "a colour");
  for (const ColorName& entry : kColors)
    if (vcl::SameText(value.text, entry.name)) return entry.color;
  throw PropertyError{"unknown colour " + value.text};
}

int AsCharset(const FormValue& value) {
  if (value.kind == Kind::Integer) return AsInt(value);
  if (value.kind != Kind::Identifier) Wrong(value, "a character set");
  return AsEnum<int>(value.text, {{"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2},
                                  {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
                                  {"GB2312_CHARSET", 134}, {"CHINESEBIG5_CHARSET", 136},
                                  {"OEM_CHARSET", 255}});
}

// What the loader knows while setting properties.
struct Context {
  TForm& form;
  TPublished& published;
};

using Setter = std::function<void(TComponent&, const FormValue&, Context&)>;

struct PropertyTable {
  const PropertyTable* base = nullptr;
  std::map<std::string, Setter, bool (*)(std::string_view, std::string_view)> setters{vcl::TextLess};

  const Setter* Find(const std::string& name) const {
    for (const PropertyTable* table = this; table != nullptr; table = table->base) {
      const auto found = table->setters.find(name);
      if (found != table->setters.end()) return &found->second;
    }
    return nullptr;
  }
};

// Adds a setter that works on class C (the table is only used for objects of class C):
// any callable taking (C&, const FormValue&), or (C&, const FormValue&, Context&) when it
// needs the form.
template <class C, class Set>
void Add(PropertyTable& table, const char* name, Set set) {
  static_assert(std::is_invocable_v<const Set&, C&, const FormValue&, Context&> ||
                    std::is_invocable_v<const Set&, C&, const FormValue&>,
                "a setter takes (C&, const FormValue&) or (C&, const FormValue&, Context&)");
  table.setters[name] = [set](TComponent& component, const FormValue& value, Context& context) {
    C& target = static_cast<C&>(component);
    if constexpr (std::is_invocable_v<const Set&, C&, const FormValue&, Context&>)
      set(target, value, context);
    else
      set(target, value);
  };
}

// A setter of one font property. A control that sets a font property starts from its
// parent's font, as it was inherited.
template <class Set>
auto FontProperty(Set set) {
  return [set](TControl& c, const FormValue& v) {
    if (c.ParentFont()) {
      Access::Font(c) = c.EffectiveFont();
      Access::ParentFont(c) = false;
    }
    set(Access::Font(c), v);
  };
}

const PropertyTable& ControlTable() {
  static const PropertyTable table = [] {
    PropertyTable t;
    Add<TControl>(t, "Left", [](TControl& c, const FormValue& v) { Access::Left(c) = AsInt(v); });
    Add<TControl>(t, "Top", [](TControl& c, const FormValue& v) { Access::Top(c) = AsInt(v); });
    Add<TControl>(t, "Width", [](TControl& c, const FormValue& v) { Access::Width(c) = AsCount(v); });
    Add<TControl>(t, "Height", [](TControl& c, const FormValue& v) { Access::Height(c) = AsCount(v); });
    Add<TControl>(t, "Caption", [](TControl& c, const FormValue& v) { Access::Caption(c) = AsString(v); });
    Add<TControl>(t, "Color", [](TControl& c, const FormValue& v) {
      Access::Color(c) = AsColor(v);
      Access::ParentColor(c) = false;
    });
    Add<TControl>(t, "ParentColor", [](TControl& c, const FormValue& v) { Access::ParentColor(c) = AsBool(v); });
    Add<TControl>(t, "ParentFont", [](TControl& c, const FormValue& v) { Access::ParentFont(c) = AsBool(v); });
    Add<TControl>(t, "Font.Name", FontProperty([](TFont& f, const FormValue& v) { f.Name = AsString(v); }));
    Add<TControl>(t, "Font.Height", FontProperty([](TFont& f, const FormValue& v) { f.Height = AsInt(v); }));
    Add<TControl>(t, "Font.Charset", FontProperty([](TFont& f, const FormValue& v) { f.Charset = AsCharset(v); }));
    Add<TControl>(t, "Font.Color", FontProperty([](TFont& f, const FormValue& v) { f.Color = AsColor(v); }));
    Add<TControl>(t, "Font.Style", FontProperty([](TFont& f, const FormValue& v) {
                    f.Style = AsSet<TFontStyle>(v, {{"fsBold", TFontStyle::fsBold},
                                                    {"fsItalic", TFontStyle::fsItalic},
                                                    {"fsUnderline", TFontStyle::fsUnderline},
                                                    {"fsStrikeOut", TFontStyle::fsStrikeOut}});
                  }));
    return t;
  }();
  return table;
}

const PropertyTable& WinControlTable() {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.base = &ControlTable();
    Add<TWinControl>(t, "TabOrder", [](TWinControl& c, const FormValue& v) { c.TabOrder = AsCount(v); });
    Add<TWinControl>(t, "TabStop", [](TWinControl& c, const FormValue& v) { c.TabStop = AsBool(v); });
    return t;
  }();
  return table;
}

const PropertyTable& LabelTable() {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.base = &ControlTable();
    Add<TLabel>(t, "AutoSize", [](TLabel& l, const FormValue& v) { Access::AutoSize(l) = AsBool(v); });
    return t;
  }();
  return table;
}

const PropertyTable& ButtonTable() {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.base = &WinControlTable();
    Add<TButton>(t, "OnClick", [](TButton& b, const FormValue& v, Context& context) {
      if (v.kind != Kind::Identifier) Wrong(v, "the name of a handler");
      const TNotifyEvent* handler = context.published.FindHandler(v.text);
      if (handler == nullptr) throw PropertyError{"the form has no published handler " + v.text};
      b.OnClick = *handler;
    });
    return t;
  }();
  return table;
}

const PropertyTable& MemoTable() {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.base = &WinControlTable();
    Add<TMemo>(t, "Lines.Strings", [](TMemo& m, const FormValue& v) {
      if (v.kind != Kind::List) Wrong(v, "a list ( ... ) of strings");
      TStrings& lines = Access::Lines(m);
      lines.Clear();
      for (const FormValue& item : v.items) lines.Add(AsString(item));
    });
    Add<TMemo>(t, "ReadOnly", [](TMemo& m, const FormValue& v) { Access::ReadOnly(m) = AsBool(v); });
    Add<TMemo>(t, "ImeName", [](TMemo& m, const FormValue& v) { m.ImeName = AsString(v); });
    return t;
  }();
  return table;
}

const PropertyTable& FormTable() {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.base = &ControlTable();
    Add<TForm>(t, "ClientWidth", [](TForm& f, const FormValue& v) { Access::ClientWidth(f) = AsCount(v); });
    Add<TForm>(t, "ClientHeight", [](TForm& f, const FormValue& v) { Access::ClientHeight(f) = AsCount(v); });
    Add<TForm>(t, "BorderStyle", [](TForm& f, const FormValue& v) {
      if (v.kind != Kind::Identifier) Wrong(v, "a border style");
      Access::BorderStyle(f) = AsEnum<TFormBorderStyle>(v.text, {{"bsNone", TFormBorderStyle::bsNone},
                                                        {"bsSingle", TFormBorderStyle::bsSingle},
                                                        {"bsSizeable", TFormBorderStyle::bsSizeable},
                                                        {"bsDialog", TFormBorderStyle::bsDialog},
                                                        {"bsToolWindow", TFormBorderStyle::bsToolWindow},
                                                        {"bsSizeToolWin", TFormBorderStyle::bsSizeToolWin}});
    });
    Add<TForm>(t, "BorderIcons", [](TForm& f, const FormValue& v) {
      Access::BorderIcons(f) = AsSet<TBorderIcon>(v, {{"biSystemMenu", TBorderIcon::biSystemMenu},
                                             {"biMinimize", TBorderIcon::biMinimize},
                                             {"biMaximize", TBorderIcon::biMaximize},
                                             {"biHelp", TBorderIcon::biHelp}});
    });
    Add<TForm>(t, "PixelsPerInch", [](TForm& f, const FormValue& v) {
      const int ppi = AsInt(v);
      if (ppi <= 0) throw PropertyError{"must be positive"};
      Access::PixelsPerInch(f) = ppi;
    });
    Add<TForm>(t, "TextHeight", [](TForm& f, const FormValue& v) { Access::TextHeight(f) = AsCount(v); });
    return t;
  }();
  return table;
}

const PropertyTable& DialogTable() {
  static const PropertyTable table = [] {
    PropertyTable t;
    Add<TOpenDialog>(t, "FileName", [](TOpenDialog& d, const FormValue& v) { d.FileName = AsString(v); });
    Add<TOpenDialog>(t, "Options", [](TOpenDialog& d, const FormValue& v) {
      d.Options = AsSet<TOpenOption>(v, {{"ofHideReadOnly", TOpenOption::ofHideReadOnly},
                                         {"ofAllowMultiSelect", TOpenOption::ofAllowMultiSelect},
                                         {"ofFileMustExist", TOpenOption::ofFileMustExist},
                                         {"ofEnableSizing", TOpenOption::ofEnableSizing},
                                         {"ofOverwritePrompt", TOpenOption::ofOverwritePrompt}});
    });
    return t;
  }();
  return table;
}

template <class C>
bool IsA(const TComponent& component) {
  return dynamic_cast<const C*>(&component) != nullptr;
}

// What the form designer writes for itself: the place of a component that is not a
// control, and how forms were once created. Read, checked, and ignored.
struct DesignerProperty {
  bool (*appliesTo)(const TComponent&);
  const char* name;
  void (*check)(const FormValue&);
};
constexpr DesignerProperty kDesignerOnly[] = {
    {IsA<TOpenDialog>, "Left", [](const FormValue& v) { AsInt(v); }},
    {IsA<TOpenDialog>, "Top", [](const FormValue& v) { AsInt(v); }},
    {IsA<TForm>, "OldCreateOrder", [](const FormValue& v) { AsBool(v); }},
};

// Whether the property is one of those; throws PropertyError when its value is not of its kind.
bool IsDesignerOnly(const TComponent& component, const FormProperty& property) {
  for (const DesignerProperty& entry : kDesignerOnly) {
    if (!entry.appliesTo(component) || !vcl::SameText(property.name, entry.name)) continue;
    entry.check(property.value);
    return true;
  }
  return false;
}

struct ClassEntry {
  const char* name;
  std::function<TComponent*(TComponent* owner)> make;
  const PropertyTable& (*table)();
};

const ClassEntry kClasses[] = {
    {"TLabel", [](TComponent* owner) -> TComponent* { return new TLabel(owner); }, LabelTable},
    {"TButton", [](TComponent* owner) -> TComponent* { return new TButton(owner); }, ButtonTable},
    {"TMemo", [](TComponent* owner) -> TComponent* { return new TMemo(owner); }, MemoTable},
    {"TOpenDialog", [](TComponent* owner) -> TComponent* { return new TOpenDialog(owner); }, DialogTable},
    {"TSaveDialog", [](TComponent* owner) -> TComponent* { return new TSaveDialog(owner); }, DialogTable},
};

void SetProperties(TComponent& component, const PropertyTable& table, const FormObject& object,
                   const std::string& path, Context& context) {
  for (const FormProperty& property : object.properties) {
    const std::string where = path + "." + property.name;
    try {
      if (IsDesignerOnly(component, property)) continue;
      const Setter* setter = table.Find(property.name);
      if (setter == nullptr)
        throw Exception(where + ": " + component.ClassName() + " has no property " + property.name);
      (*setter)(component, property.value, context);
    } catch (const PropertyError& error) {
      throw Exception(where + ": " + error.what);
    }
  }
}

void LoadChild(const FormObject& object, const std::string& formPath, Context& context) {
  const std::string path = formPath + "." + (object.name.empty() ? object.className : object.name);
  const ClassEntry* entry = nullptr;
  for (const ClassEntry& candidate : kClasses)
    if (vcl::SameText(candidate.name, object.className)) entry = &candidate;
  if (entry == nullptr) throw Exception(path + ": unknown class " + object.className);
  if (object.name.empty()) throw Exception(path + ": a component needs a name");
  if (context.form.FindComponent(object.name) != nullptr)
    throw Exception(path + ": a second component named " + object.name);
  if (!object.children.empty())
    throw Exception(path + "." + object.children.front().name + ": " + object.className +
                    " cannot hold other components");

  TComponent* component = entry->make(&context.form);  // owned by the form from here on
  component->Name = object.name;
  if (auto* control = dynamic_cast<TControl*>(component)) control->SetParent(&context.form);
  if (context.published.HasField(object.name) && !context.published.AssignField(object.name, component))
    throw Exception(path + ": the published field " + object.name + " is not of class " + object.className);
  SetProperties(*component, entry->table(), object, path, context);
}

}  // namespace

void TFormLoader::Load(TForm& form, std::string_view text) { Load(form, vcl::ReadForm(text)); }

void TFormLoader::Load(TForm& form, const FormObject& description) {
  const std::string path = description.name.empty() ? description.className : description.name;
  if (!vcl::SameText(description.className, form.ClassName()))
    throw Exception(path + ": the description is of class " + description.className + ", not " +
                    form.ClassName());
  TPublished published(form);
  form.DeclarePublished(published);
  form.Name = description.name;
  Context context{form, published};
  SetProperties(form, FormTable(), description, path, context);
  for (const FormObject& child : description.children) LoadChild(child, path, context);
  // A misspelt name would leave a field null and the first use of it would crash.
  for (const std::string& field : published.UnfilledFields())
    throw Exception(path + "." + field + ": no component of the description fills the published field " + field);
}
