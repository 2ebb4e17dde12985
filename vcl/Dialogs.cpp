/*
 * Gives the open and save dialogs their form-description properties and registers both classes by
 * name, so the form loader can make them. The property table is built on the first call and maps
 * each written option name to its TOpenOption.
 */
#include "Dialogs.h"

#include "ClassRegistry.h"
#include "PropertyTypes.h"

namespace types = vcl::types;

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

std::string TOpenDialog::ClassName() const { return "TOpenDialog"; }

const vcl::PropertyTable& TOpenDialog::ClassProperties() {
  // Built once by a static local, so every later call returns the same table.
  static const vcl::PropertyTable table = [] {
    vcl::PropertyTable t;
    t.Add<TOpenDialog>("FileName", types::String, [](TOpenDialog& d, std::string v) { d.FileName = v; });
    // A set value replaces Options whole, so [ofFileMustExist] drops both defaults and [] clears
    // them all.
    t.Add<TOpenDialog>("Options",
                       types::SetOf<TOpenOption>({{"ofHideReadOnly", TOpenOption::ofHideReadOnly},
                                                  {"ofAllowMultiSelect", TOpenOption::ofAllowMultiSelect},
                                                  {"ofFileMustExist", TOpenOption::ofFileMustExist},
                                                  {"ofEnableSizing", TOpenOption::ofEnableSizing},
                                                  {"ofOverwritePrompt", TOpenOption::ofOverwritePrompt}}),
                       [](TOpenDialog& d, TOpenOptions v) { d.Options = v; });
    // Where the designer placed the dialog's icon.
    t.Add<TOpenDialog>("Left", types::Integer, types::Ignore);
    t.Add<TOpenDialog>("Top", types::Integer, types::Ignore);
    return t;
  }();
  return table;
}

TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

std::string TSaveDialog::ClassName() const { return "TSaveDialog"; }

void vcl::RegisterDialogs(ClassRegistry& registry) {
  // These strings are what an object header's class name is looked up by.
  registry.Add<TOpenDialog>("TOpenDialog");
  registry.Add<TSaveDialog>("TSaveDialog");
}
