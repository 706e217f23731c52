/*
 * Builds the two-domain distribution model. Construct registers its index sets, arrays, parameters
 * and control ports. BindArrays sizes each array by its index sets once the combined grid passes
 * the size check. The runtime hooks then check the domains, fill the index sets from the domains'
 * end nodes, the derivative orders in use and the INTEGRALS set, and give defaults. Counting and
 * emitting equations both hand a Subject2D view of this object to the shared two-axis walk, which
 * reaches the derivative and integral arrays through it.
 */
#include "vq_distribution2d.h"

#include "vq_assignments.h"
#include "vq_integrals.h"
#include "vq_subject_2d.h"

namespace {

using brantel::walk::ClosedInterior;

using brantel::walk::Array2D;
using brantel::internal::Subject2D;

// Asks brantel::Held about the entry kChains2D keeps for the chain and the INTEGRALS set's current
// value. AssignIndexSets uses the result as 2*held-1: a result of 1 keeps an integral's x range at
// [0..XE], and 0 turns it into [0..-XE].
int Held(brantel::walk::Chain2D chain, VQ_STRINGSET& integrals) {
  return brantel::Held(brantel::walk::kChains2D[chain], (*integrals).v());
}

}  // namespace

// The signature is a function-local static array, so the pointer returned stays valid for the
// program's life and every call returns the same address.
const char* VQ_DISTRIBUTION2D::VQ_ContainerId() {
  static const char kSignature[] = "Model DISTRIBUTION2D\tV8.4";
  return kSignature;
}

// The parameters, the port pair and INTEGRALS are built with true, while the domain references,
// sets and arrays are default-built. Registration happens only when bConstruct is set, so an
// object built with false has no member registered until Construct is called.
VQ_DISTRIBUTION2D::VQ_DISTRIBUTION2D(bool bConstruct)
    : USERNOTES(true),
      INPUTSIGNAL(true),
      OUTPUTSIGNAL(true),
      HIGHESTORDERXDERIVATIVE(true),
      HIGHESTORDERYDERIVATIVE(true),
      HIGHESTORDERXDERIVATIVEUSED(true),
      HIGHESTORDERYDERIVATIVEUSED(true),
      INTEGRALS(true) {
  if (bConstruct) Construct();
}

VQ_DISTRIBUTION2D::~VQ_DISTRIBUTION2D() = default;

// Copies member by member, base state first and bookkeeping last, so a member added to the class
// stays uncopied unless it gets its own line here. D2DY2 has no VQ_D2DY2_SET2 to copy, since its y
// dimension is YDOMAIN's INTERIOR.
VQ_DISTRIBUTION2D& VQ_DISTRIBUTION2D::operator=(const VQ_DISTRIBUTION2D& other) {
  AssignBase(other);
  XDOMAIN = other.XDOMAIN;
  YDOMAIN = other.YDOMAIN;
  VALUE = other.VALUE;
  VQ_VALUE_SET1 = other.VQ_VALUE_SET1;
  VQ_VALUE_SET2 = other.VQ_VALUE_SET2;
  USERNOTES = other.USERNOTES;
  INPUTSIGNAL = other.INPUTSIGNAL;
  OUTPUTSIGNAL = other.OUTPUTSIGNAL;
  HIGHESTORDERXDERIVATIVE = other.HIGHESTORDERXDERIVATIVE;
  HIGHESTORDERYDERIVATIVE = other.HIGHESTORDERYDERIVATIVE;
  HIGHESTORDERXDERIVATIVEUSED = other.HIGHESTORDERXDERIVATIVEUSED;
  HIGHESTORDERYDERIVATIVEUSED = other.HIGHESTORDERYDERIVATIVEUSED;
  INTEGRALS = other.INTEGRALS;
  DDX = other.DDX;
  VQ_DDX_SET1 = other.VQ_DDX_SET1;
  VQ_DDX_SET2 = other.VQ_DDX_SET2;
  DDY = other.DDY;
  VQ_DDY_SET1 = other.VQ_DDY_SET1;
  VQ_DDY_SET2 = other.VQ_DDY_SET2;
  D2DX2 = other.D2DX2;
  VQ_D2DX2_SET1 = other.VQ_D2DX2_SET1;
  VQ_D2DX2_SET2 = other.VQ_D2DX2_SET2;
  D2DY2 = other.D2DY2;
  VQ_D2DY2_SET1 = other.VQ_D2DY2_SET1;
  IDX = other.IDX;
  VQ_IDX_SET1 = other.VQ_IDX_SET1;
  VQ_IDX_SET2 = other.VQ_IDX_SET2;
  IDY = other.IDY;
  VQ_IDY_SET1 = other.VQ_IDY_SET1;
  VQ_IDY_SET2 = other.VQ_IDY_SET2;
  IDXDY = other.IDXDY;
  VQ_IDXDY_SET1 = other.VQ_IDXDY_SET1;
  VQ_IDXDY_SET2 = other.VQ_IDXDY_SET2;
  AssignBookkeeping(other);
  return *this;
}

// Each index set right before the array it sizes.
void VQ_DISTRIBUTION2D::Construct() {
  // The domains are registered before every set and array that the later hooks size from their end
  // nodes.
  Register(XDOMAIN, "XDOMAIN");
  Register(YDOMAIN, "YDOMAIN");
  Register(VQ_VALUE_SET1, "VQ_VALUE_SET1");
  Register(VQ_VALUE_SET2, "VQ_VALUE_SET2");
  Register(VALUE, "VALUE", "Variable value at a node point");
  Register(USERNOTES, "USERNOTES");
  // The two control ports differ only in direction: INPUTSIGNAL is in, OUTPUTSIGNAL is out.
  RegisterControlPort(INPUTSIGNAL, "INPUTSIGNAL", kDirectionIn);
  RegisterControlPort(OUTPUTSIGNAL, "OUTPUTSIGNAL", kDirectionOut);
  Register(HIGHESTORDERXDERIVATIVE, "HIGHESTORDERXDERIVATIVE");
  Register(HIGHESTORDERYDERIVATIVE, "HIGHESTORDERYDERIVATIVE");
  Register(HIGHESTORDERXDERIVATIVEUSED, "HIGHESTORDERXDERIVATIVEUSED");
  Register(HIGHESTORDERYDERIVATIVEUSED, "HIGHESTORDERYDERIVATIVEUSED");
  Register(INTEGRALS, "INTEGRALS", "Integrals to be calculated. Valid values: idx, idy, idxdy");
  Register(VQ_DDX_SET1, "VQ_DDX_SET1");
  Register(VQ_DDX_SET2, "VQ_DDX_SET2");
  Register(DDX, "DDX", "1st-order partial deriv wrt x");
  Register(VQ_DDY_SET1, "VQ_DDY_SET1");
  Register(VQ_DDY_SET2, "VQ_DDY_SET2");
  Register(DDY, "DDY", "1st-order partial deriv wrt y");
  Register(VQ_D2DX2_SET1, "VQ_D2DX2_SET1");
  Register(VQ_D2DX2_SET2, "VQ_D2DX2_SET2");
  Register(D2DX2, "D2DX2", "2nd-order partial deriv wrt x");
  // D2DY2 registers only one set of its own; BindArrays binds its second dimension to YDOMAIN's
  // INTERIOR.
  Register(VQ_D2DY2_SET1, "VQ_D2DY2_SET1");
  Register(D2DY2, "D2DY2", "2nd-order partial deriv wrt y");
  Register(VQ_IDX_SET1, "VQ_IDX_SET1");
  Register(VQ_IDX_SET2, "VQ_IDX_SET2");
  Register(IDX, "IDX", "integral of distributed variable wrt x");
  Register(VQ_IDY_SET1, "VQ_IDY_SET1");
  Register(VQ_IDY_SET2, "VQ_IDY_SET2");
  Register(IDY, "IDY", "integral of distributed variable wrt y");
  Register(VQ_IDXDY_SET1, "VQ_IDXDY_SET1");
  Register(VQ_IDXDY_SET2, "VQ_IDXDY_SET2");
  Register(IDXDY, "IDXDY", "integral of distributed variable wrt x and y");
}

// Grids too large together are refused before either domain lays one.
void VQ_DISTRIBUTION2D::BindArrays() {
  // The fault is raised before any SetDim below runs, so a refused plan resizes no array.
  if (const brantel::GridFault fault = brantel::walk::PlannedCapFault({&XDOMAIN, &YDOMAIN})) fault.Raise();
  (*VALUE).SetDim(VQ_VALUE_SET1, VQ_VALUE_SET2);
  DDX.SetDim(VQ_DDX_SET1, VQ_DDX_SET2);
  DDY.SetDim(VQ_DDY_SET1, VQ_DDY_SET2);
  D2DX2.SetDim(VQ_D2DX2_SET1, VQ_D2DX2_SET2);
  // D2DY2's second dimension is bound straight to YDOMAIN's INTERIOR set, not to a set that
  // AssignIndexSets fills.
  D2DY2.SetDim(VQ_D2DY2_SET1, (*YDOMAIN).INTERIOR);
  IDX.SetDim(VQ_IDX_SET1, VQ_IDX_SET2);
  IDY.SetDim(VQ_IDY_SET1, VQ_IDY_SET2);
  IDXDY.SetDim(VQ_IDXDY_SET1, VQ_IDXDY_SET2);
}

// The grids the domains laid are judged before any index set is sized by
// them: a refusal here leaves the distribution and its domains as they were.
void VQ_DISTRIBUTION2D::CheckAssignments(int, int) {
  // The parameters a and b are not used. Subject2D gives CheckDomains the two domains and their
  // order parameters by axis, and 2 matches Subject2D's kAxes.
  Subject2D subject(*this);
  if (const brantel::GridFault fault = brantel::walk::CheckDomains(subject, 2)) fault.Raise();
}

void VQ_DISTRIBUTION2D::AssignIndexSets(int a, int b, int pass) {
  // put carries a and b into every IndexSet call. The ordinals here run 1 to 15, and
  // AssignDefaults continues at 16.
  brantel::AssignmentStatements put(*this, a, b);
  VQ_DOMAIN& x = *XDOMAIN;
  VQ_DOMAIN& y = *YDOMAIN;
  // Every set below is a range built from the end nodes. With XE 10 and YE 6, VQ_VALUE_SET1 is
  // [0..10] and VQ_VALUE_SET2 is [0..6].
  const int xe = x.ENDNODE.v();
  const int ye = y.ENDNODE.v();
  const int ux = HIGHESTORDERXDERIVATIVEUSED.v();
  const int uy = HIGHESTORDERYDERIVATIVEUSED.v();
  put.IndexSet(VQ_VALUE_SET1, VQ_IntSetValue(0, xe), 1, pass);
  put.IndexSet(VQ_VALUE_SET2, VQ_IntSetValue(0, ye), 2, pass);
  // The factor gates the range on the order in use: ux 0 collapses DDX's x set to [0..0], and any
  // positive ux gives [0..XE].
  put.IndexSet(VQ_DDX_SET1, VQ_IntSetValue(0, (ux > 0 ? 1 : 0) * xe), 3, pass);
  put.IndexSet(VQ_DDX_SET2, VQ_IntSetValue(0, ye), 4, pass);
  // DDY's first set spans x nodes too; the y order gates it.
  put.IndexSet(VQ_DDY_SET1, VQ_IntSetValue(0, (uy > 0 ? 1 : 0) * xe), 5, pass);
  put.IndexSet(VQ_DDY_SET2, VQ_IntSetValue(0, ye), 6, pass);
  // The range starts at 1, so any ux below 2 leaves [1..0], which holds no node. The range is then
  // combined through *= with XDOMAIN's INTERIOR set.
  VQ_IntSetValue d2dx2(1, (ux > 1 ? 1 : 0) * xe);
  put.IndexSet(VQ_D2DX2_SET1, static_cast<XUValue&>(d2dx2 *= VQ_SetValue((*x.INTERIOR).v())), 7, pass);
  // The value is kept in a named variable because static_cast to a non-const reference needs an
  // lvalue. The y set is YDOMAIN's closed interior whatever either order is.
  VQ_IntSetValue acrossY = ClosedInterior(y);
  put.IndexSet(VQ_D2DX2_SET2, static_cast<XUValue&>(acrossY), 8, pass);
  // Unlike D2DX2, this range starts at 0, so uy below 2 leaves [0..0] before it is combined with
  // XDOMAIN's closed interior.
  VQ_IntSetValue d2dy2(0, (uy > 1 ? 1 : 0) * xe);
  put.IndexSet(VQ_D2DY2_SET1, static_cast<XUValue&>(d2dy2 *= ClosedInterior(x)), 9, pass);
  // An integral not asked for gets [0..-XE]: empty unless the domain is one node.
  const int idx = Held(brantel::walk::kChainIdxOrIdxdy, INTEGRALS);
  const int idy = Held(brantel::walk::kChainIdy, INTEGRALS);
  const int idxdy = Held(brantel::walk::kChainIdxdy, INTEGRALS);
  // With XE 10, a held chain gives (2*1-1)*10, so [0..10]; an unheld one gives (2*0-1)*10, so
  // [0..-10]. Only the x set carries the switch, and each y set spans [0..YE] either way.
  put.IndexSet(VQ_IDX_SET1, VQ_IntSetValue(0, (2 * idx - 1) * xe), 10, pass);
  put.IndexSet(VQ_IDX_SET2, VQ_IntSetValue(0, ye), 11, pass);
  put.IndexSet(VQ_IDY_SET1, VQ_IntSetValue(0, (2 * idy - 1) * xe), 12, pass);
  put.IndexSet(VQ_IDY_SET2, VQ_IntSetValue(0, ye), 13, pass);
  put.IndexSet(VQ_IDXDY_SET1, VQ_IntSetValue(0, (2 * idxdy - 1) * xe), 14, pass);
  put.IndexSet(VQ_IDXDY_SET2, VQ_IntSetValue(0, ye), 15, pass);
}

void VQ_DISTRIBUTION2D::AssignDefaults(int a, int b) {
  brantel::AssignmentStatements put(*this, a, b);
  // Each domain's highest order becomes this model's default for its axis. Each order in use then
  // defaults to this model's own highest order as it stands after the line above it, so the four
  // lines must keep their order. INTEGRALS' default, None, takes ordinal 20.
  put.Assign(HIGHESTORDERXDERIVATIVE, (*XDOMAIN).HIGHESTORDERDERIVATIVE.v(), 16);
  put.Assign(HIGHESTORDERYDERIVATIVE, (*YDOMAIN).HIGHESTORDERDERIVATIVE.v(), 17);
  put.Assign(HIGHESTORDERXDERIVATIVEUSED, HIGHESTORDERXDERIVATIVE.v(), 18);
  put.Assign(HIGHESTORDERYDERIVATIVEUSED, HIGHESTORDERYDERIVATIVE.v(), 19);
  put.Assign(*INTEGRALS, "None", 20);
  // The orders in use are judged once assigned: a refusal puts them back.
  Subject2D subject(*this);
  // The flat-axis check runs over both axes through the same Subject2D view that the walk uses.
  if (const brantel::GridFault fault = brantel::walk::FlatAxisFault(subject, 2)) fault.Raise();
}

// Both passes walk one description.
int VQ_DISTRIBUTION2D::CountOwnEquations(int& count) {
  // Counting and emitting each build a fresh Subject2D over this object and give the walk the same
  // Walk2D and m_GroupBase, so both traverse the same arrays with the same group base. Only the
  // count gets the axis count 2, and it returns the walk's status.
  Subject2D subject(*this);
  return brantel::walk::CountWalk(*this, brantel::walk::Walk2D(), subject, 2, m_GroupBase, count);
}

void VQ_DISTRIBUTION2D::EmitOwnEquations(int& counter, int*& p, int*& q) {
  Subject2D subject(*this);
  brantel::walk::EmitWalk(*this, *this, brantel::walk::Walk2D(), subject, m_GroupBase, counter, p, q);
}

const char* VQ_DISTRIBUTION2D::ElementsMadeBy(const VQ_Matrix& array, std::span<const int> index) {
  // Hands the walk VALUE, then the derivative arrays and the integral arrays as two lists, each in
  // the order Construct registers them.
  return brantel::walk::ElementsMadeBy(array, index, *VALUE, {&DDX, &DDY, &D2DX2, &D2DY2}, {&IDX, &IDY, &IDXDY});
}

// This pairs with BRANTEL_DECLARE_FACTORY(DISTRIBUTION2D) in the header.
BRANTEL_DEFINE_FACTORY(DISTRIBUTION2D)
