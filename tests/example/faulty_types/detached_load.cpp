// A model library whose static constructor closes every descriptor above
// the standard streams, as daemon-style initialisation does: nothing is
// wrong with it, and its type runs.
#include <unistd.h>

#include "vq_module_frame.h"

namespace {
struct Detached {
  Detached() {
    for (int descriptor = 3; descriptor < 1024; ++descriptor) close(descriptor);
  }
} g_detached;
}  // namespace

class VQ_DETACHED : public VQ_GeneratedLevel<VQ_DETACHED, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model DETACHED\tV8.4"; }
  explicit VQ_DETACHED(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  void Construct() { VQ_GENERICMODEL::Construct(); }
};

BRANTEL_EXPORT_TYPE(DETACHED)
