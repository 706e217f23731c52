// Types whose hooks are misspelt by a near miss: each would compile, never
// be called, and run with no sets, no defaults or no equations. They must
// not compile, and the compiler must name the hook meant.
#include "vq_module_frame.h"

// The singulars a user wrote.
class VQ_DEFAULTSINGULAR : public VQ_GeneratedLevel<VQ_DEFAULTSINGULAR, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model DEFAULTSINGULAR\tV8.4"; }
  explicit VQ_DEFAULTSINGULAR(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(N, "N");
  }
  void AssignDefault(int a, int b) {
    brantel::AssignmentStatements put(*this, a, b);
    put.Assign(N, 4, 1);
  }
  VQ_INTEGERPARAMETER N;
};

class VQ_EMITSINGULAR : public VQ_GeneratedLevel<VQ_EMITSINGULAR, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model EMITSINGULAR\tV8.4"; }
  explicit VQ_EMITSINGULAR(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  void EmitOwnEquation(int&, int*&, int*&) {}
};

// A lower-case first letter, on a type derived from a distribution.
class VQ_LOWERCOUNT : public VQ_GeneratedLevel<VQ_LOWERCOUNT, VQ_DISTRIBUTION1D> {
 public:
  static const char* VQ_ContainerId() { return "Model LOWERCOUNT\tV8.4"; }
  explicit VQ_LOWERCOUNT(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  int countOwnEquations(int&) { return 0; }
};

// Both, on a hook whose name a data member takes.
class VQ_LOWERSINGULARBIND : public VQ_GeneratedLevel<VQ_LOWERSINGULARBIND, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model LOWERSINGULARBIND\tV8.4"; }
  explicit VQ_LOWERSINGULARBIND(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  bool bindArray = false;
};

BRANTEL_EXPORT_TYPE(DEFAULTSINGULAR)
BRANTEL_EXPORT_TYPE(EMITSINGULAR)
BRANTEL_EXPORT_TYPE(LOWERCOUNT)
BRANTEL_EXPORT_TYPE(LOWERSINGULARBIND)
