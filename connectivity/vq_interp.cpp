/*
 * Describes, lays out, binds and evaluates a call to an external routine whose outputs become
 * model equations; each output element gives one residual, its value minus the routine's output.
 * In each pass the model describes the call twice, with Argument, Constant, SetDimensionSize and
 * Element calls closed by LastArgument. The first description lays the call out: sizes, slot
 * offsets and element counts. The second binds element pointers into the positions that layout
 * reserved, inputs first and outputs after them. Counting and emission then walk the same rows for
 * the owner. At evaluation CallFn packs inputs into the shared slot array, skips the routine if
 * nothing changed, and calls it. Residuals and Jacobian read back its outputs and derivatives.
 */
#include "vq_interp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

#include "vq_driver.h"
#include "vq_error.h"
#include "vq_format.h"

// These two macros shorten the template header and the qualified class name in every out-of-class
// definition below.
#define VQ_PROCEDURE_TEMPLATE template <class Proc, int NIn, int NOut, int NDims, class Base, int Level>
#define VQ_PROCEDURE VQ_ProcedureTemplate<Proc, NIn, NOut, NDims, Base, Level>

// ---------------------------------------------------------------------------
// Construction, copy and destruction.

VQ_PROCEDURE_TEMPLATE
VQ_PROCEDURE::VQ_ProcedureTemplate()
    : Base(),
      m_DimCursor(0),
      m_FirstOutputDim(0),
      m_CurrentArg(-1),
      m_SlotsUsed(0),
      m_LayoutPass(true),
      m_DerivRows(nullptr),
      m_DerivCols(nullptr) {
  // A wrapper just built has no call waiting in its base part.
  this->m_CallPending = false;
}

VQ_PROCEDURE_TEMPLATE
VQ_PROCEDURE::VQ_ProcedureTemplate(const VQ_ProcedureTemplate& other)
    : Base(other), m_DerivRows(nullptr), m_DerivCols(nullptr) {
  // Both index pointers start null, so the release inside AssignOwn frees nothing here.
  AssignOwn(other);
}

VQ_PROCEDURE_TEMPLATE
VQ_PROCEDURE& VQ_PROCEDURE::operator=(const VQ_ProcedureTemplate& other) {
  // Self-assignment returns early, because AssignOwn releases this object's index arrays before
  // the copy is complete.
  if (this == &other) return *this;
  Base::operator=(other);
  AssignOwn(other);
  return *this;
}

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::AssignOwn(const VQ_ProcedureTemplate& other) {
  // Copies the description, layout and binding counters as they stand, so the copy continues in
  // the same pass and phase as the source.
  m_ElementProduct = other.m_ElementProduct;
  m_DimsPending = other.m_DimsPending;
  m_DimCursor = other.m_DimCursor;
  m_FirstOutputDim = other.m_FirstOutputDim;
  std::memcpy(m_Dims, other.m_Dims, sizeof m_Dims);
  m_CurrentArg = other.m_CurrentArg;
  m_SlotsUsed = other.m_SlotsUsed;
  std::memcpy(m_Offsets, other.m_Offsets, sizeof m_Offsets);
  m_LayoutPass = other.m_LayoutPass;
  std::memcpy(m_ByReference, other.m_ByReference, sizeof m_ByReference);
  // Only the first TotalArgs() constants are copied; entries past them keep whatever this object
  // held.
  for (int i = 0; i < TotalArgs(); ++i) m_Constants[i] = other.m_Constants[i];
  // Sharing the index arrays would release them twice: this object builds
  // its own at its next call.
  ReleaseDerivativeIndexes();
  m_ArgElementsGiven = other.m_ArgElementsGiven;
  m_LayoutInputElements = other.m_LayoutInputElements;
  m_LayoutOutputElements = other.m_LayoutOutputElements;
  m_DescribedIn = other.m_DescribedIn;
}

VQ_PROCEDURE_TEMPLATE
VQ_PROCEDURE::~VQ_ProcedureTemplate() { ReleaseDerivativeIndexes(); }

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::ReleaseDerivativeIndexes() {
  // delete[] on a null pointer does nothing, so this may run before any index was built and may
  // run twice. The count is zeroed to match the freed arrays.
  delete[] m_DerivRows;
  delete[] m_DerivCols;
  m_DerivRows = m_DerivCols = nullptr;
  m_DerivIndexCount = 0;
}

// ---------------------------------------------------------------------------
// Argument description.

// A model describes its call in every run, as what it holds may have
// changed since the last: the first description call of a new pass starts
// from nothing, as a wrapper just made would.
VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::ContinueOrStartDescription() {
  // Every description call enters here first. Within one pass this returns at once, so the later
  // calls add to what the earlier ones recorded.
  const std::uint64_t pass = vq_rt::PassSerial();
  if (pass == m_DescribedIn) return;
  this->ForgetDescription();
  ReleaseDerivativeIndexes();
  m_ElementProduct = 1;
  m_DimsPending = 0;
  m_DimCursor = 0;
  m_FirstOutputDim = 0;
  // The sizes are zeroed, so ElementsOf for an array whose sizes are not yet given yields 0.
  std::fill(std::begin(m_Dims), std::end(m_Dims), 0);
  m_CurrentArg = -1;
  m_SlotsUsed = 0;
  std::fill(std::begin(m_Offsets), std::end(m_Offsets), 0);
  m_LayoutPass = true;
  std::fill(std::begin(m_ByReference), std::end(m_ByReference), false);
  for (ConstProcValue& constant : m_Constants) constant = ConstProcValue();
  m_ArgElementsGiven = 0;
  m_LayoutInputElements = 0;
  m_LayoutOutputElements = 0;
  // The pass is stamped last. Until it is, a call made during the reset cannot count as belonging
  // to this pass.
  m_DescribedIn = pass;
}

VQ_PROCEDURE_TEMPLATE
long long VQ_PROCEDURE::ElementsOf(int arg) const {
  // The sizes of all arguments are stored back to back in m_Dims. The first size of arg lies after
  // the sizes of every earlier argument. For example, with dimension counts {0,1,1} and m_Dims
  // {5,7}, arg 2 starts at index 1 and has 7 elements. A scalar multiplies nothing and gives 1.
  int first = 0;
  for (int a = 0; a < arg; ++a) first += Dimensions(a);
  long long count = 1;
  for (int d = first; d < first + Dimensions(arg) && d < NDims; ++d) count *= m_Dims[d];
  return count;
}

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::TakeSlots(long long bytes) {
  // Bytes are rounded up to whole 8-byte slots: 12 bytes take (12+7)/8 = 2 slots. If the total
  // would pass INT_MAX, an error is reported and m_SlotsUsed stays unchanged.
  long long slots = m_SlotsUsed + (bytes + 7) / 8;
  if (slots > INT_MAX) {
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: argument %d needs more than %d slots", this->Name(),
                        m_CurrentArg + 1, INT_MAX);
    return;
  }
  m_SlotsUsed = static_cast<int>(slots);
}

// Every argument must be complete before the next starts: its sizes given,
// as many elements as they call for, arrays and outputs by reference.
VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::CloseArgument() {
  // Runs three checks in order and reports at most one. Nothing is checked when ArgValid() is
  // false.
  if (!ArgValid()) return;
  const int arg = m_CurrentArg;
  const char* name = this->Name();
  // Arrays and outputs must be bound to variables, so a constant for either is refused before
  // sizes or counts are looked at.
  if (!m_ByReference[arg] && (Dimensions(arg) > 0 || arg >= NIn)) {
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: argument %d is given by value but must be a variable", name,
                        arg + 1);
  } else if (m_LayoutPass && m_DimsPending != 0) {
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: argument %d got %d of its %d dimension sizes", name, arg + 1,
                        Dimensions(arg) - m_DimsPending, Dimensions(arg));
  } else {
    // A by-value argument must have received no elements. For example, an array of sizes 2 and 3
    // needs exactly 6 Element calls.
    long long due = m_ByReference[arg] ? ElementsOf(arg) : 0;
    if (m_ArgElementsGiven != due)
      this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: argument %d got %s where its sizes call for %lld",
                          name, arg + 1, vq_rt::Counted(m_ArgElementsGiven, "element").c_str(), due);
  }
}

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::SetArg(bool byReference) {
  // The previous argument is checked only when the next one starts; the last one is checked by
  // LastArgument.
  ContinueOrStartDescription();
  CloseArgument();
  this->NoteFullArgument(0);
  // TotalArgs() arguments have already been opened, so this one has nowhere to go.
  if (m_CurrentArg + 1 >= TotalArgs()) {
    // The first error stands, so it is always the one just past the last.
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: argument %d is one too many: %s takes %s", this->Name(),
                        m_CurrentArg + 2, this->Name(), vq_rt::Counted(TotalArgs(), "argument").c_str());
    // m_CurrentArg is parked at TotalArgs(), past the last valid index, so the element calls that
    // follow have no argument to land on.
    m_CurrentArg = TotalArgs();
    return;
  }
  ++m_CurrentArg;
  m_ByReference[m_CurrentArg] = byReference;
  m_ArgElementsGiven = 0;
  // In the storage pass, offsets and sizes are already known from the layout, so only the binding
  // state above is reset.
  if (!m_LayoutPass) return;
  SetOffset(m_SlotsUsed);
  m_DimsPending = Dimensions(m_CurrentArg);
  // A scalar takes its slots at once. An array's slot count is known only after its last size, so
  // SetDimensionSize takes its slots then.
  if (m_DimsPending == 0)
    TakeSlots(Base::TypeSize(Type(m_CurrentArg)));
  else
    m_ElementProduct = 1;
  // The cursor now points at the first size belonging to an output. That position is later passed
  // to the routine as the output size table and is where ForEachOutputElement starts reading.
  if (m_CurrentArg == InputArgs()) m_FirstOutputDim = m_DimCursor;
}

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::SetDimensionSize(int size) {
  ContinueOrStartDescription();
  // Sizes are fixed by the layout, so repeating them in the storage pass is ignored.
  if (!m_LayoutPass) return;
  const char* name = this->Name();
  // A size is refused when no argument is open, when the open argument needs no more sizes, or
  // when m_Dims has no room left.
  if (!ArgValid() || m_DimsPending <= 0 || m_DimCursor >= NDims) {
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: dimension size %d given to argument %d, which expects no more",
                        name, size, m_CurrentArg + 1);
    return;
  }
  if (size < 0) {
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: argument %d has the negative dimension size %d", name,
                        m_CurrentArg + 1, size);
    return;
  }
  // The size is stored and the cursor advanced before the overflow check. A refused product
  // therefore still leaves this size in m_Dims.
  m_Dims[m_DimCursor++] = size;
  long long product = static_cast<long long>(m_ElementProduct) * size;
  if (product > INT_MAX) {
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: argument %d has more than %d elements", name, m_CurrentArg + 1,
                        INT_MAX);
    return;
  }
  m_ElementProduct = static_cast<int>(product);
  // Slots are taken only once every size has been given, when m_ElementProduct holds the array's
  // full element count.
  if (--m_DimsPending > 0) return;
  const int type = Type(m_CurrentArg);
  // A string array first reserves StringTableSlots() slots, 8 bytes each, for its pointer table,
  // which sits in front of the texts (see InitializeCStrings).
  if (type == VQ_PROC_TYPE_STRING) TakeSlots(8LL * this->StringTableSlots(m_ElementProduct));
  TakeSlots(static_cast<long long>(m_ElementProduct) * Base::TypeSize(type));
}

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::Element(VQ_VarParam& element) {
  ContinueOrStartDescription();
  const char* name = this->Name();
  // During layout the element count is not known until every size has been given, so an early
  // element is refused here.
  if (ArgValid() && m_ByReference[m_CurrentArg] && m_LayoutPass && m_DimsPending > 0) {
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS,
                        "%s: element %s is given to argument %d before its sizes (%d of %d given): "
                        "SetDimensionSize gives each before the elements",
                        name, element.DisplayName().c_str(), m_CurrentArg + 1, Dimensions(m_CurrentArg) - m_DimsPending,
                        Dimensions(m_CurrentArg));
    return;
  }
  // Elements are refused with no open argument, for a by-value argument, or beyond ElementsOf():
  // for example, a seventh element for a 2 by 3 array.
  if (!ArgValid() || !m_ByReference[m_CurrentArg] || m_ArgElementsGiven >= ElementsOf(m_CurrentArg)) {
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: element %s is one more than argument %d takes", name,
                        element.DisplayName().c_str(), m_CurrentArg + 1);
    return;
  }
  ++m_ArgElementsGiven;
  // A full array reports its 1-based argument number. SetArg and LastArgument report 0.
  if (Dimensions(m_CurrentArg) > 0 && m_ArgElementsGiven == ElementsOf(m_CurrentArg))
    this->NoteFullArgument(m_CurrentArg + 1);
  const bool input = m_CurrentArg < InputArgs();
  // The layout pass only counts: inputs, solver-variable inputs and outputs. LastArgument turns
  // these counts into the storage pass's limits.
  if (m_LayoutPass) {
    if (input) {
      if (Base::IsSolverVariable(element)) ++this->m_SolverInputCount;
      ++this->m_InputElementCount;
      ++this->m_InputValueCount;
    } else {
      ++this->m_OutputElementCount;
    }
    return;
  }
  // The storage pass may bind no more elements than the layout made room for.
  int position = input ? this->m_InputElementCount : m_LayoutInputElements + this->m_OutputElementCount;
  bool room = input ? this->m_InputElementCount < m_LayoutInputElements
                    : this->m_OutputElementCount < m_LayoutOutputElements;
  if (!room || !this->ElementsExist(position, 1)) {
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: element %s is past the %s laid out", name,
                        element.DisplayName().c_str(),
                        vq_rt::Counted(m_LayoutInputElements + m_LayoutOutputElements, "element").c_str());
    return;
  }
  // The element is bound and counted only after the room check has passed, so a refused element
  // leaves the counters as they were.
  this->m_ArgElements[position] = &element;
  this->HoldBoundElement(position);
  if (input) {
    ++this->m_InputElementCount;
    ++this->m_InputValueCount;
  } else {
    ++this->m_OutputElementCount;
  }
}

// A constant is passed as its argument's type: one that does not fit it
// (a real that is no integer, text for a number, a number for text) would
// reach the routine as another value.
VQ_PROCEDURE_TEMPLATE
template <class Value>
void VQ_PROCEDURE::Constant(Value value) {
  // A constant is a by-value input and occupies one input value. It is the only kind of argument
  // that CloseArgument accepts without elements.
  SetArg(false);
  // The value count is raised even when the argument is refused, so it may exceed the valid
  // constants given.
  ++this->m_InputValueCount;
  if (!ArgValid()) return;
  m_Constants[m_CurrentArg] = value;
  const int type = Type(m_CurrentArg);
  const bool integer = type == VQ_PROC_TYPE_INTEGER || type == VQ_PROC_TYPE_INTEGER2;
  const bool text = type == VQ_PROC_TYPE_STRING;
  const char* why = nullptr;
  std::string shown;
  if constexpr (std::is_same_v<Value, const char*>) {
    shown = "\"" + vq_rt::UserText(value != nullptr ? value : "") + "\"";
    if (integer || type == VQ_PROC_TYPE_REAL) why = "is text";
  } else {
    shown = std::is_same_v<Value, double> ? vq_rt::FormatDouble(value) : std::to_string(value);
    if (text) why = "is a number";
    if constexpr (std::is_same_v<Value, double>) {
      // NaN differs from its own truncation and so reads as no whole number. Infinity equals its
      // truncation and fails the range test instead.
      if (integer && value != std::trunc(value)) why = "is no whole number";
      else if (integer && !(value >= INT_MIN && value <= INT_MAX)) why = "lies outside the range of an integer";
    }
  }
  if (why != nullptr)
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: argument %d takes %s: the constant %s %s", this->Name(),
                        m_CurrentArg + 1, integer ? "an integer" : text ? "text" : "a real number", shown.c_str(), why);
}

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::Argument(double value) { Constant(value); }

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::Argument(int value) { Constant(value); }

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::Argument(const char* value) { Constant(value); }

// The current integer or text of a set iterator is passed as a constant, taken at the moment of
// this call.
VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::Argument(VQ_IntegerSetIter& element) { Argument(element.Integer()); }

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::Argument(VQ_StringSetIter& element) { Argument(element.String()); }

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::Argument(VQ_VarParam& scalar) {
  // A scalar variable is a by-reference argument that takes exactly one element.
  SetArg(true);
  if (ArgValid() && Dimensions(m_CurrentArg) > 0) {
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS,
                        "%s: argument %d is an array, not the scalar %s: an array is given by Argument(), then "
                        "SetDimensionSize and Element",
                        this->Name(), m_CurrentArg + 1, scalar.DisplayName().c_str());
    return;
  }
  Element(scalar);
}

// Opens a by-reference argument; its sizes and elements follow in separate calls.
VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::Argument() { SetArg(true); }

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::LastArgument() {
  ContinueOrStartDescription();
  this->NoteFullArgument(0);
  // In the storage pass the description ends here. Whether the binding is complete is judged later
  // by ArgumentsBound.
  if (!m_LayoutPass) return;
  CloseArgument();
  // Either too few arguments were opened, or an earlier error parked m_CurrentArg past the end.
  if (m_CurrentArg != TotalArgs() - 1)
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: %d of its %d arguments were described", this->Name(),
                        m_CurrentArg < 0 ? 0 : m_CurrentArg + 1, TotalArgs());
  // The layout's totals become the base's allocation: the output section starts at the first
  // output's offset, and m_SlotsUsed is the full slot count.
  CreateDerivatives();
  this->FinalizeConstruction(GetOffset(InputArgs()), m_SlotsUsed);
  // The layout counts become limits for the storage pass. The running counters restart from zero
  // so the second description counts its bindings afresh.
  m_LayoutInputElements = this->m_InputElementCount;
  m_LayoutOutputElements = this->m_OutputElementCount;
  this->m_InputElementCount = 0;
  this->m_OutputElementCount = 0;
  this->m_InputValueCount = 0;
  m_CurrentArg = -1;
  m_LayoutPass = false;
}

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::SetOffset(int slot) { m_Offsets[m_CurrentArg] = slot + this->LanguageBaseIndex(); }

VQ_PROCEDURE_TEMPLATE
int VQ_PROCEDURE::GetOffset(int arg) const { return m_Offsets[arg] - this->LanguageBaseIndex(); }

// Offsets are stored in argument order, so the routine receives the input offsets from argument 0
// and the output offsets from argument InputArgs(), both from the same array.
VQ_PROCEDURE_TEMPLATE
int* VQ_PROCEDURE::GetOffsets(int arg) { return &m_Offsets[arg]; }

VQ_PROCEDURE_TEMPLATE
int VQ_PROCEDURE::GetIntegerArg(int arg) const { return m_Constants[arg].Integer(); }

VQ_PROCEDURE_TEMPLATE
double VQ_PROCEDURE::GetRealArg(int arg) const { return m_Constants[arg].Real(); }

VQ_PROCEDURE_TEMPLATE
const char* VQ_PROCEDURE::GetStringArg(int arg) const { return m_Constants[arg].String(); }

VQ_PROCEDURE_TEMPLATE
bool VQ_PROCEDURE::ByReference(int arg) const { return m_ByReference[arg]; }

// ---------------------------------------------------------------------------
// Packing.

VQ_PROCEDURE_TEMPLATE
bool VQ_PROCEDURE::ArgumentsBound() const {
  // Evaluation needs a finished layout, no recorded error, allocated slots, and exactly as many
  // bound inputs and outputs as the layout counted.
  return !m_LayoutPass && this->ArgumentStatus() == 0 && this->m_ArgSlots != nullptr &&
         this->m_InputElementCount == m_LayoutInputElements && this->m_OutputElementCount == m_LayoutOutputElements;
}

VQ_PROCEDURE_TEMPLATE
VQ_VarParam* VQ_PROCEDURE::BoundElement(int index) const {
  return this->ElementsExist(index, 1) ? this->m_ArgElements[index] : nullptr;
}

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::PackInputVars() {
  // Each Pack call advances m_CurrentArg past its argument, and that is how this loop ends.
  // m_DimCursor and the element cursor move alongside it.
  if (!ArgumentsBound()) return;
  m_DimCursor = 0;
  m_CurrentArg = 0;
  // By-value arguments take no elements. When the loop ends, the cursor rests on the first output
  // element, where PackOutputVars starts reading.
  this->m_ElementCursor = this->m_ArgElements;
  while (m_CurrentArg < InputArgs()) {
    const int arg = m_CurrentArg;
    switch (Type(arg)) {
      case VQ_PROC_TYPE_INTEGER:
      case VQ_PROC_TYPE_INTEGER2:
        ByReference(arg) ? PackVarInteger() : PackVal(GetIntegerArg(arg));
        break;
      case VQ_PROC_TYPE_REAL:
        ByReference(arg) ? PackVarReal() : PackVal(GetRealArg(arg));
        break;
      case VQ_PROC_TYPE_STRING:
        ByReference(arg) ? PackVarString() : PackVal(GetStringArg(arg));
        break;
      default:
        SkipArgument();
        break;
    }
  }
}

// An argument of a type the routine is not given: its elements and sizes
// are passed over so the arguments after it still get their own.
VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::SkipArgument() {
  // The element cursor moves past this argument's bound elements and the size cursor past its
  // sizes, keeping both in step for the next argument.
  if (ByReference(m_CurrentArg)) this->m_ElementCursor += ElementsOf(m_CurrentArg);
  m_DimCursor += Dimensions(m_CurrentArg);
  ++m_CurrentArg;
}

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::PackOutputVars() {
  if (!ArgumentsBound()) return;
  // Reads the current value of each bound output into the output slots. It depends on the element
  // cursor left by PackInputVars.
  double* slot = this->m_ArgSlots + GetOffset(InputArgs());
  for (int i = 0; i < this->m_OutputValueCount; ++i) slot[i] = (*this->m_ElementCursor++)->Real();
}

VQ_PROCEDURE_TEMPLATE
bool VQ_PROCEDURE::PackVal(int value) {
  // The old and new integers are compared through memcpy, so the slot is only written, and the
  // call only marked as changed, when the value differs.
  auto* slot = reinterpret_cast<char*>(this->m_ArgSlots + GetOffset(m_CurrentArg++));
  int previous;
  std::memcpy(&previous, slot, sizeof previous);
  if (previous == value) return false;
  std::memcpy(slot, &value, sizeof value);
  this->m_InputsChanged = true;
  return true;
}

VQ_PROCEDURE_TEMPLATE
bool VQ_PROCEDURE::PackVal(double value) {
  double* slot = this->m_ArgSlots + GetOffset(m_CurrentArg++);
  if (*slot == value) return false;  // a value that is not a number is never equal
  *slot = value;
  this->m_InputsChanged = true;
  return true;
}

VQ_PROCEDURE_TEMPLATE
bool VQ_PROCEDURE::PackVal(const char* value) {
  auto* slot = reinterpret_cast<char*>(this->m_ArgSlots + GetOffset(m_CurrentArg++));
  // PackStr decides whether the text changed.
  return this->PackStr(slot, value);
}

// A by-reference input: a scalar packed as a value, an array by the
// runtime's packing of the next elements.
VQ_PROCEDURE_TEMPLATE
template <class Value, class Slot>
bool VQ_PROCEDURE::PackVar(Value (VQ_VarParamProp::*read)() const,
                           bool (VQ_ProcedureType::*packArray)(Slot*, int, const int*)) {
  const int arg = m_CurrentArg;
  // A scalar reads its one bound element through the given accessor and moves the cursor past it.
  // PackVal then advances m_CurrentArg.
  if (Dimensions(arg) == 0) return PackVal(((*this->m_ElementCursor++)->*read)());
  auto* slot = reinterpret_cast<Slot*>(this->m_ArgSlots + GetOffset(arg));
  // An array passes its dimension count and a pointer to its own sizes within m_Dims; its elements
  // are packed by the runtime's array packing.
  bool changed = (this->*packArray)(slot, Dimensions(arg), m_Dims + m_DimCursor);
  ++m_CurrentArg;
  m_DimCursor += Dimensions(arg);
  return changed;
}

VQ_PROCEDURE_TEMPLATE
bool VQ_PROCEDURE::PackVarInteger() {
  return PackVar(&VQ_VarParamProp::Integer, &VQ_ProcedureType::PackIntegerArray);
}

VQ_PROCEDURE_TEMPLATE
bool VQ_PROCEDURE::PackVarReal() { return PackVar(&VQ_VarParamProp::Real, &VQ_ProcedureType::PackRealArray); }

VQ_PROCEDURE_TEMPLATE
bool VQ_PROCEDURE::PackVarString() {
  return PackVar(&VQ_VarParamProp::String, &VQ_ProcedureType::PackStringArray);
}

// The table of text pointers in front of each string array, where the
// layout reserved it (StringTableSlots: none for Fortran).
VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::InitializeCStrings() {
  // Runs only after the layout, with no error recorded and slots allocated, and only for input
  // string arrays.
  if (m_LayoutPass || this->ArgumentStatus() < 0 || this->m_ArgSlots == nullptr) return;
  for (int arg = 0; arg < InputArgs(); ++arg) {
    if (Dimensions(arg) == 0 || Type(arg) != VQ_PROC_TYPE_STRING) continue;
    const long long count = ElementsOf(arg);
    const int tableSlots = this->StringTableSlots(static_cast<int>(count));
    if (tableSlots == 0) continue;
    double* slot = this->m_ArgSlots + GetOffset(arg);
    auto* table = reinterpret_cast<char**>(slot);
    auto* texts = reinterpret_cast<char*>(slot + tableSlots);
    // Pointer k points to the k-th text after the table. If the table takes 2 slots, text 0 starts
    // 2 slots past the argument's offset.
    for (long long k = 0; k < count; ++k) table[k] = texts + k * Base::TypeSize(VQ_PROC_TYPE_STRING);
  }
}

// ---------------------------------------------------------------------------
// Equations. The counting pass and the emission pass walk the same output
// elements and, per row, the same references: the output element, then
// every input element that is a solver variable now.

VQ_PROCEDURE_TEMPLATE
template <class Visit>
void VQ_PROCEDURE::ForEachOutputElement(Visit visit) const {
  // element numbers the outputs from 0 across every output argument, while k counts 1 upward
  // within each argument. A scalar output yields one call with k = 1.
  int element = 0;
  int dim = m_FirstOutputDim;
  for (int arg = InputArgs(); arg < TotalArgs(); ++arg) {
    long long count = 1;
    // A size past NDims counts as 0, so such an argument yields no rows.
    for (int d = 0; d < Dimensions(arg); ++d, ++dim) count *= dim < NDims ? m_Dims[dim] : 0;
    for (long long k = 1; k <= count; ++k) visit(arg, static_cast<int>(k), element++);
  }
}

VQ_PROCEDURE_TEMPLATE
template <class Visit>
int VQ_PROCEDURE::ForEachRowReference(int outputElement, Visit visit) const {
  // The output element is visited first, then each bound input that is a solver variable now, in
  // binding order. For example, 3 inputs of which 2 are solver variables give 3 references.
  int references = 0;
  if (VQ_VarParam* output = BoundElement(m_LayoutInputElements + outputElement)) {
    visit(*output);
    ++references;
  }
  for (int i = 0; i < m_LayoutInputElements; ++i) {
    VQ_VarParam* input = BoundElement(i);
    if (input != nullptr && Base::IsSolverVariable(*input)) {
      visit(*input);
      ++references;
    }
  }
  return references;
}

VQ_PROCEDURE_TEMPLATE
long long VQ_PROCEDURE::FirstElementOf(int arg) const {
  // Only by-reference arguments hold bound elements, so a by-value argument adds nothing to the
  // offset.
  long long first = 0;
  for (int a = 0; a < arg; ++a)
    if (ByReference(a)) first += ElementsOf(a);
  return first;
}

VQ_PROCEDURE_TEMPLATE
int VQ_PROCEDURE::ArgumentOfElement(int element) const {
  // This is a linear search; ties go to the later argument. With arg 0 by value and args 1 and 2
  // arrays of 5, element 0 maps to arg 1 and element 7 to arg 2.
  int arg = 0;
  while (arg + 1 < TotalArgs() && element >= FirstElementOf(arg + 1)) ++arg;
  return arg;
}

VQ_PROCEDURE_TEMPLATE
template <class Owner>
void VQ_PROCEDURE::RefuseUnboundCall(Owner* owner) const {
  // Two cases are told apart: the layout never finished, or the storage pass bound fewer elements
  // than the layout counted.
  if (m_LayoutPass)
    vq_rt::Raise("%s: %s: counted before its arguments were laid out and bound (0 elements bound; LastArgument ends "
                 "the description that lays them out, a second description binds them)",
                 owner->DisplayName().c_str(), this->Name());
  vq_rt::Raise("%s: %s: counted before its arguments were bound (%d of %s)", owner->DisplayName().c_str(),
               this->Name(), this->m_InputElementCount + this->m_OutputElementCount,
               vq_rt::Counted(m_LayoutInputElements + m_LayoutOutputElements, "element").c_str());
}

// A description made before the counting pass (in an earlier one, or in a
// hook before it) points at what the model held then: an element its array
// let go of since, or one of an instance a relinked reference let go of, is
// no input of this run. Nor, however described, is one of an instance a
// reference was linked to during the pass, which the run does not drive.
VQ_PROCEDURE_TEMPLATE
template <class Owner>
void VQ_PROCEDURE::RefuseWhatLeftTheRun(Owner* owner) const {
  // The binding is recent if the description was made in this same pass.
  const bool renewed = m_DescribedIn == vq_rt::PassSerial();
  for (int i = 0; i < m_LayoutInputElements + m_LayoutOutputElements; ++i) {
    const VQ_VarParam* element = BoundElement(i);
    if (element == nullptr) continue;
    char bound[1024];
    const char* advice = "; describe the call in CountOwnEquations, anew in every counting pass";
    // An element whose array let go of it gets the runtime's own wording for no longer being part
    // of the model.
    if (element->LeftElementAbove() != nullptr) {
      vq_rt::NoLongerPartOfTheModel(*element, bound, sizeof bound);
    } else if (vq_rt::DrivenByTheRun(*element)) {
      // Elements the run drives are the expected case and are passed over.
      continue;
    } else if (renewed) {
      std::snprintf(bound, sizeof bound, "%s%s", element->DisplayName().c_str(), vq_rt::kNotDriven);
      advice = "";
    } else {
      std::snprintf(bound, sizeof bound, "%s, which lies in an instance the run no longer drives",
                    element->DisplayName().c_str());
    }
    // The argument is named from the element's position, so that an array element is reported
    // against its array argument.
    vq_rt::Raise("%s: %s: argument %d is bound to %s%s", owner->DisplayName().c_str(), this->Name(),
                 ArgumentOfElement(i) + 1, bound, advice);
  }
}

// A call whose description was refused, or is not whole, has no equations
// to give: the counting pass says why at once, rather than the first
// evaluation. Memory run out says nothing of the model's input.
VQ_PROCEDURE_TEMPLATE
template <class Owner>
int VQ_PROCEDURE::CountEquations(Owner* owner, int group, int& count) {
  // Checks run in order: memory failure, then a recorded description error, then incomplete
  // binding, then elements that left the run. Only after all of them does counting begin.
  if (this->ArgumentStatus() == VQ_PROC_NO_MEMORY) throw std::bad_alloc();
  if (this->ArgumentStatus() != 0) vq_rt::Raise("%s: %s", owner->DisplayName().c_str(), this->ErrorText());
  if (!ArgumentsBound()) RefuseUnboundCall(owner);
  RefuseWhatLeftTheRun(owner);
  this->HoldBoundElements(*owner);
  int entries = 0;
  // One row per output element. entries sums the references of every row, so 1 output with 2
  // solver inputs adds 1 to count and returns 3.
  ForEachOutputElement([&](int, int, int element) {
    owner->SetGroupLimits(group);
    ++count;
    entries += ForEachRowReference(element, [&](VQ_VarParam& reference) { owner->AddNonZero(reference); });
  });
  return entries;
}

VQ_PROCEDURE_TEMPLATE
template <class Owner>
void VQ_PROCEDURE::EmitEquations(int group, int tag, int*& p, int*& q, int& counter, Owner* owner, const char* name,
                                 int tag2) {
  // The counting pass stops on any error, so this one does too.
  if (this->ArgumentStatus() != 0) return;
  int sequence = 1;
  ForEachOutputElement([&](int arg, int k, int element) {
    char suffix[1024];
    // Output argument numbers start at 1. An array element appends _k, giving [2_4], while a
    // scalar output gives [1] and its k is not printed.
    int length = std::snprintf(suffix, sizeof suffix, "[%d", arg - InputArgs() + 1);
    std::snprintf(suffix + length, sizeof suffix - static_cast<size_t>(length), Dimensions(arg) > 0 ? "_%d]" : "]",
                  k);
    // Memory run out says nothing of the model: no equation short is told.
    auto* equation = new (std::nothrow) VQ_ProcedureEquationType(this, sequence, tag, owner, name, counter, tag2, suffix);
    if (equation == nullptr) throw std::bad_alloc();
    const int own = sequence++;
    // AddEquation takes counter by reference. The calls after it address the row as counter - 1.
    owner->AddEquation(equation, counter, group);
    owner->AddProcExpression(this, own, counter - 1, name);
    ForEachRowReference(element, [&](VQ_VarParam& reference) { owner->AddTerm(reference, p, q, counter - 1); });
  });
  // The call is registered only if at least one equation was emitted; otherwise null is passed.
  owner->AddProcCall(sequence > 1 ? this : nullptr, group);
}

VQ_PROCEDURE_TEMPLATE
int VQ_PROCEDURE::NZAndEqnContribution(VQ_ModelTypeEx* owner, int group, int& count) {
  // These overloads for the two owner types forward to the shared templates, so both owners count
  // and emit the same rows.
  return CountEquations(owner, group, count);
}

VQ_PROCEDURE_TEMPLATE
int VQ_PROCEDURE::NZAndEqnContribution(VQ_StructureTypeEx* owner, int group, int& count) {
  return CountEquations(owner, group, count);
}

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::CreateEquationsAndSetGroup(int group, int tag, int*& p, int*& q, int& counter,
                                              VQ_ModelTypeEx* owner, const char* name, int tag2) {
  EmitEquations(group, tag, p, q, counter, owner, name, tag2);
}

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::CreateEquationsAndSetGroup(int group, int tag, int*& p, int*& q, int& counter,
                                              VQ_StructureTypeEx* owner, const char* name, int tag2) {
  EmitEquations(group, tag, p, q, counter, owner, name, tag2);
}

// ---------------------------------------------------------------------------
// Evaluation.

VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::CreateDerivatives() { this->HandleDerivatives(false); }

// Called by CallFn after a derivatives call.
VQ_PROCEDURE_TEMPLATE
void VQ_PROCEDURE::NegateDerivatives() { this->HandleDerivatives(true); }

// Entry i names output o and input value c (i = o * inputs + c), 1 upwards.
VQ_PROCEDURE_TEMPLATE
bool VQ_PROCEDURE::BuildDerivativeIndexes() {
  // Index i = o * inputs + c. With 1 output and 3 input values, rows come out {1,1,1} and columns
  // {1,2,3}. A different m_DerivativeCount is reported and nothing is built.
  const long long entries = static_cast<long long>(this->m_OutputElementCount) * this->m_InputValueCount;
  if (entries != this->m_DerivativeCount) {
    this->ArgumentError(VQ_PROC_BAD_ARGUMENTS, "%s: %d derivative entries where %d outputs and %d input values call for %lld",
                        this->Name(), this->m_DerivativeCount, this->m_OutputElementCount, this->m_InputValueCount,
                        entries);
    return false;
  }
  // If either allocation fails, both arrays are freed and false is returned. CallFn then reports
  // the memory failure.
  m_DerivRows = new (std::nothrow) int[static_cast<size_t>(entries)];
  m_DerivCols = new (std::nothrow) int[static_cast<size_t>(entries)];
  if (m_DerivRows == nullptr || m_DerivCols == nullptr) {
    ReleaseDerivativeIndexes();
    return false;
  }
  m_DerivIndexCount = static_cast<int>(entries);
  int i = 0;
  for (int o = 0; o < this->m_OutputElementCount; ++o)
    for (int c = 0; c < this->m_InputValueCount; ++c, ++i) {
      m_DerivRows[i] = o + 1;
      m_DerivCols[i] = c + 1;
    }
  return true;
}

VQ_PROCEDURE_TEMPLATE
int VQ_PROCEDURE::CallFn(VQ_ProcedureType::CallType kind, bool flag) {
  // A recorded error is returned without calling the routine. Incomplete binding becomes a fresh
  // error.
  if (this->ArgumentStatus() < 0) return this->ArgumentStatus();
  if (!ArgumentsBound())
    return this->ReportError(VQ_PROC_BAD_ARGUMENTS, "%s: evaluated before its arguments were bound (%d of %s)",
                             this->Name(), this->m_InputElementCount + this->m_OutputElementCount,
                             vq_rt::Counted(m_LayoutInputElements + m_LayoutOutputElements, "element").c_str());
  // A routine that returns derivatives answers residual and Jacobian requests with one derivatives
  // call.
  if ((kind == Base::kResiduals || kind == Base::kJacobian) && Proc::ReturnsDerivatives()) kind = Base::kDerivatives;
  switch (kind) {
    case Base::kDerivatives:
      // A derivatives call is made anew unless the last call was one, except when the call is
      // forced every time or there are no inputs to change.
      this->m_InputsChanged = !this->LastCall(Base::kDerivatives) || this->AlwaysCall() || InputArgs() == 0;
      break;
    case Base::kPrecall:
      // A repeated precall does nothing. Otherwise the derivative values are zeroed and the call
      // is forced.
      if (this->LastCall(Base::kPrecall)) return VQ_PROC_OK;
      for (int i = 0; i < this->m_DerivativeCount; ++i) this->m_DerivativeValues[i] = 0.0;
      this->m_InputsChanged = true;
      break;
    case Base::kOutputs:
      // For other kinds m_InputsChanged is left as it is, and packing sets it if any input
      // changed.
      if (this->LastCall(Base::kOutputs) || this->LastCall(-1)) return VQ_PROC_OK;
      this->m_InputsChanged = true;
      break;
    default:
      break;
  }
  PackInputVars();
  // No input changed, so the outputs from the last call are still in the slots and the routine is
  // not called.
  if (!this->m_InputsChanged) return VQ_PROC_OK;
  if (this->PresetOutputs()) PackOutputVars();
  int failure = 1;
  int status = this->EnsureCompatibleDLLLoaded(Level);
  if (status < 0) return status;
  VQ_COMPONENTLISTNAME* list = this->ComponentListName();
  if (list != nullptr) list->BeginPropertiesCall();
  // The index arrays are built once. They are built again after a copy or a new pass frees them,
  // and the bracket opened above is closed before returning.
  if (m_DerivRows == nullptr && this->m_DerivativeCount != 0 && !BuildDerivativeIndexes()) {
    if (list != nullptr) list->EndPropertiesCall();
    if (this->ArgumentStatus() < 0) return this->ArgumentStatus();
    return this->ReportError(VQ_PROC_NO_MEMORY, "%s: the derivative index arrays were refused by the heap",
                             this->Name());
  }
  // The routine receives pointers, so copies are handed to it, leaving kind and m_RealArraySize
  // unchanged by whatever it writes back.
  int callKind = kind;
  int realArraySize = this->m_RealArraySize;
  int scratch = 0;
  // The slot array is passed twice, once as inputs and once as outputs, with each side described
  // by its own size table and offset table.
  this->m_Routine->GetProcedure13Address()(&callKind, this->m_ArgSlots, m_Dims, this->m_ArgSlots,
                                           m_Dims + m_FirstOutputDim, GetOffsets(0), GetOffsets(InputArgs()),
                                           &this->m_IntegerValue, this->m_RealArray, &realArraySize,
                                           &this->m_DerivativeCount, m_DerivRows, m_DerivCols, &scratch,
                                           this->m_DerivativeValues, &failure);
  if (list != nullptr) list->EndPropertiesCall();
  status = this->CheckIFailAndOutputs(failure, kind, flag);
  // A failure flag that is set may be turned into a clearer message by ExplainFailure.
  if (status < 0) return failure != 0 ? ExplainFailure(status, failure) : status;
  // After a derivatives call the stored derivatives are negated, which HandleDerivatives(true)
  // carries out.
  if (this->LastCall(Base::kDerivatives)) NegateDerivatives();
  return status;
}

VQ_PROCEDURE_TEMPLATE
int VQ_PROCEDURE::ExplainFailure(int status, int failure) {
  // This compiles only when Proc defines FailureReason. Without it, or when the reason is empty,
  // the error already reported stands.
  if constexpr (requires(const Proc& proc) { proc.FailureReason(failure); }) {
    std::string reason;
    try {
      reason = P()->FailureReason(failure);
    } catch (const std::bad_alloc&) {
      return status;  // the flag's own text stays
    }
    if (!reason.empty()) return this->ReportError(status, "%s: %s", this->Name(), reason.c_str());
  }
  return status;
}

VQ_PROCEDURE_TEMPLATE
std::string VQ_PROCEDURE::ElementName(int arg, int k) const {
  // k counts from 0. A by-value argument, an index out of range or an element not bound falls back
  // to a description by number.
  const long long first = FirstElementOf(arg);
  const VQ_VarParam* element =
      ByReference(arg) && k < ElementsOf(arg) && first + k <= INT_MAX ? BoundElement(static_cast<int>(first + k)) : nullptr;
  if (element != nullptr) return element->DisplayName();
  return "element " + std::to_string(k + 1) + " of argument " + std::to_string(arg + 1);
}

VQ_PROCEDURE_TEMPLATE
int VQ_PROCEDURE::Residuals(double* residuals, int& n) {
  // On failure n still advances by the output count, so the rows that follow keep their places.
  int status = CallFn(Base::kResiduals, true);
  if (status < 0) {
    n += this->m_OutputValueCount;
    return status;
  }
  const double* outputs = this->m_ArgSlots + GetOffset(InputArgs());
  for (int i = 0; i < this->m_OutputValueCount; ++i)
    residuals[n++] = this->m_ArgElements[m_LayoutInputElements + i]->Real() - outputs[i];
  return status;
}

// Input values in argument order, each with its column: one per by-value
// input, one per element of a by-reference input (its bound element).
VQ_PROCEDURE_TEMPLATE
template <class Visit>
void VQ_PROCEDURE::ForEachInputValue(Visit visit) const {
  // Columns number the input values in the same order BuildDerivativeIndexes uses. Visiting bound
  // inputs in order keeps the solver ones aligned with ForEachRowReference.
  int column = 0;
  int element = 0;
  for (int arg = 0; arg < InputArgs(); ++arg) {
    if (!ByReference(arg)) {
      visit(column++, nullptr);
      continue;
    }
    for (long long k = ElementsOf(arg); k > 0; --k, ++element)
      visit(column++, element < m_LayoutInputElements ? BoundElement(element) : nullptr);
  }
}

VQ_PROCEDURE_TEMPLATE
int VQ_PROCEDURE::Jacobian(double* values, int& n) {
  const int inputs = this->m_InputValueCount;
  // Values are written even when CallFn fails, so n advances exactly as the counting pass expects.
  if (this->m_JacobianValues == nullptr) this->EnsureJacobianValues(inputs * this->m_OutputElementCount);
  int status = CallFn(Base::kJacobian, true);
  const double* derivatives = this->m_JacobianValues;
  const int available = derivatives != nullptr ? this->JacobianCapacity() : 0;
  for (int o = 0; o < this->m_OutputValueCount; ++o) {
    // The residual subtracts the routine's output from its own output element, so its derivative
    // with respect to that element is 1.0. This is the first reference of each row.
    values[n++] = 1.0;
    ForEachInputValue([&](int column, VQ_VarParam* element) {
      if (element == nullptr || !Base::IsSolverVariable(*element)) return;
      // With 3 input columns, output 1 and column 2 read entry 5. An entry past the buffer's
      // capacity reads 0.0.
      const int entry = o * inputs + column;
      values[n++] = entry < available ? derivatives[entry] : 0.0;
    });
  }
  return status;
}

// ---------------------------------------------------------------------------

const unsigned char VQProc_INTERPOLATE::nDims[5] = {0, 1, 1, 0, 0};
// Per-argument tables with five entries each, matching the four inputs and one output in the
// instantiation below. nDims gives arguments 2 and 3 one size each.
const unsigned char VQProc_INTERPOLATE::iTypes[5] = {4, 4, 4, 2, 4};
const bool VQProc_INTERPOLATE::bIsVar[5] = {false, false, false, false, false};

// The two flags are handed to SetMode; the copy operations and destructor are the defaults.
VQProc_INTERPOLATE::VQProc_INTERPOLATE(bool alwaysCall, int flags) { SetMode(alwaysCall, flags); }
VQProc_INTERPOLATE::VQProc_INTERPOLATE(const VQProc_INTERPOLATE& other) = default;
VQProc_INTERPOLATE& VQProc_INTERPOLATE::operator=(const VQProc_INTERPOLATE& other) = default;
VQProc_INTERPOLATE::~VQProc_INTERPOLATE() = default;

// The routine refuses a table (flag 1) of fewer than two points, of more
// points than an array holds, or whose abscissae do not rise: the inputs it
// was given tell which.
std::string VQProc_INTERPOLATE::FailureReason(int failure) const {
  // Only flag 1 is explained, and only when the slots hold this call's inputs.
  const double* slots = ArgSlots();
  if (failure != 1 || slots == nullptr || ArgumentStatus() != 0) return "";
  int points = 0;
  // The point count is read back as the integer that PackVal(int) copied into argument 4's slot.
  std::memcpy(&points, slots + GetOffset(3), sizeof points);
  const std::string table =
      "the table has " + vq_rt::Counted(points, "point") + " (argument 4)";
  if (points < 2) return table + "; it needs 2 or more";
  // The size of argument arg + 1 sits at m_Dims[arg - 1], so 10 points against an array of 8
  // elements names that array.
  for (int arg : {1, 2})
    if (points > m_Dims[arg - 1])
      return table + ", more than the " + vq_rt::Counted(m_Dims[arg - 1], "element") + " of argument " +
             std::to_string(arg + 1);
  const double* xs = slots + GetOffset(1);
  // !(a < b) also treats NaN as not rising. For the abscissae 0, 1, 1, the check stops at k = 1: 1
  // follows 1.
  for (int k = 0; k + 1 < points; ++k)
    if (!(xs[k] < xs[k + 1]))
      return "the abscissae (argument 2) do not rise: " + ElementName(1, k + 1) + " = " +
             vq_rt::FormatDouble(xs[k + 1]) + " follows " + ElementName(1, k) + " = " + vq_rt::FormatDouble(xs[k]);
  return "";
}

const char* VQProc_INTERPOLATE::ProcedureName() const { return "INTERP"; }
const char* VQProc_INTERPOLATE::DLLName() const { return "Dornvale"; }
// The precall is made through CallFn, which skips it when the last call was already a precall.
int VQProc_INTERPOLATE::Precall(bool flag) { return CallFn(kPrecall, flag); }

// The instantiation has four inputs, one output and room in m_Dims for two sizes. Level 4 is what
// EnsureCompatibleDLLLoaded receives.
template class VQ_ProcedureTemplate<VQProc_INTERPOLATE, 4, 1, 2, VQ_ProcedureType_C, 4>;
