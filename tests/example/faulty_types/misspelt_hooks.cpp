// Types whose hooks are misspelt by a near miss: each would compile, never
// be called, and run with no sets, no defaults or no equations. They must
// not compile, and the compiler must name the hook meant.
#include "vq_module_frame.h"

// A type over BASE whose one member of its own is the near miss.
#define NEAR_MISS_TYPE(NAME, BASE, ...)                                      \
  class VQ_##NAME : public VQ_GeneratedLevel<VQ_##NAME, BASE> {              \
   public:                                                                   \
    static const char* VQ_ContainerId() { return "Model " #NAME "\tV8.4"; } \
    explicit VQ_##NAME(bool bConstruct = true) {                             \
      if (bConstruct) Construct();                                           \
    }                                                                        \
    __VA_ARGS__                                                              \
  };                                                                         \
  BRANTEL_EXPORT_TYPE(NAME)

// The singulars a user wrote.
NEAR_MISS_TYPE(DEFAULTSINGULAR, VQ_GENERICMODEL, void AssignDefault(int, int) {})
NEAR_MISS_TYPE(EMITSINGULAR, VQ_GENERICMODEL, void EmitOwnEquation(int&, int*&, int*&) {})
// A lower-case first letter, on a type derived from a distribution.
NEAR_MISS_TYPE(LOWERCOUNT, VQ_DISTRIBUTION1D, int countOwnEquations(int&) { return 0; })
// Both, on a hook whose name a data member takes.
NEAR_MISS_TYPE(LOWERSINGULARBIND, VQ_GENERICMODEL, bool bindArray = false;)
// Names that have no one address: an overload set, a member template.
NEAR_MISS_TYPE(DEFAULTOVERLOADS, VQ_GENERICMODEL, void assignDefault(int, int) {} void assignDefault(int) {})
NEAR_MISS_TYPE(COUNTTEMPLATE, VQ_GENERICMODEL, template <class Count> int CountOwnEquation(Count&) { return 0; })
