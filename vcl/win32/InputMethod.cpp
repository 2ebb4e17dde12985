// The memo's input-method rule applied to the system: what the rule needs is measured
// here (locale, start-up layout, installed input methods); the decision is in Rules.cpp.
#include <vector>

#include "Rules.h"
#include "Win32.h"

#include <imm.h>

namespace vcl::win32 {
namespace {

// The layout that was active when CaptureStartupLayout ran; it stays null until that is called.
HKL startupLayout = nullptr;

// An input method is named by its IMM description (at most 255 units, so the terminator fits); a
// plain keyboard layout is named by its layout ID only when it is this thread's active layout,
// otherwise by an empty string.
std::string LayoutName(HKL layout) {
  if (ImmIsIME(layout)) {
    wchar_t name[256] = {};
    const UINT length = ImmGetDescriptionW(layout, name, 255);
    return Narrow(name, length);
  }
  wchar_t id[KL_NAMELENGTH] = {};
  HKL current = GetKeyboardLayout(0);
  if (current == layout && GetKeyboardLayoutNameW(id)) return Narrow(id, wcslen(id));
  return "";
}

struct Measured {
  InputMethodSituation situation;
  std::vector<HKL> inputMethods;
};

// Handles and names are pushed in the same order, so an index the rule picks from
// installedInputMethods selects the matching handle in inputMethods. The first
// GetKeyboardLayoutList call with no buffer returns the count.
Measured Measure() {
  Measured measured;
  measured.situation.doubleByteLocale = GetSystemMetrics(SM_DBCSENABLED) != 0;
  measured.situation.startupLayoutName = LayoutName(startupLayout);
  const int count = GetKeyboardLayoutList(0, nullptr);
  std::vector<HKL> layouts(count > 0 ? count : 0);
  if (count > 0) GetKeyboardLayoutList(count, layouts.data());
  for (HKL layout : layouts) {
    if (!ImmIsIME(layout)) continue;
    measured.inputMethods.push_back(layout);
    measured.situation.installedInputMethods.push_back(LayoutName(layout));
  }
  return measured;
}

// choice.index is used unchecked, so the choice must come from this same Measured.
void Apply(const InputMethodChoice& choice, const Measured& measured) {
  switch (choice.action) {
    case InputMethodChoice::Action::Keep:
      break;
    case InputMethodChoice::Action::ActivateInstalled:
      ActivateKeyboardLayout(measured.inputMethods[choice.index], KLF_ACTIVATE);
      break;
    case InputMethodChoice::Action::ActivateStartup:
      ActivateKeyboardLayout(startupLayout, KLF_ACTIVATE);
      break;
  }
}

}  // namespace

void CaptureStartupLayout() { startupLayout = GetKeyboardLayout(0); }

// An empty name returns at once, measuring nothing and leaving the layout unchanged.
void InputMethodEnter(const std::string& imeName) {
  if (imeName.empty()) return;
  const Measured measured = Measure();
  Apply(InputMethodOnEnter(measured.situation, imeName), measured);
}

void InputMethodExit(const std::string& imeName) {
  if (imeName.empty()) return;
  const Measured measured = Measure();
  Apply(InputMethodOnExit(measured.situation, imeName), measured);
}

}  // namespace vcl::win32
