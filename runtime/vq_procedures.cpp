/*
 * Runs the native side of compiled procedures: it loads a routine from a shared library, keeps a
 * wrapper's argument buffer, bound elements and derivative arrays, and judges what the routine
 * returns. FinalizeConstruction lays out the buffer and the element table. The Pack calls then
 * copy element values in at m_ElementCursor and note any change. EnsureCompatibleDLLLoaded loads
 * the routine before a call, and CheckIFailAndOutputs decides afterwards whether the results count
 * as the last call. The owners of bound elements are held by reference count and released together
 * when the description goes. A thread-local record of the array argument just filled lets
 * OneElementTooMany word a failed element look-up.
 */
#include "vq_procedures.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vq_driver.h"
#include "vq_dynlib.h"
#include "vq_error.h"
#include "vq_format.h"
#include "vq_links.h"
#include "vq_memory.h"

namespace {

// One process-wide value, built on first use; empty means LibraryPath falls back to the wrapper's
// module directory.
std::string& LibraryDirectory() {
  static std::string directory;
  return directory;
}

// Runtime-heap arrays: zeroed, null on refusal or a size out of range.
template <class T>
T* AllocateArray(long long count) {
  // A zero or negative count gives null rather than an empty block, so AllocateArray<double>(0) is
  // null, and CopyArray of an empty array is null too.
  if (count <= 0 || count > INT_MAX) return nullptr;
  auto* block = static_cast<T*>(MyAllocate(static_cast<size_t>(count) * sizeof(T)));
  // The zeroing means that packing a 0 into a fresh slot matches what is there and is not counted
  // as a change.
  if (block != nullptr) std::memset(static_cast<void*>(block), 0, static_cast<size_t>(count) * sizeof(T));
  return block;
}

template <class T>
T* CopyArray(const T* from, int count) {
  // A null source copies to null, and CopyStorage does not count that as a refusal.
  if (from == nullptr) return nullptr;
  T* block = AllocateArray<T>(count);
  if (block != nullptr) std::memcpy(static_cast<void*>(block), from, static_cast<size_t>(count) * sizeof(T));
  return block;
}

// Used by TypeSize and PackStr, so a packed text keeps at most 255 characters.
constexpr int kStringSize = 256;  // bytes of one text argument, its terminating zero included

// The call whose array argument has all its elements, in the hook (of the
// model, in the pass) that describes it.
struct FullArgument {
  const VQ_ProcedureType* call = nullptr;
  int argument = 0;
  const VQ_ModelType* model = nullptr;
  std::uint64_t pass = 0;
};
// Each thread keeps its own record, so a call noted on one thread never words a failure on
// another.
thread_local FullArgument t_FullArgument;

}  // namespace

// ---------------------------------------------------------------------------

DLLFunction::DLLFunction() = default;

// Closing the library invalidates m_Address, so a routine pointer taken from this object must not
// outlive it.
DLLFunction::~DLLFunction() {
  if (m_Handle != nullptr) vq_rt::CloseLibrary(m_Handle);
}

bool DLLFunction::Load(const char* path, const char* routine) {
  // Everything is reset first, so a Load that fails leaves Loaded() false with only the new Error
  // set.
  if (m_Handle != nullptr) vq_rt::CloseLibrary(m_Handle);
  m_Handle = nullptr;
  m_Address = nullptr;
  m_Path = path != nullptr ? path : "";
  m_Error.clear();
  // A path is loaded as it stands: no search of the system.
  if (!vq_rt::HasDirectory(m_Path)) {
    m_Error = "\"" + m_Path + "\" is no path to a library";
    return false;
  }
  std::string why;
  m_Handle = vq_rt::OpenLibrary(m_Path, why);
  if (m_Handle == nullptr) {
    m_Error = "cannot load \"" + m_Path + "\": " + why;
    return false;
  }
  // A null routine name is looked up as "".
  m_Address = vq_rt::FindSymbol(m_Handle, routine != nullptr ? routine : "");
  if (m_Address == nullptr) {
    m_Error = "\"" + m_Path + "\" has no routine \"" + (routine != nullptr ? routine : "") + "\"";
    // On a missing routine the library is closed again, so handle and address are both null after
    // any failure.
    vq_rt::CloseLibrary(m_Handle);
    m_Handle = nullptr;
    return false;
  }
  return true;
}

const char* DLLFunction::Path() const { return m_Path.c_str(); }
const char* DLLFunction::Error() const { return m_Error.c_str(); }
// The cast does not check that the symbol has the sixteen-address signature.
VQ_Procedure13 DLLFunction::GetProcedure13Address() const {
  return reinterpret_cast<VQ_Procedure13>(m_Address);
}

// ---------------------------------------------------------------------------

ConstProcValue::ConstProcValue() = default;
ConstProcValue::ConstProcValue(const ConstProcValue& other) = default;
ConstProcValue& ConstProcValue::operator=(const ConstProcValue& other) = default;
ConstProcValue::~ConstProcValue() = default;

// Assigning a number leaves m_Text in place, but String() reads it only while the kind is String.
ConstProcValue& ConstProcValue::operator=(int value) {
  m_Kind = Kind::Integer;
  m_Int = value;
  return *this;
}
ConstProcValue& ConstProcValue::operator=(double value) {
  m_Kind = Kind::Real;
  m_Real = value;
  return *this;
}
ConstProcValue& ConstProcValue::operator=(const char* value) {
  m_Kind = Kind::String;
  m_Text = value != nullptr ? value : "";
  return *this;
}

int ConstProcValue::Integer() const {
  if (m_Kind == Kind::Real) {
    // Out-of-range reals saturate rather than overflow.
    if (!(m_Real > INT_MIN)) return INT_MIN;
    // A NaN fails the test above and already gave INT_MIN; a real in range is cut toward zero, so
    // -2.7 gives -2.
    if (!(m_Real < INT_MAX)) return INT_MAX;
    return static_cast<int>(m_Real);
  }
  // A value never assigned, or a text, reads as 0.
  return m_Kind == Kind::Integer ? m_Int : 0;
}
double ConstProcValue::Real() const {
  if (m_Kind == Kind::Integer) return m_Int;
  return m_Kind == Kind::Real ? m_Real : 0.0;
}
const char* ConstProcValue::String() const {
  // The pointer stays valid only until the next text is assigned.
  return m_Kind == Kind::String ? m_Text.c_str() : "";
}

// ---------------------------------------------------------------------------

VQ_EquationType::VQ_EquationType() = default;
VQ_EquationType::VQ_EquationType(const VQ_EquationType& other) = default;
VQ_EquationType& VQ_EquationType::operator=(const VQ_EquationType& other) = default;
VQ_EquationType::~VQ_EquationType() = default;
VQ_ProcedureType* VQ_EquationType::Procedure() const { return nullptr; }

// m_Name joins name and suffix, with null counting as "", so "CALL" and "[1]" give "CALL[1]".
VQ_ProcedureEquationType::VQ_ProcedureEquationType(VQ_ProcedureType* procedure, int sequence, int tag,
                                                   VQ_Containable* owner, const char* name, int index, int tag2,
                                                   const char* suffix)
    : m_Procedure(procedure),
      m_Sequence(sequence),
      m_Tag(tag),
      m_Owner(owner),
      m_Index(index),
      m_Tag2(tag2),
      m_Name(std::string(name != nullptr ? name : "") + (suffix != nullptr ? suffix : "")),
      m_Suffix(suffix != nullptr ? suffix : "") {}
VQ_ProcedureEquationType::VQ_ProcedureEquationType(const VQ_ProcedureEquationType& other) = default;
VQ_ProcedureEquationType& VQ_ProcedureEquationType::operator=(const VQ_ProcedureEquationType& other) = default;
VQ_ProcedureEquationType::~VQ_ProcedureEquationType() = default;
const char* VQ_ProcedureEquationType::Name() const { return m_Name.c_str(); }
const char* VQ_ProcedureEquationType::Suffix() const { return m_Suffix.c_str(); }

// ---------------------------------------------------------------------------

VQ_ProcedureType::VQ_ProcedureType() = default;

// The list of holds is copied first: where that fails, nothing is taken.
VQ_ProcedureType::VQ_ProcedureType(const VQ_ProcedureType& other)
    : VQ_PtrVectorObject(other), m_HeldOwners(other.m_HeldOwners) {
  CopyStorage(other);
  // Each owner the original holds gets one more count, which the copy's LetGoOfBoundElements gives
  // back later.
  HoldAgain();
}

VQ_ProcedureType& VQ_ProcedureType::operator=(const VQ_ProcedureType& other) {
  if (this == &other) return *this;
  // Copied before anything changes, so an allocation failure here leaves this object as it was.
  std::vector<VQ_Containable*> held(other.m_HeldOwners);
  VQ_PtrVectorObject::operator=(other);
  // Also releases this object's own holds and routine, which leaves m_HeldOwners empty, so the
  // swap below puts the other's list in and leaves nothing in `held`.
  ReleaseStorage();
  CopyStorage(other);
  m_HeldOwners.swap(held);
  HoldAgain();
  return *this;
}

VQ_ProcedureType::~VQ_ProcedureType() {
  // Clears the calling thread's record if it names this wrapper, so OneElementTooMany does not
  // reach a destroyed call through it.
  NoteFullArgument(0);
  ReleaseStorage();
}

// The model in hook and the pass serial are stored so OneElementTooMany can refuse the record once
// either has moved on.
void VQ_ProcedureType::NoteFullArgument(int argument) noexcept {
  if (argument > 0)
    t_FullArgument = {this, argument, vq_rt::ModelInHook(), vq_rt::PassSerial()};
  else if (t_FullArgument.call == this)
    t_FullArgument = {};
}

void VQ_ProcedureType::ReleaseStorage() noexcept {
  ReleaseDescription();
  delete m_Routine;
  m_Routine = nullptr;
}

void VQ_ProcedureType::HoldAgain() noexcept {
  for (VQ_Containable* owner : m_HeldOwners)
    if (owner != nullptr) owner->AddRef();
}

namespace {
// AtTheCount means the decision waits for HoldBoundElements, when the caller is known.
enum class Hold { No, Yes, AtTheCount };

// Whether a bound element's owner is held, `caller` being the model that
// holds the wrapper, where known.
Hold HoldsOwner(const VQ_Containable& owner, const VQ_Containable* caller) {
  // An owner with no count lives by its own scope, and holding it would keep nothing alive.
  if (owner.RefCount() == 0) return Hold::No;
  // Holding an owner that contains the caller would make the two keep each other alive.
  if (caller != nullptr) return vq_rt::LiesIn(*caller, &owner) ? Hold::No : Hold::Yes;
  return dynamic_cast<const VQ_VarParam*>(&owner) != nullptr ? Hold::Yes : Hold::AtTheCount;
}
}  // namespace

void VQ_ProcedureType::HoldBoundElement(int position) {
  // m_HeldOwners was sized with the element table in FinalizeConstruction, so a position beyond it
  // is ignored.
  if (!ElementsExist(position, 1) || static_cast<size_t>(position) >= m_HeldOwners.size()) return;
  VQ_Containable& owner = vq_rt::OwnerOf(*m_ArgElements[position]);
  if (HoldsOwner(owner, vq_rt::ModelInHook()) != Hold::Yes) return;
  owner.AddRef();
  // The entry records the count taken, so LetGoOfBoundElements gives back exactly one.
  m_HeldOwners[static_cast<size_t>(position)] = &owner;
}

// Each entry is held once: those held already, and those held by none, are
// passed over whenever it runs again.
void VQ_ProcedureType::HoldBoundElements(const VQ_Containable& caller) {
  for (size_t i = 0; i < m_HeldOwners.size(); ++i) {
    if (m_HeldOwners[i] != nullptr || !ElementsExist(static_cast<int>(i), 1) || m_ArgElements[i] == nullptr) continue;
    VQ_Containable& owner = vq_rt::OwnerOf(*m_ArgElements[i]);
    // With a caller given, HoldsOwner answers only No or Yes.
    if (HoldsOwner(owner, &caller) != Hold::Yes) continue;
    owner.AddRef();
    m_HeldOwners[i] = &owner;
  }
}

// Last, as what goes may be the last hold on a model.
void VQ_ProcedureType::LetGoOfBoundElements() noexcept {
  std::vector<VQ_Containable*> owners;
  // The member is emptied before the first Release, so a second call while the releases run finds
  // nothing to release again.
  owners.swap(m_HeldOwners);
  for (VQ_Containable* owner : owners)
    if (owner != nullptr) owner->Release();
}

void VQ_ProcedureType::ForgetDescription() noexcept {
  ReleaseDescription();
  m_RealArraySize = 0;
  m_DerivativeCount = 0;
  m_IntegerValue = 0;
  m_SolverInputCount = m_InputElementCount = m_OutputValueCount = m_InputValueCount = m_OutputElementCount = 0;
  m_CallPending = false;
  m_InputsChanged = false;
  m_SlotCount = m_FirstOutputSlot = m_ElementCapacity = m_JacobianCapacity = 0;
  m_LastCallKind = kNoCall;
  // Cleared so that the first error of the next description is the one recorded.
  m_ArgumentStatus = 0;
  m_ErrorText.clear();
}

void VQ_ProcedureType::ReleaseDescription() noexcept {
  MyFree(m_ArgSlots);
  MyFree(m_JacobianValues);
  MyFree(m_DerivativeValues);
  MyFree(m_RealArray);
  MyFree(m_ArgElements);
  m_ArgSlots = m_JacobianValues = m_DerivativeValues = m_RealArray = nullptr;
  // The cursor points into the element table, so it goes with it.
  m_ArgElements = m_ElementCursor = nullptr;
  // The holds are given back last, after the buffers.
  LetGoOfBoundElements();
}

void VQ_ProcedureType::CopyStorage(const VQ_ProcedureType& other) {
  m_SlotCount = other.m_SlotCount;
  m_FirstOutputSlot = other.m_FirstOutputSlot;
  m_ElementCapacity = other.m_ElementCapacity;
  m_JacobianCapacity = other.m_JacobianCapacity;
  m_RealArraySize = other.m_RealArraySize;
  m_DerivativeCount = other.m_DerivativeCount;
  m_ArgSlots = CopyArray(other.m_ArgSlots, m_SlotCount);
  m_JacobianValues = CopyArray(other.m_JacobianValues, m_JacobianCapacity);
  m_DerivativeValues = CopyArray(other.m_DerivativeValues, m_DerivativeCount);
  m_RealArray = CopyArray(other.m_RealArray, m_RealArraySize);
  m_ArgElements = CopyArray(other.m_ArgElements, m_ElementCapacity);
  // The cursor keeps its offset: one 3 entries into the original's table points 3 entries into the
  // copy's.
  m_ElementCursor = other.m_ElementCursor != nullptr && m_ArgElements != nullptr
                        ? m_ArgElements + (other.m_ElementCursor - other.m_ArgElements)
                        : nullptr;
  // A Jacobian copy that is absent or refused leaves capacity 0, so EnsureJacobianValues allocates
  // again later.
  if (m_JacobianValues == nullptr) m_JacobianCapacity = 0;
  m_Routine = nullptr;  // loaded again at the copy's first call
  m_IntegerValue = other.m_IntegerValue;
  m_SolverInputCount = other.m_SolverInputCount;
  m_InputElementCount = other.m_InputElementCount;
  m_OutputValueCount = other.m_OutputValueCount;
  m_InputValueCount = other.m_InputValueCount;
  m_OutputElementCount = other.m_OutputElementCount;
  m_CallPending = other.m_CallPending;
  m_InputsChanged = true;  // the copy has not called its routine yet
  m_LastCallKind = kNoCall;
  m_ArgumentStatus = other.m_ArgumentStatus;
  m_AlwaysCall = other.m_AlwaysCall;
  m_PresetOutputs = other.m_PresetOutputs;
  m_ErrorText = other.m_ErrorText;
  // A buffer the heap refused leaves the copy unusable, and says so (no
  // virtual call here: this runs inside the copy constructor).
  bool refused = (other.m_ArgSlots && !m_ArgSlots) || (other.m_DerivativeValues && !m_DerivativeValues) ||
                 (other.m_ArgElements && !m_ArgElements);
  // m_ArgumentStatus was copied above, so where the original already had an error, that one stays
  // and this message is dropped.
  if (refused) ArgumentError(VQ_PROC_NO_MEMORY, "the storage of a procedure copy was refused by the heap");
}

// Only the routine goes; the buffers, bindings and description stay.
void VQ_ProcedureType::Destroy() {
  delete m_Routine;
  m_Routine = nullptr;
  ForgetLastCall();
}

const char* VQ_ProcedureType::Name() const { return ProcedureName(); }
VQ_COMPONENTLISTNAME* VQ_ProcedureType::ComponentListName() { return nullptr; }
// The defaults do nothing and leave `n` as it was.
int VQ_ProcedureType::Jacobian(double*, int&) { return VQ_PROC_OK; }
int VQ_ProcedureType::Residuals(double*, int&) { return VQ_PROC_OK; }
int VQ_ProcedureType::Precall(bool) { return VQ_PROC_OK; }
int VQ_ProcedureType::Postcall(bool) { return VQ_PROC_OK; }

// Outputs follow inputs in the element table: with 3 input elements, output 0 is entry 3.
VQ_VarParam* VQ_ProcedureType::OutputVar(int i) {
  if (i < 0 || i >= m_OutputElementCount || !ElementsExist(m_InputElementCount + i, 1)) return nullptr;
  return m_ArgElements[m_InputElementCount + i];
}

void VQ_ProcedureType::InitializeCStrings() {}

void VQ_ProcedureType::SetMode(bool alwaysCall, int flags) {
  m_AlwaysCall = alwaysCall;
  // Only bit 0 of flags is read.
  m_PresetOutputs = (flags & 1) != 0;
}

int VQ_ProcedureType::TypeSize(int type) {
  switch (type) {
    case VQ_PROC_TYPE_INTEGER:
    case VQ_PROC_TYPE_INTEGER2: return static_cast<int>(sizeof(int));
    case VQ_PROC_TYPE_REAL: return static_cast<int>(sizeof(double));
    case VQ_PROC_TYPE_STRING: return kStringSize;
    // An unknown code takes one 8-byte slot.
    default: return 8;
  }
}

bool VQ_ProcedureType::IsFortran() const { return false; }
int VQ_ProcedureType::LanguageBaseIndex() const { return 0; }

int VQ_ProcedureType::StringTableSlots(int count) const {
  if (IsFortran() || count <= 0) return 0;
  // Pointer bytes rounded up to 8-byte slots: 5 texts take 5 slots with 8-byte pointers, and (20 +
  // 7) / 8 = 3 slots with 4-byte ones.
  long long slots = (static_cast<long long>(count) * static_cast<long long>(sizeof(char*)) + 7) / 8;
  return slots > INT_MAX ? INT_MAX : static_cast<int>(slots);
}

bool VQ_ProcedureType::IsSolverVariable(const VQ_VarParam& element) {
  // An element of any other type is not a solver variable.
  auto* variable = dynamic_cast<const VQ_REALVARIABLE*>(&element);
  return variable != nullptr && variable->IsSolverVariable();
}

std::string VQ_ProcedureType::LibraryPath() const {
  std::string directory = vq_rt::ProcedureLibraryDirectory();
  if (directory.empty()) {
    // The module that holds the wrapper class's virtual table.
    directory = vq_rt::ModuleDirectory(*reinterpret_cast<void* const*>(this));
    if (directory.empty()) directory = ".";
  }
  // With directory "/opt/lib", the path is "/opt/lib/" followed by LibraryFileName(DLLName()).
  return directory + "/" + vq_rt::LibraryFileName(DLLName());
}

int VQ_ProcedureType::EnsureCompatibleDLLLoaded(int level) {
  // Level 4 is the sixteen-address call, the only one this runtime makes.
  if (level != 4) {
    ArgumentError(VQ_PROC_NOT_LOADED, "%s: call level %d is not supported", Name(), level);
    return VQ_PROC_NOT_LOADED;
  }
  // A routine already loaded is not loaded again.
  if (m_Routine != nullptr && m_Routine->Loaded()) return VQ_PROC_OK;
  if (m_Routine == nullptr) m_Routine = vq_rt::New<DLLFunction>();
  if (m_Routine == nullptr) return ReportError(VQ_PROC_NO_MEMORY, "%s: the routine handle was refused by the heap", Name());
  std::string path = LibraryPath();
  // On failure the DLLFunction is kept, so the next call tries Load again on the same object.
  if (!m_Routine->Load(path.c_str(), ProcedureName())) {
    // Not kept as the description error: a later call may find the library.
    m_ErrorText = std::string(Name()) + ": " + m_Routine->Error();
    ForgetLastCall();
    return VQ_PROC_NOT_LOADED;
  }
  return VQ_PROC_OK;
}

int VQ_ProcedureType::CheckIFailAndOutputs(int failure, CallType kind, bool) {
  if (failure != 0) {
    ForgetLastCall();
    // Every failure here forgets the last call, so LastCall is false for all kinds until a call
    // succeeds.
    m_ErrorText = std::string(Name()) + ": the routine reported failure (flag " + std::to_string(failure) + ")";
    return VQ_PROC_ROUTINE_FAILED;
  }
  for (int i = 0; i < m_OutputValueCount; ++i) {
    // A missing buffer or a slot past the count reads as NaN and fails; with first output slot 4
    // and two outputs, slots 4 and 5 must be finite.
    double value = m_ArgSlots != nullptr && m_FirstOutputSlot + i < m_SlotCount ? m_ArgSlots[m_FirstOutputSlot + i]
                                                                                  : NAN;
    if (!std::isfinite(value)) {
      ForgetLastCall();
      m_ErrorText = std::string(Name()) + ": output " + std::to_string(i + 1) + " is not a finite number";
      return VQ_PROC_BAD_OUTPUT;
    }
  }
  m_LastCallKind = kind;
  m_InputsChanged = false;  // the results now belong to the packed inputs
  return VQ_PROC_OK;
}

void VQ_ProcedureType::HandleDerivatives(bool negate) {
  if (!negate) {
    // One entry per output element and input value: 2 output elements and 3 input values give 6
    // zeroed doubles.
    long long count = static_cast<long long>(m_OutputElementCount) * m_InputValueCount;
    MyFree(m_DerivativeValues);
    m_DerivativeValues = nullptr;
    m_DerivativeCount = 0;
    if (count > 0) {
      m_DerivativeValues = AllocateArray<double>(count);
      // On refusal the count stays 0, so the negating branch later does nothing.
      if (m_DerivativeValues == nullptr)
        ArgumentError(VQ_PROC_NO_MEMORY, "%s: %lld derivative entries were refused by the heap", Name(), count);
      else
        m_DerivativeCount = static_cast<int>(count);
    }
    return;
  }
  // Also before any Jacobian evaluation has made room for the values.
  if (m_DerivativeValues == nullptr || !EnsureJacobianValues(m_DerivativeCount)) return;
  // A derivative of 0.5 becomes a Jacobian value of -0.5, in the same order.
  for (int i = 0; i < m_DerivativeCount; ++i) m_JacobianValues[i] = -m_DerivativeValues[i];
}

bool VQ_ProcedureType::EnsureJacobianValues(int count) {
  // Asking for no values allocates nothing and tells only whether an array already exists.
  if (count <= 0) return m_JacobianValues != nullptr;
  if (m_JacobianValues != nullptr && m_JacobianCapacity >= count) return true;
  double* values = AllocateArray<double>(count);
  if (values == nullptr) return false;
  // Growing keeps the old values and zeroes the rest: capacity 4 grown to 6 keeps the 4 and adds 2
  // zeros. The array never shrinks.
  if (m_JacobianValues != nullptr)
    std::memcpy(values, m_JacobianValues, static_cast<size_t>(m_JacobianCapacity) * sizeof(double));
  MyFree(m_JacobianValues);
  m_JacobianValues = values;
  m_JacobianCapacity = count;
  return true;
}

void VQ_ProcedureType::FinalizeConstruction(int firstOutputSlot, int slots) {
  MyFree(m_ArgSlots);
  MyFree(m_ArgElements);
  m_ArgSlots = nullptr;
  m_ArgElements = m_ElementCursor = nullptr;
  LetGoOfBoundElements();
  m_SlotCount = 0;
  m_ElementCapacity = 0;
  m_FirstOutputSlot = firstOutputSlot;
  // Output values are counted one per output element.
  m_OutputValueCount = m_OutputElementCount;
  // The outputs must fit after their first slot: 10 slots with outputs from slot 8 hold 2 outputs,
  // and a third (8 + 3 > 10) is an error.
  if (slots < 0 || firstOutputSlot < 0 || firstOutputSlot + m_OutputValueCount > slots) {
    ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: %d slots cannot hold outputs from slot %d", Name(), slots,
                  firstOutputSlot);
    return;
  }
  long long elements = static_cast<long long>(m_InputElementCount) + m_OutputElementCount;
  // A layout of no slots still gets a block, but m_SlotCount stays 0, so RequireRoom refuses any
  // write.
  m_ArgSlots = AllocateArray<double>(slots == 0 ? 1 : slots);
  m_ArgElements = elements > 0 ? AllocateArray<VQ_VarParam*>(elements) : nullptr;
  // Room for a hold per element now: binding one takes no memory.
  bool holds = true;
  try {
    if (m_ArgElements != nullptr) m_HeldOwners.assign(static_cast<size_t>(elements), nullptr);
  } catch (const std::bad_alloc&) {
    holds = false;
  }
  // On any failure the counts stay 0, so ElementsExist refuses every element and RequireRoom every
  // write.
  if (m_ArgSlots == nullptr || (elements > 0 && (m_ArgElements == nullptr || !holds))) {
    ArgumentError(VQ_PROC_NO_MEMORY, "%s: the argument storage (%s, %s) was refused by the heap", Name(),
                  vq_rt::Counted(slots, "slot").c_str(), vq_rt::Counted(elements, "element").c_str());
    return;
  }
  m_SlotCount = slots;
  m_ElementCapacity = static_cast<int>(elements);
  m_ElementCursor = m_ArgElements;
}

bool VQ_ProcedureType::ElementsExist(int first, int count) const {
  return m_ArgElements != nullptr && first >= 0 && count >= 0 && first + count <= m_ElementCapacity;
}

// Sizes {3, 4} give 12 elements, a zero size gives 0, and no dimensions give 1.
long long VQ_ProcedureType::ElementCount(int dims, const int* sizes) const {
  long long count = 1;
  for (int d = 0; d < dims; ++d) {
    if (sizes[d] < 0) vq_rt::Raise("%s: negative dimension size %d", Name(), sizes[d]);
    count *= sizes[d];
    // Checked after each factor, so the running product stays below INT_MAX squared and the long
    // long cannot overflow.
    if (count > INT_MAX) vq_rt::Raise("%s: an array of more than %d elements", Name(), INT_MAX);
  }
  return count;
}

void VQ_ProcedureType::RequireRoom(const void* at, long long bytes, long long count, const char* what) const {
  auto* begin = reinterpret_cast<const char*>(m_ArgSlots);
  auto* end = begin + static_cast<size_t>(m_SlotCount) * sizeof(double);
  auto* from = static_cast<const char*>(at);
  // Testing `from > end` first keeps `end - from` from going negative.
  if (m_ArgSlots == nullptr || from < begin || from > end || bytes > end - from)
    vq_rt::Raise("%s: %s of %lld bytes lies outside the argument buffer", Name(), what, bytes);
  // With capacity 10 and the cursor at entry 7, 3 are left, and a count of 4 raises.
  long long left = m_ElementCursor != nullptr ? m_ArgElements + m_ElementCapacity - m_ElementCursor : 0;
  if (count > left)
    vq_rt::Raise("%s: %s needs %s where %lld %s bound", Name(), what, vq_rt::Counted(count, "element").c_str(), left,
                 left == 1 ? "is" : "are");
}

template <class T>
bool VQ_ProcedureType::PackNumbers(T* slot, int dims, const int* sizes, T (VQ_VarParamProp::*read)() const,
                                   const char* what) {
  long long count = ElementCount(dims, sizes);
  // The checks raise before any element is read, so a failed pack leaves the cursor where it was.
  RequireRoom(slot, count * static_cast<long long>(sizeof(T)), count, what);
  bool changed = false;
  for (long long k = 0; k < count; ++k) {
    // The cursor moves past each element whether or not its slot changes.
    T value = ((*m_ElementCursor++)->*read)();
    if (!(slot[k] == value)) {  // a value that is not a number always counts as changed
      slot[k] = value;
      changed = true;
    }
  }
  if (changed) m_InputsChanged = true;
  return changed;
}

bool VQ_ProcedureType::PackIntegerArray(int* slot, int dims, const int* sizes) {
  return PackNumbers(slot, dims, sizes, &VQ_VarParamProp::Integer, "an integer array");
}

bool VQ_ProcedureType::PackRealArray(double* slot, int dims, const int* sizes) {
  return PackNumbers(slot, dims, sizes, &VQ_VarParamProp::Real, "a real array");
}

bool VQ_ProcedureType::PackStringArray(char* slot, int dims, const int* sizes) {
  long long count = ElementCount(dims, sizes);
  // The texts follow the pointer table: with 3 texts and 8-byte pointers they start 24 bytes in
  // and end at 24 + 3 * 256 = 792. Only the texts are written here.
  char* texts = slot + static_cast<size_t>(StringTableSlots(static_cast<int>(count))) * 8;
  RequireRoom(slot, texts - slot + count * kStringSize, count, "a string array");
  bool changed = false;
  for (long long k = 0; k < count; ++k) {
    // PackStr marks m_InputsChanged itself.
    if (PackStr(texts + k * kStringSize, (*m_ElementCursor++)->String())) changed = true;
  }
  return changed;
}

bool VQ_ProcedureType::PackStr(char* slot, const char* text) {
  // A count of 0 checks only the bytes, not the elements left.
  RequireRoom(slot, kStringSize, 0, "a text");
  if (text == nullptr) text = "";
  // Texts longer than the slot are cut, always leaving the terminating zero.
  char packed[kStringSize] = {};
  // The buffer was zeroed, so every byte after the text is zero and the same text always compares
  // equal: "abc" is those three bytes followed by 253 zeros.
  std::strncpy(packed, text, kStringSize - 1);
  if (std::memcmp(slot, packed, kStringSize) == 0) return false;
  std::memcpy(slot, packed, kStringSize);
  m_InputsChanged = true;
  return true;
}

const char* VQ_ProcedureType::ErrorText() const { return m_ErrorText.c_str(); }

void VQ_ProcedureType::SetErrorText(const char* format, va_list args) {
  char text[512];
  // A message longer than 511 characters is cut.
  std::vsnprintf(text, sizeof text, format, args);
  m_ErrorText = text;
}

void VQ_ProcedureType::ArgumentError(int status, const char* format, ...) {
  ForgetLastCall();
  // The text is kept with the status, but ReportError, CheckIFailAndOutputs or a failed load can
  // still replace m_ErrorText.
  if (m_ArgumentStatus < 0) return;  // the first error is the one to fix
  m_ArgumentStatus = status;
  va_list args;
  va_start(args, format);
  SetErrorText(format, args);
  va_end(args);
}

// Leaves m_ArgumentStatus alone, so a failed call never stands as a description error.
int VQ_ProcedureType::ReportError(int status, const char* format, ...) {
  ForgetLastCall();
  va_list args;
  va_start(args, format);
  SetErrorText(format, args);
  va_end(args);
  return status;
}

// ---------------------------------------------------------------------------

VQ_ProcedureType_C::VQ_ProcedureType_C() = default;
VQ_ProcedureType_C::VQ_ProcedureType_C(const VQ_ProcedureType_C& other) = default;
VQ_ProcedureType_C& VQ_ProcedureType_C::operator=(const VQ_ProcedureType_C& other) = default;
VQ_ProcedureType_C::~VQ_ProcedureType_C() = default;
bool VQ_ProcedureType_C::IsFortran() const { return false; }
int VQ_ProcedureType_C::LanguageBaseIndex() const { return 0; }

// ---------------------------------------------------------------------------

namespace vq_rt {

std::string OneElementTooMany(const std::string& element) {
  const FullArgument& full = t_FullArgument;
  // The record counts only in the same hook model and pass it was noted in; otherwise the caller
  // gets "".
  if (full.call == nullptr || full.model == nullptr || full.model != ModelInHook() || full.pass != PassSerial())
    return "";
  return full.model->DisplayName() + ": " + full.call->Name() + ": element " + element + " is one more than argument " +
         std::to_string(full.argument) + " takes";
}

// A null directory is stored as "", which means falling back to the module directory.
void SetProcedureLibraryDirectory(const char* directory) { LibraryDirectory() = directory != nullptr ? directory : ""; }
std::string ProcedureLibraryDirectory() { return LibraryDirectory(); }

}  // namespace vq_rt
