/*
 * Builds the three-domain distribution model. Construct registers the index sets, arrays,
 * parameters and control ports. BindArrays sizes the arrays once the combined grid of the three
 * domains passes the size check. The runtime hooks then check the domains, fill the index sets
 * from the end nodes, the derivative orders in use and the INTEGRALS set, and give defaults. The
 * kIntegrals table drives the seven integral arrays both when they are sized and when their sets
 * are filled. Counting and emitting equations hand a Subject3D view of this object to the shared
 * three-axis walk.
 */
#include "vq_distribution3d.h"

#include "vq_assignments.h"
#include "vq_integrals.h"
#include "vq_subject_3d.h"

namespace {

using brantel::walk::Array3D;
using brantel::walk::ClosedInterior;
using brantel::walk::Chain3D;
using brantel::internal::Subject3D;

// Asks brantel::Held about kChains3D's entry for the chain and the INTEGRALS set's current value.
// AssignIndexSets multiplies XE by 2*held-1, so the result decides the sign of an integral's x
// range.
int Held(Chain3D chain, VQ_STRINGSET& integrals) {
  return brantel::Held(brantel::walk::kChains3D[chain], (*integrals).v());
}

// The integral arrays with their index sets, in assignment order, and the
// chain that switches each array's x set on.
struct Integral {
  // These are pointers to members, applied to an object with ->*, so one row serves every
  // instance.
  VQ_DISTRIBUTION3D::ValueArray VQ_DISTRIBUTION3D::*array;
  VQ_INTEGERSET VQ_DISTRIBUTION3D::*x;
  VQ_INTEGERSET VQ_DISTRIBUTION3D::*y;
  VQ_INTEGERSET VQ_DISTRIBUTION3D::*z;
  // The Held result for this chain sets the sign of the array's x range; its y and z sets do not
  // depend on it.
  Chain3D chain;
};
using D = VQ_DISTRIBUTION3D;
// The rows follow Construct's registration order. AssignIndexSets gives each row three consecutive
// ordinals in this order, so moving a row moves its ordinals.
constexpr Integral kIntegrals[] = {
    {&D::IDX, &D::VQ_IDX_SET1, &D::VQ_IDX_SET2, &D::VQ_IDX_SET3, brantel::walk::kChainIdx3D},
    {&D::IDY, &D::VQ_IDY_SET1, &D::VQ_IDY_SET2, &D::VQ_IDY_SET3, brantel::walk::kChainIdy3D},
    {&D::IDZ, &D::VQ_IDZ_SET1, &D::VQ_IDZ_SET2, &D::VQ_IDZ_SET3, brantel::walk::kChainIdz3D},
    {&D::IDXDY, &D::VQ_IDXDY_SET1, &D::VQ_IDXDY_SET2, &D::VQ_IDXDY_SET3, brantel::walk::kChainIdxdy3D},
    {&D::IDXDZ, &D::VQ_IDXDZ_SET1, &D::VQ_IDXDZ_SET2, &D::VQ_IDXDZ_SET3, brantel::walk::kChainIdxdz3D},
    {&D::IDYDZ, &D::VQ_IDYDZ_SET1, &D::VQ_IDYDZ_SET2, &D::VQ_IDYDZ_SET3, brantel::walk::kChainIdydz3D},
    {&D::IDXDYDZ, &D::VQ_IDXDYDZ_SET1, &D::VQ_IDXDYDZ_SET2, &D::VQ_IDXDYDZ_SET3, brantel::walk::kChainIdxdydz3D},
};
// Seven rows of three ordinals starting at 20 take up 20 to 40. The fixed sets in AssignIndexSets
// end at 19 and AssignDefaults starts at 41, so a change in either count must move these numbers
// too.
constexpr int kFirstIntegralOrdinal = 20;

}  // namespace

// The signature lives in a function-local static, so every call returns the same address, valid
// for the program's life.
const char* VQ_DISTRIBUTION3D::VQ_ContainerId() {
  static const char kSignature[] = "Model DISTRIBUTION3D\tV8.4";
  return kSignature;
}

VQ_DISTRIBUTION3D::VQ_DISTRIBUTION3D(bool bConstruct)
    : USERNOTES(true),
      INPUTSIGNAL(true),
      OUTPUTSIGNAL(true),
      HIGHESTORDERXDERIVATIVE(true),
      HIGHESTORDERYDERIVATIVE(true),
      HIGHESTORDERZDERIVATIVE(true),
      HIGHESTORDERXDERIVATIVEUSED(true),
      HIGHESTORDERYDERIVATIVEUSED(true),
      HIGHESTORDERZDERIVATIVEUSED(true),
      INTEGRALS(true) {
  // Members are registered only when bConstruct is set; an object built with false has none
  // registered until Construct runs.
  if (bConstruct) Construct();
}

VQ_DISTRIBUTION3D::~VQ_DISTRIBUTION3D() = default;

// Copies member by member between AssignBase and AssignBookkeeping, so a new member needs its own
// line. D2DY2 has no SET2 and D2DZ2 no SET3, because those dimensions are the INTERIOR sets of
// YDOMAIN and ZDOMAIN.
VQ_DISTRIBUTION3D& VQ_DISTRIBUTION3D::operator=(const VQ_DISTRIBUTION3D& other) {
  AssignBase(other);
  XDOMAIN = other.XDOMAIN;
  YDOMAIN = other.YDOMAIN;
  ZDOMAIN = other.ZDOMAIN;
  VALUE = other.VALUE;
  VQ_VALUE_SET1 = other.VQ_VALUE_SET1;
  VQ_VALUE_SET2 = other.VQ_VALUE_SET2;
  VQ_VALUE_SET3 = other.VQ_VALUE_SET3;
  USERNOTES = other.USERNOTES;
  INPUTSIGNAL = other.INPUTSIGNAL;
  OUTPUTSIGNAL = other.OUTPUTSIGNAL;
  HIGHESTORDERXDERIVATIVE = other.HIGHESTORDERXDERIVATIVE;
  HIGHESTORDERYDERIVATIVE = other.HIGHESTORDERYDERIVATIVE;
  HIGHESTORDERZDERIVATIVE = other.HIGHESTORDERZDERIVATIVE;
  HIGHESTORDERXDERIVATIVEUSED = other.HIGHESTORDERXDERIVATIVEUSED;
  HIGHESTORDERYDERIVATIVEUSED = other.HIGHESTORDERYDERIVATIVEUSED;
  HIGHESTORDERZDERIVATIVEUSED = other.HIGHESTORDERZDERIVATIVEUSED;
  INTEGRALS = other.INTEGRALS;
  DDX = other.DDX;
  VQ_DDX_SET1 = other.VQ_DDX_SET1;
  VQ_DDX_SET2 = other.VQ_DDX_SET2;
  VQ_DDX_SET3 = other.VQ_DDX_SET3;
  DDY = other.DDY;
  VQ_DDY_SET1 = other.VQ_DDY_SET1;
  VQ_DDY_SET2 = other.VQ_DDY_SET2;
  VQ_DDY_SET3 = other.VQ_DDY_SET3;
  DDZ = other.DDZ;
  VQ_DDZ_SET1 = other.VQ_DDZ_SET1;
  VQ_DDZ_SET2 = other.VQ_DDZ_SET2;
  VQ_DDZ_SET3 = other.VQ_DDZ_SET3;
  D2DX2 = other.D2DX2;
  VQ_D2DX2_SET1 = other.VQ_D2DX2_SET1;
  VQ_D2DX2_SET2 = other.VQ_D2DX2_SET2;
  VQ_D2DX2_SET3 = other.VQ_D2DX2_SET3;
  D2DY2 = other.D2DY2;
  VQ_D2DY2_SET1 = other.VQ_D2DY2_SET1;
  VQ_D2DY2_SET3 = other.VQ_D2DY2_SET3;
  D2DZ2 = other.D2DZ2;
  VQ_D2DZ2_SET1 = other.VQ_D2DZ2_SET1;
  VQ_D2DZ2_SET2 = other.VQ_D2DZ2_SET2;
  IDX = other.IDX;
  VQ_IDX_SET1 = other.VQ_IDX_SET1;
  VQ_IDX_SET2 = other.VQ_IDX_SET2;
  VQ_IDX_SET3 = other.VQ_IDX_SET3;
  IDY = other.IDY;
  VQ_IDY_SET1 = other.VQ_IDY_SET1;
  VQ_IDY_SET2 = other.VQ_IDY_SET2;
  VQ_IDY_SET3 = other.VQ_IDY_SET3;
  IDZ = other.IDZ;
  VQ_IDZ_SET1 = other.VQ_IDZ_SET1;
  VQ_IDZ_SET2 = other.VQ_IDZ_SET2;
  VQ_IDZ_SET3 = other.VQ_IDZ_SET3;
  IDXDY = other.IDXDY;
  VQ_IDXDY_SET1 = other.VQ_IDXDY_SET1;
  VQ_IDXDY_SET2 = other.VQ_IDXDY_SET2;
  VQ_IDXDY_SET3 = other.VQ_IDXDY_SET3;
  IDXDZ = other.IDXDZ;
  VQ_IDXDZ_SET1 = other.VQ_IDXDZ_SET1;
  VQ_IDXDZ_SET2 = other.VQ_IDXDZ_SET2;
  VQ_IDXDZ_SET3 = other.VQ_IDXDZ_SET3;
  IDYDZ = other.IDYDZ;
  VQ_IDYDZ_SET1 = other.VQ_IDYDZ_SET1;
  VQ_IDYDZ_SET2 = other.VQ_IDYDZ_SET2;
  VQ_IDYDZ_SET3 = other.VQ_IDYDZ_SET3;
  IDXDYDZ = other.IDXDYDZ;
  VQ_IDXDYDZ_SET1 = other.VQ_IDXDYDZ_SET1;
  VQ_IDXDYDZ_SET2 = other.VQ_IDXDYDZ_SET2;
  VQ_IDXDYDZ_SET3 = other.VQ_IDXDYDZ_SET3;
  AssignBookkeeping(other);
  return *this;
}

// Each index set right before the array it sizes.
void VQ_DISTRIBUTION3D::Construct() {
  // The three domains are registered before any set or array that the later hooks size from their
  // end nodes.
  Register(XDOMAIN, "XDOMAIN");
  Register(YDOMAIN, "YDOMAIN");
  Register(ZDOMAIN, "ZDOMAIN");
  Register(VQ_VALUE_SET1, "VQ_VALUE_SET1");
  Register(VQ_VALUE_SET2, "VQ_VALUE_SET2");
  Register(VQ_VALUE_SET3, "VQ_VALUE_SET3");
  Register(VALUE, "VALUE", "Variable value at a node point");
  Register(USERNOTES, "USERNOTES");
  // The control ports differ only in direction: INPUTSIGNAL is in, OUTPUTSIGNAL is out.
  RegisterControlPort(INPUTSIGNAL, "INPUTSIGNAL", kDirectionIn);
  RegisterControlPort(OUTPUTSIGNAL, "OUTPUTSIGNAL", kDirectionOut);
  Register(HIGHESTORDERXDERIVATIVE, "HIGHESTORDERXDERIVATIVE");
  Register(HIGHESTORDERYDERIVATIVE, "HIGHESTORDERYDERIVATIVE");
  Register(HIGHESTORDERZDERIVATIVE, "HIGHESTORDERZDERIVATIVE");
  Register(HIGHESTORDERXDERIVATIVEUSED, "HIGHESTORDERXDERIVATIVEUSED");
  Register(HIGHESTORDERYDERIVATIVEUSED, "HIGHESTORDERYDERIVATIVEUSED");
  Register(HIGHESTORDERZDERIVATIVEUSED, "HIGHESTORDERZDERIVATIVEUSED");
  Register(INTEGRALS, "INTEGRALS",
           "Integrals to be calculated. Valid values: idx, idy, idz, idxdy, idxdz, idydz, idxdydz");
  Register(VQ_DDX_SET1, "VQ_DDX_SET1");
  Register(VQ_DDX_SET2, "VQ_DDX_SET2");
  Register(VQ_DDX_SET3, "VQ_DDX_SET3");
  Register(DDX, "DDX", "1st-order partial deriv wrt x");
  Register(VQ_DDY_SET1, "VQ_DDY_SET1");
  Register(VQ_DDY_SET2, "VQ_DDY_SET2");
  Register(VQ_DDY_SET3, "VQ_DDY_SET3");
  Register(DDY, "DDY", "1st-order partial deriv wrt y");
  Register(VQ_DDZ_SET1, "VQ_DDZ_SET1");
  Register(VQ_DDZ_SET2, "VQ_DDZ_SET2");
  Register(VQ_DDZ_SET3, "VQ_DDZ_SET3");
  Register(DDZ, "DDZ", "1st-order partial deriv wrt z");
  Register(VQ_D2DX2_SET1, "VQ_D2DX2_SET1");
  Register(VQ_D2DX2_SET2, "VQ_D2DX2_SET2");
  Register(VQ_D2DX2_SET3, "VQ_D2DX2_SET3");
  Register(D2DX2, "D2DX2", "2nd-order partial deriv wrt x");
  // D2DY2 registers no second set, and D2DZ2 below registers no third; BindArrays binds those
  // dimensions to the domains' INTERIOR sets.
  Register(VQ_D2DY2_SET1, "VQ_D2DY2_SET1");
  Register(VQ_D2DY2_SET3, "VQ_D2DY2_SET3");
  Register(D2DY2, "D2DY2", "2nd-order partial deriv wrt y");
  Register(VQ_D2DZ2_SET1, "VQ_D2DZ2_SET1");
  Register(VQ_D2DZ2_SET2, "VQ_D2DZ2_SET2");
  Register(D2DZ2, "D2DZ2", "2nd-order partial deriv wrt z");
  Register(VQ_IDX_SET1, "VQ_IDX_SET1");
  Register(VQ_IDX_SET2, "VQ_IDX_SET2");
  Register(VQ_IDX_SET3, "VQ_IDX_SET3");
  Register(IDX, "IDX", "integral of distributed variable wrt x");
  Register(VQ_IDY_SET1, "VQ_IDY_SET1");
  Register(VQ_IDY_SET2, "VQ_IDY_SET2");
  Register(VQ_IDY_SET3, "VQ_IDY_SET3");
  Register(IDY, "IDY", "integral of distributed variable wrt y");
  Register(VQ_IDZ_SET1, "VQ_IDZ_SET1");
  Register(VQ_IDZ_SET2, "VQ_IDZ_SET2");
  Register(VQ_IDZ_SET3, "VQ_IDZ_SET3");
  Register(IDZ, "IDZ", "integral of distributed variable wrt z");
  Register(VQ_IDXDY_SET1, "VQ_IDXDY_SET1");
  Register(VQ_IDXDY_SET2, "VQ_IDXDY_SET2");
  Register(VQ_IDXDY_SET3, "VQ_IDXDY_SET3");
  Register(IDXDY, "IDXDY", "integral of distributed variable wrt x and y");
  Register(VQ_IDXDZ_SET1, "VQ_IDXDZ_SET1");
  Register(VQ_IDXDZ_SET2, "VQ_IDXDZ_SET2");
  Register(VQ_IDXDZ_SET3, "VQ_IDXDZ_SET3");
  Register(IDXDZ, "IDXDZ", "integral of distributed variable wrt x and z");
  Register(VQ_IDYDZ_SET1, "VQ_IDYDZ_SET1");
  Register(VQ_IDYDZ_SET2, "VQ_IDYDZ_SET2");
  Register(VQ_IDYDZ_SET3, "VQ_IDYDZ_SET3");
  Register(IDYDZ, "IDYDZ", "integral of distributed variable wrt y and z");
  Register(VQ_IDXDYDZ_SET1, "VQ_IDXDYDZ_SET1");
  Register(VQ_IDXDYDZ_SET2, "VQ_IDXDYDZ_SET2");
  Register(VQ_IDXDYDZ_SET3, "VQ_IDXDYDZ_SET3");
  Register(IDXDYDZ, "IDXDYDZ", "integral of distributed variable wrt x, y and z");
}

// Grids too large together are refused before any domain lays one.
void VQ_DISTRIBUTION3D::BindArrays() {
  // The fault is raised before any SetDim below, so a refused combined grid resizes no array.
  if (const brantel::GridFault fault = brantel::walk::PlannedCapFault({&XDOMAIN, &YDOMAIN, &ZDOMAIN})) fault.Raise();
  (*VALUE).SetDim(VQ_VALUE_SET1, VQ_VALUE_SET2, VQ_VALUE_SET3);
  DDX.SetDim(VQ_DDX_SET1, VQ_DDX_SET2, VQ_DDX_SET3);
  DDY.SetDim(VQ_DDY_SET1, VQ_DDY_SET2, VQ_DDY_SET3);
  DDZ.SetDim(VQ_DDZ_SET1, VQ_DDZ_SET2, VQ_DDZ_SET3);
  D2DX2.SetDim(VQ_D2DX2_SET1, VQ_D2DX2_SET2, VQ_D2DX2_SET3);
  // D2DY2 takes YDOMAIN's INTERIOR as its y dimension and D2DZ2 takes ZDOMAIN's as its z, instead
  // of sets that AssignIndexSets fills.
  D2DY2.SetDim(VQ_D2DY2_SET1, (*YDOMAIN).INTERIOR, VQ_D2DY2_SET3);
  D2DZ2.SetDim(VQ_D2DZ2_SET1, VQ_D2DZ2_SET2, (*ZDOMAIN).INTERIOR);
  // Each row's member pointers are applied to this object, sizing IDX through IDXDYDZ by their own
  // three sets.
  for (const Integral& integral : kIntegrals)
    (this->*integral.array).SetDim(this->*integral.x, this->*integral.y, this->*integral.z);
}

// The grids the domains laid are judged before any index set is sized by
// them: a refusal here leaves the distribution and its domains as they were.
void VQ_DISTRIBUTION3D::CheckAssignments(int, int) {
  // The parameters a and b are not used; CheckDomains judges the three axes that Subject3D gives
  // it.
  Subject3D subject(*this);
  if (const brantel::GridFault fault = brantel::walk::CheckDomains(subject, 3)) fault.Raise();
}

void VQ_DISTRIBUTION3D::AssignIndexSets(int a, int b, int pass) {
  // put carries a and b into every IndexSet call, and the ordinals here run 1 to 40 in one
  // sequence.
  brantel::AssignmentStatements put(*this, a, b);
  VQ_DOMAIN& x = *XDOMAIN;
  const int xe = x.ENDNODE.v();
  const int ye = (*YDOMAIN).ENDNODE.v();
  const int ze = (*ZDOMAIN).ENDNODE.v();
  const int ux = HIGHESTORDERXDERIVATIVEUSED.v();
  const int uy = HIGHESTORDERYDERIVATIVEUSED.v();
  const int uz = HIGHESTORDERZDERIVATIVEUSED.v();
  // An array's x set up to xHigh, its y and z sets over every node.
  auto sets = [&](VQ_INTEGERSET& x1, int xHigh, VQ_INTEGERSET& y2, VQ_INTEGERSET& z3, int ordinal) {
    put.IndexSet(x1, VQ_IntSetValue(0, xHigh), ordinal, pass);
    put.IndexSet(y2, VQ_IntSetValue(0, ye), ordinal + 1, pass);
    put.IndexSet(z3, VQ_IntSetValue(0, ze), ordinal + 2, pass);
  };
  sets(VQ_VALUE_SET1, xe, VQ_VALUE_SET2, VQ_VALUE_SET3, 1);
  // Every derivative's first set spans x nodes; its own axis' order gates it.
  sets(VQ_DDX_SET1, (ux > 0 ? 1 : 0) * xe, VQ_DDX_SET2, VQ_DDX_SET3, 4);
  sets(VQ_DDY_SET1, (uy > 0 ? 1 : 0) * xe, VQ_DDY_SET2, VQ_DDY_SET3, 7);
  sets(VQ_DDZ_SET1, (uz > 0 ? 1 : 0) * xe, VQ_DDZ_SET2, VQ_DDZ_SET3, 10);
  // The range starts at 1, so ux below 2 leaves [1..0], which holds no node, before *= combines it
  // with XDOMAIN's INTERIOR. This array takes ordinals 13 to 15.
  VQ_IntSetValue d2dx2(1, (ux > 1 ? 1 : 0) * xe);
  put.IndexSet(VQ_D2DX2_SET1, static_cast<XUValue&>(d2dx2 *= VQ_SetValue((*x.INTERIOR).v())), 13, pass);
  // The second-order arrays' cross sets are closed interiors rather than full [0..YE] or [0..ZE]
  // ranges, whatever any order is.
  put.IndexSet(VQ_D2DX2_SET2, static_cast<const XUValue&>(ClosedInterior(*YDOMAIN)), 14, pass);
  put.IndexSet(VQ_D2DX2_SET3, static_cast<const XUValue&>(ClosedInterior(*ZDOMAIN)), 15, pass);
  // D2DY2 and D2DZ2 start at 0, so an order below 2 leaves [0..0] rather than nothing before it is
  // combined with XDOMAIN's closed interior. Each has only two sets, so they take ordinals 16 and
  // 17, then 18 and 19.
  VQ_IntSetValue d2dy2(0, (uy > 1 ? 1 : 0) * xe);
  put.IndexSet(VQ_D2DY2_SET1, static_cast<XUValue&>(d2dy2 *= ClosedInterior(x)), 16, pass);
  put.IndexSet(VQ_D2DY2_SET3, static_cast<const XUValue&>(ClosedInterior(*ZDOMAIN)), 17, pass);
  VQ_IntSetValue d2dz2(0, (uz > 1 ? 1 : 0) * xe);
  put.IndexSet(VQ_D2DZ2_SET1, static_cast<XUValue&>(d2dz2 *= ClosedInterior(x)), 18, pass);
  put.IndexSet(VQ_D2DZ2_SET2, static_cast<const XUValue&>(ClosedInterior(*YDOMAIN)), 19, pass);
  // An integral not asked for gets [0..-XE]: empty unless the domain is one node.
  int ordinal = kFirstIntegralOrdinal;
  // The ordinals continue at 20, right after the 19 of VQ_D2DZ2_SET2, and each row advances by 3.
  // With XE 10, a held chain gives [0..10] and an unheld one gives [0..-10]; the y and z sets span
  // every node either way.
  for (const Integral& integral : kIntegrals) {
    sets(this->*integral.x, (2 * Held(integral.chain, INTEGRALS) - 1) * xe, this->*integral.y, this->*integral.z,
         ordinal);
    ordinal += 3;
  }
}

void VQ_DISTRIBUTION3D::AssignDefaults(int a, int b) {
  brantel::AssignmentStatements put(*this, a, b);
  // Each domain's highest order becomes this model's default for its axis. Each order in use
  // defaults to that value as it stands after the lines above, so the USED lines must follow the
  // first three. Ordinals 41 to 47 follow the integrals' 20 to 40.
  put.Assign(HIGHESTORDERXDERIVATIVE, (*XDOMAIN).HIGHESTORDERDERIVATIVE.v(), 41);
  put.Assign(HIGHESTORDERYDERIVATIVE, (*YDOMAIN).HIGHESTORDERDERIVATIVE.v(), 42);
  put.Assign(HIGHESTORDERZDERIVATIVE, (*ZDOMAIN).HIGHESTORDERDERIVATIVE.v(), 43);
  put.Assign(HIGHESTORDERXDERIVATIVEUSED, HIGHESTORDERXDERIVATIVE.v(), 44);
  put.Assign(HIGHESTORDERYDERIVATIVEUSED, HIGHESTORDERYDERIVATIVE.v(), 45);
  put.Assign(HIGHESTORDERZDERIVATIVEUSED, HIGHESTORDERZDERIVATIVE.v(), 46);
  put.Assign(*INTEGRALS, "None", 47);
  // The orders in use are judged once assigned: a refusal puts them back.
  Subject3D subject(*this);
  // The flat-axis check runs over all three axes through the same kind of view that the walk uses.
  if (const brantel::GridFault fault = brantel::walk::FlatAxisFault(subject, 3)) fault.Raise();
}

// Both passes walk one description.
int VQ_DISTRIBUTION3D::CountOwnEquations(int& count) {
  // Counting and emitting each build a fresh Subject3D over this object and give the walk Walk3D
  // and m_GroupBase, so both traverse the same arrays with the same group base. Only the count
  // gets the axis count 3, and it returns the walk's status.
  Subject3D subject(*this);
  return brantel::walk::CountWalk(*this, brantel::walk::Walk3D(), subject, 3, m_GroupBase, count);
}

void VQ_DISTRIBUTION3D::EmitOwnEquations(int& counter, int*& p, int*& q) {
  Subject3D subject(*this);
  brantel::walk::EmitWalk(*this, *this, brantel::walk::Walk3D(), subject, m_GroupBase, counter, p, q);
}

const char* VQ_DISTRIBUTION3D::ElementsMadeBy(const VQ_Matrix& array, std::span<const int> index) {
  // Passes VALUE, then the six derivative arrays and the seven integral arrays as two lists, each
  // in Construct's registration order.
  return brantel::walk::ElementsMadeBy(array, index, *VALUE, {&DDX, &DDY, &DDZ, &D2DX2, &D2DY2, &D2DZ2},
                                       {&IDX, &IDY, &IDZ, &IDXDY, &IDXDZ, &IDYDZ, &IDXDYDZ});
}

BRANTEL_DEFINE_FACTORY(DISTRIBUTION3D)
