#pragma once
// The walk of a distribution's equation statements, described once as data
// and run by one engine in both passes: the counting pass registers each
// instance's group and references, the emission pass hands each instance's
// stream to the runtime, and the two cannot disagree because they read the
// same description.
//
// A description is a flat program of items, in the notation of the walk:
//   Block(method, axis, ...) { ... }    runs when the axis' domain holds the method
//   If(condition) item                  runs the one item that follows when it holds
//   Group() ... End()                   a braced group of items
//   Sections() ... End()                s over the own domain's sections (B, N, h)
//   Elements() ... End()                e over the section's elements
//   ElementStart() ... End()            b over the one-element set of the start node
//   Nodes(from, to) ... End()           k over a range of own-axis nodes
//   Cross(axis, set) ... End()          c over a cross domain's full node range,
//                                       closed interior or integrated range
//   Row(statement, stencil, at, ...)    one equation instance
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

#include "vq_domain.h"
#include "vq_grid_faults.h"
#include "vq_inline.h"
#include "vq_methods.h"
#include "vq_stencils.h"

namespace brantel::walk {

enum class Code : uint8_t { Block, Group, End, If, Sections, Elements, ElementStart, Nodes, Cross, Row };

enum class Condition : uint8_t {
  UsedAbove,     // the own axis' HIGHESTORDER...DERIVATIVEUSED above the argument
  FirstSection,  // s = 1
  LaterSection,  // s != 1
  StartNotZero,  // b != 0
  HighestIs,     // the own axis' HIGHESTORDER...DERIVATIVE equal to the argument
  Has,           // INTEGRALS holds a keyword of the chain the argument names
};

// An own-axis node: a base plus an offset.
enum class NodeBase : uint8_t { Zero, SectionStart, SectionEnd, ElementStart, Node };
struct NodeExpr {
  NodeBase base;
  int offset;
};
constexpr NodeExpr Zero() { return {NodeBase::Zero, 0}; }
constexpr NodeExpr B(int offset = 0) { return {NodeBase::SectionStart, offset}; }   // BASE
constexpr NodeExpr L(int offset = 0) { return {NodeBase::SectionEnd, offset}; }     // BASE + NODECOUNT
constexpr NodeExpr J(int offset = 0) { return {NodeBase::ElementStart, offset}; }   // element start b
constexpr NodeExpr K(int offset = 0) { return {NodeBase::Node, offset}; }           // node loop k

enum class CrossSet : uint8_t { Full, ClosedInterior, Integrated };

struct Op {
  Code code;
  Condition condition;
  CrossSet set;
  uint8_t axis;       // Block, Cross, Row: an axis (0 x, 1 y, 2 z)
  uint8_t target;     // Row: the array it defines
  uint8_t integrand;  // Row: the array its weights apply to
  int argument;       // Block: method; If: threshold or keyword chain; Row: statement
  int stencil;        // Row: one-dimensional statement whose stencil it applies
  int group;          // Row: its group number
  NodeExpr from, to;  // Nodes: the range; Row: from is the node it defines
};

constexpr Op Block(int method, int axis) {
  return Op{Code::Block, {}, {}, static_cast<uint8_t>(axis), 0, 0, method, 0, 0, {}, {}};
}
constexpr Op Group() { return Op{Code::Group, {}, {}, 0, 0, 0, 0, 0, 0, {}, {}}; }
constexpr Op End() { return Op{Code::End, {}, {}, 0, 0, 0, 0, 0, 0, {}, {}}; }
constexpr Op If(Condition condition, int argument = 0) {
  return Op{Code::If, condition, {}, 0, 0, 0, argument, 0, 0, {}, {}};
}
constexpr Op Sections() { return Op{Code::Sections, {}, {}, 0, 0, 0, 0, 0, 0, {}, {}}; }
constexpr Op Elements() { return Op{Code::Elements, {}, {}, 0, 0, 0, 0, 0, 0, {}, {}}; }
constexpr Op ElementStart() { return Op{Code::ElementStart, {}, {}, 0, 0, 0, 0, 0, 0, {}, {}}; }
constexpr Op Nodes(NodeExpr from, NodeExpr to) { return Op{Code::Nodes, {}, {}, 0, 0, 0, 0, 0, 0, from, to}; }
constexpr Op Cross(int axis, CrossSet set) {
  return Op{Code::Cross, {}, set, static_cast<uint8_t>(axis), 0, 0, 0, 0, 0, {}, {}};
}
constexpr Op Row(int statement, int stencil, int group, NodeExpr at, int axis, int target, int integrand) {
  return Op{Code::Row, {}, {}, static_cast<uint8_t>(axis), static_cast<uint8_t>(target),
            static_cast<uint8_t>(integrand), statement, stencil, group, at, {}};
}

// Where each item ends: the index after it.
namespace detail {
constexpr int ItemEnd(const Op* ops, int size, int at) {
  switch (ops[at].code) {
    case Code::Row:
    case Code::End:
      return at + 1;
    case Code::If:
      return ItemEnd(ops, size, at + 1);
    default: {
      int next = at + 1;
      while (next < size && ops[next].code != Code::End) next = ItemEnd(ops, size, next);
      return next + 1;
    }
  }
}
}  // namespace detail

template <size_t N>
constexpr std::array<int, N> ItemEnds(const std::array<Op, N>& ops) {
  std::array<int, N> ends{};
  for (int i = 0; i < static_cast<int>(N); ++i) ends[static_cast<size_t>(i)] = detail::ItemEnd(ops.data(), N, i);
  return ends;
}

struct Program {
  const Op* ops;
  const int* ends;
  int size;
};

// A type of brantel::internal is shared by files of the library and never
// exported, nor is anything made for it (a template's instance): hidden on
// Linux, and left out of the Windows exports (cmake/module_exports.cmake).
#define BRANTEL_INTERNAL __attribute__((visibility("hidden")))

// What the engine asks of the distribution it walks.
class Subject {
 public:
  virtual VQ_DOMAIN& Domain(int axis) = 0;
  virtual VQ_INTEGERPARAMETER& UsedOrderParameter(int axis) = 0;     // HIGHESTORDER<A>DERIVATIVEUSED
  virtual VQ_INTEGERPARAMETER& HighestOrderParameter(int axis) = 0;  // HIGHESTORDER<A>DERIVATIVE
  int UsedOrder(int axis) { return UsedOrderParameter(axis).v(); }
  int HighestOrder(int axis) { return HighestOrderParameter(axis).v(); }
  virtual bool Has(int chain) = 0;          // the keyword test on INTEGRALS
  // The element of an array at (x, y, z) indices, as many as the
  // distribution has dimensions.
  virtual VQ_VarParam& Element(int array, const int* index) = 0;
  // The element at `node` along axis Axis, at the cross axes' indices
  // `cross`. A distribution's own subject gives its own, which indexes
  // without a list, and says over how many axes its rows run.
  static constexpr int kAxes = 3;
  template <int Axis>
  VQ_VarParam& ElementAlong(int array, int node, const int* cross) {
    int index[3] = {cross[0], cross[1], cross[2]};
    index[Axis] = node;
    return Element(array, index);
  }
  // The same where it is made and found by arithmetic alone, with no call
  // and no write; null where the look-up takes more (a subject that does
  // not say leaves every look-up to ElementAlong).
  template <int Axis>
  VQ_VarParam* HeldAlong(int, int, const int*) {
    return nullptr;
  }

 protected:
  ~Subject() = default;
};

// A distribution's arrays by their number in its rows, so that one look-up
// routine serves them all. VALUE, a replaceable member, enters when first
// looked up, as its instance may be made then.
template <class Base, std::size_t N>
struct ArraysByNumber {
  ArraysByNumber(std::initializer_list<std::pair<int, Base*>> numbered) {
    for (const auto& [number, array] : numbered) arrays[static_cast<std::size_t>(number)] = array;
  }
  std::array<Base*, N> arrays{};
  // Null for VALUE until first looked up.
  Base* Entered(int array) const { return arrays[static_cast<std::size_t>(array)]; }
  template <class Member>
  Base& At(int array, Member& value) {
    Base*& entry = arrays[static_cast<std::size_t>(array)];
    if (entry == nullptr) entry = &*value;
    return *entry;
  }
};

// "VQ_Eqn1" to "VQ_Eqn379", made at compile time.
namespace detail {
inline constexpr int kMaxStatement = 379;
struct EquationNames {
  std::array<std::array<char, 12>, kMaxStatement + 1> text{};
  constexpr EquationNames() {
    for (int n = 1; n <= kMaxStatement; ++n) {
      auto& name = text[static_cast<size_t>(n)];
      const char prefix[] = "VQ_Eqn";
      size_t at = 0;
      for (; prefix[at]; ++at) name[at] = prefix[at];
      char digits[4] = {};
      int count = 0;
      for (int rest = n; rest > 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
      while (count > 0) name[at++] = digits[--count];
    }
  }
};
inline constexpr EquationNames kEquationNames{};
}  // namespace detail

// The equation name of a statement: "VQ_Eqn" followed by its number. Read
// in place by every row, so one address names each statement.
inline const char* EquationName(int statement) {
  return detail::kEquationNames.text[static_cast<size_t>(statement)].data();
}

// {0} ∪ INTERIOR ∪ {end}: the nodes of a domain at which a second derivative
// across it is taken.
VQ_IntSetValue ClosedInterior(const XUValue& interior, int end);
VQ_IntSetValue ClosedInterior(VQ_DOMAIN& domain);

// The position of the walk at one equation instance.
struct Position {
  int axis = 0;
  VQ_DOMAIN* domain = nullptr;
  int section = 0, base = 0, count = 0;  // s, B, N
  VQ_SECTIONDATAMODEL* sectionData = nullptr;  // SECTION(s)
  VQ_REALPARAMETER* step = nullptr;      // h
  int element = 0, start = 0, node = 0;  // e, b, k
  int cross[3] = {0, 0, 0};
};

// A node relative to the walk's position.
inline int NodeAt(const Position& at, const NodeExpr& e) {
  switch (e.base) {
    case NodeBase::SectionStart: return at.base + e.offset;
    case NodeBase::SectionEnd: return at.base + at.count + e.offset;
    case NodeBase::ElementStart: return at.start + e.offset;
    case NodeBase::Node: return at.node + e.offset;
    default: return e.offset;
  }
}

// The loop that holds a row alone: each of its values is set in its
// variable before the row is made there. A pass makes a grid line's rows in
// one call, not one per node.
struct RowLoop {
  VQ_IntegerSetIter* values = nullptr;
  int* variable = nullptr;
};

// Calls `make` with the row's node: once, or at each value of the loop.
template <class Pass, bool Looped, class Make>
BRANTEL_HOT_INLINE void AtEachNode(const Op& row, const RowLoop& loop, const Position& at, Make&& make) {
  if constexpr (Looped) {
    VQ_IntegerSetIter& values = *loop.values;
    while (values.Next()) {
      *loop.variable = Pass::Read(values);
      make(NodeAt(at, row.from));
    }
  } else {
    make(NodeAt(at, row.from));
  }
}

template <class Pass, class SubjectT>
class CompiledRows;

// Runs a program, calling the pass's compiled row (Pass::Compiled) for every
// instance. The pass reads loop values with its Read(). Run on a
// distribution's own subject type, its element look-ups are direct calls.
template <class Pass, class SubjectT = Subject>
class Engine {
 public:
  Engine(const Program& program, SubjectT& subject, Pass& pass) : m_Program(program), m_Subject(subject), m_Pass(pass) {}
  void Run() { Items(0, m_Program.size); }

 private:
  void Items(int from, int to) {
    for (int at = from; at < to;) {
      Item(at);
      at = m_Program.ends[at];
    }
  }

  // The body of a loop, group or block: up to its End.
  void Body(int at) { Items(at + 1, m_Program.ends[at] - 1); }

  void Loop(int at, VQ_IntSetValue set, int& variable) {
    VQ_IntegerSetIter it(std::move(set));
    // Most loops of a grid hold rows alone, one row most often: they are
    // made straight from here.
    const int end = m_Program.ends[at] - 1;  // the body's End
    const Op* first = &m_Program.ops[at + 1];
    if (end == at + 2 && first->code == Code::Row) {
      if constexpr (kBrantelSanitized) {
        // The row made once per node: its looped form is not compiled there.
        const auto row = CompiledRows<Pass, SubjectT>::Of(*first);
        while (it.Next()) {
          variable = Pass::Read(it);
          row(m_Pass, *first, RowLoop{}, m_At, m_Subject);
        }
        return;
      } else {
        return CompiledRows<Pass, SubjectT>::LoopOf(*first)(m_Pass, *first, RowLoop{&it, &variable}, m_At,
                                                          m_Subject);
      }
    }
    if (RowsOnly(at + 1, end)) {
      const Op* last = &m_Program.ops[end];
      while (it.Next()) {
        variable = Pass::Read(it);
        for (const Op* row = first; row != last; ++row) Row(*row);
      }
      return;
    }
    while (it.Next()) {
      variable = Pass::Read(it);
      Body(at);
    }
  }

  void Row(const Op& row) { CompiledRows<Pass, SubjectT>::Of(row)(m_Pass, row, RowLoop{}, m_At, m_Subject); }

  bool RowsOnly(int from, int to) const {
    for (int at = from; at < to; ++at)
      if (m_Program.ops[at].code != Code::Row) return false;
    return true;
  }

  int Node(const NodeExpr& e) const { return NodeAt(m_At, e); }

  bool Holds(const Op& op) {
    switch (op.condition) {
      case Condition::UsedAbove: return m_Subject.UsedOrder(m_At.axis) > op.argument;
      case Condition::FirstSection: return m_At.section == 1;
      case Condition::LaterSection: return m_At.section != 1;
      case Condition::StartNotZero: return m_At.start != 0;
      case Condition::HighestIs: return m_Subject.HighestOrder(m_At.axis) == op.argument;
      case Condition::Has: return m_Subject.Has(op.argument);
    }
    return false;
  }

  void Item(int at) {
    const Op& op = m_Program.ops[at];
    switch (op.code) {
      case Code::Row:
        Row(op);
        return;
      case Code::If:
        if (Holds(op)) Item(at + 1);
        return;
      case Code::Group:
        Body(at);
        return;
      case Code::Block: {
        VQ_DOMAIN& domain = m_Subject.Domain(op.axis);
        if (XUValue::CompareCI(kMethodNames[static_cast<size_t>(op.argument)],
                               Pass::Read(*domain.DISCRETIZATIONMETHOD)) != 0)
          return;
        const Position outer = m_At;
        m_At.axis = op.axis;
        m_At.domain = &domain;
        Body(at);
        m_At = outer;
        return;
      }
      case Code::Sections: {
        const int sections = Pass::Read(*m_At.domain->NUMSECTIONS);
        for (VQ_IntegerSetIter it(VQ_IntSetValue(1, sections)); it.Next();) {
          m_At.section = Pass::Read(it);
          VQ_SECTIONDATAMODEL& section = (*m_At.domain->SECTION)(m_At.section);
          m_At.sectionData = &section;
          m_At.base = Pass::Read(section.BASE);
          m_At.count = Pass::Read(section.NODECOUNT);
          m_At.step = &*section.ELEMENTLENGTH;
          Body(at);
        }
        return;
      }
      case Code::Elements: {
        VQ_SECTIONDATAMODEL& section = *m_At.sectionData;
        Loop(at, VQ_IntSetValue(1, Pass::Read(section.NUMELEMENTS)), m_At.element);
        return;
      }
      case Code::ElementStart: {
        // The section the loop over sections looked up, not looked up again
        // per element.
        VQ_SECTIONDATAMODEL& section = *m_At.sectionData;
        const int start = Pass::Read(section.BASE) + (m_At.element - 1) * (Pass::Read(*m_At.domain->NUMPOLYPOINTS) + 1);
        Loop(at, VQ_IntSetValue(VQ_OneElement{}, start), m_At.start);
        return;
      }
      case Code::Nodes:
        Loop(at, VQ_IntSetValue(Node(op.from), Node(op.to)), m_At.node);
        return;
      case Code::Cross:
        Loop(at, CrossValues(op), m_At.cross[op.axis]);
        return;
      case Code::End:
        return;
    }
  }

  VQ_IntSetValue CrossValues(const Op& op) {
    VQ_DOMAIN& cross = m_Subject.Domain(op.axis);
    const int end = Pass::Read(cross.ENDNODE);
    switch (op.set) {
      case CrossSet::Integrated: return VQ_IntSetValue(1, end);
      case CrossSet::ClosedInterior: return ClosedInterior((*cross.INTERIOR).v(), end);
      default: return VQ_IntSetValue(0, end);
    }
  }

  const Program& m_Program;
  SubjectT& m_Subject;
  Pass& m_Pass;
  Position m_At;
};

// Reads as the counting pass does.
struct CountReads {
  static int Read(const VQ_IntegerSetIter& it) { return it.v(); }
  static int Read(const VQ_INTEGERPARAMETER& p) { return p.v(); }
  static const char* Read(const VQ_STRINGPARAMETER& p) { return p.v(); }
};
// Reads as the emission pass does.
struct EmitReads {
  static int Read(const VQ_IntegerSetIter& it) { return it.fv(); }
  static int Read(const VQ_INTEGERPARAMETER& p) { return p.fv(); }
  static const char* Read(const VQ_STRINGPARAMETER& p) { return p.fv(); }
};

// A row compiled for whichever axis it runs along (see kBrantelSanitized).
inline constexpr int kAnyAxis = -1;

// Calls `look` with the row's axis as a constant: the axis the row was
// compiled for, or else the one it runs along.
template <int Axis, class SubjectT, class Look>
BRANTEL_HOT_INLINE auto OnAxis(int axis, Look&& look) {
  if constexpr (Axis != kAnyAxis) {
    return look(std::integral_constant<int, Axis>{});
  } else {
    if constexpr (SubjectT::kAxes > 2)
      if (axis == 2) return look(std::integral_constant<int, 2>{});
    if constexpr (SubjectT::kAxes > 1)
      if (axis == 1) return look(std::integral_constant<int, 1>{});
    return look(std::integral_constant<int, 0>{});
  }
}

// The element at `node` along the row's axis, made if missing.
template <int Axis, class SubjectT>
BRANTEL_HOT_INLINE VQ_VarParam* Along(SubjectT& subject, int array, int axis, int node, const int* cross) {
  return OnAxis<Axis, SubjectT>(axis, [&](auto along) BRANTEL_HOT_LAMBDA {
    return &subject.template ElementAlong<decltype(along)::value>(array, node, cross);
  });
}

// The slots of an array along the row's axis through its cross indices.
template <int Axis, class SubjectT>
BRANTEL_HOT_INLINE VQ_HeldLine LineAlong(const SubjectT& subject, int array, int axis, const int* cross) {
  return OnAxis<Axis, SubjectT>(
      axis, [&](auto along) BRANTEL_HOT_LAMBDA { return subject.template LineAlong<decltype(along)::value>(array, cross); });
}

// The variable a reference of a stream refers to at one instance, its kind
// and offset known when compiled.
template <StreamItem::Kind Kind, int Offset, int Axis, class SubjectT>
BRANTEL_HOT_INLINE VQ_VarParam* Reference(const Op& row, int node, const Position& at, SubjectT& subject) {
  if constexpr (Kind == StreamItem::Step)
    return at.step;
  else
    return Along<Axis>(subject, Kind == StreamItem::Defined ? row.target : row.integrand, row.axis, node + Offset,
                       at.cross);
}

// Each statement's row with its stream unrolled when compiled, by its axis
// and statement number: a pass makes an instance's calls without reading its
// items one by one, and both passes unroll the same laid-out stream.
// Statements laid out alike share one compiled row. Table t holds the rows
// along axis t (in a sanitizer's build table 0 holds them, along any axis).
// The tables are compiled where vq_walk_rows.h is included: in the file that
// walks, or for a distribution over several axes one axis to a file of its
// own, so that no one file compiles every row.
template <class Pass, class SubjectT, int Table>
struct RowTable {
  using Function = void (*)(Pass&, const Op&, const RowLoop&, const Position&, SubjectT&);
  using Statements = std::array<Function, kStatements1D + 1>;
  static const Statements kRows;   // the row made once
  static const Statements kLoops;  // made at each value of a loop that holds it alone
};

// Says where a subject's header is that its table `Table` of both passes is
// compiled in a file of its own (BRANTEL_COMPILE_ROWS, vq_walk_rows.h).
#define BRANTEL_ROWS_COMPILED_APART(SubjectT, Table)                                           \
  extern template struct brantel::walk::RowTable<brantel::walk::CountPass, SubjectT, Table>; \
  extern template struct brantel::walk::RowTable<brantel::walk::EmitPass, SubjectT, Table>

template <class Pass, class SubjectT>
class CompiledRows {
 public:
  using Function = typename RowTable<Pass, SubjectT, 0>::Function;
  // The row made once, and made at each value of a loop that holds it alone.
  static Function Of(const Op& row) { return (*kRows[Table(row)])[static_cast<std::size_t>(row.stencil)]; }
  static Function LoopOf(const Op& row) { return (*kLoops[Table(row)])[static_cast<std::size_t>(row.stencil)]; }

  static constexpr int kTables = kBrantelSanitized ? 1 : SubjectT::kAxes;

 private:
  using Statements = typename RowTable<Pass, SubjectT, 0>::Statements;
  using Tables = std::array<const Statements*, kTables>;
  static std::size_t Table(const Op& row) { return kBrantelSanitized ? 0 : static_cast<std::size_t>(row.axis); }
  template <std::size_t... T>
  static constexpr Tables Rows(std::index_sequence<T...>) {
    return {&RowTable<Pass, SubjectT, static_cast<int>(T)>::kRows...};
  }
  template <std::size_t... T>
  static constexpr Tables Loops(std::index_sequence<T...>) {
    return {&RowTable<Pass, SubjectT, static_cast<int>(T)>::kLoops...};
  }
  static constexpr Tables kRows = Rows(std::make_index_sequence<kTables>{});
  static constexpr Tables kLoops = Loops(std::make_index_sequence<kTables>{});
};

// A statement's laid-out stream, or the references of it alone.
template <int Statement, bool ReferencesOnly>
constexpr const StreamTemplate& Laid() {
  return (ReferencesOnly ? kReferenceTemplates : kStreamTemplates)[static_cast<std::size_t>(Statement)];
}

// How many references a stream holds before its item `item`.
template <int Statement, bool ReferencesOnly>
constexpr int ReferencesBefore(std::size_t item) {
  int references = 0;
  for (std::size_t i = 0; i < item; ++i) references += Laid<Statement, ReferencesOnly>().items[i].kind >= StreamItem::Defined;
  return references;
}

// The items of such a stream, each as a call to `put` with the item and the
// number of references before it.
template <int Statement, bool ReferencesOnly, class Put>
BRANTEL_HOT_INLINE void ForEachItem(Put&& put) {
  [&]<std::size_t... I>(std::index_sequence<I...>) BRANTEL_HOT_LAMBDA {
    (put(std::integral_constant<StreamItem, Laid<Statement, ReferencesOnly>().items[I]>{},
         std::integral_constant<int, ReferencesBefore<Statement, ReferencesOnly>(I)>{}),
     ...);
  }(std::make_index_sequence<static_cast<std::size_t>(Laid<Statement, ReferencesOnly>().count)>{});
}

// Whether a statement refers to an array of this kind.
template <int Statement>
constexpr bool RefersTo(StreamItem::Kind kind) {
  const StreamTemplate& laid = Laid<Statement, true>();
  for (int i = 0; i < laid.count; ++i)
    if (laid.items[static_cast<std::size_t>(i)].kind == kind) return true;
  return false;
}

// The variables a row refers to, in its stream's order, each looked up
// afresh for this instance, before any of the row's calls into the runtime.
// First every one that is made and found by arithmetic alone, with neither
// call nor write: the row's arrays along its axis give each a line of slots
// once, and each reference then costs one test and one read. Then each of
// the others in full, which makes what is missing. (A look-up of a grid that
// found its element by arithmetic leaves nothing behind that a later one
// reads.)
template <int Statement, int Axis, class SubjectT>
struct RowVariables {
  static constexpr int kCount = ReferencesBefore<Statement, true>(
      static_cast<std::size_t>(Laid<Statement, true>().count));
  BRANTEL_HOT_INLINE RowVariables(const Op& row, int node, const Position& at, SubjectT& subject) {
    const VQ_HeldLine::From defined = (RefersTo<Statement>(StreamItem::Defined)
                                           ? LineAlong<Axis>(subject, row.target, row.axis, at.cross)
                                           : VQ_HeldLine{})
                                          .Around(node);
    const VQ_HeldLine::From integrand = (RefersTo<Statement>(StreamItem::Integrand)
                                             ? LineAlong<Axis>(subject, row.integrand, row.axis, at.cross)
                                             : VQ_HeldLine{})
                                            .Around(node);
    bool all = true;
    ForEachItem<Statement, true>([&](auto laid, auto before) BRANTEL_HOT_LAMBDA {
      constexpr StreamItem item = laid;
      if constexpr (item.kind == StreamItem::Step)
        of[before] = at.step;
      else
        of[before] = static_cast<VQ_VarParam*>(
            (item.kind == StreamItem::Defined ? defined : integrand).template At<item.integer>());
      all &= of[before] != nullptr;
    });
    if (!all) [[unlikely]]
      LookUpMissing(row, node, at, subject);
  }
  [[gnu::noinline]] void LookUpMissing(const Op& row, int node, const Position& at, SubjectT& subject) {
    ForEachItem<Statement, true>([&](auto laid, auto before) BRANTEL_HOT_LAMBDA {
      constexpr StreamItem item = laid;
      if (of[before] == nullptr) of[before] = Reference<item.kind, item.integer, Axis>(row, node, at, subject);
    });
  }
  VQ_VarParam* of[kCount > 0 ? kCount : 1];
};

// The counting pass: per instance its group, the count, and its references
// in the order its stream will carry them.
class CountPass : public CountReads {
 public:
  CountPass(VQ_ModelType& model, int groupBase, int& count) : m_Model(model), m_GroupBase(groupBase), m_Count(count) {}

  template <int Statement, int Axis, bool Looped, class SubjectT>
  static void Compiled(CountPass& pass, const Op& row, const RowLoop& loop, const Position& at, SubjectT& subject) {
    // Held here: a call may change members, for all the compiler knows.
    VQ_ModelType& model = pass.m_Model;
    int& count = pass.m_Count;
    const int group = pass.m_GroupBase + row.group;
    AtEachNode<CountPass, Looped>(row, loop, at, [&](int node) BRANTEL_HOT_LAMBDA {
      model.SetGroupLimits(group);
      ++count;
      const RowVariables<Statement, Axis, SubjectT> variables(row, node, at, subject);
      ForEachItem<Statement, true>(
          [&](auto, auto before) BRANTEL_HOT_LAMBDA { model.AddNonZero(*variables.of[before]); });
    });
  }

 private:
  VQ_ModelType& m_Model;
  int m_GroupBase;
  int& m_Count;
};

// The emission pass: per instance its equation and its stream.
class EmitPass : public EmitReads {
 public:
  EmitPass(VQ_ModelType& model, VQ_ModelExtensions& stream, int groupBase, int& counter, int*& p, int*& q)
      : m_Model(model), m_Stream(stream), m_GroupBase(groupBase), m_Counter(counter), m_P(p), m_Q(q) {}

  template <int Statement, int Axis, bool Looped, class SubjectT>
  static void Compiled(EmitPass& pass, const Op& row, const RowLoop& loop, const Position& at, SubjectT& subject) {
    // Held here: a call may change members, for all the compiler knows.
    VQ_ModelType& model = pass.m_Model;
    VQ_ModelExtensions& stream = pass.m_Stream;
    int*& p = pass.m_P;
    int*& q = pass.m_Q;
    int& counter = pass.m_Counter;
    const char* const name = EquationName(row.argument);
    const int group = pass.m_GroupBase + row.group;
    AtEachNode<EmitPass, Looped>(row, loop, at, [&](int node) BRANTEL_HOT_LAMBDA {
      model.AddEquation(name, counter, group);
      const int equation = counter - 1;
      const RowVariables<Statement, Axis, SubjectT> variables(row, node, at, subject);
      ForEachItem<Statement, false>([&](auto laid, auto before) BRANTEL_HOT_LAMBDA {
        constexpr StreamItem item = laid;
        if constexpr (item.kind == StreamItem::Op)
          stream.AddOp(static_cast<EOp>(item.integer), equation);
        else if constexpr (item.kind == StreamItem::Integer)
          stream.AddTerm(item.integer, equation);
        else if constexpr (item.kind == StreamItem::Real)
          stream.AddTerm(item.real, equation);
        else
          stream.AddTerm(*variables.of[before], p, q, equation);
      });
    });
  }

 private:
  VQ_ModelType& m_Model;
  VQ_ModelExtensions& m_Stream;
  int m_GroupBase;
  int& m_Counter;
  int*& m_P;
  int*& m_Q;
};

// The nodes of the largest grid of one domain: a distribution lays no more
// over all its domains together.
constexpr long long kMaxNodes = kMaxEndNode + 1;

// The first value of a domain's grid that describes no grid or that its
// method's stencils cannot use (they would reach outside their sections or
// elements); empty when it suits.
GridFault UnsuitableGrid(VQ_DOMAIN& domain);
// The same over the distribution's domains (axes of them, x first), and
// more nodes over all of them than a distribution may have.
GridFault CheckDomains(Subject& subject, int axes);
// A derivative order in use above 0 along an axis whose domain is flat (the
// single node 0): its rows would need a node interval the axis does not
// have. Named by the order where the user gave it (or an order it follows
// from), else by the input that left the domain flat.
GridFault FlatAxisFault(Subject& subject, int axes);
// More nodes than a distribution may have over the grids its domains'
// inputs give, told before any of them is laid (x first); nothing where a
// domain is not linked or would refuse its inputs itself, or where its grid
// cannot be told before it is laid: CheckDomains judges those once laid.
GridFault PlannedCapFault(std::initializer_list<VQ_External<VQ_DOMAIN>*> domains);

// What gives a distribution's array more elements, for the refusal of a
// user value on the element `index` outside them; null for an array that is
// not the distribution's own (a derived type's), whose index sets say it.
// Every array of its own is indexed by nodes, so only an index of nodes
// some grid has can be reached: none below 0, and none past the most nodes
// over all domains, each of which has two at least.
inline const char* ElementsMadeBy(const VQ_Matrix& array, std::span<const int> index, const VQ_Matrix& value,
                                  std::initializer_list<const VQ_Matrix*> derivatives,
                                  std::initializer_list<const VQ_Matrix*> integrals) {
  auto among = [&](std::initializer_list<const VQ_Matrix*> arrays) {
    return std::find(arrays.begin(), arrays.end(), &array) != arrays.end();
  };
  const bool derivative = among(derivatives), integral = among(integrals);
  if (&array != &value && !derivative && !integral) return nullptr;
  long long nodes = 1;
  for (const int node : index) {
    if (node < 0 || node >= kMaxNodes) return "";
    nodes *= std::max(node + 1, 2);  // each at most kMaxNodes: no overflow over three axes
    if (nodes > kMaxNodes) return "";
  }
  if (derivative) return "raise the derivative order or lay more nodes in the distribution's domains";
  if (integral) return "request the integral in INTEGRALS or lay more nodes in the distribution's domains";
  return "lay more nodes in the distribution's domains";
}

// A distribution's two passes over its walk. Counting first checks the
// domains and returns a refusal as a negative result; during both passes a
// look-up outside an array's index set is an error, not a new unknown.
template <class SubjectT>
int CountWalk(VQ_ModelType& model, const Program& program, SubjectT& subject, int axes, int groupBase, int& count) {
  for (const GridFault& fault : {CheckDomains(subject, axes), FlatAxisFault(subject, axes)})
    if (fault) return model.RefuseCount(*fault.property, fault.value, fault.reason.c_str());
  VQ_StrictLookups strict;
  CountPass pass(model, groupBase, count);
  Engine<CountPass, SubjectT>(program, subject, pass).Run();
  return 0;
}
template <class SubjectT>
void EmitWalk(VQ_ModelType& model, VQ_ModelExtensions& stream, const Program& program, SubjectT& subject,
              int groupBase, int& counter, int*& p, int*& q) {
  VQ_StrictLookups strict;
  EmitPass pass(model, stream, groupBase, counter, p, q);
  Engine<EmitPass, SubjectT>(program, subject, pass).Run();
}

}  // namespace brantel::walk
