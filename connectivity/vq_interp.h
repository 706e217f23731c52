#pragma once
// The wrapper of the compiled interpolation routine INTERP of the procedure
// library Dornvale. A model that calls INTERP owns one wrapper per call. It
// describes the call's arguments twice, in argument order: once to lay out
// the argument buffer (ended by LastArgument), once more to bind its
// variables. From then on the wrapper counts and emits the call's equations
// and the runtime evaluates them through Residuals and Jacobian.
//
// The model is driven again after its values change, and may then hold
// other elements: a description begun in a later pass of the runtime (a
// dimensions or counting pass) than the last one starts anew, laid out and
// bound as a fresh wrapper's would be.
// Every element is held from the moment it is bound, so none of them is
// gone while the wrapper points at it, wherever the description was made.
// The counting pass checks what the call bound: it must still be part of
// the model, in an instance the run drives.
//
// A description that does not fit the argument tables (an argument or a
// dimension size too many, a negative size, elements that do not match the
// sizes, a constant of another type than its argument's) is not written
// anywhere: it puts the wrapper in an error state that every evaluation
// reports as a negative status (see ErrorText()).
#include <cstdint>
#include <string>

#include "kyvexp.h"

template <class Proc, int NIn, int NOut, int NDims, class Base, int Level>
class VQ_ProcedureTemplate : public Base {
 public:
  VQ_ProcedureTemplate();
  // A copy builds its own derivative index arrays at its first call.
  VQ_ProcedureTemplate(const VQ_ProcedureTemplate& other);
  VQ_ProcedureTemplate& operator=(const VQ_ProcedureTemplate& other);
  ~VQ_ProcedureTemplate() override;

  static int InputArgs() { return NIn; }
  static int OutputArgs() { return NOut; }
  static int TotalArgs() { return NIn + NOut; }
  static int Dimensions(int arg) { return Proc::nDims[arg]; }
  static int Type(int arg) { return Proc::iTypes[arg]; }
  static bool IsVariableInput(int arg) { return Proc::bIsVar[arg]; }

  Proc* P() { return static_cast<Proc*>(this); }
  const Proc* P() const { return static_cast<const Proc*>(this); }

  // Argument description.
  void Argument(double value);
  void Argument(int value);
  void Argument(const char* value);
  void Argument(VQ_IntegerSetIter& element);
  void Argument(VQ_StringSetIter& element);
  void Argument(VQ_VarParam& scalar);
  void Argument();  // an array: its sizes and elements follow
  void SetDimensionSize(int size);
  void Element(VQ_VarParam& element);
  void LastArgument();

  void SetArg(bool byReference);
  void SetOffset(int slot);
  int GetOffset(int arg) const;
  int* GetOffsets(int arg);
  int GetIntegerArg(int arg) const;
  double GetRealArg(int arg) const;
  const char* GetStringArg(int arg) const;
  bool ByReference(int arg) const;

  // Packing of the argument buffer.
  void PackInputVars();
  void PackOutputVars();
  bool PackVal(int value);
  bool PackVal(double value);
  bool PackVal(const char* value);
  bool PackVarInteger();
  bool PackVarReal();
  bool PackVarString();
  void InitializeCStrings() override;

  // The call's equations: one per output element.
  int NZAndEqnContribution(VQ_ModelTypeEx* owner, int group, int& count);
  int NZAndEqnContribution(VQ_StructureTypeEx* owner, int group, int& count);
  void CreateEquationsAndSetGroup(int group, int tag, int*& p, int*& q, int& counter, VQ_ModelTypeEx* owner,
                                  const char* name, int tag2);
  void CreateEquationsAndSetGroup(int group, int tag, int*& p, int*& q, int& counter, VQ_StructureTypeEx* owner,
                                  const char* name, int tag2);

  // Evaluation.
  int CallFn(VQ_ProcedureType::CallType kind, bool flag);
  int Jacobian(double* values, int& n) override;
  int Residuals(double* residuals, int& n) override;

  void CreateDerivatives();
  void NegateDerivatives();

 protected:
  int m_ElementProduct = 1;
  int m_DimsPending = 0;
  int m_DimCursor;
  int m_FirstOutputDim;
  int m_Dims[NDims + 1] = {};
  int m_CurrentArg;
  int m_SlotsUsed;
  int m_Offsets[NIn + NOut] = {};
  bool m_LayoutPass;
  bool m_ByReference[NIn + NOut] = {};
  ConstProcValue m_Constants[NIn + NOut];
  int* m_DerivRows;
  int* m_DerivCols;

  // Element k (0 upwards) of a by-reference argument as messages name it:
  // the bound element's name, or its place where none is bound.
  std::string ElementName(int arg, int k) const;

 private:
  bool ArgValid() const { return m_CurrentArg >= 0 && m_CurrentArg < TotalArgs(); }
  template <class Value>
  void Constant(Value value);
  // A description call in another pass of the runtime (vq_rt::PassSerial)
  // than the one the description began in starts a new one.
  void ContinueOrStartDescription();
  // Where an argument's elements start in the element table, and the
  // argument (0 upwards) an element of the table belongs to.
  long long FirstElementOf(int arg) const;
  int ArgumentOfElement(int element) const;
  template <class Owner>
  void RefuseUnboundCall(Owner* owner) const;
  template <class Owner>
  void RefuseWhatLeftTheRun(Owner* owner) const;
  // The status of a call whose routine raised its failure flag, with the
  // reason the procedure gives where it gives one.
  int ExplainFailure(int status, int failure);
  // Elements the argument's sizes call for (1 for a scalar).
  long long ElementsOf(int arg) const;
  void AssignOwn(const VQ_ProcedureTemplate& other);
  void CloseArgument();
  void TakeSlots(long long bytes);
  void SkipArgument();
  template <class Value, class Slot>
  bool PackVar(Value (VQ_VarParamProp::*read)() const, bool (VQ_ProcedureType::*packArray)(Slot*, int, const int*));
  bool ArgumentsBound() const;
  VQ_VarParam* BoundElement(int index) const;
  bool BuildDerivativeIndexes();
  void ReleaseDerivativeIndexes();
  template <class Visit>
  void ForEachOutputElement(Visit visit) const;
  template <class Visit>
  int ForEachRowReference(int outputElement, Visit visit) const;
  template <class Visit>
  void ForEachInputValue(Visit visit) const;
  template <class Owner>
  int CountEquations(Owner* owner, int group, int& count);
  template <class Owner>
  void EmitEquations(int group, int tag, int*& p, int*& q, int& counter, Owner* owner, const char* name, int tag2);

  // The description as the layout pass found it, to bound the storage pass.
  int m_ArgElementsGiven = 0;
  int m_LayoutInputElements = 0;
  int m_LayoutOutputElements = 0;
  int m_DerivIndexCount = 0;
  // The pass (vq_rt::PassSerial) the description began in;
  // none before the first.
  std::uint64_t m_DescribedIn = UINT64_MAX;
};

// INTERP(x, XA, YA, N) -> y: piecewise-linear interpolation of the table
// (XA, YA) of N points at x, with the derivatives of y.
class VQProc_INTERPOLATE
    : public VQ_ProcedureTemplate<VQProc_INTERPOLATE, 4, 1, 2, VQ_ProcedureType_C, 4> {
 public:
  // Argument tables: dimensions, type codes, inputs the routine writes.
  static const unsigned char nDims[5];
  static const unsigned char iTypes[5];
  static const bool bIsVar[5];

  VQProc_INTERPOLATE(bool alwaysCall, int flags);
  VQProc_INTERPOLATE(const VQProc_INTERPOLATE& other);
  VQProc_INTERPOLATE& operator=(const VQProc_INTERPOLATE& other);
  ~VQProc_INTERPOLATE() override;

  static bool ReturnsDerivatives() { return true; }
  // Why the routine refused the table it was given, by its failure flag,
  // with the argument and the values; "" for a flag it does not give.
  std::string FailureReason(int failure) const;
  const char* ProcedureName() const override;
  const char* DLLName() const override;
  int Precall(bool flag) override;
};

extern template class VQ_ProcedureTemplate<VQProc_INTERPOLATE, 4, 1, 2, VQ_ProcedureType_C, 4>;
