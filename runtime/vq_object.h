#pragma once
// The runtime's object root and the property layers every model, port,
// parameter, variable, set and array is built on.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vq_api.h"
#include "vq_memory.h"
#include "vq_value.h"

class VQ_Container;
class VQ_VarParamProp;

namespace vq_rt {
struct ParamAttributes;
// The type name of a type signature: "Model DOMAIN\tV8.4" names DOMAIN,
// "Matrix\tV8.4" Matrix.
KYV_API std::string SignatureName(const char* signature);

// A name in 4 bytes: up to 2 characters in place, an element's
// non-negative integer indices packed in place and read back as their text
// ("(3)", "(1,2,3)"), any other text in a table of the runtime's, by
// number. The top bits tell which.
class KYV_API CompactName {
 public:
  CompactName() = default;
  CompactName(const CompactName&) = delete;
  CompactName& operator=(const CompactName&) = delete;
  ~CompactName() { Release(); }

  void Assign(const char* text);
  // False, leaving the name as it was, where the indices do not fit in
  // place; the caller then gives their text.
  bool AssignIndices(const int* indices, int count);
  // Packed indices are written out on each call into one of a few buffers
  // of the calling thread: use the text at once, as messages and paths do.
  const char* c_str() const;
  bool empty() const { return m_Bits == 0; }

 private:
  // The top two bits: 01, 10 and 11 for one, two and three indices; 00 for
  // the rest, told apart by the next two (01 a text's number) or, for a
  // name in place, by its last byte, 1.
  static constexpr int kIndexCountShift = 30;
  static constexpr std::uint32_t kTextTag = 1u << 28, kTextNumber = kTextTag - 1;
  static constexpr std::uint32_t kInPlaceTag = 1u << 24;
  int IndexCount() const { return static_cast<int>(m_Bits >> kIndexCountShift); }
  bool IsText() const { return IndexCount() == 0 && (m_Bits & ~kTextNumber) == kTextTag; }
  void Release();
  std::uint32_t m_Bits = 0;
};
}  // namespace vq_rt

class VQ_Matrix;

// Root of every runtime object: a reference count and the runtime heap.
// Objects are released through their virtual destructor, which returns the
// memory to MyFree whichever module created them.
class KYV_API VQ_PtrVectorObject {
 public:
  VQ_PtrVectorObject();
  VQ_PtrVectorObject(const VQ_PtrVectorObject& other);
  VQ_PtrVectorObject& operator=(const VQ_PtrVectorObject& other);
  virtual ~VQ_PtrVectorObject();

  unsigned long AddRef();
  // Drops one reference; at none left the object is destroyed.
  unsigned long Release();
  unsigned long RefCount() const { return m_RefCount; }

  // On the runtime heap, in blocks of a multiple of 8 bytes: no runtime
  // object needs more alignment, and one of 40 bytes then takes 40.
  static void* operator new(std::size_t bytes);
  static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* block) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;
  static void operator delete(void*, void*) noexcept {}

 private:
  // An array's hold on an element it made: a reference like any other, but
  // one per element of a grid, so the recorder is not told.
  friend class VQ_Matrix;
  void HoldAsElement() { ++m_RefCount; }

  // 32 bits, so that the first member of a derived class packs beside it.
  std::uint32_t m_RefCount = 0;
};

class KYV_API VQ_Update : public VQ_PtrVectorObject {
 public:
  VQ_Update();
  VQ_Update(const VQ_Update& other);
  VQ_Update& operator=(const VQ_Update& other);
  ~VQ_Update() override;
};

// How a property was registered with its owner.
enum class VQ_RegistrationForm : unsigned char { None, Plain, Virtual, External };

// Something a container can hold: a property (registered with its owner), an
// array element (named by its index), the instance linked to a virtual
// member, or a part the runtime keeps inside an object without registering
// it. Carries the registration and the port settings.
class KYV_API VQ_Containable : public VQ_Update {
 public:
  enum class Role : unsigned char { Free, Property, Element, Linked, Part };

  VQ_Containable();
  // A copy is a new, unregistered object: identity is never copied.
  VQ_Containable(const VQ_Containable& other);
  VQ_Containable& operator=(const VQ_Containable& other);
  ~VQ_Containable() override;

  Role GetRole() const { return static_cast<Role>(FieldAt(kRoleShift, 3)); }
  // The registered name, or an element's index text such as "(3)".
  // An element's name is written out afresh on each call: see CompactName.
  const char* Name() const { return m_Name.c_str(); }
  // Whether no Construct registered this object: neither it, nor the array
  // it is an element of, is a property or an instance a reference names.
  // Inline: the host asks it of every reference of every equation.
  bool RegisteredNowhere() const {
    const VQ_Containable* outer = this;
    while (outer->GetRole() == Role::Element && outer->Parent() != nullptr) outer = outer->Parent();
    return outer->GetRole() == Role::Free && outer->NamedAfter() == nullptr;
  }
  // Null when the property was registered without one.
  const char* Description() const {
    const Rare* rare = RareIfAny();
    return rare != nullptr && rare->description != nullptr ? rare->description->c_str() : nullptr;
  }
  int Direction() const {
    const Rare* rare = RareIfAny();
    return rare != nullptr ? rare->direction : 0;
  }
  bool RegistrationFlag() const { return Bit(kFlagBit); }
  VQ_RegistrationForm Form() const { return static_cast<VQ_RegistrationForm>(FieldAt(kFormShift, 2)); }
  // The owner of a property, the array of an element, the member of a linked
  // instance; null for a free object.
  VQ_Containable* Parent() const {
    return reinterpret_cast<VQ_Containable*>(static_cast<std::uintptr_t>(m_ParentAndFields & kAddressMask));
  }

  void SetDirection(int direction);
  void UnsetIsToBeExported();
  bool IsToBeExported() const { return Bit(kExportBit); }
  void HostPortType(int type);
  int HostPortType() const {
    const Rare* rare = RareIfAny();
    return rare != nullptr ? rare->hostPortType : 0;
  }

  // A readable name for messages: the path from the top-level instance, the
  // instance named by its type ("DOMAIN.SECTION(2).NODECOUNT"). An instance
  // linked through a reference is named by the reference's path from the
  // instance that holds it ("XDOMAIN.LENGTH").
  std::string DisplayName() const;
  // The reference that names this free instance (the first that linked it);
  // null to name it by its type.
  void NameAfter(const VQ_Containable* reference);
  const VQ_Containable* NamedAfter() const {
    if (!Bit(kNamedBit)) return nullptr;
    const Rare* rare = LookUpRare();
    return rare != nullptr && rare->naming != nullptr ? static_cast<const VQ_Containable*>(rare->naming->after) : nullptr;
  }

  // Runtime bookkeeping of elements and linked instances.
  void AttachAsElement(VQ_Containable* array, const char* indexText);
  // By its integer indices kept in place; false, attaching nothing, where
  // they do not fit (the caller then gives their text).
  bool AttachAsElement(VQ_Containable* array, const int* indices, int count);
  void AttachAsLinked(VQ_Containable* member);
  void AttachAsPart(VQ_Containable* owner, const char* name);
  void Detach();
  // An element its array let go of while something else holds it: free,
  // and no longer part of the model, it lives until its last holder lets
  // go. `name` is the path it had, `why` says why it left, for a holder
  // that reaches it or anything in it; `never`, that it never was part of
  // the model (made outside its sets, and let go of at once).
  void LeaveArray(const char* name, const char* why, bool never = false) noexcept;
  bool LeftArray() const { return Bit(kLeftBit); }
  // What LeaveArray was told; null where it was told nothing.
  const char* LeftArrayName() const {
    const Rare* rare = RareIfAny();
    return rare != nullptr && rare->left != nullptr ? rare->left->name.c_str() : nullptr;
  }
  const char* LeftArrayReason() const {
    const Rare* rare = RareIfAny();
    return rare != nullptr && rare->left != nullptr ? rare->left->why.c_str() : nullptr;
  }
  bool NeverPartOfTheModel() const {
    const Rare* rare = RareIfAny();
    return rare != nullptr && rare->left != nullptr && rare->left->never;
  }
  // The element that left its array at the top of this object's chain of
  // owners (the object itself included): what lies in one is no part of
  // the model either. Null for an object of the model. Inline: a reference
  // asks it on each read.
  const VQ_Containable* LeftElementAbove() const {
    const VQ_Containable* top = this;
    while (top->Parent() != nullptr) top = top->Parent();
    return top->LeftArray() ? top : nullptr;
  }

 protected:
  // Registers this object as a property of owner; returns this.
  void RegisterIn(VQ_Container* owner, const char* name, const char* description, int direction, bool flag,
                  VQ_RegistrationForm form);

  template <class T>
  using Hidden = vq_rt::HiddenAddress<T>;
  // Apart from the object, in a table keyed by its address: few objects
  // have these, and elements only where a holder besides the array has one.
  // The table and the fields hide the addresses they keep (Hidden), so that
  // a leaked object stays a leak in a leak checker's eyes.
  struct Rare {
    // A free object's name (see NameAfter), and where the names from it were
    // last found to end: a walk up the names leaps there while no step it
    // leaps over changed since (`generation`, see NamesEnd).
    struct Naming {
      Hidden<const VQ_Containable> after;
      Hidden<const VQ_Containable> end;
      std::uint64_t generation = 0;
    };
    std::unique_ptr<std::string> description;
    std::unique_ptr<Naming> naming;  // only while named: see kNamedBit
    int hostPortType = 0;
    int direction = 0;  // only ports have one
    std::vector<Hidden<VQ_VarParamProp>> dependents;  // of a property that holds a value
    vq_rt::ParamAttributes* attributes = nullptr;  // a parameter's bounds and units, owned by it
    struct Left {
      std::string name, why;
      bool never;
    };
    std::unique_ptr<Left> left;  // see LeaveArray
    bool Empty() const {
      return description == nullptr && naming == nullptr && hostPortType == 0 && direction == 0 &&
             dependents.empty() && attributes == nullptr && left == nullptr;
    }
  };
  Rare& RareFields();
  Rare* RareIfAny() const { return Bit(kRareBit) ? LookUpRare() : nullptr; }
  // Set while the open assignment transaction holds what to put back for
  // this object; its end clears it. Not copied.
  bool TransactionMark() const { return Bit(kMarkBit); }
  void SetTransactionMark(bool on) { SetBit(kMarkBit, on); }
  // Set while a parameter holds a default a derived class level of its
  // object gave (see vq_levels.h). Not copied.
  bool LevelDefaultMark() const { return Bit(kLevelDefaultBit); }
  void SetLevelDefaultMark(bool on) { SetBit(kLevelDefaultBit, on); }
  // Bits a derived kind keeps in the base rather than in a member of its
  // own; they go with a copy, as the kind's value does.
  bool KindBit(unsigned bit) const { return Bit(kKindShift + static_cast<int>(bit)); }
  void SetKindBit(unsigned bit, bool on) { SetBit(kKindShift + static_cast<int>(bit), on); }

 private:
  Rare* LookUpRare() const;
  struct RareTable;
  // Where the names from `object` end, up its owners and the references
  // free objects are named after; null where they go round. With
  // `leapFromHere`, a leap from `object` to there is about to be kept.
  static const VQ_Containable* NamesEnd(const VQ_Containable* object, bool leapFromHere = false);
  // This object's step up the names (its owner, or the reference it is
  // named after) changed: the leaps over it are stale, its own too.
  [[gnu::cold, gnu::noinline]] void StepChanged();

  // The name packs beside the reference count, and the parent's address
  // (48 bits at most) shares a word with the small fields, so that the
  // base takes 24 bytes and a variable element 32.
  static constexpr int kAddressBits = 48;
  static constexpr std::uint64_t kAddressMask = (std::uint64_t{1} << kAddressBits) - 1;
  enum Field : int {
    kRoleShift = kAddressBits,  // 3 bits
    kFormShift = kRoleShift + 3,  // 2 bits
    kFlagBit = kFormShift + 2,
    kExportBit,
    kRareBit,  // an entry of RareTable is this object's
    kMarkBit,  // see TransactionMark
    kLeftBit,  // see LeaveArray
    kNamedBit,  // Rare::naming is set: the rest are named after no reference without a look-up
    kLeapedOverBit,  // a walk up the names from another object leaps over this one's step: see NamesEnd
    kLevelDefaultBit,  // see LevelDefaultMark
    kKindShift,  // the rest, three bits: see KindBit
  };
  static constexpr std::uint64_t kKindMask = ~std::uint64_t{0} << kKindShift;
  static_assert(kKindShift + 3 <= 64, "a parameter keeps its three layers in the kind bits");
  bool Bit(int bit) const { return (m_ParentAndFields >> bit) & 1u; }
  void SetBit(int bit, bool on) {
    m_ParentAndFields = on ? m_ParentAndFields | (std::uint64_t{1} << bit) : m_ParentAndFields & ~(std::uint64_t{1} << bit);
  }
  unsigned FieldAt(int shift, int width) const { return static_cast<unsigned>(m_ParentAndFields >> shift) & ((1u << width) - 1); }
  void SetFieldAt(int shift, int width, unsigned value) {
    const std::uint64_t mask = ((std::uint64_t{1} << width) - 1) << shift;
    m_ParentAndFields = (m_ParentAndFields & ~mask) | ((static_cast<std::uint64_t>(value) << shift) & mask);
  }
  void SetRole(Role role) { SetFieldAt(kRoleShift, 3, static_cast<unsigned>(role)); }
  void SetParent(VQ_Containable* parent);

  vq_rt::CompactName m_Name;
  std::uint64_t m_ParentAndFields = std::uint64_t{1} << kExportBit;
};

namespace vq_rt {
// `holder` reaches `reached`, which is no longer part of the model or lies
// in what is not (see VQ_Containable::LeftElementAbove), or, with null, the
// holder lies in such an element itself: VQ_Error naming both and why it
// left.
[[noreturn]] KYV_API void RefuseReachingLeft(const VQ_Containable& holder, const VQ_Containable* reached);
// `reached`, which lies in an element no longer part of the model, by the
// path it had, and why it left ("X.E(3), which is no longer part of the
// model: ..."), or its name where it is part of the model: written into
// `out`, cut to fit, so that no text is made in one module and freed in
// another.
KYV_API void NoLongerPartOfTheModel(const VQ_Containable& reached, char* out, size_t size);
}  // namespace vq_rt

enum VQ_AssignStatus { VQ_ASSIGN_OK = 0, VQ_ASSIGN_OVERRIDDEN = 1 };

// A property that holds or stands for a value.
class KYV_API VQ_VarParamProp : public VQ_Containable {
 public:
  VQ_VarParamProp();
  VQ_VarParamProp(const VQ_VarParamProp& other);
  VQ_VarParamProp& operator=(const VQ_VarParamProp& other);
  ~VQ_VarParamProp() override;

  // A default assignment. A user's own value wins over it; a value outside
  // the property's bounds or valid set is refused with VQ_Error.
  virtual VQ_AssignStatus Assign(VQ_Value* value);

  // Current value, by kind; VQ_Error when the property has no such value.
  virtual int Integer() const;
  virtual double Real() const;
  virtual const char* String() const;

  // Dependents are told when this property goes away (arrays bound to a set).
  void AddDependent(VQ_VarParamProp* dependent);
  void RemoveDependent(VQ_VarParamProp* dependent);

 protected:
  // Called on each dependent when `source` is destroyed.
  virtual void DependencyGone(VQ_VarParamProp* source);
};

class KYV_API VQ_Type : public VQ_VarParamProp {
 public:
  VQ_Type();
  VQ_Type(const VQ_Type& other);
  VQ_Type& operator=(const VQ_Type& other);
  ~VQ_Type() override;

  // Registers this member as a property of owner and returns it.
  VQ_Type* AddProperty(VQ_Container* owner, const char* name, const char* description, int direction, bool flag);
};
