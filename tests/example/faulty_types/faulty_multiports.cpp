// Multiports whose connections a value may name: one of a port type of its
// own, two of the library's port types, one with an array over its
// connection names (also one a held model has), and one whose names hold
// what a path reads as its own.
#include <string>

#include "faulty_types.h"

// A multiport of a type of one's own, with the one connection "feed".
class VQ_INLETHOLDER : public VQ_GeneratedLevel<VQ_INLETHOLDER, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model INLETHOLDER\tV8.4"; }
  FAULTY_CONSTRUCTOR(INLETHOLDER)
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(INLETS, "INLETS", nullptr, kDirectionIn);
    INLETS.Connect("feed", 0);
  }
  VQ_VQ_MIGENERICPORT INLETS;
};

// A multiport of one of the library's port types with the connections "a",
// made as the type is constructed, and "b", made then too or only by its
// assignments.
template <class Self, class Multiport, bool kSecondByAssignments>
class TwoConnections : public VQ_GeneratedLevel<Self, VQ_GENERICMODEL> {
 public:
  void Construct() {
    VQ_GENERICMODEL::Construct();
    this->Register(INLETS, "INLETS", nullptr, kDirectionIn);
    INLETS.Connect("a", 0);
    if (!kSecondByAssignments) INLETS.Connect("b", 0);
  }
  void AssignDefaults(int, int) {
    if (kSecondByAssignments) INLETS.Connect("b", 0);
  }
  Multiport INLETS;
};

// Ports with no properties of their own.
PLAIN_FAULTY_TYPE(CONNECTIONPORTS, TwoConnections<VQ_CONNECTIONPORTS, VQ_VQ_MICONNECTIONPORT, false>)
// Ports with ISLINKED and others.
PLAIN_FAULTY_TYPE(GENERICPORTS, TwoConnections<VQ_GENERICPORTS, VQ_VQ_MIGENERICPORT, true>)

// A multiport whose connection names hold a quote, a backslash and a line
// break (U+2028), and an array FLOW laid over those names; its ports have
// no properties.
class VQ_FLOWPERINLET : public VQ_GeneratedLevel<VQ_FLOWPERINLET, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model FLOWPERINLET\tV8.4"; }
  FAULTY_CONSTRUCTOR(FLOWPERINLET)
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(INLETS, "INLETS", nullptr, kDirectionIn);
    Register(FLOW, "FLOW");
    for (const char* name : {"a\"b", "c\\d", "e\xe2\x80\xa8" "f"}) INLETS.Connect(name, 0);
  }
  void BindArrays() { FLOW.SetDim(INLETS.ConnectionNames()); }
  VQ_VQ_MICONNECTIONPORT INLETS;
  VQ_ARRAY_S<VQ_REALPARAMETER, VQ_REALPARAMETER> FLOW;
};

// An array FLOW laid over the connection names of a multiport a model it
// holds has.
class VQ_FLOWPERHELDINLET : public VQ_GeneratedLevel<VQ_FLOWPERHELDINLET, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model FLOWPERHELDINLET\tV8.4"; }
  FAULTY_CONSTRUCTOR(FLOWPERHELDINLET)
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(HELD, "HELD");
    Register(FLOW, "FLOW");
  }
  void BindArrays() { FLOW.SetDim(HELD.INLETS.ConnectionNames()); }
  VQ_INLETHOLDER HELD;
  VQ_ARRAY_S<VQ_REALPARAMETER, VQ_REALPARAMETER> FLOW;
};

// A multiport whose connection names hold what a path reads as its own
// (a quote, a backslash, parentheses, a dot, a comma, blanks at either
// end), what --set reads as its own (an '='), or are long (127, 128 and
// 300 bytes: no buffer may bound them), and a variable F per name in one
// equation, TOTAL - F(...) - ... = 0: the report prints a path to each
// port and each element.
class VQ_ODDNAMES : public VQ_GeneratedLevel<VQ_ODDNAMES, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model ODDNAMES\tV8.4"; }
  FAULTY_CONSTRUCTOR(ODDNAMES)
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(INLETS, "INLETS", nullptr, kDirectionIn);
    Register(F, "F");
    Register(TOTAL, "TOTAL");
    const std::string names[] = {"we\"ird", "c\\d", "q\"\\", "par)en(", "p(q", "a.b", "x,y", " lead", "trail\t",
                                 "plain", "a=b", "p)=q", std::string(127, 's'), std::string(128, 'm'),
                                 std::string(300, 'l')};
    for (const std::string& name : names) INLETS.Connect(name.c_str(), 0);
  }
  void BindArrays() { F.SetDim(INLETS.ConnectionNames()); }
  const VQ_SetValue& Names() { return INLETS.ConnectionNames().v(); }
  int CountOwnEquations(int& count) {
    SetGroupLimits(m_GroupBase + 1);
    ++count;
    AddNonZero(TOTAL);
    for (int i = 0; i < Names().SetSize(); ++i) AddNonZero(F(Names().StringAt(i)));
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    VQ_ModelExtensions& stream = *this;
    AddEquation("VQ_Eqn1", counter, m_GroupBase + 1);
    for (int i = 0; i < Names().SetSize(); ++i) stream.AddOp(EOp_Subtract, counter - 1);
    stream.AddTerm(TOTAL, p, q, counter - 1);
    for (int i = 0; i < Names().SetSize(); ++i) stream.AddTerm(F(Names().StringAt(i)), p, q, counter - 1);
  }
  VQ_VQ_MIGENERICPORT INLETS;
  VQ_ARRAY_S<VQ_REALVARIABLE, VQ_REALVARIABLE> F;
  VQ_REALVARIABLE TOTAL;
};

BRANTEL_EXPORT_TYPE(INLETHOLDER)
BRANTEL_EXPORT_TYPE(CONNECTIONPORTS)
BRANTEL_EXPORT_TYPE(GENERICPORTS)
BRANTEL_EXPORT_TYPE(FLOWPERINLET)
BRANTEL_EXPORT_TYPE(FLOWPERHELDINLET)
BRANTEL_EXPORT_TYPE(ODDNAMES)
