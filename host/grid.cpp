#include "grid.h"

#include "escape.h"
#include "vq_format.h"
#include "vq_inspect.h"
#include "vq_links.h"
#include "vq_matrix.h"

namespace vqhost {

namespace {

// A domain is known by the properties that hold its grid.
bool IsDomain(VQ_Container& container) {
  for (const char* name : {"SECTION", "NUMSECTIONS", "ENDNODE", "INTERIOR", "VALUE", "DISCRETIZATIONMETHOD"})
    if (container.FindProperty(name) == nullptr) return false;
  return true;
}

// The grid is read as the model holds it: a section, a node or a member's
// instance the report made would be listed with a value nobody gave it,
// and only in the text report. Null where the model holds none.
VQ_Containable* Property(VQ_Containable* from, const char* name) {
  auto* container = dynamic_cast<VQ_Container*>(from);
  VQ_Containable* property = container != nullptr ? container->FindProperty(name) : nullptr;
  if (auto* member = dynamic_cast<VQ_VirtualBase*>(property)) return member->LinkedIfAny();
  return property;
}

VQ_Containable* Element(VQ_Containable* from, const char* name, int index) {
  const auto* array = dynamic_cast<VQ_Matrix*>(Property(from, name));
  const XUValue* values = array != nullptr && array->Dimensions() == 1 ? array->IndexValues(0) : nullptr;
  int position = 0;
  if (values == nullptr || values->Type() != XUValue::kIntSet || !values->SetContains(index, position) ||
      position >= array->ElementSlots())
    return nullptr;
  return array->ElementAtSlot(position);
}

// A value as the grid line shows it, a string without its quotes; "?"
// where there is none.
void Show(VQ_Containable* object, Output& out) {
  auto* param = dynamic_cast<VQ_VarParam*>(object);
  if (param == nullptr) {
    out << "?";
    return;
  }
  XUValue value;
  param->GetValue(value);
  const std::string text = value.Type() == XUValue::kString ? value.AsString() : vq_rt::FormatValue(value);
  out.Compose([&](std::string& into) { AppendText(text, false, into); });
}

int ReadInt(VQ_Container& domain, const char* name) {
  auto* param = dynamic_cast<VQ_VarParam*>(Property(&domain, name));
  return param ? param->Integer() : 0;
}

void DomainGrid(VQ_Container& domain, const std::string& label, Output& out) {
  const int sections = ReadInt(domain, "NUMSECTIONS");
  const int end = ReadInt(domain, "ENDNODE");
  out << "grid" << (label.empty() ? "" : " of " + label) << ": ";
  Show(Property(&domain, "DISCRETIZATIONMETHOD"), out);
  out << ", " << sections << " section(s), end node " << end << ", interior ";
  Show(Property(&domain, "INTERIOR"), out);
  out << "\n";
  static const char* const kColumns[] = {"LOCATION", "LENGTH", "BASE", "NODECOUNT", "NUMELEMENTS", "ELEMENTLENGTH"};
  for (int s = 1; s <= sections; ++s) {
    VQ_Containable* section = Element(&domain, "SECTION", s);
    out << "  section " << s << ":";
    for (const char* column : kColumns) {
      out << " " << column << " ";
      Show(Property(section, column), out);
    }
    out << "\n";
  }
  out << "  nodes:";
  for (int n = 0; n <= end; ++n) {
    out << " ";
    Show(Element(&domain, "VALUE", n), out);
  }
  out << "\n";
}

}  // namespace

// In registration order, a model's references where the model is.
void WriteGrids(VQ_Container& root, Output& out) {
  if (IsDomain(root)) DomainGrid(root, "", out);
  const vq_rt::PathNamer namer(root);
  for (VQ_Containable* object : vq_rt::Reachable(root, false)) {
    auto* reference = dynamic_cast<VQ_ExternalBase*>(object);
    auto* linked = reference ? dynamic_cast<VQ_Container*>(reference->LinkedIfAny()) : nullptr;
    if (linked != nullptr && IsDomain(*linked)) DomainGrid(*linked, namer.Path(*reference), out);
  }
}

}  // namespace vqhost
