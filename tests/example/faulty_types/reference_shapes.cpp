// Types that reach distributions of the library through references, in the
// shapes a model library may give them: a distribution of its own over the
// domain it refers to, a reference to a distribution, two distributions
// sharing one domain, and a reference to a type that refers to a
// distribution. Each distribution must be driven after its domain.
#include "vq_module_frame.h"

// A distribution of its own over the domain its XDOMAIN refers to.
class VQ_PROFILE : public VQ_GeneratedLevel<VQ_PROFILE, VQ_DISTRIBUTION1D> {
 public:
  static const char* VQ_ContainerId() { return "Model PROFILE\tV8.4"; }
  explicit VQ_PROFILE(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  void Construct() { VQ_DISTRIBUTION1D::Construct(); }
};

// A distribution held elsewhere, whose XDOMAIN the host links too.
class VQ_READER : public VQ_GeneratedLevel<VQ_READER, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model READER\tV8.4"; }
  explicit VQ_READER(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  VQ_READER& operator*() { return *this; }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(T, "T");
  }
  VQ_External<VQ_DISTRIBUTION1D> T;
};

// Two distributions over one domain, linked here: the host leaves linked
// references as they are.
class VQ_SHAREDDOMAIN : public VQ_GeneratedLevel<VQ_SHAREDDOMAIN, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model SHAREDDOMAIN\tV8.4"; }
  explicit VQ_SHAREDDOMAIN(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(T1, "T1");
    Register(T2, "T2");
    VQ_ModelType* domain = DOMAINFactory();
    for (VQ_External<VQ_DISTRIBUTION1D>* reference : {&T1, &T2}) {
      VQ_ModelType* distribution = DISTRIBUTION1DFactory();
      reference->Link(distribution);
      distribution->Release();
      (**reference).XDOMAIN.Link(domain);
    }
    domain->Release();
  }
  VQ_External<VQ_DISTRIBUTION1D> T1;
  VQ_External<VQ_DISTRIBUTION1D> T2;
};

// One reference further away: the distribution of a READER it refers to.
class VQ_OUTERREADER : public VQ_GeneratedLevel<VQ_OUTERREADER, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model OUTERREADER\tV8.4"; }
  explicit VQ_OUTERREADER(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(INNER, "INNER");
  }
  VQ_External<VQ_READER> INNER;
};

BRANTEL_EXPORT_TYPE(OUTERREADER)
BRANTEL_EXPORT_TYPE(PROFILE)
BRANTEL_EXPORT_TYPE(READER)
BRANTEL_EXPORT_TYPE(SHAREDDOMAIN)
