// Assignment of every exported type: each value the source holds of its own,
// at every class level, reaches the target.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vq_format.h"
#include "vq_inspect.h"
#include "vq_instances.h"
#include "vq_links.h"

namespace {

// What an assignment copies, by path from the root: the root and its
// registered properties, and below them the properties of containers and
// the elements of arrays it holds. A reference copies its link and a
// replaceable member its own value, not the instance they stand for; an
// array its elements' indices, whose elements it makes anew (`make`: made
// here), so that their values are not the source's.
struct Member {
  std::string path;
  VQ_Containable* object;
  bool valueCopied;
};
using Members = std::vector<Member>;

void Collect(VQ_Containable& object, const std::string& path, bool valueCopied, bool make, Members& out) {
  out.push_back({path, &object, valueCopied});
  if (dynamic_cast<VQ_ExternalBase*>(&object) || dynamic_cast<VQ_VirtualBase*>(&object)) return;
  if (auto* container = dynamic_cast<VQ_Container*>(&object))
    for (int i = 0; i < container->PropertyCount(); ++i) {
      VQ_Containable* property = container->PropertyAt(i);
      Collect(*property, path + "." + property->Name(), valueCopied, make, out);
    }
  if (auto* array = dynamic_cast<VQ_Matrix*>(&object)) {
    if (make) array->NewElements();
    for (int slot = 0; slot < array->ElementSlots(); ++slot)
      if (VQ_Type* element = array->ElementAtSlot(slot)) Collect(*element, path + element->Name(), false, make, out);
  }
}

Members MembersOf(VQ_Type& root, bool make = false) {
  Members members;
  Collect(root, "", true, make, members);
  return members;
}

// What the comparison reads of a member: its value and whether it is the
// user's own, or the instance a reference links.
std::string Held(VQ_Containable& object) {
  if (auto* reference = dynamic_cast<VQ_ExternalBase*>(&object)) {
    char text[32];
    std::snprintf(text, sizeof text, "link %p", static_cast<void*>(reference->LinkedIfAny()));
    return text;
  }
  if (!vq_rt::HoldsValue(object)) return "";
  auto& param = static_cast<VQ_VarParam&>(object);
  XUValue value;
  param.GetValue(value);
  return vq_rt::FormatValue(value) + (param.HasUserValue() ? " (user)" : "");
}

// Gives the member a value of the user's own that no other member of the
// source has: the first of its kind it takes, else an element of its valid
// set other than its value. Sets take theirs directly: the text of an
// index set is refused, as its value is computed.
void GiveDistinctValue(VQ_VarParam& param, int k) {
  const std::string n = std::to_string(k);
  std::vector<std::string> texts;
  switch (param.ValueType()) {
    case XUValue::kInteger: texts = {std::to_string(100 + k), std::to_string(2 + k % 5)}; break;
    case XUValue::kReal: texts = {n + ".25"}; break;
    case XUValue::kLogical: texts = {"true"}; break;
    case XUValue::kIntSet: texts = {n + ", " + std::to_string(k + 2)}; break;
    default: texts = {"text " + n}; break;
  }
  if (const XUValue* valid = param.Attribute("VALID"); valid != nullptr && valid->Type() == XUValue::kStrSet) {
    XUValue current;
    param.GetValue(current);
    for (int i = valid->SetSize() - 1; i >= 0; --i)
      if (vq_rt::FormatValue(current).find(valid->StringAt(i)) == std::string::npos) texts.push_back(valid->StringAt(i));
  }
  for (const std::string& text : texts) {
    try {
      if (param.ValueType() == XUValue::kIntSet) param.SetUserValue(VQ_IntSetValue(text.c_str()));
      else if (param.ValueType() == XUValue::kStrSet) param.SetUserValue(VQ_StrSetValue(text.c_str()));
      else vq_rt::SetUserValueFromText(param, "", text);
      return;
    } catch (const VQ_Error&) {
    }
  }
  ADD_FAILURE() << param.DisplayName() << " took none of its values";
}

// One exported type: how one is made, assigned, and its own class level's
// bookkeeping (given from k, and read).
struct Type {
  std::string name;
  std::function<VQ_Type*()> make;
  std::function<void(VQ_Type&, VQ_Type&)> assign;
  std::function<void(VQ_Type&, int)> giveBookkeeping;
  std::function<std::array<int, 4>(VQ_Type&)> bookkeeping;
};

template <class T>
Type TypeOf(const char* name) {
  Type type{name,
            [] { return VQ_Virtual<T>().NewDefaultVirtual(); },
            [](VQ_Type& target, VQ_Type& source) { static_cast<T&>(target) = static_cast<T&>(source); },
            [](VQ_Type&, int) {},
            [](VQ_Type&) { return std::array<int, 4>{}; }};
  if constexpr (kIsGeneratedLevel<T>) {
    type.giveBookkeeping = [](VQ_Type& object, int k) {
      T& level = static_cast<T&>(object);
      level.m_GroupBase = k;
      level.m_OwnEqnCount = k + 1;
      level.m_OwnNonZeroCount = k + 2;
      level.m_Counted = true;
    };
    type.bookkeeping = [](VQ_Type& object) {
      T& level = static_cast<T&>(object);
      return std::array<int, 4>{level.m_GroupBase, level.m_OwnEqnCount, level.m_OwnNonZeroCount, level.m_Counted};
    };
  }
  return type;
}

// An instance of its own for each reference, by the type it refers to.
VQ_Type* NewReferenced(const VQ_ExternalBase& reference) {
  const std::string type = reference.ExternalTypeName();
  if (type == VQ_DOMAIN::VQ_ContainerId()) return VQ_Virtual<VQ_DOMAIN>().NewDefaultVirtual();
  if (type == VQ_INTEGERPARAMETER::VQ_ContainerId()) return new VQ_INTEGERPARAMETER;
  return nullptr;
}

// The source of every exported type: an element in each array it holds,
// then a distinct value of the user's own on every member that holds one,
// an instance of its own linked to every reference, distinct bookkeeping;
// assigned to a new instance, every member of the target reads as the
// source's.
TEST(Assignment, EveryExportedTypeCopiesEveryMember) {
  std::vector<Type> types = {
#define BRANTEL_TYPE(T) TypeOf<T>(#T),
      BRANTEL_REFERENCE_INSTANCES(BRANTEL_TYPE)
#undef BRANTEL_TYPE
  };
  int k = 0;
  for (const Type& type : types) {
    SCOPED_TRACE(type.name);
    VQ_Type* source = type.make();
    VQ_Type* target = type.make();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    for (const Member& member : MembersOf(*source))
      if (auto* array = dynamic_cast<VQ_Matrix*>(member.object)) {
        std::string index = dynamic_cast<VQ_BASE_S*>(array) ? "\"e" + std::to_string(++k) + "\"" : std::to_string(++k);
        for (int d = 1; d < array->Dimensions(); ++d) index += "," + std::to_string(k + d);
        array->CreateMissingArrayElement((index + ")").c_str());
      }
    std::map<std::string, std::string> fresh;
    for (const Member& member : MembersOf(*target)) fresh[member.path] = Held(*member.object);
    for (const Member& member : MembersOf(*source)) {
      if (auto* reference = dynamic_cast<VQ_ExternalBase*>(member.object)) {
        VQ_Type* instance = NewReferenced(*reference);
        ASSERT_NE(instance, nullptr) << member.path << ": no instance for a " << reference->ExternalTypeName();
        instance->AddRef();
        reference->Link(instance);
        instance->Release();
      } else if (vq_rt::HoldsValue(*member.object)) {
        GiveDistinctValue(static_cast<VQ_VarParam&>(*member.object), ++k);
      }
    }
    type.giveBookkeeping(*source, ++k);

    type.assign(*target, *source);
    const Members given = MembersOf(*source), copied = MembersOf(*target, true);
    std::vector<std::string> givenPaths, copiedPaths;
    for (const Member& member : given) givenPaths.push_back(member.path);
    for (const Member& member : copied) copiedPaths.push_back(member.path);
    ASSERT_EQ(copiedPaths, givenPaths);
    for (size_t i = 0; i < given.size(); ++i) {
      const std::string& path = given[i].path;
      const std::string value = Held(*given[i].object);
      if (value.empty() || !given[i].valueCopied) continue;
      EXPECT_EQ(Held(*copied[i].object), value) << path;
      // A value the target had anyway would not tell a member left out.
      EXPECT_NE(fresh.at(path), value) << path << " holds this value before the assignment";
    }
    const std::array<int, 4> bookkeeping = type.bookkeeping(*source), none{};
    EXPECT_EQ(type.bookkeeping(*target), bookkeeping);
    // Something to copy: a member, an element, the bookkeeping, or the
    // value of a parameter type.
    EXPECT_TRUE(given.size() > 1 || bookkeeping != none || !Held(*source).empty());
    delete source;
    delete target;
  }
}

}  // namespace
