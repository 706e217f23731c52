/*
 * Defines the one-dimensional distribution: it registers and copies its members, sizes the index
 * sets of VALUE, DDX, D2DX2 and IDX from XDOMAIN's ENDNODE, and sets the defaults of its order
 * parameters and INTEGRALS. A local Subject1D presents it to the shared walk as a single-axis
 * subject, so the grid checks and both equation passes use the same walk::Subject interface as the
 * three-dimensional distribution. CheckAssignments and AssignDefaults raise any GridFault the walk
 * reports.
 */
#include "vq_distribution1d.h"

#include "vq_assignments.h"
#include "vq_integrals.h"
#include "vq_walk_1d.h"
#include "vq_walk_rows.h"

namespace {

// The distribution as the walk sees it.
class Subject1D final : public brantel::walk::Subject {
 public:
  explicit Subject1D(VQ_DISTRIBUTION1D& d) : m_D(d) {}
  // The axis argument is ignored throughout: every axis maps to XDOMAIN and its x parameters.
  VQ_DOMAIN& Domain(int) override { return *m_D.XDOMAIN; }
  VQ_INTEGERPARAMETER& UsedOrderParameter(int) override { return m_D.HIGHESTORDERXDERIVATIVEUSED; }
  VQ_INTEGERPARAMETER& HighestOrderParameter(int) override { return m_D.HIGHESTORDERXDERIVATIVE; }
  bool Has(int chain) override { return brantel::Held(brantel::walk::kChains1D[chain], (*m_D.INTEGRALS).v()) != 0; }
  VQ_VarParam& Element(int array, const int* index) override {
    return static_cast<VQ_VarParam&>(*m_Arrays.At(array, m_D.VALUE).Find(index[0]));
  }
  static constexpr int kAxes = 1;
  template <int>
  BRANTEL_HOT_INLINE VQ_VarParam& ElementAlong(int array, int node, const int*) {
    return static_cast<VQ_VarParam&>(*m_Arrays.At(array, m_D.VALUE).Find(node));
  }
  template <int>
  BRANTEL_HOT_INLINE VQ_HeldLine LineAlong(int array, const int*) const {
    const VQ_BASE_I* base = m_Arrays.Entered(array);
    return base == nullptr ? VQ_HeldLine{} : base->Line();
  }

 private:
  VQ_DISTRIBUTION1D& m_D;
  brantel::walk::ArraysByNumber<VQ_BASE_I, brantel::walk::kIdx1D + 1> m_Arrays{
      {brantel::walk::kDdx1D, &m_D.DDX}, {brantel::walk::kD2dx21D, &m_D.D2DX2}, {brantel::walk::kIdx1D, &m_D.IDX}};
};

}  // namespace

const char* VQ_DISTRIBUTION1D::VQ_ContainerId() {
  // The signature is static, so the returned pointer stays valid for the program's lifetime.
  static const char kSignature[] = "Model DISTRIBUTION1D\tV8.4";
  return kSignature;
}

VQ_DISTRIBUTION1D::VQ_DISTRIBUTION1D(bool bConstruct)
    : USERNOTES(true),
      INPUTSIGNAL(true),
      OUTPUTSIGNAL(true),
      HIGHESTORDERXDERIVATIVE(true),
      HIGHESTORDERXDERIVATIVEUSED(true),
      INTEGRALS(true) {
  // When bConstruct is false, the members stay unregistered until Construct is called.
  if (bConstruct) Construct();
}

VQ_DISTRIBUTION1D::~VQ_DISTRIBUTION1D() = default;

VQ_DISTRIBUTION1D& VQ_DISTRIBUTION1D::operator=(const VQ_DISTRIBUTION1D& other) {
  // The base part is copied first and the bookkeeping last, with every member in between.
  AssignBase(other);
  XDOMAIN = other.XDOMAIN;
  VALUE = other.VALUE;
  VQ_VALUE_SET1 = other.VQ_VALUE_SET1;
  USERNOTES = other.USERNOTES;
  INPUTSIGNAL = other.INPUTSIGNAL;
  OUTPUTSIGNAL = other.OUTPUTSIGNAL;
  HIGHESTORDERXDERIVATIVE = other.HIGHESTORDERXDERIVATIVE;
  HIGHESTORDERXDERIVATIVEUSED = other.HIGHESTORDERXDERIVATIVEUSED;
  INTEGRALS = other.INTEGRALS;
  DDX = other.DDX;
  VQ_DDX_SET1 = other.VQ_DDX_SET1;
  D2DX2 = other.D2DX2;
  VQ_D2DX2_SET1 = other.VQ_D2DX2_SET1;
  IDX = other.IDX;
  VQ_IDX_SET1 = other.VQ_IDX_SET1;
  AssignBookkeeping(other);
  return *this;
}

// Each index set right before the array it sizes.
void VQ_DISTRIBUTION1D::Construct() {
  Register(XDOMAIN, "XDOMAIN");
  Register(VQ_VALUE_SET1, "VQ_VALUE_SET1");
  Register(VALUE, "VALUE", "Variable value at a node point");
  Register(USERNOTES, "USERNOTES");
  RegisterControlPort(INPUTSIGNAL, "INPUTSIGNAL", kDirectionIn);
  RegisterControlPort(OUTPUTSIGNAL, "OUTPUTSIGNAL", kDirectionOut);
  Register(HIGHESTORDERXDERIVATIVE, "HIGHESTORDERXDERIVATIVE");
  Register(HIGHESTORDERXDERIVATIVEUSED, "HIGHESTORDERXDERIVATIVEUSED");
  Register(INTEGRALS, "INTEGRALS", "Integrals to be calculated. Valid value: idx");
  Register(VQ_DDX_SET1, "VQ_DDX_SET1");
  Register(DDX, "DDX", "1st-order partial deriv wrt x");
  Register(VQ_D2DX2_SET1, "VQ_D2DX2_SET1");
  Register(D2DX2, "D2DX2", "2nd-order partial deriv wrt x");
  Register(VQ_IDX_SET1, "VQ_IDX_SET1");
  Register(IDX, "IDX", "integral of distributed variable over X domain");
}

// Each array is bound to its own index set, so its extent follows whatever AssignIndexSets puts
// into that set.
void VQ_DISTRIBUTION1D::BindArrays() {
  (*VALUE).SetDim(VQ_VALUE_SET1);
  DDX.SetDim(VQ_DDX_SET1);
  D2DX2.SetDim(VQ_D2DX2_SET1);
  IDX.SetDim(VQ_IDX_SET1);
}

// The grids the domains laid are judged before any index set is sized by
// them: a refusal here leaves the distribution and its domains as they were.
void VQ_DISTRIBUTION1D::CheckAssignments(int, int) {
  Subject1D subject(*this);
  if (const brantel::GridFault fault = brantel::walk::CheckDomains(subject, 1)) fault.Raise();
}

void VQ_DISTRIBUTION1D::AssignIndexSets(int a, int b, int pass) {
  brantel::AssignmentStatements put(*this, a, b);
  VQ_DOMAIN& x = *XDOMAIN;
  put.IndexSet(VQ_VALUE_SET1, VQ_IntSetValue(0, x.ENDNODE.v()), 1, pass);
  // The multiplier zeroes the upper bound when no derivative order is in use. For example, with
  // ENDNODE 10 the bound is 10 at order 1 or higher and 0 at order 0.
  put.IndexSet(VQ_DDX_SET1, VQ_IntSetValue(0, (HIGHESTORDERXDERIVATIVEUSED.v() > 0 ? 1 : 0) * x.ENDNODE.v()), 2, pass);
  VQ_SetValue interior((*x.INTERIOR).v());
  // The range starts at node 1 and its upper bound is zeroed below order 2; it is then combined
  // with XDOMAIN's INTERIOR set by *= before it sizes D2DX2.
  VQ_IntSetValue second(1, (HIGHESTORDERXDERIVATIVEUSED.v() > 1 ? 1 : 0) * x.ENDNODE.v());
  put.IndexSet(VQ_D2DX2_SET1, static_cast<XUValue&>(second *= interior), 3, pass);
  const int held = brantel::Held(brantel::walk::kChains1D[brantel::walk::kIdxChain1D], (*INTEGRALS).v());
  // With held 1 the upper bound is ENDNODE; with held 0 it becomes -ENDNODE. For example, with
  // ENDNODE 10 the range is 0 to 10 when idx is held and 0 to -10 otherwise.
  put.IndexSet(VQ_IDX_SET1, VQ_IntSetValue(0, (2 * held - 1) * x.ENDNODE.v()), 4, pass);
}

void VQ_DISTRIBUTION1D::AssignDefaults(int a, int b) {
  brantel::AssignmentStatements put(*this, a, b);
  put.Assign(HIGHESTORDERXDERIVATIVE, (*XDOMAIN).HIGHESTORDERDERIVATIVE.v(), 5);
  // The used order defaults to the highest order, which in turn defaults to the domain's own
  // HIGHESTORDERDERIVATIVE.
  put.Assign(HIGHESTORDERXDERIVATIVEUSED, HIGHESTORDERXDERIVATIVE.v(), 6);
  put.Assign(*INTEGRALS, "None", 7);
  // The orders in use are judged once assigned: a refusal puts them back.
  Subject1D subject(*this);
  if (const brantel::GridFault fault = brantel::walk::FlatAxisFault(subject, 1)) fault.Raise();
}

// Both passes walk one description.
int VQ_DISTRIBUTION1D::CountOwnEquations(int& count) {
  // Each pass builds a fresh Subject1D over this object and a fresh Walk1D, and both passes share
  // m_GroupBase.
  Subject1D subject(*this);
  return brantel::walk::CountWalk(*this, brantel::walk::Walk1D(), subject, 1, m_GroupBase, count);
}

void VQ_DISTRIBUTION1D::EmitOwnEquations(int& counter, int*& p, int*& q) {
  Subject1D subject(*this);
  brantel::walk::EmitWalk(*this, *this, brantel::walk::Walk1D(), subject, m_GroupBase, counter, p, q);
}

const char* VQ_DISTRIBUTION1D::ElementsMadeBy(const VQ_Matrix& array, std::span<const int> index) {
  // VALUE is the value array, DDX and D2DX2 are the derivative arrays, and IDX is the only
  // integral array.
  return brantel::walk::ElementsMadeBy(array, index, *VALUE, {&DDX, &D2DX2}, {&IDX});
}

BRANTEL_DEFINE_FACTORY(DISTRIBUTION1D)
