#include "vq_links.h"

#include <new>
#include <string>
#include <vector>

#include "vq_error.h"
#include "vq_format.h"
#include "vq_matrix.h"
#include "vq_memory.h"

namespace {

using vq_rt::ClassName;

// The type a reference or member stands for: its class where known,
// otherwise the type name of its signature.
std::string ReferencedName(const std::type_info* type, const char* signature) {
  return type != nullptr ? ClassName(*type) : vq_rt::SignatureName(signature);
}

[[noreturn]] void RefuseLink(const VQ_Containable& reference, const std::string& wanted, VQ_Containable& instance) {
  vq_rt::Raise("%s refers to a %s and cannot be linked to %s, a %s", reference.DisplayName().c_str(), wanted.c_str(),
               instance.DisplayName().c_str(), ClassName(typeid(instance)).c_str());
}

}  // namespace

VQ_Containable& vq_rt::OwnerOf(VQ_Containable& instance) {
  VQ_Containable* owner = &instance;
  while (owner->GetRole() == VQ_Containable::Role::Property || owner->GetRole() == VQ_Containable::Role::Part)
    owner = owner->Parent();
  return *owner;
}

bool vq_rt::LiesIn(const VQ_Containable& object, const VQ_Containable* owner) {
  for (const VQ_Containable* at = &object; at != nullptr; at = at->Parent())
    if (at == owner) return true;
  return false;
}

namespace {

// What references let go of while another lets go of what it held (an
// instance whose own references go with it) waits here, so that a chain of
// references is released one instance after another, not each inside the
// one before: a chain may be deeper than the stack.
thread_local std::vector<VQ_Containable*>* t_LetGo = nullptr;

void LetGo(VQ_Containable* owner) noexcept {
  if (t_LetGo != nullptr) {
    try {
      t_LetGo->push_back(owner);
      return;
    } catch (const std::bad_alloc&) {
      // Released here, inside the one before, as it would be without the list.
    }
  }
  std::vector<VQ_Containable*>* const outer = t_LetGo;
  std::vector<VQ_Containable*> waiting;
  t_LetGo = &waiting;
  owner->Release();
  while (!waiting.empty()) {
    VQ_Containable* next = waiting.back();
    waiting.pop_back();
    next->Release();
  }
  t_LetGo = outer;
}

}  // namespace

VQ_ExternalBase::VQ_ExternalBase(VQ_Containable*) {}
VQ_ExternalBase::VQ_ExternalBase(const VQ_ExternalBase& other) : VQ_Containable(other) { Link(other.m_Linked); }
VQ_ExternalBase& VQ_ExternalBase::operator=(const VQ_ExternalBase& other) {
  VQ_Containable::operator=(other);
  if (this != &other) Link(other.m_Linked);
  return *this;
}
VQ_ExternalBase::~VQ_ExternalBase() { Link(nullptr); }

VQ_ExternalBase* VQ_ExternalBase::AddProperty(VQ_Container* owner, const char* name, const char* description,
                                              int direction, bool flag) {
  RegisterIn(owner, name, description, direction, flag, VQ_RegistrationForm::External);
  return this;
}

VQ_Containable* VQ_ExternalBase::ExternalLink() const {
  if (m_Linked != nullptr) [[likely]] {
    if (m_Linked->LeftElementAbove() != nullptr) [[unlikely]]
      vq_rt::RefuseReachingLeft(*this, m_Linked);
    return m_Linked;
  }
  // Let go of when the element it lies in left the model.
  if (LeftElementAbove() != nullptr) vq_rt::RefuseReachingLeft(*this, nullptr);
  // A reference registered nowhere, which the host could not link either.
  if (RegisteredNowhere())
    vq_rt::Raise("%s%s is not linked to an instance: a reference to a %s registered in no model; %s",
                 vq_rt::RunningHook().c_str(), DisplayName().c_str(),
                 ReferencedName(ReferencedClass(), ExternalTypeName()).c_str(), vq_rt::kRegisterAdvice);
  vq_rt::Raise("%s is not linked to an instance", DisplayName().c_str());
}

const char* VQ_ExternalBase::ExternalTypeName() const { return nullptr; }

bool VQ_ExternalBase::Accepts(VQ_Containable& instance) const {
  const char* wanted = ExternalTypeName();
  auto* container = dynamic_cast<VQ_Container*>(&instance);
  return wanted == nullptr || container == nullptr || container->ContainerDerivesFrom(wanted);
}

void VQ_ExternalBase::Link(VQ_Containable* instance) {
  if (instance == m_Linked) return;
  vq_rt::NoteLinkChange();
  VQ_Containable* owner = nullptr;
  bool holds = false;
  if (instance != nullptr) {
    if (!Accepts(*instance)) RefuseLink(*this, ReferencedName(ReferencedClass(), ExternalTypeName()), *instance);
    owner = &vq_rt::OwnerOf(*instance);
    holds = !vq_rt::LiesIn(*this, owner);
    // A reference names what it holds; a member has its owner's name. Named
    // before it is held: where either is refused, both are as they were.
    const bool names = holds && owner == instance && instance->NamedAfter() == nullptr;
    if (names) instance->NameAfter(this);
    try {
      if (holds) owner->AddRef();
    } catch (...) {
      if (names) instance->NameAfter(nullptr);
      throw;
    }
  }
  VQ_Containable* const old = m_Linked;
  VQ_Containable* const oldOwner = m_Owner;
  const bool held = m_HoldsOwner;
  m_Linked = instance;
  m_Owner = owner;
  m_HoldsOwner = holds;
  if (held) {
    if (oldOwner == old && old->NamedAfter() == this) old->NameAfter(nullptr);
    LetGo(oldOwner);
  }
}

void LetGoOfLinksBelow(VQ_Containable& object, bool all) noexcept {
  if (auto* reference = dynamic_cast<VQ_ExternalBase*>(&object)) {
    if (reference->m_Linked == nullptr) return;
    if (!all && (reference->m_HoldsOwner || vq_rt::LiesIn(*reference, reference->m_Owner))) return;
    if (reference->m_HoldsOwner) {
      reference->Link(nullptr);
    } else {
      reference->m_Linked = reference->m_Owner = nullptr;
    }
    return;
  }
  if (auto* member = dynamic_cast<VQ_VirtualBase*>(&object)) {
    if (VQ_Type* linked = member->LinkedIfAny()) LetGoOfLinksBelow(*linked, all);
    return;
  }
  if (auto* container = dynamic_cast<VQ_Container*>(&object))
    for (int i = 0; i < container->PropertyCount(); ++i) LetGoOfLinksBelow(*container->PropertyAt(i), all);
  if (auto* array = dynamic_cast<VQ_Matrix*>(&object)) {
    // Elements are all of one type: where the first holds nothing that
    // links, none does (a grid's variables are not walked).
    for (int slot = 0; slot < array->ElementSlots(); ++slot) {
      VQ_Type* element = array->ElementAtSlot(slot);
      if (element == nullptr) continue;
      if (dynamic_cast<VQ_Container*>(element) == nullptr && dynamic_cast<VQ_Matrix*>(element) == nullptr &&
          dynamic_cast<VQ_VirtualBase*>(element) == nullptr && dynamic_cast<VQ_ExternalBase*>(element) == nullptr)
        return;
      LetGoOfLinksBelow(*element, all);
    }
  }
}

// ---------------------------------------------------------------------------

VQ_VirtualBase::VQ_VirtualBase(VQ_Type*) : VQ_STRINGPARAMETER(false) {}
VQ_VirtualBase& VQ_VirtualBase::operator=(const VQ_VirtualBase& other) {
  VQ_STRINGPARAMETER::operator=(other);
  return *this;
}
VQ_VirtualBase::~VQ_VirtualBase() {
  VQ_AssignmentTransaction::Forget(*this);
  Link(nullptr);
}

VQ_Type* VQ_VirtualBase::AddProperty(VQ_Container* owner, const char* name, const char* description, int direction,
                                     bool flag) {
  RegisterIn(owner, name, description, direction, flag, VQ_RegistrationForm::Virtual);
  return this;
}

VQ_Type* VQ_VirtualBase::LinkDefault() {
  VQ_Type* instance = vq_rt::MadeOrOutOfMemory([&] { return NewDefaultVirtual(); });
  if (instance == nullptr)
    vq_rt::Raise("%s: no instance of \"%s\" could be made", DisplayName().c_str(),
                 VirtualBaseType() ? vq_rt::SignatureName(VirtualBaseType()).c_str() : "(unknown type)");
  Link(instance);
  VQ_AssignmentTransaction::MadeDefault(*this);
  return m_Linked;
}

VQ_Type* VQ_VirtualBase::NewDefaultVirtual() { return nullptr; }
const char* VQ_VirtualBase::VirtualBaseType() { return nullptr; }

bool VQ_VirtualBase::Accepts(VQ_Type&) const { return true; }

void VQ_VirtualBase::Link(VQ_Type* instance) {
  if (instance == m_Linked) return;
  if (instance != nullptr) {
    if (!Accepts(*instance))
      RefuseLink(*this, ReferencedName(ReferencedClass(), const_cast<VQ_VirtualBase*>(this)->VirtualBaseType()),
                 *instance);
    instance->AddRef();
    instance->AttachAsLinked(this);
  }
  VQ_Type* old = m_Linked;
  m_Linked = instance;
  if (old != nullptr) {
    // One that goes now goes under its name: its elements' holders are told
    // it. One that lives on lives on its own, reaching nothing of the
    // instance it was a part of.
    if (old->RefCount() > 1) {
      old->Detach();
      LetGoOfLinksBelow(*old, false);
    }
    old->Release();
  }
}

// The member's value names the type in use; only the base type is offered.
void VQ_VirtualBase::StoreLayer(Layer layer, const XUValue& value) {
  const char* base = VirtualBaseType();
  if (layer == kUser && base != nullptr && XUValue::CompareCI(value.AsString(), base) != 0)
    vq_rt::Raise("%s: \"%s\" cannot replace \"%s\"", DisplayName().c_str(), vq_rt::UserText(value.AsString()).c_str(),
                 vq_rt::SignatureName(base).c_str());
}
bool VQ_VirtualBase::HasLayer(Layer layer) const { return layer == kTypeDefault; }
void VQ_VirtualBase::ReadLayer(Layer, XUValue& out) const {
  const char* base = const_cast<VQ_VirtualBase*>(this)->VirtualBaseType();
  out.SetString(base ? base : "");
}

// ---------------------------------------------------------------------------

VQ_External<VQ_INTEGERPARAMETER>::VQ_External() : VQ_ExternalBase(nullptr) {}
VQ_External<VQ_INTEGERPARAMETER>::VQ_External(const VQ_External& other) = default;
VQ_External<VQ_INTEGERPARAMETER>& VQ_External<VQ_INTEGERPARAMETER>::operator=(const VQ_External& other) = default;
VQ_External<VQ_INTEGERPARAMETER>::~VQ_External() = default;
VQ_INTEGERPARAMETER& VQ_External<VQ_INTEGERPARAMETER>::operator*() {
  return static_cast<VQ_INTEGERPARAMETER&>(*ExternalLink());
}
const char* VQ_External<VQ_INTEGERPARAMETER>::ExternalTypeName() const { return VQ_INTEGERPARAMETER::VQ_ContainerId(); }
bool VQ_External<VQ_INTEGERPARAMETER>::Accepts(VQ_Containable& instance) const {
  return dynamic_cast<VQ_INTEGERPARAMETER*>(&instance) != nullptr;
}
const std::type_info* VQ_External<VQ_INTEGERPARAMETER>::ReferencedClass() const { return &typeid(VQ_INTEGERPARAMETER); }

VQ_Virtual<VQ_REALPARAMETER>::VQ_Virtual() : VQ_VirtualBase(nullptr) { VQ_STRINGPARAMETER::InitializeSystemAttributes(); }
VQ_Virtual<VQ_REALPARAMETER>& VQ_Virtual<VQ_REALPARAMETER>::operator=(const VQ_Virtual& other) {
  VQ_VirtualBase::operator=(other);
  return *this;
}
VQ_Virtual<VQ_REALPARAMETER>::~VQ_Virtual() = default;
VQ_REALPARAMETER& VQ_Virtual<VQ_REALPARAMETER>::operator*() { return static_cast<VQ_REALPARAMETER&>(*VirtualLink()); }
VQ_Type* VQ_Virtual<VQ_REALPARAMETER>::NewDefaultVirtual() { return vq_rt::New<VQ_REALPARAMETER>(true); }
const char* VQ_Virtual<VQ_REALPARAMETER>::VirtualBaseType() { return VQ_REALPARAMETER::VQ_ContainerId(); }
bool VQ_Virtual<VQ_REALPARAMETER>::Accepts(VQ_Type& instance) const {
  return dynamic_cast<VQ_REALPARAMETER*>(&instance) != nullptr;
}
const std::type_info* VQ_Virtual<VQ_REALPARAMETER>::ReferencedClass() const { return &typeid(VQ_REALPARAMETER); }
