// A model library whose static constructor throws while it is loaded, or,
// with BRANTEL_LOAD_EXIT set, ends the process with that status: a type it
// would export is never reached, and the host must name the library.
#include <cstdlib>
#include <stdexcept>

#include "vq_module_frame.h"

namespace {
struct TableOfCoefficients {
  TableOfCoefficients() {
    if (const char* status = std::getenv("BRANTEL_LOAD_EXIT")) std::exit(std::atoi(status));
    throw std::runtime_error("no table of coefficients beside the library");
  }
} g_table;
}  // namespace

using VQ_UNREACHED = VQ_GENERICMODEL;
BRANTEL_EXPORT_TYPE(UNREACHED)
