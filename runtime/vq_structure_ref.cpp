#include "vq_structure_ref.h"

#include <string>
#include <vector>

#include "vq_error.h"
#include "vq_links.h"
#include "vq_memory.h"

namespace {

// A registered instance, and what the registry holds of it.
struct Published {
  std::string name;
  VQ_ModelType* instance;
  VQ_Containable* owner;
};

// Never destroyed: a structure registered and never removed is held to the
// program's end, and at its end still reachable, as the objects that hold
// it may outlive the runtime's static data.
std::vector<Published>& GlobalStructures() {
  static auto* const structures = new std::vector<Published>;
  return *structures;
}

std::vector<Published>::iterator FindEntry(const char* name) {
  auto& structures = GlobalStructures();
  for (auto it = structures.begin(); it != structures.end(); ++it)
    if (XUValue::CompareCI(it->name.c_str(), name) == 0) return it;
  return structures.end();
}

// Holds what owns `instance`, as a reference to a member holds it: the
// member's own count is no holder's, as it goes with its owner. Holds
// nothing where `holder` lies in that owner, which the two would keep
// alive; returns what it holds.
VQ_Containable* HoldOwnerOf(VQ_ModelType& instance, const VQ_Containable* holder) {
  VQ_Containable& owner = vq_rt::OwnerOf(instance);
  if (holder != nullptr && vq_rt::LiesIn(*holder, &owner)) return nullptr;
  owner.AddRef();
  return &owner;
}

}  // namespace

VQ_GlobalStructureRefBase::VQ_GlobalStructureRefBase(VQ_ModelType* model) : VQ_STRINGPARAMETER(true) {
  HoldModel(model);
}

VQ_GlobalStructureRefBase& VQ_GlobalStructureRefBase::operator=(const VQ_GlobalStructureRefBase& other) {
  VQ_STRINGPARAMETER::operator=(other);
  HoldModel(other.m_Model);
  return *this;
}

VQ_GlobalStructureRefBase::~VQ_GlobalStructureRefBase() {
  HoldModel(nullptr);
  delete m_Dummy;
}

void VQ_GlobalStructureRefBase::HoldModel(VQ_ModelType* model) {
  if (model == m_Model) return;
  VQ_Containable* owner = model != nullptr ? HoldOwnerOf(*model, this) : nullptr;
  VQ_Containable* const old = m_ModelOwner;
  m_Model = model;
  m_ModelOwner = owner;
  if (old != nullptr) old->Release();
}

VQ_ModelType* VQ_GlobalStructureRefBase::Dereference() {
  const char* name = v();
  if (*name != '\0') {
    VQ_ModelType* named = FindGlobalStructure(name);
    if (named == nullptr) vq_rt::Raise("%s: \"%s\" names no global structure", DisplayName().c_str(), name);
    return Checked(named, name);
  }
  if (m_Model != nullptr) return Checked(m_Model, "the instance it was given");
  if (m_Dummy == nullptr) {
    m_Dummy = vq_rt::MadeOrOutOfMemory([&] { return CreateDummyInstance(); });
    if (m_Dummy == nullptr) vq_rt::Raise("%s: no dummy structure instance could be made", DisplayName().c_str());
  }
  return m_Dummy;
}

VQ_ModelType* VQ_GlobalStructureRefBase::Checked(VQ_ModelType* instance, const char* what) {
  // An entry that left its array lives while registered, but is no part of
  // the model: read as a reference reads its link.
  if (instance->LeftElementAbove() != nullptr) vq_rt::RefuseReachingLeft(*this, instance);
  if (!CheckCompatibleStructureType(instance))
    vq_rt::Raise("%s: %s (%s) is not a structure of the type this reference takes", DisplayName().c_str(), what,
                 vq_rt::SignatureName(instance->VQ_DefaultDESCRIPTION()).c_str());
  return instance;
}

VQ_ModelType* VQ_GlobalStructureRefBase::CreateDummyInstance() { return nullptr; }
bool VQ_GlobalStructureRefBase::CheckCompatibleStructureType(VQ_ModelType* model) { return model != nullptr; }

void VQ_GlobalStructureRefBase::AddGlobalStructure(const char* name, VQ_ModelType* instance) {
  if (name == nullptr || *name == '\0') vq_rt::Raise("a global structure needs a name");
  if (instance == nullptr) vq_rt::Raise("global structure \"%s\": no instance given", name);
  auto& structures = GlobalStructures();
  auto it = FindEntry(name);
  if (it == structures.end()) {
    structures.push_back({name, instance, nullptr});
    try {
      structures.back().owner = HoldOwnerOf(*instance, nullptr);
    } catch (...) {
      structures.pop_back();
      throw;
    }
    return;
  }
  if (it->instance == instance) return;
  VQ_Containable* const old = it->owner;
  it->owner = HoldOwnerOf(*instance, nullptr);
  it->instance = instance;
  // Last: what goes may remove or register names in its destructor.
  old->Release();
}

void VQ_GlobalStructureRefBase::RemoveGlobalStructure(const char* name) {
  if (name == nullptr) return;
  auto it = FindEntry(name);
  if (it == GlobalStructures().end()) return;
  VQ_Containable* const owner = it->owner;
  GlobalStructures().erase(it);
  owner->Release();
}

VQ_ModelType* VQ_GlobalStructureRefBase::FindGlobalStructure(const char* name) {
  if (name == nullptr) return nullptr;
  auto it = FindEntry(name);
  return it == GlobalStructures().end() ? nullptr : it->instance;
}
