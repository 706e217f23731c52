/*
 * Keeps a port's connections as a set of names in a part called CONNECTIONNAMES. Connect gives
 * back the port that FindConnectionPort returns for a name, or else the one CreateConnectionPort
 * makes. Disconnect rebuilds the name set without the name. Both hooks return null here, so on
 * this type alone Connect reports an error for every name.
 */
#include "vq_multiport.h"

#include "vq_error.h"
#include "vq_memory.h"

const char* VQ_MULTIPORT_BaseType::VQ_ContainerId() {
  static const char kId[] = "Port MULTIPORT\tV8.4";
  return kId;
}

VQ_MULTIPORT_BaseType::VQ_MULTIPORT_BaseType() : m_ConnectionNames(true) {
  m_ConnectionNames.AttachAsPart(this, "CONNECTIONNAMES");
}

VQ_MULTIPORT_BaseType& VQ_MULTIPORT_BaseType::operator=(const VQ_MULTIPORT_BaseType& other) {
  VQ_PortType::operator=(other);
  m_ConnectionNames = other.m_ConnectionNames;
  return *this;
}

VQ_MULTIPORT_BaseType::~VQ_MULTIPORT_BaseType() = default;

const char* VQ_MULTIPORT_BaseType::VQ_DefaultDESCRIPTION() const { return VQ_ContainerId(); }
bool VQ_MULTIPORT_BaseType::IsAMultiport() const { return true; }

VQ_STRINGSET& VQ_MULTIPORT_BaseType::ConnectionNames() { return m_ConnectionNames; }
const VQ_STRINGSET& VQ_MULTIPORT_BaseType::ConnectionNames() const { return m_ConnectionNames; }

VQ_PortType* VQ_MULTIPORT_BaseType::Connect(const char* name, unsigned int flags) {
  if (name == nullptr || *name == '\0') vq_rt::Raise("%s: a connection needs a name", DisplayName().c_str());
  if (VQ_PortType* port = FindConnectionPort(name)) return port;
  // MadeOrOutOfMemory turns a null made while the heap refused into std::bad_alloc, so the error
  // below only follows a factory that made nothing for another reason.
  VQ_PortType* port = vq_rt::MadeOrOutOfMemory([&] { return CreateConnectionPort(name, flags); });
  if (port == nullptr) vq_rt::Raise("%s: no port could be made for the connection \"%s\"", DisplayName().c_str(), name);
  return port;
}

bool VQ_MULTIPORT_BaseType::Disconnect(const char* name) {
  const VQ_SetValue& names = m_ConnectionNames.v();
  if (name == nullptr || !(names >= name)) return false;
  VQ_StrSetValue remaining;
  // Every entry that compares equal to the name through CompareCI is left out.
  for (int i = 0; i < names.SetSize(); ++i)
    if (XUValue::CompareCI(names.StringAt(i), name) != 0) remaining += names.StringAt(i);
  VQ_Value value(remaining, 0u);
  // The rebuilt set goes through Assign, so Disconnect gives true only where that assignment
  // returns VQ_ASSIGN_OK.
  return m_ConnectionNames.Assign(&value) == VQ_ASSIGN_OK;
}

VQ_PortType* VQ_MULTIPORT_BaseType::CreateConnectionPort(const char*, unsigned int) { return nullptr; }
VQ_PortType* VQ_MULTIPORT_BaseType::FindConnectionPort(const char*) { return nullptr; }
