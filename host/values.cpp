#include "values.h"

#include "vq_matrix.h"
#include "vq_params.h"

namespace vqhost {

namespace {

bool IsVariable(const VQ_Containable& object) { return dynamic_cast<const VQ_REALVARIABLE*>(&object) != nullptr; }

// A variable is an unknown, not a value, unless the user gave it one.
const VQ_VarParam* Shown(const VQ_Containable& object) {
  if (const VQ_VarParam* shown = vq_rt::ShownValue(object)) return shown;
  if (!IsVariable(object)) return nullptr;
  const auto& variable = static_cast<const VQ_VarParam&>(object);
  return variable.HasUserValue() ? &variable : nullptr;
}

}  // namespace

void ForEachValue(VQ_Container& root, const vq_rt::PathNamer& namer,
                  const std::function<void(const std::string& path, const XUValue& value)>& visit) {
  XUValue value;
  auto emit = [&](VQ_Containable& object, const VQ_VarParam& shown) {
    shown.GetValue(value);
    visit(namer.Path(object), value);
  };
  auto show = [&](VQ_Containable& object) {
    if (const VQ_VarParam* shown = Shown(object)) emit(object, *shown);
  };
  // Without leaves the walk leaves out the elements of arrays whose
  // elements hold nothing further; they follow their array directly in the
  // full walk, so those shown are shown right there: every element of an
  // array of values, the elements of an array of variables the user gave a
  // value (elements are all of one type, so the first one tells).
  for (VQ_Containable* object : vq_rt::Reachable(root, false)) {
    show(*object);
    auto* matrix = dynamic_cast<VQ_Matrix*>(object);
    if (matrix == nullptr) continue;
    VQ_Type* first = nullptr;
    for (int slot = 0; first == nullptr && slot < matrix->ElementSlots(); ++slot) first = matrix->ElementAtSlot(slot);
    if (first == nullptr) continue;
    if (vq_rt::HoldsValue(*first)) {
      for (int slot = 0; slot < matrix->ElementSlots(); ++slot)
        if (VQ_Type* element = matrix->ElementAtSlot(slot)) show(*element);
    } else if (IsVariable(*first)) {
      // Millions of them in a distribution: one test each.
      for (int slot = 0; slot < matrix->ElementSlots(); ++slot)
        if (auto* element = static_cast<VQ_VarParam*>(matrix->ElementAtSlot(slot)); element && element->HasUserValue())
          emit(*element, *element);
    }
  }
}

}  // namespace vqhost
